/*
 * Keeps the state of a campaign's runs as CSV text that can be rewritten whole, extended while
 * runs progress, and read back. Both writers build their rows with index_record_fields, so
 * appended records have the same columns as those below the header. The reader finds its columns
 * by name and lets a later record of a folder replace the earlier one, which is what makes
 * appending enough to change a status. Quoting and splitting come in pairs, csv_field with
 * csv_fields and joined_results with split_results, and must change together.
 */
#include "campaign/campaign_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "platform/text_file.h"

namespace tavo {

namespace {

// In the order of the RunStatus enumerators: status_name indexes this array with the enumerator
// and read_campaign_index turns a position back into one, so a new status goes to the same place
// in both.
constexpr std::array<std::string_view, 5> status_names{"pending", "running", "complete", "failed", "interrupted"};
constexpr char result_separator = ';';

// Doubles the quotes inside a quoted field: a"b,c is written as "a""b,c".
std::string csv_field(std::string_view text) {
    if (text.find_first_of(",\"") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// The fields of one record; nothing when a quoted field is not closed.
std::optional<std::vector<std::string>> csv_fields(std::string_view line) {
    // Starts with one empty field, so that a line with n commas outside quotes gives n + 1 fields,
    // empty ones included.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t k = 0; k < line.size(); ++k) {
        const char c = line[k];
        // Inside quotes a comma is plain text, and a quote ends the quoted part unless another
        // follows it; such a pair gives one quote and is skipped together by ++k.
        if (quoted) {
            if (c != '"') fields.back() += c;
            else if (k + 1 < line.size() && line[k + 1] == '"') fields.back() += line[++k];
            else quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    if (quoted) return std::nullopt;
    return fields;
}

std::vector<std::string> split_results(std::string_view text) {
    std::vector<std::string> results;
    while (!text.empty()) {
        // Without a further separator the piece runs to the end of the text. Empty pieces are
        // dropped, so "a;;b" gives two results and an empty field gives none.
        const std::size_t end = std::min(text.find(result_separator), text.size());
        if (end > 0) results.emplace_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return results;
}

std::string joined_results(const std::vector<std::string>& results) {
    std::string text;
    for (const std::string& result : results) {
        if (!text.empty()) text += result_separator;
        text += result;
    }
    return text;
}

// The fields of the record of run `k` (0-based), as the index holds them.
std::vector<std::string> index_record_fields(std::size_t k, const IndexEntry& entry) {
    // The order must match the header of write_campaign_index, and an entry needs as many
    // parameters as there are parameter columns: the reader refuses a record whose field count
    // differs from the header's.
    std::vector<std::string> fields{std::to_string(k + 1), entry.folder};
    fields.insert(fields.end(), entry.parameters.begin(), entry.parameters.end());
    fields.push_back(std::string(status_name(entry.status)));
    fields.push_back(joined_results(entry.results));
    fields.push_back(entry.message);
    return fields;
}

// Whether the file ends inside a line: the last bytes of an append cut short.
bool ends_inside_a_line(const std::string& path) {
    // Opened at its end, so that tellg gives the size; a missing or empty file has no line to be
    // cut.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file || file.tellg() <= 0) return false;
    file.seekg(-1, std::ios::end);
    // Preset to a line break, so that a failed read counts as a whole line.
    char last = '\n';
    file.get(last);
    return last != '\n';
}

}  // namespace

std::string_view status_name(RunStatus status) { return status_names[static_cast<std::size_t>(status)]; }

std::string csv_record(const std::vector<std::string>& fields) {
    std::string record;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        if (k > 0) record += ',';
        record += csv_field(fields[k]);
    }
    return record;
}

void write_campaign_index(std::string_view path, const std::vector<std::string>& parameter_columns,
                          const std::vector<IndexEntry>& entries) {
    // The rows go to a file beside the index, and put_in_place must come last: until then the
    // previous index stays as it was.
    TextOutput index = TextOutput::create_replacing(path);
    std::vector<std::string> header{"run", "folder"};
    header.insert(header.end(), parameter_columns.begin(), parameter_columns.end());
    for (const char* column : {"status", "results", "message"}) header.push_back(column);
    index.write_line(csv_record(header));
    for (std::size_t k = 0; k < entries.size(); ++k) index.write_line(csv_record(index_record_fields(k, entries[k])));
    index.put_in_place();
}

void append_campaign_index(std::string_view path, const std::vector<IndexEntry>& entries,
                           const std::vector<std::size_t>& changed) {
    std::string records;
    // All records are joined before the file is opened, so that one rollback covers the whole
    // call.
    for (const std::size_t k : changed) records += csv_record(index_record_fields(k, entries[k])) + "\n";
    if (records.empty()) return;
    const std::string name = native_path(path);
    // Without O_CREAT a missing index is an error, not a new file lacking its header. O_APPEND
    // puts each write at the current end.
    const int descriptor = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (descriptor < 0) throw InputError(name + ": cannot open the index to add to it (" + std::strerror(errno) + ")");
    struct stat before {};
    int error = ::fstat(descriptor, &before) == 0 ? 0 : errno;
    // When the size cannot be read, the loop below writes nothing and no truncation is tried, as
    // there is no length to go back to.
    const bool size_known = error == 0;
    for (std::size_t written = 0; error == 0 && written < records.size();) {
        // A write may take only part of the bytes, so the loop goes on from where it stopped. An
        // interrupted call is repeated; one that writes nothing is treated as a full disk, which
        // keeps the loop from spinning forever.
        const ssize_t count = ::write(descriptor, records.data() + written, records.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) error = count < 0 ? errno : ENOSPC;
        else written += static_cast<std::size_t>(count);
    }
    // The records of a failed write are taken back whole, as if never begun.
    if (error != 0 && size_known) (void)::ftruncate(descriptor, before.st_size);
    // The descriptor is closed in every case, but an error of close is reported only when no
    // earlier one explains the failure.
    if (::close(descriptor) != 0 && error == 0) error = errno;
    if (error != 0) throw InputError(name + ": write failed (" + std::strerror(error) + ")");
}

std::map<std::string, IndexEntry> read_campaign_index(std::string_view path) {
    TextInput file = TextInput::open_or_empty(path);
    const bool torn_end = ends_inside_a_line(native_path(path));
    std::map<std::string, IndexEntry> runs;
    const std::optional<std::string> header_line = file.next_line();
    if (!header_line) return runs;
    const std::optional<std::vector<std::string>> header = csv_fields(*header_line);
    // Columns are looked up by name because the number of swept columns before "status" differs
    // between campaigns. A header that could not be parsed fails here as well, so the code below
    // can use it unchecked.
    const auto column = [&](std::string_view name) -> std::size_t {
        if (header) {
            const auto found = std::find(header->begin(), header->end(), name);
            if (found != header->end()) return static_cast<std::size_t>(found - header->begin());
        }
        file.fail("the header of a campaign index, with the column \"" + std::string(name) + "\"");
    };
    const std::size_t folder = column("folder"), status = column("status"), results = column("results");
    while (const std::optional<std::string> line = file.next_line()) {
        if (line->empty()) continue;
        const std::optional<std::vector<std::string>> fields = csv_fields(*line);
        // The field count is tested before the status field is read. A wrong count and an unknown
        // status both leave `named` at the end, the sign of a record that may have been cut short.
        const auto named = fields && fields->size() == header->size()
                               ? std::find(status_names.begin(), status_names.end(), (*fields)[status])
                               : status_names.end();
        // The run of a record cut short keeps its record before.
        if (named == status_names.end() && torn_end && file.at_end()) break;
        if (!fields || fields->size() != header->size())
            file.fail("a record of " + std::to_string(header->size()) + " fields");
        if (named == status_names.end()) file.fail("a status (pending, running, complete, failed or interrupted)");
        IndexEntry entry;
        entry.folder = (*fields)[folder];
        entry.status = static_cast<RunStatus>(named - status_names.begin());
        entry.results = split_results((*fields)[results]);
        // Replaces the record read before for the same folder, so the last one counts.
        runs[entry.folder] = entry;
    }
    return runs;
}

}  // namespace tavo

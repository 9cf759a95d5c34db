#include "campaign/campaign_index.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/text_file.h"

namespace tavo {

namespace {

constexpr std::array<std::string_view, 5> status_names{"pending", "running", "complete", "failed", "interrupted"};
constexpr char result_separator = ';';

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
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t k = 0; k < line.size(); ++k) {
        const char c = line[k];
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
    const std::string final_path = native_path(path);
    const std::string partial_path = final_path + ".partial";
    {
        TextOutput index = TextOutput::create(partial_path);
        std::vector<std::string> header{"run", "folder"};
        header.insert(header.end(), parameter_columns.begin(), parameter_columns.end());
        for (const char* column : {"status", "results", "message"}) header.push_back(column);
        index.write_line(csv_record(header));
        for (std::size_t k = 0; k < entries.size(); ++k) {
            const IndexEntry& entry = entries[k];
            std::vector<std::string> fields{std::to_string(k + 1), entry.folder};
            fields.insert(fields.end(), entry.parameters.begin(), entry.parameters.end());
            fields.push_back(std::string(status_name(entry.status)));
            fields.push_back(joined_results(entry.results));
            fields.push_back(entry.message);
            index.write_line(csv_record(fields));
        }
        index.flush();
    }
    std::error_code error;
    std::filesystem::rename(partial_path, final_path, error);
    if (error) throw InputError(final_path + ": cannot replace the index: " + error.message());
}

std::map<std::string, IndexEntry> read_campaign_index(std::string_view path) {
    TextInput file = TextInput::open_or_empty(path);
    std::map<std::string, IndexEntry> runs;
    const std::optional<std::string> header_line = file.next_line();
    if (!header_line) return runs;
    const std::optional<std::vector<std::string>> header = csv_fields(*header_line);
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
        if (!fields || fields->size() != header->size())
            file.fail("a record of " + std::to_string(header->size()) + " fields");
        const auto named = std::find(status_names.begin(), status_names.end(), (*fields)[status]);
        if (named == status_names.end()) file.fail("a status (pending, running, complete, failed or interrupted)");
        IndexEntry entry;
        entry.folder = (*fields)[folder];
        entry.status = static_cast<RunStatus>(named - status_names.begin());
        entry.results = split_results((*fields)[results]);
        runs[entry.folder] = entry;
    }
    return runs;
}

}  // namespace tavo

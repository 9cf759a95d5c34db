/*
 * Turns a campaign file into a Campaign: two folders and up to four lists of values, checked as
 * they are read so that a fault is reported near the line that holds it. read_campaign goes from
 * keyword to keyword and hands the open TextInput to the reader of that section, which moves it
 * past the section's values. Each list reader first stores the keyword's line number in its Sweep,
 * and a line above zero is what marks the list as swept. Missing keywords and a template that lies
 * in the runs folder can be judged only after the last line.
 */
#include "campaign/campaign_file.h"

#include <cmath>
#include <filesystem>
#include <optional>

#include "platform/free_format.h"
#include "platform/text_file.h"
#include "scenario/scenario.h"
#include "scenario/scenario_texts.h"
#include "utilities/text_and_statistics.h"

namespace tavo {

namespace {

using namespace std::chrono;

// Largest number of values of one list: every value is one run at least.
constexpr int max_list_values = 100000;

// Joins a relative folder to the campaign file's own and resolves "." and ".." as text, without
// looking at the disk: "../runs" beside /data/camp/ gives "/data/runs/". The result ends with "/"
// because callers append file names to it directly; normalising "." already leaves one, hence the
// test before adding it.
std::string folder_path(const std::filesystem::path& base, std::string_view written) {
    const std::filesystem::path folder(std::string(trimmed(written)));
    std::string path = (folder.is_absolute() ? folder : base / folder).lexically_normal().string();
    if (!path.ends_with('/')) path += '/';
    return path;
}

// An empty line is refused here because folder_path would turn it into the folder of the campaign
// file itself.
std::string read_folder(TextInput& file, std::string_view what) {
    const std::string line = read_text_line(file, file_name_width, what);
    if (trimmed(line).empty()) file.fail(std::string(what) + ", found an empty line");
    return line;
}

sys_seconds read_instant(TextInput& file, std::string_view what) {
    const std::vector<int> v =
        read_integers(file, 6, std::string(what) + " (year month day hours minutes seconds)");
    // The calendar types hold less than an int, so the range tests below look at the integers as
    // read: a month of 257 could otherwise wrap to a valid one. date.ok() then catches what ranges
    // cannot, such as 30 February.
    const year_month_day date{year{v[0]}, month{static_cast<unsigned>(v[1])}, day{static_cast<unsigned>(v[2])}};
    if (v[0] < 1 || v[0] > 9999 || v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > 31 || !date.ok())
        file.fail(std::string(what) + ": a date that exists, found " + std::to_string(v[0]) + " " +
                  std::to_string(v[1]) + " " + std::to_string(v[2]));
    if (v[3] < 0 || v[3] > 23 || v[4] < 0 || v[4] > 59 || v[5] < 0 || v[5] > 59)
        file.fail(std::string(what) + ": a time of day from 0 0 0 to 23 59 59");
    return sys_days(date) + hours(v[3]) + minutes(v[4]) + seconds(v[5]);
}

Sweep<sys_seconds> read_instants(TextInput& file) {
    // The line is taken before any value is read, so it is the keyword's line, which later
    // messages about the whole list name.
    Sweep<sys_seconds> sweep{{}, file.line_number()};
    const sys_seconds first = read_instant(file, "the first instant of #dates");
    const sys_seconds last = read_instant(file, "the last instant of #dates");
    const std::vector<int> step = read_integers(file, 3, "the step of #dates (hours minutes seconds)");
    // Only the sum has to be positive, so "0 90 0" is a step of an hour and a half. The long long
    // factors keep large hours and minutes from overflowing an int.
    const long long step_seconds = 3600LL * step[0] + 60LL * step[1] + step[2];
    if (step_seconds <= 0) file.fail("a step of #dates above zero");
    if (last < first) file.fail("a last instant of #dates not before the first");
    // The quotient is one less than the number of instants, hence >=: one hour in steps of 20
    // minutes gives 3 and makes 4 instants. Testing before the loop keeps a tiny step from filling
    // the memory.
    if ((last - first).count() / step_seconds >= max_list_values)
        file.fail("at most " + std::to_string(max_list_values) + " instants in #dates");
    // The last instant is included only when a step lands on it: from 0:00 to 1:00 by 25 minutes
    // the list ends at 0:50.
    for (sys_seconds instant = first; instant <= last; instant += seconds(step_seconds))
        sweep.values.push_back(instant);
    return sweep;
}

// Whether `folder` is `outer` or inside it, links followed (both end with "/").
bool inside_folder(const std::string& folder, const std::string& outer) {
    const auto resolved = [](const std::string& path) {
        const std::filesystem::path written = std::filesystem::path(native_path(path)).lexically_normal();
        std::error_code error;
        // weakly_canonical follows the links of the part that exists and accepts a rest that does
        // not, as the runs folder may not have been made yet. On an error the comparison falls
        // back on the normalised text.
        const std::filesystem::path real = std::filesystem::weakly_canonical(written, error);
        std::string text = (error ? written : real).string();
        while (text.size() > 1 && text.ends_with('/')) text.pop_back();
        // Both paths end with exactly one "/", so that the prefix test compares whole folder
        // names: "/a/runs2/" is not inside "/a/runs/".
        return text == "/" ? text : text + "/";
    };
    return resolved(folder).starts_with(resolved(outer));
}

int read_count(TextInput& file, std::string_view what) {
    const int count = read_integer(file, "the number of " + std::string(what));
    // The count is bounded before it is used as a size or a loop limit; zero is refused, so a
    // swept list holds at least one value.
    if (count < 1 || count > max_list_values)
        file.fail("a number of " + std::string(what) + " from 1 to " + std::to_string(max_list_values) +
                  ", found " + std::to_string(count));
    return count;
}

// A station name becomes part of folder and file names: letters, digits,
// blanks, "-", "_" and "." only, and not a name of the folder itself.
bool usable_station_name(std::string_view name) {
    // Refusing a leading "." rules out "." and "..", which would lead to another folder, as well
    // as hidden names.
    if (name.empty() || name.size() > station_name_width || name.front() == '.') return false;
    for (const char c : name) {
        // The ranges are spelled out so that the answer does not depend on the locale; bytes of
        // accented letters are refused.
        const bool letter_or_digit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!letter_or_digit && c != ' ' && c != '-' && c != '_' && c != '.') return false;
    }
    return true;
}

Sweep<CampaignStation> read_stations(TextInput& file) {
    Sweep<CampaignStation> sweep{{}, file.line_number()};
    const int count = read_count(file, "stations");
    for (int k = 1; k <= count; ++k) {
        const std::string expected = "station " + std::to_string(k) +
                                     ": name, latitude and longitude (degrees minutes seconds each), altitude (m)";
        // Word 0 is the name, words 1 to 6 fill angles[0] to angles[5], and word 7 is the
        // altitude.
        const std::vector<std::string> words = read_words(file, 8, expected);
        CampaignStation station;
        station.name = words[0];
        if (!usable_station_name(station.name))
            file.fail("a station name of at most 50 letters, digits, blanks, \"-\", \"_\" or \".\", found \"" +
                      station.name + "\"");
        for (std::size_t a = 0; a < station.angles.size(); ++a)
            if (!parse_integer(words[a + 1], station.angles[a]))
                file.fail(expected + ", found \"" + words[a + 1] + "\"");
        // The altitude is parsed and tested as a double and narrowed to float only once it is
        // within the limit.
        double altitude = 0;
        if (!parse_real(words[7], altitude)) file.fail(expected + ", found \"" + words[7] + "\"");
        // The range of data.txt's station altitude, or every run of the station would fail.
        if (const std::optional<std::string> fault = limit_fault(station_altitude_limit, altitude))
            file.fail(expected + ": " + *fault);
        station.altitude_m = static_cast<float>(altitude);
        // The limits apply to the combined angle, not to the degrees alone: a latitude of 90 0 1
        // is refused although its degrees are 90.
        const std::array<int, 6>& a = station.angles;
        if (std::fabs(degrees_minutes_seconds(a[0], a[1], a[2])) > 90.0f ||
            std::fabs(degrees_minutes_seconds(a[3], a[4], a[5])) > 360.0f)
            file.fail(expected + ": a latitude within 90 and a longitude within 360 degrees");
        for (const CampaignStation& other : sweep.values)
            if (other.name == station.name) file.fail("station names that differ, found \"" + station.name + "\" twice");
        sweep.values.push_back(station);
    }
    return sweep;
}

// `low` and `high` bound what the scenario reader takes unchanged and what
// the records of data.txt hold.
Sweep<float> read_values(TextInput& file, std::string_view what, double low, double high) {
    Sweep<float> sweep{{}, file.line_number()};
    const int count = read_count(file, what);
    for (const double value : read_reals(file, static_cast<std::size_t>(count), what)) {
        // Written as a negated "inside" test so that a NaN, for which both comparisons are false,
        // is refused too.
        if (!(value >= low && value <= high))
            file.fail(std::string(what) + " from" + free_format_line({low}) + " to" + free_format_line({high}) +
                      ", found" + free_format_line({value}));
        sweep.values.push_back(static_cast<float>(value));
    }
    return sweep;
}

}  // namespace

// A list that is not swept counts as one value, the template's own: 3 instants, 2 stations and 4
// frequencies without fluxes make 24 runs.
long long Campaign::run_count() const {
    long long count = 1;
    for (const std::size_t n : {instants.values.size(), stations.values.size(), fluxes.values.size(),
                                frequencies_mhz.values.size()})
        if (n > 0) count *= static_cast<long long>(n);
    return count;
}

Campaign read_campaign(std::string_view path) {
    TextInput file = TextInput::open(path);
    const std::filesystem::path base = std::filesystem::path(native_path(path)).parent_path();
    Campaign campaign;
    campaign.file_name = file.name();
    bool template_given = false, runs_folder_given = false;
    int template_line = 0;
    while (const std::optional<std::string> line = file.next_line()) {
        // The "#" must be the first character; an indented one makes the line a comment.
        if (line->empty() || (*line)[0] != '#') continue;
        const std::string keyword = keyword_of(*line);
        if (keyword_matches(keyword, "#template")) {
            campaign.template_folder = folder_path(base, read_folder(file, "the template project folder"));
            // Kept for the check after the loop, when the reader has moved on from the template's
            // line.
            template_line = file.line_number();
            template_given = true;
        } else if (keyword_matches(keyword, "#runs_folder")) {
            campaign.runs_folder = folder_path(base, read_folder(file, "the folder of the runs"));
            runs_folder_given = true;
        } else if (keyword_matches(keyword, "#dates")) {
            campaign.instants = read_instants(file);
        } else if (keyword_matches(keyword, "#stations")) {
            campaign.stations = read_stations(file);
        } else if (keyword_matches(keyword, "#fluxes")) {
            campaign.fluxes = read_values(file, "flux values F10.7", 65.0, 999.99);
        } else if (keyword_matches(keyword, "#frequencies")) {
            // Below the lowest carrier the ray bends back in the ionosphere.
            campaign.frequencies_mhz = read_values(file, "frequencies (MHz)", carrier_limit.low, carrier_limit.high);
        } else {
            file.fail("a campaign keyword (#template, #runs_folder, #dates, #stations, #fluxes, #frequencies), found " +
                      std::string(trimmed(keyword)));
        }
        // Tested after each keyword so that the product cannot overflow: at most 1000000 runs so
        // far times a list of at most 100000 values is 10^11, well within a long long.
        if (campaign.run_count() > max_campaign_runs)
            file.fail("a campaign of at most " + std::to_string(max_campaign_runs) + " runs, found " +
                      std::to_string(campaign.run_count()));
    }
    // An absent keyword has no line of its own, so this message names the file alone.
    const auto missing = [&](std::string_view what) {
        throw InputError(campaign.file_name + ": expected " + std::string(what));
    };
    if (!template_given) missing("#template and the template project folder");
    if (!runs_folder_given) missing("#runs_folder and the folder of the runs");
    if (!campaign.instants.swept() && !campaign.stations.swept() && !campaign.fluxes.swept() &&
        !campaign.frequencies_mhz.swept())
        missing("at least one of #dates, #stations, #fluxes, #frequencies");
    // The campaign empties the folders of its runs: the template must be none of them.
    if (inside_folder(campaign.template_folder, campaign.runs_folder))
        throw InputError(campaign.file_name + ", line " + std::to_string(template_line) +
                         ": expected a template project outside the folder of the runs " + campaign.runs_folder +
                         ", found " + campaign.template_folder);
    return campaign;
}

}  // namespace tavo

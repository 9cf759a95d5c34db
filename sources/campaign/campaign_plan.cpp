/*
 * Expands a campaign into its runs, each with a folder name, index parameters and the lines of its
 * own data.txt. The constructor reads the template once, checks that it has a section for each
 * swept list, and stores its lines with slots in place of those a run must rewrite. run(index)
 * then only decodes the index into one value per list and fills the slots, so it can be called in
 * any order and leaves the plan unchanged. Names and parameters use flux and frequency as data.txt
 * will hold them, and so the constructor refuses values that become equal once written.
 */
#include "campaign/campaign_plan.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>

#include "platform/free_format.h"
#include "platform/layout.h"
#include "platform/text_file.h"
#include "scenario/data_records.h"
#include "scenario/scenario.h"
#include "scenario/scenario_texts.h"
#include "utilities/text_and_statistics.h"

namespace tavo {

namespace {

using namespace std::chrono;
using Slot = CampaignPlan::Slot;

constexpr std::size_t weekday_name_width = 9;  // "wednesday"

struct Calendar {
    int weekday_index, day, month, year, hours, minutes, seconds;
};

// floor rounds towards the past, also before 1970, so the time of day is never negative: one
// second before 1 January 1970 gives 31 December 1969, 23:59:59. The weekday index runs from 0 for
// Sunday to 6 for Saturday.
Calendar calendar_of(sys_seconds instant) {
    const sys_days date = floor<days>(instant);
    const year_month_day ymd{date};
    const hh_mm_ss clock{instant - date};
    return {static_cast<int>(weekday{date}.c_encoding()), static_cast<int>(static_cast<unsigned>(ymd.day())),
            static_cast<int>(static_cast<unsigned>(ymd.month())), static_cast<int>(ymd.year()),
            static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
            static_cast<int>(clock.seconds().count())};
}

// A "#time" start or end line of the template, as the scenario reader takes it.
sys_seconds read_span_line(TextInput& file, std::string_view what) {
    const std::string line = file.read_line(what);
    const std::optional<Weekday> weekday = weekday_at_start(line);
    const std::string expected = std::string(what) + ": a weekday, then day month year hours minutes seconds";
    if (!weekday) file.fail(expected);
    // The numbers are split from what follows the weekday's name. Their order is day, month, year,
    // so v[2] is the year and v[0] the day, unlike the campaign file, which starts with the year.
    const std::vector<std::string> words = split_words(std::string_view(line).substr(weekday->name_length));
    std::array<int, 6> v{};
    for (std::size_t k = 0; k < v.size(); ++k)
        if (k >= words.size() || !parse_integer(words[k], v[k])) file.fail(expected);
    const year_month_day date{year{v[2]}, month{static_cast<unsigned>(v[1])}, day{static_cast<unsigned>(v[0])}};
    if (!date.ok()) file.fail(expected + " of a date that exists");
    return sys_days(date) + hours(v[3]) + minutes(v[4]) + seconds(v[5]);
}

// A formatted number without its leading and trailing blanks.
std::string number_text(std::string_view field) {
    // A field of blanks only gives an empty text.
    const std::size_t first = field.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string() : std::string(trimmed(field.substr(first)));
}

std::string two_digits(int value) { return format_integer(value, 2, 2); }

// Every part has a fixed width, so folder names sort in time order: 5 March 2024, 7:08:09 gives
// "20240305T070809". No colons, unlike instant_text, which serves the index.
std::string instant_name(const Calendar& c) {
    return format_integer(c.year, 4, 4) + two_digits(c.month) + two_digits(c.day) + "T" + two_digits(c.hours) +
           two_digits(c.minutes) + two_digits(c.seconds);
}

std::string instant_text(const Calendar& c) {
    return format_integer(c.year, 4, 4) + "-" + two_digits(c.month) + "-" + two_digits(c.day) + "T" +
           two_digits(c.hours) + ":" + two_digits(c.minutes) + ":" + two_digits(c.seconds);
}

// Only the folder name loses its blanks; the index and data.txt keep the station's name as given.
std::string station_folder_part(std::string name) {
    std::replace(name.begin(), name.end(), ' ', '-');
    return name;
}

// The text of a value in the index and the folder names: the value as its
// record in data.txt holds it.
std::string flux_text(float flux) { return number_text(flux_record.format({flux}).front()); }
// The number is passed through the record format first, so the text shows the rounding that
// data.txt will have. For a map the record's first line holds the number; otherwise the last line
// does, and it is parsed again and written with three decimals, the precision at which two
// frequencies must differ.
std::string frequency_text(float megahertz, bool map_template) {
    if (map_template) return number_text(map_frequency_record.format({megahertz}).front());
    double written = 0;
    parse_real(number_text(other_frequency_record.format({megahertz}).back()), written);
    return number_text(format_fixed(written, 14, 3));
}

// Two values of one list that give the same record would make two runs of one folder.
template <class Value, class Text>
void require_distinct(const Sweep<Value>& sweep, const std::string& campaign_file, std::string_view what, Text text) {
    // Compares the texts, not the values: the stations "A B" and "A-B" pass the campaign reader as
    // different names, but both give the folder part "A-B" and are refused here.
    std::set<std::string> seen;
    for (const Value& value : sweep.values)
        if (!seen.insert(text(value)).second)
            throw InputError(campaign_file + ", line " + std::to_string(sweep.line) + ": expected " +
                             std::string(what) + " that differ, found " + text(value) + " twice");
}

}  // namespace

CampaignPlan::CampaignPlan(Campaign campaign) : campaign_(std::move(campaign)) {
    const Campaign& c = campaign_;
    const std::string data_path = c.template_folder + "data.txt";
    std::vector<std::string> raw;
    {
        // The template is read twice: here as plain lines to copy into the runs, and below through
        // `file`, which finds the slots. The changes to `raw` replace lines but never add or
        // remove one, so that line numbers of `file` remain valid positions in `raw`.
        TextInput copy = TextInput::open(data_path);
        while (const std::optional<std::string> line = copy.next_line()) raw.push_back(*line);
    }
    // A file the template names (almanac, trajectory) is the template's: a run's
    // data.txt lies in another folder, so it names the file by its absolute path.
    for (std::size_t k = 0; k + 1 < raw.size(); ++k) {
        // The name is expected on the line right after the keyword, so the loop stops one line
        // before the end.
        const std::string keyword = keyword_of(raw[k]);
        if (!keyword_matches(keyword, "#gps") && !keyword_matches(keyword, "#glonass") &&
            !keyword_matches(keyword, "#orbit_trajectory"))
            continue;
        namespace fs = std::filesystem;
        const std::string name(trimmed(raw[k + 1]));
        std::error_code error;
        const fs::path in_template = native_path(c.template_folder + name);
        // A line that is empty, already absolute or not the name of something in the template
        // folder is left as it stands. The error_code form makes a path that cannot be examined
        // count as absent instead of throwing.
        if (name.empty() || fs::path(name).is_absolute() || !fs::exists(in_template, error)) continue;
        raw[k + 1] = fs::absolute(in_template, error).lexically_normal().string();
    }
    TextInput file = TextInput::open(data_path);
    for (const std::string& line : raw) {
        const std::string keyword = keyword_of(line);
        // The kind of template must be known before the slots are searched, since it decides which
        // keywords hold the date, flux and frequency; hence this separate pass over all lines.
        if (keyword_matches(keyword, "#maps_coordinates")) map_template_ = true;
        if (keyword_matches(keyword, "#glonass") && c.frequencies_mhz.swept())
            throw InputError(c.file_name + ", line " + std::to_string(c.frequencies_mhz.line) +
                             ": expected no #frequencies for the Glonass template " + data_path +
                             " (its carriers are those of the satellite channels)");
    }
    const auto refuse = [&](int campaign_line, std::string_view why) {
        throw InputError(c.file_name + ", line " + std::to_string(campaign_line) + ": " + std::string(why) + " (" +
                         data_path + ")");
    };
    // Refusals about the template name the campaign line that asks for the sweep, and data.txt in
    // brackets.
    if (map_template_ && c.stations.swept()) refuse(c.stations.line, "a map template has no station to sweep");

    // Slots found: template lines [first, last) rewritten as `slot`.
    struct Rewrite {
        int first, last;
        Slot slot;
    };
    std::vector<Rewrite> rewrites;
    std::set<Slot> found;
    // Whatever lines `read` consumes become the slot, so a value group spread over several lines
    // is replaced as a whole. The line number must be taken before and after the call, not inside
    // it.
    const auto rewrite_next = [&](Slot slot, auto read) {
        const int first = file.line_number();
        read();
        rewrites.push_back({first, file.line_number(), slot});
        found.insert(slot);
    };
    while (const std::optional<std::string> line = file.next_line()) {
        if (line->empty() || (*line)[0] != '#') continue;
        const std::string keyword = keyword_of(*line);
        if (c.instants.swept() && map_template_ && keyword_matches(keyword, "#date")) {
            rewrite_next(Slot::map_date, [&] { file.read_line("the map date line of #date"); });
        } else if (c.instants.swept() && !map_template_ && keyword_matches(keyword, "#time")) {
            sys_seconds start{}, end{};
            rewrite_next(Slot::span_start, [&] { start = read_span_line(file, "the start line of #time"); });
            rewrite_next(Slot::span_end, [&] { end = read_span_line(file, "the end line of #time"); });
            // The template's span gives only a duration: each run starts at its own instant and
            // ends span_seconds_ later. A template from 0:00 to 6:00 makes every run six hours
            // long.
            if (end < start) file.fail("an end of the #time span not before its start");
            span_seconds_ = (end - start).count();
        } else if (c.stations.swept() && keyword_matches(keyword, "#receiver")) {
            // The lines are read in the order of the section, as the reader can only move forward.
            // The station's number and kind are read to get past them and stay the template's;
            // name and position become slots.
            file.read_line("the line after #receiver");
            read_integer(file, "the number of the station");
            rewrite_next(Slot::station_name, [&] { file.read_line("the station name"); });
            file.read_line("the station kind (static)");
            rewrite_next(Slot::station_position, [&] {
                read_words(file, 7, "the station latitude and longitude (degrees, minutes, seconds each) and altitude (m)");
            });
        } else if (c.fluxes.swept() &&
                   keyword_matches(keyword, map_template_ ? "#maps_flux_number" : "#flux_number")) {
            rewrite_next(Slot::flux, [&] { read_real(file, "the solar flux F10.7"); });
        } else if (c.frequencies_mhz.swept() && map_template_ && keyword_matches(keyword, "#maps_frequency")) {
            rewrite_next(Slot::map_frequency, [&] { read_real(file, "the map frequency (MHz)"); });
        } else if (c.frequencies_mhz.swept() && !map_template_ && keyword_matches(keyword, "#frequency")) {
            rewrite_next(Slot::frequency, [&] {
                // Only the band "Other" is followed by a value line, so the slot covers one value
                // group or two. Either way the run gets the full other_frequency_record, and a
                // template with another band is switched to "Other" with the swept frequency.
                const std::string band = file.read_line("the frequency band");
                if (fixed_text(band, 5) == "Other") read_real(file, "the frequency (MHz)");
            });
        }
    }
    const auto require = [&](bool swept, Slot slot, int campaign_line, std::string_view section) {
        // Without this check a swept list that no line takes up would yield runs that differ in
        // name but not in data.
        if (swept && !found.contains(slot))
            refuse(campaign_line, "the template has no " + std::string(section) + " section to sweep");
    };
    // One slot stands for its section: a start line is never recorded without its end line, nor a
    // station position without its name.
    require(c.instants.swept(), map_template_ ? Slot::map_date : Slot::span_start, c.instants.line,
            map_template_ ? "#date" : "#time");
    require(c.stations.swept(), Slot::station_position, c.stations.line, "#receiver");
    require(c.fluxes.swept(), Slot::flux, c.fluxes.line, map_template_ ? "#maps_flux_number" : "#flux_number");
    require(c.frequencies_mhz.swept(), map_template_ ? Slot::map_frequency : Slot::frequency,
            c.frequencies_mhz.line, map_template_ ? "#maps_frequency" : "#frequency");

    require_distinct(c.stations, c.file_name, "station names as folder names",
                     [](const CampaignStation& s) { return station_folder_part(s.name); });
    require_distinct(c.fluxes, c.file_name, "flux values as data.txt holds them", flux_text);
    require_distinct(c.frequencies_mhz, c.file_name, "frequencies as data.txt holds them",
                     [&](float f) { return frequency_text(f, map_template_); });

    // The rewrites are in file order and do not overlap, because `file` moved forward only. The
    // lines before each are copied, one slot takes the place of [first, last), and copying resumes
    // at `last`; the final loop takes the rest of the template.
    std::size_t next = 0;
    for (const Rewrite& rewrite : rewrites) {
        for (; next < static_cast<std::size_t>(rewrite.first); ++next) lines_.push_back({raw[next]});
        lines_.push_back({"", true, rewrite.slot});
        next = static_cast<std::size_t>(rewrite.last);
    }
    for (; next < raw.size(); ++next) lines_.push_back({raw[next]});
}

// The same order and conditions as the parameters that run() adds: the index pairs names and
// values by position, so a column added here needs its parameter there.
std::vector<std::string> CampaignPlan::parameter_columns() const {
    std::vector<std::string> columns;
    if (campaign_.instants.swept()) columns.push_back("ut");
    if (campaign_.stations.swept())
        for (const char* column : {"station", "latitude_deg", "longitude_deg", "altitude_m"}) columns.push_back(column);
    if (campaign_.fluxes.swept()) columns.push_back("flux");
    if (campaign_.frequencies_mhz.swept()) columns.push_back("frequency_mhz");
    return columns;
}

CampaignRun CampaignPlan::run(long long index) const {
    const Campaign& c = campaign_;
    // The frequencies vary fastest, the instants slowest.
    const auto take = [&index](const auto& sweep) -> std::size_t {
        // Reads the index as a number with one digit per list. With 3 frequencies and 2 fluxes,
        // index 4 gives frequency 4 % 3 = 1 and leaves 1, then flux 1 % 2 = 1 and leaves 0 for
        // station and instant. A list that is not swept has size 1, takes digit 0 and leaves the
        // index as it is.
        const long long n = std::max<long long>(1, static_cast<long long>(sweep.values.size()));
        const std::size_t k = static_cast<std::size_t>(index % n);
        index /= n;
        return k;
    };
    // The calls must stay in this order, since each take divides the index that the next one uses.
    // Indices count from 0 to run_count() - 1.
    const std::size_t frequency = take(c.frequencies_mhz), flux = take(c.fluxes), station = take(c.stations),
                      instant = take(c.instants);

    CampaignRun run;
    std::vector<std::string> name_parts;
    if (c.instants.swept()) {
        const Calendar at = calendar_of(c.instants.values[instant]);
        name_parts.push_back(instant_name(at));
        run.parameters.push_back({"ut", instant_text(at)});
    }
    if (c.stations.swept()) {
        const CampaignStation& s = c.stations.values[station];
        const std::array<int, 6>& a = s.angles;
        name_parts.push_back(station_folder_part(s.name));
        run.parameters.push_back({"station", s.name});
        // substr(1) drops the blank that free_format_line puts before the number.
        run.parameters.push_back({"latitude_deg", free_format_line({degrees_minutes_seconds(a[0], a[1], a[2])}).substr(1)});
        run.parameters.push_back({"longitude_deg", free_format_line({degrees_minutes_seconds(a[3], a[4], a[5])}).substr(1)});
        run.parameters.push_back({"altitude_m", free_format_line({s.altitude_m}).substr(1)});
    }
    if (c.fluxes.swept()) {
        const std::string text = flux_text(c.fluxes.values[flux]);
        name_parts.push_back("F" + text);
        run.parameters.push_back({"flux", text});
    }
    if (c.frequencies_mhz.swept()) {
        const std::string text = frequency_text(c.frequencies_mhz.values[frequency], map_template_);
        name_parts.push_back(text + "MHz");
        run.parameters.push_back({"frequency_mhz", text});
    }
    // The parts are joined by "_" from instant to frequency, leaving out lists that are not swept.
    for (const std::string& part : name_parts) run.folder_name += (run.folder_name.empty() ? "" : "_") + part;

    for (const TemplateLine& line : lines_) {
        // Fixed lines are copied unchanged; a slot may give more or fewer lines than it replaced
        // in the template.
        if (!line.is_slot) {
            run.data_lines.push_back(line.text);
            continue;
        }
        std::vector<std::string> records;
        // The reader recognises the weekday at the start of the line: a name
        // shorter than its field is padded after it.
        const auto dated = [&](const Layout& layout, sys_seconds at) {
            const Calendar d = calendar_of(at);
            const std::string name = fixed_text(weekday_name(d.weekday_index), weekday_name_width);
            return layout.format({name, d.day, d.month, d.year, d.hours, d.minutes, d.seconds});
        };
        // Slots are recorded only for swept lists, so the zero instant never reaches a date line,
        // and the lookups in the switch below find a value in their list.
        const sys_seconds at = c.instants.swept() ? c.instants.values[instant] : sys_seconds{};
        switch (line.slot) {
        case Slot::map_date: records = dated(map_date_record, at); break;
        case Slot::span_start: records = dated(time_span_record, at); break;
        // The end is moved together with the start and may fall on a later day; dated works out
        // its weekday and date anew.
        case Slot::span_end: records = dated(time_span_record, at + seconds(span_seconds_)); break;
        case Slot::station_name:
            records = station_name_record.format({fixed_text(c.stations.values[station].name, station_name_width)});
            break;
        case Slot::station_position:
            records = station_position_record(c.stations.values[station].angles, c.stations.values[station].altitude_m);
            break;
        case Slot::flux: records = flux_record.format({c.fluxes.values[flux]}); break;
        case Slot::map_frequency: records = map_frequency_record.format({c.frequencies_mhz.values[frequency]}); break;
        case Slot::frequency: records = other_frequency_record.format({c.frequencies_mhz.values[frequency]}); break;
        }
        run.data_lines.insert(run.data_lines.end(), records.begin(), records.end());
    }
    return run;
}

}  // namespace tavo

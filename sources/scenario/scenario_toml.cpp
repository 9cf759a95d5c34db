// scenario.toml read into data.txt's records, data.txt written as
// scenario.toml, and the choice of a project's scenario file.
#include "scenario/scenario_toml.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>

#include <toml++/toml.h>

#include "platform/free_format.h"
#include "platform/text_file.h"
#include "scenario/input_limits.h"
#include "scenario/scenario_texts.h"
#include "utilities/text_and_statistics.h"

namespace tavo {

namespace {

// The shortest text that reads back as the same number.
std::string number_text(double value) {
    // The conversion ignores the locale. Without a precision the longest shortest form of a double
    // takes 24 characters, as -1.7976931348623157e+308 does, so 64 always suffice and the error
    // code of to_chars needs no look.
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    std::string written(text, end);
    return written;
}
// Kept apart from the double overload because the shortest text depends on the type: 0.1f gives
// 0.1 here, but widened to double first it would give 0.10000000149011612.
std::string number_text(float value) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}
// A TOML float always has a point or an exponent.
std::string toml_float(const std::string& text) {
    // 5 becomes 5.0 while 2.5 and 1e+20 stay as they are. The n in the set catches inf and nan,
    // which TOML takes as floats without a point.
    return text.find_first_of(".eEn") == std::string::npos ? text + ".0" : text;
}

std::string toml_string(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Degrees as data.txt writes them: whole degrees, minutes and seconds, each
// with the value's sign, the nearest whole arc-second.
std::array<int, 3> whole_arc_seconds(double degrees) {
    // The angle is rounded once, as a total, and split afterwards, so minutes and seconds stay
    // below 60. 50.7975 degrees gives 182871 seconds and so 50, 47, 51, and 10.99999999 gives
    // 39600 and so 11, 0, 0 instead of 10, 59, 60.
    const long long total = std::llround(std::fabs(degrees) * 3600.0);
    // The sign goes on all three parts because zero degrees cannot carry one: -0.5 becomes 0, -30,
    // 0.
    const int sign = degrees < 0 ? -1 : 1;
    return {sign * static_cast<int>(total / 3600), sign * static_cast<int>(total / 60 % 60),
            sign * static_cast<int>(total % 60)};
}
// Puts the rounded parts together again and compares with the angle in 32 bits. 50.5 passes, since
// it is 50 30 0 exactly. 50.50001 is 181800.036 seconds, rounds to the same three parts and fails.
// data_text_of_toml_text refuses an angle on this answer.
bool holds_in_arc_seconds(double degrees) {
    const std::array<int, 3> dms = whole_arc_seconds(degrees);
    return degrees_minutes_seconds(dms[0], dms[1], dms[2]) == static_cast<float>(degrees);
}
// The three parts as one blank-separated group of a record: -4.25 gives -4 -15 0.
std::string dms_text(double degrees) {
    const std::array<int, 3> dms = whole_arc_seconds(degrees);
    return std::to_string(dms[0]) + " " + std::to_string(dms[1]) + " " + std::to_string(dms[2]);
}

// The scales of [time] reference. slt is the one read_time_span treats apart: with it in the list,
// start and end may not carry a non-zero offset from UTC.
enum class TimeScale { ut, gps, slt };

// The reading of one scenario.toml: every refusal names the file, the line
// of the value and its key.
class TomlReader {
public:
    explicit TomlReader(std::string file) : file_(std::move(file)) {}

    // The node gives the line and may be null. toml++ counts lines from 1, so a line of zero means
    // that the node has no place in the text, and the message then names the file alone. All the
    // refusals of the Section class end here.
    [[noreturn]] void fail(const toml::node* node, const std::string& key, const std::string& what) const {
        std::string where = file_;
        if (node && node->source().begin.line > 0) where += ", line " + std::to_string(node->source().begin.line);
        throw InputError(where + ": " + key + ": " + what);
    }

    const std::string& file() const { return file_; }

private:
    std::string file_;
};

// The names carry their article because they are put straight after the word "found" in messages.
const char* type_name(const toml::node& node) {
    switch (node.type()) {
    case toml::node_type::table: return "a table";
    case toml::node_type::array: return "an array";
    case toml::node_type::string: return "a string";
    case toml::node_type::integer: return "an integer";
    case toml::node_type::floating_point: return "a float";
    case toml::node_type::boolean: return "a boolean";
    case toml::node_type::date: return "a date";
    case toml::node_type::time: return "a time";
    case toml::node_type::date_time: return "a date-time";
    default: return "nothing";
    }
}

// A table of scenario.toml and the keys read from it: a key no reader asked
// for is refused, so that a misspelt key is not silently left out.
class Section {
public:
    // The section keeps references to the reader and the table, so both must outlive it. A caller
    // that puts an empty table in the place of a missing one has to hold that table in a variable
    // of its own.
    Section(const TomlReader& reader, const toml::table& table, std::string name)
        : reader_(reader), table_(table), name_(std::move(name)) {}

    // An empty name marks the root table, whose keys stand without a prefix. Elsewhere the section
    // station and the key name give station.name, the form the messages show.
    std::string key(std::string_view key) const { return name_.empty() ? std::string(key) : name_ + "." + std::string(key); }
    const TomlReader& reader() const { return reader_; }
    const toml::table& table() const { return table_; }

    // Records the key as known even when the table lacks it. That does no harm, because
    // refuse_unknown_keys walks the keys that are present. The typed readers below all fetch their
    // value through here, so reading a key is also what permits it.
    const toml::node* find(std::string_view k) {
        known_.insert(std::string(k));
        return table_.get(k);
    }
    // For choices that hang on presence alone, such as altitude_m against altitude_km. Like find
    // it marks the key as known, so asking about both alternatives permits both.
    bool has(std::string_view k) {
        known_.insert(std::string(k));
        return table_.contains(k);
    }
    // A key that is absent has no line of its own, so the message then points at the table that
    // should hold it.
    [[noreturn]] void fail(std::string_view k, const std::string& what) const {
        reader_.fail(table_.get(k) ? table_.get(k) : &table_, key(k), what);
    }
    [[noreturn]] void wrong_type(std::string_view k, const toml::node& node, std::string_view expected) const {
        reader_.fail(&node, key(k), "expected " + std::string(expected) + ", found " + type_name(node));
    }

    // Either returns a node that belongs to the parsed document or throws. The readers of required
    // values also call it after their optional form came back empty, just to raise the message for
    // a missing key.
    const toml::node& required(std::string_view k, std::string_view expected) {
        const toml::node* node = find(k);
        if (!node) reader_.fail(&table_, key(k), "missing: expected " + std::string(expected));
        return *node;
    }

    // A missing key gives nothing and a value of another type is refused. An empty text is
    // returned as it is, and the caller decides whether that will do.
    std::optional<std::string> text(std::string_view k) {
        const toml::node* node = find(k);
        if (!node) return std::nullopt;
        if (!node->is_string()) wrong_type(k, *node, "a string");
        return std::string(node->as_string()->get());
    }
    std::string required_text(std::string_view k) {
        if (std::optional<std::string> value = text(k)) return *value;
        // text gives nothing just for an absent key, so this call throws and the return below is
        // not reached. required_number and required_integer are built the same way.
        required(k, "a string");
        return {};
    }

    // A number checked against its row of the table of input limits, in
    // 32 bits as data.txt's reader checks it.
    std::optional<double> number(std::string_view k, const InputLimit* limit) {
        // TOML keeps 5 and 5.0 apart as integer and float. Both are taken here, so a user need not
        // write the point.
        const toml::node* node = find(k);
        if (!node) return std::nullopt;
        double value = 0;
        if (node->is_integer())
            value = static_cast<double>(node->as_integer()->get());
        else if (node->is_floating_point())
            value = node->as_floating_point()->get();
        else
            wrong_type(k, *node, limit ? "a number in " + std::string(limit->unit) : std::string("a number"));
        // TOML can write inf and nan, and a double such as 1e39 is finite but beyond the largest
        // float, about 3.4e38. Both are stopped before the narrowing to float below, which has no
        // defined result for a value out of range.
        if (!std::isfinite(value) || !(std::fabs(value) <= std::numeric_limits<float>::max()))
            reader_.fail(node, key(k), "expected a finite number within the range of a 32-bit real, found " +
                                           number_text(value));
        // A null limit means that no row of the table fits the value as written. The caller then
        // checks it after conversion, as for an altitude given in the other unit, or through what
        // follows from it, as for the step of a map.
        if (limit)
            if (const std::optional<std::string> fault = limit_fault(*limit, static_cast<float>(value)))
                reader_.fail(node, key(k), *fault);
        // The check is made in 32 bits but the full double is returned, so number_text writes 0.1
        // into the records and not the 0.10000000149011612 of its float.
        return value;
    }
    double required_number(std::string_view k, const InputLimit* limit) {
        if (std::optional<double> value = number(k, limit)) return *value;
        required(k, limit ? "a number in " + std::string(limit->unit) : std::string("a number"));
        return 0;
    }

    // A float is refused even when it is whole, such as 5.0, so nothing is rounded or cut here.
    // The range is left to the callers, which check it before they narrow the value.
    std::optional<long long> integer(std::string_view k) {
        const toml::node* node = find(k);
        if (!node) return std::nullopt;
        if (!node->is_integer()) wrong_type(k, *node, "a whole number (an integer)");
        return node->as_integer()->get();
    }
    long long required_integer(std::string_view k) {
        if (std::optional<long long> value = integer(k)) return *value;
        required(k, "a whole number (an integer)");
        return 0;
    }

    // Nothing for a missing key, which lets the caller choose the default. Texts such as "true"
    // and numbers such as 1 are refused.
    std::optional<bool> boolean(std::string_view k) {
        const toml::node* node = find(k);
        if (!node) return std::nullopt;
        if (!node->is_boolean()) wrong_type(k, *node, "true or false");
        return node->as_boolean()->get();
    }

    // Null means that the key is absent, while a value that is not a table throws. A caller can
    // therefore use it for the type check alone, as records_of_toml does with map.
    const toml::table* subtable(std::string_view k) {
        const toml::node* node = find(k);
        if (!node) return nullptr;
        if (!node->is_table()) wrong_type(k, *node, "a table ([" + key(k) + "])");
        return node->as_table();
    }

    // The array of tables ([[k]]) a scenario holds, when it holds one.
    const toml::array* entries(std::string_view k) {
        // A header in single brackets, such as [satellites], parses as a plain table and is
        // refused here with the double-bracket form spelt out.
        const toml::node* node = find(k);
        if (!node) return nullptr;
        if (!node->is_array_of_tables()) wrong_type(k, *node, "an array of tables ([[" + key(k) + "]])");
        return node->as_array();
    }
    // A table of an array of tables that holds one, refused as `why` says.
    [[noreturn]] void refuse_entries(std::string_view k, const toml::array& entries, std::string_view why) const {
        // With two or more entries the message points at the second, the first one too many,
        // otherwise at the array itself.
        reader_.fail(entries.size() > 1 ? entries.get(1) : &entries, key(k),
                     "expected one entry (" + std::string(why) + "), found " + std::to_string(entries.size()));
    }
    // The one table of an array of tables ([[k]]) a scenario holds.
    const toml::table* single_entry(std::string_view k, std::string_view why) {
        const toml::array* found = entries(k);
        if (!found) return nullptr;
        if (found->size() != 1) refuse_entries(k, *found, why);
        return found->get(0)->as_table();
    }

    // Call this after every read of the section: a valid key that has not been asked for yet would
    // be refused as unknown. Just the table's own keys are checked, since a nested table is read
    // through a section of its own.
    void refuse_unknown_keys(std::string_view expected) const {
        for (const auto& [k, node] : table_)
            if (!known_.contains(std::string(k.str())))
                reader_.fail(&node, key(k.str()), "unknown key (expected " + std::string(expected) + ")");
    }

private:
    // Not owned. They refer to the reader and the parsed document of the caller, while the name
    // and the set of known keys belong to the section.
    const TomlReader& reader_;
    const toml::table& table_;
    std::string name_;
    std::set<std::string> known_;
};

// A time of scenario.toml in whole seconds, in the scale of the time reference.
struct ClockInstant {
    // Once instant_of has filled it, an offset from UTC is already worked into the fields, so none
    // is stored and the later steps need not ask for it.
    CalendarDate date;
    int hours = 0, minutes = 0, seconds = 0;
};

// Reads a required date-time, checks it field by field and moves it to zero offset where that is
// allowed. offset_allowed is false for solar local time, where a shift to UTC would have no
// meaning.
ClockInstant instant_of(Section& section, std::string_view k, bool offset_allowed) {
    const toml::node& node = section.required(k, "an ISO 8601 date and time (2020-01-01T21:00:00Z)");
    // TOML has separate types for a date, a time and both together, so 2020-01-01 without a clock
    // time ends here.
    if (!node.is_date_time())
        section.wrong_type(k, node, "an ISO 8601 date and time (2020-01-01T21:00:00Z)");
    const toml::date_time& when = node.as_date_time()->get();
    // A fraction of a second is refused and not cut off, since the records could not show that it
    // was there.
    if (when.time.nanosecond != 0)
        section.reader().fail(&node, section.key(k), "expected whole seconds (data.txt's times are whole seconds)");
    ClockInstant instant{{when.date.year, when.date.month, when.date.day}, when.time.hour, when.time.minute,
                         when.time.second};
    // Checked before the offset is applied, because the sums below and date_after start from these
    // fields and expect a real date.
    if (!is_calendar_date(instant.date) || instant.hours > 23 || instant.minutes > 59 || instant.seconds > 59)
        section.reader().fail(&node, section.key(k), "expected a date and time that exist");
    // A time without an offset and one with Z or +00:00 skip this block and keep their fields. Z
    // is therefore accepted even with solar local time, and just a non-zero offset is refused.
    if (when.offset && when.offset->minutes != 0) {
        if (!offset_allowed)
            section.reader().fail(&node, section.key(k),
                                  "expected no offset from UTC (solar local time is the station's own), found one");
        // The instant at zero offset, which may fall on another day.
        long long seconds = instant.hours * 3600LL + instant.minutes * 60LL + instant.seconds -
                            static_cast<long long>(when.offset->minutes) * 60;
        // For 2020-01-01T00:30:00+02:00 the sum above is 1800 - 7200 = -5400. One pass adds a
        // day's 86400 seconds and takes one from days, leaving 81000, so the result is 22:30:00 on
        // 31 December 2019.
        long long days = 0;
        while (seconds < 0) seconds += 86400, --days;
        while (seconds >= 86400) seconds -= 86400, ++days;
        instant.date = date_after(instant.date, days);
        instant.hours = static_cast<int>(seconds / 3600);
        instant.minutes = static_cast<int>(seconds / 60 % 60);
        instant.seconds = static_cast<int>(seconds % 60);
    }
    return instant;
}

// Writes the weekday name, then day, month, year, hours, minutes and seconds without leading
// zeros: 1 1 2020 21 0 0 for nine in the evening of 1 January 2020. The weekday is worked out from
// the date. iso_instant reads the same order back.
std::string dated_line(const ClockInstant& instant) {
    return std::string(weekday_name(weekday_of(instant.date))) + " " + std::to_string(instant.date.day_of_month) +
           " " + std::to_string(instant.date.month) + " " + std::to_string(instant.date.year) + " " +
           std::to_string(instant.hours) + " " + std::to_string(instant.minutes) + " " +
           std::to_string(instant.seconds) + "\n";
}

// An ISO 8601 duration of hours, minutes and seconds ("PT15M", "PT1H30M"),
// in seconds; nothing for another text.
std::optional<long long> duration_seconds(std::string_view text) {
    // Four characters are the least that can hold a value, as in PT5S. Durations with days, such
    // as P1DT2H, do not start with PT and are refused.
    if (!text.starts_with("PT") || text.size() < 4) return std::nullopt;
    long long total = 0;
    std::string_view rest = text.substr(2);
    // A unit's place in this text is also its index in unit_seconds, so the two must keep the same
    // order.
    constexpr std::string_view units = "HMS";
    constexpr std::array<long long, 3> unit_seconds{3600, 60, 1};
    std::size_t next_unit = 0;  // hours, then minutes, then seconds, each at most once
    while (!rest.empty()) {
        std::size_t digits = 0;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
        // Refuses a unit without a number, and a number without a unit as in PT15. At most nine
        // digits keeps a value below 1e9, so even as hours it adds less than 3.6e12 and the total
        // cannot overflow.
        if (digits == 0 || digits > 9 || digits == rest.size()) return std::nullopt;
        // The search starts after the last unit used. In PT30M1H no H is left to find after the M,
        // and the text is refused, as is a repeated unit such as PT1H1H.
        const std::size_t unit = units.find(rest[digits], next_unit);
        if (unit == std::string_view::npos) return std::nullopt;
        long long value = 0;
        std::from_chars(rest.data(), rest.data() + digits, value);
        // PT1H30M adds 1 * 3600 and then 30 * 60, giving 5400.
        total += value * unit_seconds[unit];
        next_unit = unit + 1;
        rest = rest.substr(digits + 1);
    }
    return total;
}

// The inverse of duration_seconds for values from zero up. Parts that are zero are left out, and
// hours are not folded into days: 5400 gives PT1H30M and 90000 gives PT25H. Zero gives PT0S, since
// PT alone is no duration.
std::string duration_text(long long seconds) {
    std::string text = "PT";
    if (seconds / 3600) text += std::to_string(seconds / 3600) + "H";
    if (seconds / 60 % 60) text += std::to_string(seconds / 60 % 60) + "M";
    if (seconds % 60 || text == "PT") text += std::to_string(seconds % 60) + "S";
    return text;
}

// Used just for the message about an unknown key. The keys that are accepted are those
// read_station asks for through its rows of limits, so a new receiver parameter needs a change in
// both places.
constexpr std::string_view receiver_keys_listed =
    "mask_angle_deg, temperature_c, oscillator_noise, loop_natural_frequency_hz, insertion_loss_db, chip_length_m, "
    "bandwidth_dll_hz, correlator_spacing, integration_time_s, bandwidth_pll_hz, loop_order";

// What the reading of the tables gathers, as data.txt's records and exact angles.
struct Records {
    // The text grows as the read functions are called, so the order of the calls is the order of
    // the records. The angles go into exact as well, because the text holds them rounded to whole
    // arc-seconds.
    std::ostringstream text;
    ScenarioText exact;
};

// [scintillation_series]: the duration, the sample rate and the UT hours of
// the steps whose links get a series, as #scintillation_series.
void read_scintillation_series(Section& top, Records& out) {
    const toml::table* table = top.subtable("scintillation_series");
    if (!table) return;
    Section series(top.reader(), *table, "scintillation_series");
    // duration_s and sample_rate_hz are each checked against a row of their own first, then
    // together through the number of samples they make.
    const double duration = series.required_number("duration_s", &series_duration_limit);
    const double rate = series.required_number("sample_rate_hz", &series_sample_rate_limit);
    // Samples lie at both ends of the duration, hence the 1 added: 60 s at 50 Hz give 3001. The
    // 1e-9 rescues a product that falls just short of a whole number. 0.29 * 100 is
    // 28.999999999999996 in a double and would otherwise lose a sample.
    if (const auto fault = limit_fault(series_samples_limit, std::floor(duration * rate + 1e-9) + 1))
        series.fail("sample_rate_hz", *fault);
    const toml::node& times = series.required("ut_hours", "an array of UT hours ([21.0, 22.5])");
    if (!times.is_array()) series.wrong_type("ut_hours", times, "an array of UT hours ([21.0, 22.5])");
    std::vector<std::string> hours;
    // value<double> takes integers as well as floats, so 21 and 21.0 both serve. An item of
    // another type gives nothing, and the message points at that item and not at the whole array.
    for (const toml::node& item : *times.as_array()) {
        const std::optional<double> value = item.value<double>();
        if (!value)
            series.reader().fail(&item, series.key("ut_hours"),
                                 "expected a number in hours, found " + std::string(type_name(item)));
        if (const auto fault = limit_fault(universal_time_limit, static_cast<float>(*value)))
            series.reader().fail(&item, series.key("ut_hours"), *fault);
        hours.push_back(number_text(*value));
    }
    // The number of hours is checked against its own row after the loop, so a fault in a single
    // hour is named before a fault in their number.
    if (const auto fault = limit_fault(series_times_limit, static_cast<double>(hours.size())))
        series.fail("ut_hours", *fault);
    // The count stands before the hours because a reader needs it to know how many to take.
    // toml_of_records reads the two lines in that way.
    out.text << "#scintillation_series\n" << number_text(duration) << " " << number_text(rate) << " " << hours.size()
             << "\n";
    // The last hour is recognised by its address and not by its value, so an hour given twice does
    // not end the line too early.
    for (const std::string& hour : hours) out.text << hour << (&hour == &hours.back() ? "\n" : " ");
    series.refuse_unknown_keys("duration_s, sample_rate_hz and ut_hours");
}

// A single text and an array of texts are first brought to one list of nodes, so one loop checks
// both forms. The order is kept and so are repetitions.
std::vector<TimeScale> time_references(Section& time) {
    const toml::node& node = time.required("reference", "\"UT\", \"GPS\" or \"SLT\" (or a list of them)");
    std::vector<const toml::node*> items;
    if (node.is_array()) {
        for (const toml::node& item : *node.as_array()) items.push_back(&item);
        if (items.empty()) time.reader().fail(&node, time.key("reference"), "expected at least one time reference");
    } else {
        items.push_back(&node);
    }
    std::vector<TimeScale> scales;
    for (const toml::node* item : items) {
        // An item that is not a string gives an empty optional, which equals none of the three
        // names and so ends in the same refusal as a misspelt one.
        const std::optional<std::string_view> name = item->value<std::string_view>();
        if (name == "UT") scales.push_back(TimeScale::ut);
        else if (name == "GPS") scales.push_back(TimeScale::gps);
        else if (name == "SLT") scales.push_back(TimeScale::slt);
        else time.reader().fail(item, time.key("reference"), "expected \"UT\", \"GPS\" or \"SLT\"");
    }
    return scales;
}

// Decides two things: which kinds may stand beside other entries in [[satellites]], and which
// entries read_orbit_file_entry handles.
bool is_orbit_file_kind(std::string_view kind) { return kind == "navigation" || kind == "precise" || kind == "tle"; }

// The words of a list of systems or satellites of an orbit-file entry: texts,
// or for a TLE file catalogue numbers as integers too.
std::vector<std::string> selection_of(Section& satellite, std::string_view k, bool tle) {
    // Without the key the result is empty, which stands for no selection. k is systems or
    // satellites and, together with tle, picks the wording and the check of the items.
    const toml::node* node = satellite.find(k);
    if (!node) return {};
    const std::string expected = tle ? "an array of catalogue numbers and names ([25544, \"ISS (ZARYA)\"])"
                                 : k == "systems" ? "an array of system letters ([\"G\", \"E\"])"
                                                  : "an array of satellites ([\"G05\", \"E11\"])";
    if (!node->is_array()) satellite.wrong_type(k, *node, expected);
    std::vector<std::string> words;
    for (const toml::node& item : *node->as_array()) {
        // A catalogue number must be above zero and becomes its digits, so 25544 and "25544" give
        // the same word. For the other kinds of file a number is refused.
        if (tle && item.is_integer() && item.as_integer()->get() > 0)
            words.push_back(std::to_string(item.as_integer()->get()));
        else if (item.is_string())
            words.emplace_back(item.as_string()->get());
        else
            satellite.reader().fail(&item, satellite.key(k), "expected " + expected + ", found " + type_name(item) +
                                                                 " in it");
        const std::string& word = words.back();
        // The words of a TLE file are free names and are not matched against a form. For the
        // others the key decides between a system letter and a satellite name.
        const bool fits = tle || (k == "systems" ? is_system_letter(word) : is_satellite_name(word));
        if (!fits)
            satellite.reader().fail(&item, satellite.key(k), "expected " + expected + ", found " + toml_string(word));
        // The selection goes onto one line of the records, where double quotes hold the words of a
        // name together. A quote inside a name would break that reading.
        if (word.find('"') != std::string::npos)
            satellite.reader().fail(&item, satellite.key(k), "expected a name without a double quote, found " +
                                                                 toml_string(word));
    }
    // An empty array is refused and not read like a missing key, so that a list emptied by mistake
    // does not turn into no selection at all.
    if (words.empty()) satellite.reader().fail(node, satellite.key(k), "expected " + expected + ", found an empty array");
    return words;
}

// An entry of a navigation, SP3 or TLE file as data.txt's keyword records it.
void read_orbit_file_entry(Section& satellite, const std::string& kind, Records& out) {
    const bool tle = kind == "tle";
    const std::string file = satellite.required_text("file");
    // A name of nothing but blanks counts as empty. Otherwise the records would hold a blank line
    // where the file name belongs.
    if (trimmed(file).empty()) satellite.fail("file", "expected a file name, found an empty text");
    // For a TLE file systems is not asked for, so the key stays unknown and read_satellite_entry
    // refuses it when the entry is finished.
    std::vector<std::string> selection = tle ? std::vector<std::string>{} : selection_of(satellite, "systems", false);
    const std::vector<std::string> satellites = selection_of(satellite, "satellites", tle);
    // Both lists share one line of the records, systems first. The way back, orbit_file_entry,
    // tells the two apart again by their form.
    selection.insert(selection.end(), satellites.begin(), satellites.end());
    const OrbitFileKind file_kind = kind == "navigation" ? OrbitFileKind::navigation
                                    : kind == "precise"  ? OrbitFileKind::precise
                                                         : OrbitFileKind::two_line_elements;
    // Checked on the joined list, which no longer shows the key a word came from. The message
    // names satellites when that list was given and systems otherwise.
    if (const std::optional<std::string> fault = orbit_selection_fault(file_kind, selection))
        satellite.fail(satellites.empty() ? "systems" : "satellites", "expected each system or satellite once, found " + *fault);
    // The record is the keyword, the file name and, if there is one, the selection. The third line
    // is left out altogether when there is no selection, since the reading of data.txt takes the
    // next line that is neither blank nor a keyword as one.
    out.text << orbit_file_keyword(file_kind) << "\n" << file << "\n";
    if (!selection.empty()) out.text << selection_line(selection) << "\n";
}

void read_satellite_entry(Section& satellite, const std::string& kind, Records& out);

void read_satellites(Section& top, Records& out) {
    constexpr std::string_view why = "a scenario's transmitters are one constellation, one fixed point or one "
                                     "trajectory; several only of the kinds \"navigation\", \"precise\" and \"tle\"";
    const toml::array* entries = top.entries("satellites");
    // required throws for the missing key, so entries is not null from here on. read_carriers
    // relies on the same step.
    if (!entries) top.required("satellites", "the transmitters of a links run ([[satellites]]) or a [map]");
    if (entries->empty()) top.refuse_entries("satellites", *entries, why);
    for (const toml::node& node : *entries) {
        Section satellite(top.reader(), *node.as_table(), "satellites");
        const std::string kind = satellite.required_text("kind");
        // One entry may be of any kind, several must all be orbit files. The test runs for each
        // entry, so gps beside tle is refused whichever comes first. Records written for earlier
        // entries are lost with the exception.
        if (entries->size() > 1 && !is_orbit_file_kind(kind)) top.refuse_entries("satellites", *entries, why);
        read_satellite_entry(satellite, kind, out);
    }
}

// Picks the record by kind. Each branch asks just for the keys of its own kind, which is what
// makes the final check for unknown keys fit the entry.
void read_satellite_entry(Section& satellite, const std::string& kind, Records& out) {
    if (is_orbit_file_kind(kind)) {
        read_orbit_file_entry(satellite, kind, out);
    } else if (kind == "gps" || kind == "glonass") {
        const std::string almanac = satellite.required_text("almanac");
        out.text << "#" << kind << "\n" << almanac << "\n";
    } else if (kind == "galileo") {
        out.text << "#galileo\n";
    } else if (kind == "fixed_point") {
        const double latitude = satellite.required_number("latitude_deg", &latitude_limit);
        const double longitude = satellite.required_number("longitude_deg", &longitude_limit);
        const bool in_m = satellite.has("altitude_m");
        // The two answers are equal when both keys are given and when neither is, and both cases
        // are refused. With neither, the message names altitude_km.
        if (in_m == satellite.has("altitude_km"))
            satellite.fail(in_m ? "altitude_m" : "altitude_km", "expected one of altitude_km and altitude_m");
        // The row of limits is in kilometres, so metres are read without a limit, divided by 1000
        // and checked below. 20200000 m becomes 20200 and is held to the same range as altitude_km
        // = 20200, but the message names altitude_m.
        const double altitude_km = in_m ? satellite.required_number("altitude_m", nullptr) / 1000.0
                                        : satellite.required_number("altitude_km", &transmitter_altitude_limit);
        if (in_m)
            if (const std::optional<std::string> fault = limit_fault(transmitter_altitude_limit, static_cast<float>(altitude_km)))
                satellite.fail("altitude_m", *fault);
        out.text << "#fixed_point\n"
                 << number_text(latitude) << " " << number_text(longitude) << " " << number_text(altitude_km) << "\n";
    } else if (kind == "trajectory") {
        const std::string file = satellite.required_text("file");
        const std::string form = satellite.required_text("form");
        // The records hold the form as 1, 2 or 3, and 0 marks a text that is none of the three.
        // toml_of_records turns the numbers back into these words.
        const int number = form == "earth_centred" ? 1 : form == "geographic" ? 2 : form == "direction" ? 3 : 0;
        if (number == 0) satellite.fail("form", "expected \"earth_centred\", \"geographic\" or \"direction\", found " + toml_string(form));
        out.text << "#orbit_trajectory\n" << file << "\n" << number << "\n";
    } else {
        satellite.fail("kind", "expected \"gps\", \"glonass\", \"galileo\", \"navigation\", \"precise\", \"tle\", "
                               "\"fixed_point\" or \"trajectory\", found " + toml_string(kind));
    }
    // kind was read through the same section and so counts as known. A key that belongs to another
    // kind, such as almanac in a galileo entry, is refused here.
    satellite.refuse_unknown_keys("the keys of a " + kind + " entry");
}

// The entries of [[carriers]], in order, as one #frequency: the bands on its
// band line, then the frequencies of the Other ones.
void read_carriers(Section& top, Records& out) {
    // A frequency keeps its place on the band line through the word Other. A band, then 1500 MHz,
    // then a second band give a line with Other in the middle and a next line holding just 1500.
    // The n-th Other belongs to the n-th number.
    const toml::array* entries = top.entries("carriers");
    if (!entries) top.required("carriers", "the carriers of the links ([[carriers]] with band or frequency_mhz)");
    if (entries->empty()) top.refuse_entries("carriers", *entries, "the carriers of the links");
    std::string bands;
    std::string others;
    for (const toml::node& node : *entries) {
        Section carrier(top.reader(), *node.as_table(), "carriers");
        const std::optional<std::string> band = carrier.text("band");
        const std::optional<double> megahertz = carrier.number("frequency_mhz", &carrier_limit);
        // Equal answers mean that both keys are given or neither is. With neither, the message
        // names frequency_mhz.
        if (band.has_value() == megahertz.has_value())
            carrier.fail(band ? "band" : "frequency_mhz", "expected one of band and frequency_mhz");
        if (band && !named_band(*band))
            carrier.fail("band", "expected a band " + std::string(band_names_listed()) + ", found " + toml_string(*band));
        bands += (bands.empty() ? "" : " ") + (band ? *band : std::string("Other"));
        if (megahertz) others += (others.empty() ? "" : " ") + number_text(*megahertz);
        carrier.refuse_unknown_keys("band or frequency_mhz");
    }
    out.text << "#frequency\n" << bands << "\n";
    // Without an Other there is no second line. toml_of_records counts the Others in the same way
    // to decide whether to read one.
    if (!others.empty()) out.text << others << "\n";
}

void read_station(Section& top, Records& out) {
    const toml::table* table = top.subtable("station");
    if (!table) top.required("station", "the ground station ([station])");
    Section station(top.reader(), *table, "station");
    const std::string name = station.required_text("name");
    // The name stands alone on its line of the record, and toml_of_records reads that line with
    // this same width.
    if (name.size() > station_name_width)
        station.fail("name", "expected at most " + std::to_string(station_name_width) + " characters");
    if (const std::optional<std::string> fault = station_name_fault(name))
        station.fail("name", "expected a station name that can start a file name, found " + *fault);
    const double latitude = station.required_number("latitude_deg", &latitude_limit);
    const double longitude = station.required_number("longitude_deg", &longitude_limit);
    const bool in_km = station.has("altitude_km");
    if (in_km == station.has("altitude_m"))
        station.fail(in_km ? "altitude_km" : "altitude_m", "expected one of altitude_m and altitude_km");
    // The mirror of the fixed point: metres are the unit of the record and of the limits here, so
    // kilometres are read without a limit, multiplied by 1000 and then checked.
    const double altitude_m = in_km ? station.required_number("altitude_km", nullptr) * 1000.0
                                    : station.required_number("altitude_m", &station_altitude_limit);
    if (in_km)
        if (const std::optional<std::string> fault = limit_fault(station_altitude_limit, altitude_m))
            station.fail("altitude_km", *fault);
    station.refuse_unknown_keys("name, latitude_deg, longitude_deg, altitude_m or altitude_km");
    // Kept beside the text because the record below has the position in whole arc-seconds only.
    // data_text_of_toml_text later tests these values to see whether that rounding lost anything.
    out.exact.station_latitude_deg = latitude;
    out.exact.station_longitude_deg = longitude;

    // The receiver: every parameter by the name of its row of the table of
    // input limits; one left out keeps its usual value.
    const Receiver usual;
    // Takes the place of a missing [receiver], so every parameter falls back to its usual value.
    // The section refers to it, so it has to live as long as that section does.
    const toml::table empty;
    const toml::table* receiver_table = top.subtable("receiver");
    Section receiver(top.reader(), receiver_table ? *receiver_table : empty, "receiver");
    // limit.key is both the key to look up and the mark that permits it, and the limit checks the
    // value. The usual values go through the float overload of number_text, which keeps their
    // short form.
    const auto value = [&](const InputLimit& limit, float usual_value) {
        const std::optional<double> given = receiver.number(limit.key, &limit);
        return given ? number_text(*given) : number_text(usual_value);
    };
    // The lines stand in the order in which toml_of_records reads them. The two lines of 1, the
    // word static, the pattern line and the 0 in the loop line have no key in scenario.toml, and
    // the reading back passes over them.
    out.text << "#receiver\n1\n1\n" << name << "\nstatic\n"
             << dms_text(latitude) << " " << dms_text(longitude) << " " << number_text(altitude_m) << "\n"
             << "Standard Isotropic Pattern assumed\n"
             << value(mask_angle_limit, usual.mask_angle) << "\n"
             << value(receiver_temperature_limit, usual.temperature_c) << " "
             << value(oscillator_noise_limit, usual.oscillator_noise) << " 0 "
             << value(loop_natural_frequency_limit, usual.loop_natural_frequency_hz) << " "
             << value(insertion_loss_limit, usual.insertion_loss_db) << "\n"
             << value(chip_length_limit, usual.chip_length_m) << " " << value(dll_bandwidth_limit, usual.bandwidth_dll_hz)
             << " " << value(correlator_spacing_limit, usual.correlator_spacing) << "\n"
             << value(integration_time_limit, usual.integration_time_s) << " "
             << value(pll_bandwidth_limit, usual.bandwidth_pll_hz) << " " << value(loop_order_limit, usual.loop_order)
             << "\n";
    // Must come after the record is written, because the parameters are asked for while the text
    // is put together.
    receiver.refuse_unknown_keys(receiver_keys_listed);
}

void read_time_span(Section& top, Records& out) {
    const toml::table* table = top.subtable("time");
    if (!table) top.required("time", "the time span of the links ([time] with start, end, step and reference)");
    Section time(top.reader(), *table, "time");
    // Read first, because the references decide whether start and end may carry an offset. One SLT
    // in a list is enough to forbid it for both.
    const std::vector<TimeScale> references = time_references(time);
    const bool solar = std::find(references.begin(), references.end(), TimeScale::slt) != references.end();
    const ClockInstant start = instant_of(time, "start", !solar);
    const ClockInstant end = instant_of(time, "end", !solar);
    const std::string step_text = time.required_text("step");
    const std::optional<long long> step = duration_seconds(step_text);
    // duration_seconds accepts PT0S as a duration, so a step of zero has to be refused here.
    if (!step || *step <= 0)
        time.fail("step", "expected an ISO 8601 duration above zero of hours, minutes and seconds (\"PT15M\"), found " +
                              toml_string(step_text));
    // The step is written as hours, minutes and seconds whatever its form in the file: PT90M is
    // 5400 seconds and becomes 1 30 0. Hours may pass 24, so PT36H becomes 36 0 0.
    out.text << "#time\n" << dated_line(start) << dated_line(end) << *step / 3600 << " " << *step / 60 % 60 << " "
             << *step % 60 << "\n";
    // A reference is a keyword without a value, and several of them follow each other in the order
    // of the file.
    for (const TimeScale scale : references)
        out.text << (scale == TimeScale::ut ? "#UT\n" : scale == TimeScale::gps ? "#tgps\n" : "#SLT\n");
    time.refuse_unknown_keys("start, end, step and reference");
}

void read_map(Section& top, Section& ionosphere, Records& out) {
    // The caller has made sure that map exists and is a table, since the pointer is used without a
    // check. The ionosphere section is passed in because the flux of a map comes from there.
    Section map(top.reader(), *top.subtable("map"), "map");
    const std::string kind = map.required_text("kind");
    const int number = kind == "scintillation" ? 1 : kind == "tec" ? 2 : kind == "tec_and_scintillation" ? 3 : 0;
    if (number == 0)
        map.fail("kind", "expected \"scintillation\", \"tec\" or \"tec_and_scintillation\", found " + toml_string(kind));
    MapGrid grid;
    // Reads the start, step and count of one direction, stores them in the grid and returns the
    // line for the records. The name serves as the prefix of the keys: latitude gives
    // latitude_start_deg, latitude_step_deg and latitude_count.
    const auto axis = [&](std::string_view name, const InputLimit& limit, float& start_deg, float& step_deg,
                          int& count) {
        const std::string prefix(name);
        const double start = map.required_number(prefix + "_start_deg", &limit);
        // The step has no range of its own. It is judged below by the last point it leads to.
        const double step = map.required_number(prefix + "_step_deg", nullptr);
        const long long points = map.required_integer(prefix + "_count");
        // Checked while still a long long, before the count is narrowed to int.
        if (const std::optional<std::string> fault = limit_fault(map_points_limit, static_cast<double>(points)))
            map.fail(prefix + "_count", *fault);
        start_deg = static_cast<float>(start);
        step_deg = static_cast<float>(step);
        count = static_cast<int>(points);
        // A count of n points has n - 1 steps between them: 37 points from -90 by 5 end at -90 +
        // 36 * 5 = 90. The sum is made in the 32-bit values that the grid keeps.
        const float last = start_deg + static_cast<float>(count - 1) * step_deg;
        if (const std::optional<std::string> fault = limit_fault(limit, last))
            map.fail(prefix + "_step_deg", "the last point: " + *fault);
        return dms_text(start) + " " + dms_text(step) + " " + std::to_string(points);
    };
    // Both axes must be read before the product check below, which uses the counts they leave in
    // the grid.
    const std::string latitudes =
        axis("latitude", latitude_limit, grid.latitude_start_deg, grid.latitude_step_deg, grid.latitude_count);
    const std::string longitudes =
        axis("longitude", longitude_limit, grid.longitude_start_deg, grid.longitude_step_deg, grid.longitude_count);
    // The product is formed in double because two counts that each fit an int can have a product
    // that does not: 100000 by 100000 is 1e10.
    if (const std::optional<std::string> fault = limit_fault(
            map_points_limit, static_cast<double>(grid.latitude_count) * static_cast<double>(grid.longitude_count)))
        map.fail("longitude_count", *fault);
    const double megahertz = map.required_number("frequency_mhz", &carrier_limit);
    // The time of a map may carry an offset and is then moved to UTC, since no solar local time is
    // at play here.
    const ClockInstant instant = instant_of(map, "time", true);
    const std::optional<std::string> palette = map.text("palette");
    if (palette && *palette != "perceptual" && *palette != "rainbow")
        map.fail("palette", "expected \"perceptual\" or \"rainbow\", found " + toml_string(*palette));
    // Reading flux through the ionosphere section also marks it as known there, which the check
    // for unknown keys at the end of records_of_toml depends on.
    out.text << "#maps_coordinates\n" << number << "\n" << latitudes << "\n" << longitudes << "\n"
             << "#maps_frequency\n" << number_text(megahertz) << "\n"
             << "#maps_flux_number\n" << number_text(ionosphere.required_number("flux", &flux_limit)) << "\n"
             << "#date\n" << dated_line(instant);
    if (palette) out.text << "#map_palette\n" << *palette << "\n";
    // Written just when given, like the palette, so that the records stay silent about a choice
    // the user did not make.
    if (const std::optional<std::string> integration = map.text("integration")) {
        if (!map_integration_of(*integration))
            map.fail("integration", "expected \"ray\" or \"quadrature\", found " + toml_string(*integration));
        out.text << "#maps_integration\n" << *integration << "\n";
    }
    // The unrounded start and step of both axes, next to the arc-second lines in the text. That it
    // is set at all also tells later code that this was a map run.
    out.exact.map_grid_deg = grid;
    map.refuse_unknown_keys("kind, latitude_start_deg, latitude_step_deg, latitude_count, longitude_start_deg, "
                            "longitude_step_deg, longitude_count, frequency_mhz, time, palette and integration");
}

// The key of scenario.toml that gives each keyword of its records.
constexpr std::array<std::pair<std::string_view, std::string_view>, 28> toml_key_of_keyword{{
    {"#project_name", "project.name"},
    {"#gps", "satellites.almanac"},
    {"#glonass", "satellites.almanac"},
    {"#galileo", "satellites"},
    {"#navigation_file", "satellites.file"},
    {"#sp3_file", "satellites.file"},
    {"#tle_file", "satellites.file"},
    {"#fixed_point", "satellites"},
    {"#orbit_trajectory", "satellites.file"},
    {"#power_transmitted", "link_budget.transmitted_power_w"},
    {"#frequency", "carriers"},
    {"#atmospheric_losses", "link_budget.atmospheric_losses_db"},
    {"#receiver", "station"},
    {"#flux_number", "ionosphere.flux"},
    {"#time", "time"},
    {"#tgps", "time.reference"},
    {"#UT", "time.reference"},
    {"#SLT", "time.reference"},
    {"#scintillations", "ionosphere.scintillations"},
    {"#screen_realisations", "ionosphere.screen_realisations"},
    {"#shell_height", "ionosphere.shell_height_km"},
    {"#scintillation_series", "scintillation_series"},
    {"#maps_coordinates", "map"},
    {"#maps_frequency", "map.frequency_mhz"},
    {"#maps_flux_number", "ionosphere.flux"},
    {"#date", "map.time"},
    {"#map_palette", "map.palette"},
    {"#maps_integration", "map.integration"},
}};

// The line toml++ reports for a key of `root` ("satellites.file": the key
// file of the first [[satellites]] entry; an array of tables: its first
// table's header); 0 for a key the file does not hold.
int line_of_key(const toml::table& root, std::string_view key) {
    // Follows the key one part at a time. For satellites.file the first pass finds the array under
    // satellites, and the second steps into its first table and looks up file there.
    const toml::node* node = &root;
    while (node && !key.empty()) {
        // The step into an array is made at the start of a pass, so it happens just when a further
        // part of the key is still to be looked up.
        if (const toml::array* entries = node->as_array(); entries && !entries->empty()) node = entries->get(0);
        const std::size_t dot = key.find('.');
        const toml::table* table = node->as_table();
        // When a part is missing, or the node is not a table, the pointer becomes null, the loop
        // stops and the result is 0.
        node = table ? table->get(key.substr(0, dot)) : nullptr;
        key = dot == std::string_view::npos ? std::string_view() : key.substr(dot + 1);
    }
    // A key that ends at the array itself, such as carriers, did not get the step into its first
    // table inside the loop.
    if (node && node->is_array_of_tables() && !node->as_array()->empty()) node = node->as_array()->get(0);
    return node ? static_cast<int>(node->source().begin.line) : 0;
}

// Worked out for the whole table of keywords up front, because the parsed document is gone by the
// time a message has to be translated.
std::vector<std::pair<std::string, int>> key_lines_of(const toml::table& root) {
    std::vector<std::pair<std::string, int>> lines;
    for (const auto& keyword_and_key : toml_key_of_keyword) {
        const auto& key = keyword_and_key.second;
        // Several keywords share one key: four of them lead to satellites.file. It is entered
        // once, so that in_toml_terms does not add its line more than once.
        if (std::none_of(lines.begin(), lines.end(), [&](const auto& known) { return known.first == key; }))
            lines.emplace_back(std::string(key), line_of_key(root, key));
    }
    return lines;
}

ScenarioText records_of_toml(const toml::table& root, const std::string& file) {
    const TomlReader reader(file);
    Section top(reader, root, "");
    Records out;
    if (const toml::table* project = top.subtable("project")) {
        Section section(reader, *project, "project");
        // An empty name is written as a dash, because the reading of the records asks for one word
        // after the keyword. Without the key the keyword is left out too.
        if (const std::optional<std::string> name = section.text("name"))
            out.text << "#project_name\n" << (name->empty() ? std::string("-") : *name) << "\n";
        section.refuse_unknown_keys("name");
    }
    const toml::table empty;
    // Opened before the two kinds of run part, since both take the flux from it and the shared
    // keys are read after them.
    const toml::table* ionosphere_table = top.subtable("ionosphere");
    if (!ionosphere_table) top.required("ionosphere", "the solar flux ([ionosphere] with flux)");
    Section ionosphere(reader, *ionosphere_table, "ionosphere");
    // The presence of map alone decides between a map run and a links run.
    const bool map_run = top.has("map");
    if (map_run) {
        // Called for its type check, with the result unused: read_map takes the pointer without
        // looking, so a map that is not a table must be refused before it.
        top.subtable("map");
        // These tables are known to the program but have no use in a map run. Naming them here
        // gives the reason, where the check for unknown keys would call them unknown.
        for (const std::string_view links_only :
             {"satellites", "carriers", "station", "receiver", "time", "link_budget", "scintillation_series"})
            if (top.table().contains(links_only))
                top.fail(links_only, "expected no [" + std::string(links_only) + "] in a map run (a [map] is given)");
        // The test is for the presence of the key, so scintillations = false is refused as well.
        if (ionosphere.has("scintillations"))
            ionosphere.fail("scintillations", "expected none in a map run (the map's kind says which maps it holds)");
        read_map(top, ionosphere, out);
    } else {
        // The calls fix both the order of the records and which fault is named first when a file
        // has several.
        read_satellites(top, out);
        read_carriers(top, out);
        const toml::table* budget_table = top.subtable("link_budget");
        // Without [link_budget] the section reads the empty table and both values are absent. A
        // record is written just for a value that is given, which leaves the absent ones to the
        // reader of the records.
        Section budget(reader, budget_table ? *budget_table : empty, "link_budget");
        if (const std::optional<double> power = budget.number("transmitted_power_w", &transmitted_power_limit))
            out.text << "#power_transmitted\n" << number_text(*power) << "\n";
        if (const std::optional<double> losses = budget.number("atmospheric_losses_db", &atmospheric_losses_limit))
            out.text << "#atmospheric_losses\n" << number_text(*losses) << "\n";
        budget.refuse_unknown_keys("transmitted_power_w and atmospheric_losses_db");
        read_station(top, out);
        out.text << "#flux_number\n" << number_text(ionosphere.required_number("flux", &flux_limit)) << "\n";
        read_time_span(top, out);
        // The keyword has no value of its own, so false and a missing key both leave it out.
        if (ionosphere.boolean("scintillations").value_or(false)) out.text << "#scintillations\n";
        read_scintillation_series(top, out);
    }
    // Read after the branches because these two keys hold for both kinds of run.
    if (const std::optional<long long> count = ionosphere.integer("screen_realisations")) {
        if (const std::optional<std::string> fault = limit_fault(screen_realisations_limit, static_cast<double>(*count)))
            ionosphere.fail("screen_realisations", *fault);
        out.text << "#screen_realisations\n" << *count << "\n";
    }
    if (const std::optional<double> height = ionosphere.number("shell_height_km", &shell_height_limit))
        out.text << "#shell_height\n" << number_text(*height) << "\n";
    // Has to follow both branches and the two reads above, as all of them ask for keys of this
    // section. The same goes for the root section on the next line.
    ionosphere.refuse_unknown_keys("flux, scintillations, screen_realisations and shell_height_km");
    top.refuse_unknown_keys("the tables project, satellites, carriers, link_budget, station, receiver, ionosphere, "
                            "time, scintillation_series and map");
    // file is what the user sees in messages, while name below is what the reader of the records
    // gets to put in its own. in_toml_terms looks for name and puts file in its place.
    out.exact.file = file;
    out.exact.key_lines = key_lines_of(root);
    out.exact.name = file + " (as data.txt's records)";
    out.exact.records = out.text.str();
    return out.exact;
}

ScenarioText records_of_toml_text(std::string_view text, const std::string& file) {
    // Just faults of TOML syntax are put into words here. An InputError from the reading of the
    // tables already names its line and key and passes through unchanged.
    try {
        const toml::table root = toml::parse(text, file);
        // The sections hold references into root, which ends with this block. The result holds
        // texts and numbers of its own and can outlive it.
        return records_of_toml(root, file);
    } catch (const toml::parse_error& error) {
        const toml::source_position where = error.source().begin;
        throw InputError(file + ", line " + std::to_string(where.line) + ", column " + std::to_string(where.column) +
                         ": expected TOML (" + std::string(error.description()) + ")");
    }
}

// One newline is put back after each line, so the lines toml++ counts are the lines of the file. A
// last line without a newline gains one.
std::string file_text(const std::string& path) {
    TextInput input = TextInput::open(path);
    std::string text;
    while (const std::optional<std::string> line = input.next_line()) text += *line + "\n";
    return text;
}

// The separator stays at the end, so a file name can be added directly: runs/a/data.txt gives
// runs/a/. A bare file name gives an empty folder.
std::string folder_of(std::string_view file) {
    const std::size_t slash = file.find_last_of("/\\");
    return slash == std::string_view::npos ? std::string() : std::string(file.substr(0, slash + 1));
}

bool exists(const std::string& path) {
    // With an error code the query answers false for a path that cannot be examined instead of
    // throwing. A folder of that name is not a regular file and gives false too.
    std::error_code error;
    return std::filesystem::is_regular_file(native_path(path), error);
}

// ---- data.txt as scenario.toml --------------------------------------------

// The values of data.txt's keywords, the later of a keyword replacing the
// earlier as the reader takes them.
struct DataValues {
    // Numbers are stored as the text that will be written, and several members hold finished lines
    // of a table. The project name, the palette and the integration word are kept raw and quoted
    // at the end. An empty text or optional means that the keyword did not appear.
    std::optional<std::string> project_name;
    std::string satellite;  // the [[satellites]] entry
    std::vector<std::string> orbit_files;  // or the entries of the orbit files, which add up
    std::vector<std::string> carriers;  // the [[carriers]] entries
    std::optional<std::string> power_w, losses_db, flux;
    std::string station, receiver;
    std::vector<std::string> time_lines;  // start, end, step
    std::vector<std::string> references;
    bool scintillations = false;
    std::optional<int> realisations;
    std::optional<std::string> shell_height_km;
    std::string map;
    std::optional<std::string> map_palette;
    std::optional<std::string> map_integration;  // the word after #maps_integration
    std::string series;  // the [scintillation_series] table's lines
};

// The point is added because TOML would read a bare 5 as an integer. The two overloads keep the
// type, and with it the shortest text.
std::string toml_real(double value) { return toml_float(number_text(value)); }
std::string toml_real(float value) { return toml_float(number_text(value)); }

// The items must be TOML already, quoted where they are texts, since nothing is quoted here.
std::string toml_array(const std::vector<std::string>& items) {
    std::string text = "[";
    for (std::size_t k = 0; k < items.size(); ++k) text += (k ? ", " : "") + items[k];
    return text + "]";
}

// The [[satellites]] entry of an orbit file's keyword of data.txt (its name
// line, then its selection line when there is one, as the reader takes them).
std::string orbit_file_entry(TextInput& file, OrbitFileKind kind) {
    // Reads from the line after the keyword and leaves the input at the first line that is not
    // part of the entry.
    const std::string noun(orbit_file_noun(kind));
    const std::string name(trimmed(read_text_line(file, file_name_width, "the " + noun + " name")));
    std::vector<std::string> systems, satellites;
    const std::string* next = file.peek_line();
    // The next line is looked at before it is taken, because the selection is optional. A blank
    // line or one that starts a keyword stays in the input for the loop of toml_of_records.
    if (next && !next->empty() && (*next)[0] != '#' && !split_words(*next).empty()) {
        const std::optional<std::vector<std::string>> words = selection_words(file.read_line("the selection"));
        if (!words) file.fail("the satellites to take from the " + noun + ", found a quote left open");
        for (const std::string& word : *words) {
            // A word counts as a number with one to nine digits and no leading zero. 25544 is
            // written as an integer, while 00005 stays a quoted text, since TOML allows no leading
            // zeros and the word would change.
            const bool number = !word.empty() && word.find_first_not_of("0123456789") == std::string::npos &&
                                word.size() < 10 && word[0] != '0';
            // In a TLE file a single letter is a name like the others, so the split into systems
            // is made for the other two kinds only.
            if (kind != OrbitFileKind::two_line_elements && is_system_letter(word))
                systems.push_back(toml_string(word));
            else
                satellites.push_back(kind == OrbitFileKind::two_line_elements && number ? word : toml_string(word));
        }
    }
    const std::string_view kind_name = kind == OrbitFileKind::navigation ? "navigation"
                                       : kind == OrbitFileKind::precise  ? "precise"
                                                                         : "tle";
    std::string entry = "kind = \"" + std::string(kind_name) + "\"\nfile = " + toml_string(name) + "\n";
    // An empty list is left out, since selection_of refuses an empty array.
    if (!systems.empty()) entry += "systems = " + toml_array(systems) + "\n";
    if (!satellites.empty()) entry += "satellites = " + toml_array(satellites) + "\n";
    return entry;
}

// A dated line of data.txt as an ISO 8601 instant; the weekday must be the date's.
std::string iso_instant(TextInput& file, std::string_view expected, bool utc) {
    // Takes one line with a weekday, day, month, year, hours, minutes and seconds. A weekday with
    // 1 1 2020 21 0 0 becomes 2020-01-01T21:00:00, with a Z after it when utc is set.
    const std::string line = read_text_line(file, 80, expected);
    const std::optional<Weekday> weekday = weekday_at_start(line);
    if (!weekday) file.fail(std::string(expected) + ": a weekday name first");
    const std::vector<std::string> words = split_words(std::string_view(line).substr(weekday->name_length));
    // The words are in the order of data.txt, so v[0] is the day and v[2] the year. Words after
    // the sixth are not looked at.
    std::array<int, 6> v{};
    for (std::size_t k = 0; k < v.size(); ++k)
        if (k >= words.size() || !parse_integer(words[k], v[k])) file.fail(std::string(expected) + ": six integers");
    // The weekday cannot be carried over, so one that contradicts the date is refused here.
    // Otherwise the conversion would settle the contradiction without a word.
    if (weekday_of({v[2], v[1], v[0]}) != weekday->index)
        file.fail(std::string(expected) +
                  ": a weekday that is the date's (scenario.toml has the date only, the weekday follows from it)");
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%s", v[2], v[1], v[0], v[3], v[4], v[5],
                  utc ? "Z" : "");
    return text;
}

double real_of(TextInput& file, std::string_view expected) { return read_real(file, expected); }

// The scenario.toml text of data.txt's records in `file`, which `path` names.
std::string toml_of_records(TextInput& file, const std::string& path) {
    // Works in two passes: the loop gathers the values in whatever order the keywords come, and
    // the tables are then written in a fixed order. Some of the text depends on keywords that may
    // come late, such as the references for the form of the times.
    DataValues d;
    // Dated lines are written once the references are known.
    std::string map_line;
    std::array<int, 3> step{};
    bool time_given = false;
    const auto dated_raw = [&](std::string_view expected) { return read_text_line(file, 80, expected); };
    std::vector<std::pair<std::string, int>> dated;  // raw lines with their line numbers, checked below
    while (const std::optional<std::string> line = file.next_line()) {
        // Lines that do not start a keyword are passed over. The values of a keyword are consumed
        // by its branch, so just free text and the lines of keywords without a branch get this
        // far.
        if (line->empty() || (*line)[0] != '#') continue;
        const std::string keyword = keyword_of(*line);
        const auto is = [&](std::string_view literal) { return keyword_matches(keyword, literal); };
        if (is("#project_name")) {
            d.project_name = read_words(file, 1, "the project name")[0];
        } else if (is("#navigation_file") || is("#sp3_file") || is("#tle_file")) {
            const OrbitFileKind kind = is("#navigation_file") ? OrbitFileKind::navigation
                                       : is("#sp3_file")      ? OrbitFileKind::precise
                                                              : OrbitFileKind::two_line_elements;
            // An orbit file replaces a transmitter of another kind but adds to the orbit files
            // before it. The branches below do the reverse and clear the list, so at most one of
            // the two members is filled.
            d.satellite.clear();
            d.orbit_files.push_back(orbit_file_entry(file, kind));
        } else if (is("#gps") || is("#glonass")) {
            d.orbit_files.clear();
            const std::string name(trimmed(read_text_line(file, file_name_width, "the almanac file name")));
            d.satellite = std::string("kind = ") + (is("#gps") ? "\"gps\"" : "\"glonass\"") + "\nalmanac = " + toml_string(name) + "\n";
        } else if (is("#galileo")) {
            d.orbit_files.clear();
            d.satellite = "kind = \"galileo\"\n";
        } else if (is("#fixed_point")) {
            d.orbit_files.clear();
            const std::vector<double> point = read_reals(file, 3, "the fixed point");
            d.satellite = "kind = \"fixed_point\"\nlatitude_deg = " + toml_real(point[0]) + "\nlongitude_deg = " +
                          toml_real(point[1]) + "\naltitude_km = " + toml_real(point[2]) + "\n";
        } else if (is("#orbit_trajectory")) {
            d.orbit_files.clear();
            const std::string name(trimmed(read_text_line(file, file_name_width, "the trajectory file name")));
            const int form = read_integer(file, "the trajectory file form");
            d.satellite = "kind = \"trajectory\"\nfile = " + toml_string(name) + "\nform = \"" +
                          (form == 1 ? "earth_centred" : form == 2 ? "geographic" : "direction") + "\"\n";
        } else if (is("#power_transmitted")) {
            d.power_w = toml_real(real_of(file, "the transmitted power"));
        } else if (is("#frequency")) {
            // The leading band words of the line, as the reader takes them.
            std::vector<std::string> bands;
            // Reading stops at the first word that is neither a band nor Other, so further text on
            // the line is left out.
            for (const std::string& word : split_words(read_text_line(file, 200, "the frequency band"))) {
                if (word != "Other" && !named_band(word)) break;
                bands.push_back(word);
            }
            // The number of Others says how many frequencies to read. With none, no further line
            // is taken, since the next one may already be a keyword.
            const auto others = static_cast<std::size_t>(std::count(bands.begin(), bands.end(), "Other"));
            const std::vector<double> megahertz =
                others == 0 ? std::vector<double>() : read_reals(file, others, "the frequencies (MHz)");
            d.carriers.clear();
            // Counts the frequencies handed out, so that the n-th Other gets the n-th number while
            // the bands between them keep their places.
            std::size_t next_other = 0;
            for (const std::string& band : bands)
                d.carriers.push_back(band == "Other" ? "frequency_mhz = " + toml_real(megahertz[next_other++]) + "\n"
                                                     : "band = " + toml_string(band) + "\n");
        } else if (is("#atmospheric_losses")) {
            d.losses_db = toml_real(real_of(file, "the atmospheric losses"));
        } else if (is("#receiver")) {
            // The reads below follow the lines of the record one by one, including those whose
            // content is not used. Leaving one out would shift all the values after it.
            file.read_line("the line after #receiver");
            read_integer(file, "the number of the station");
            std::string name = read_text_line(file, station_name_width, "the station name");
            // For a name of blanks alone the search gives npos, and adding 1 wraps it to 0, so the
            // whole name is erased.
            name.erase(name.find_last_not_of(' ') + 1);  // the record's padding; leading blanks are the name's
            read_text_line(file, 6, "the station kind");
            const std::vector<std::string> position = read_words(file, 7, "the station position");
            std::array<int, 6> a{};
            for (std::size_t k = 0; k < a.size(); ++k) parse_integer(position[k], a[k]);
            double altitude_m = 0;
            parse_real(position[6], altitude_m);
            d.station = "name = " + toml_string(name) + "\nlatitude_deg = " +
                        toml_real(degrees_minutes_seconds(a[0], a[1], a[2])) + "\nlongitude_deg = " +
                        toml_real(degrees_minutes_seconds(a[3], a[4], a[5])) + "\naltitude_m = " + toml_real(altitude_m) +
                        "\n";
            file.read_line("the antenna pattern line");
            const double mask = real_of(file, "the mask angle");
            // Five numbers are read but the third, loop[2], is not written: it has no key in
            // scenario.toml, and read_station puts 0 in its place.
            const std::vector<double> loop = read_reals(file, 5, "the loop line");
            const std::vector<double> code = read_reals(file, 3, "the code line");
            const std::vector<double> carrier = read_reals(file, 3, "the carrier line");
            d.receiver = "mask_angle_deg = " + toml_real(mask) + "\ntemperature_c = " + toml_real(loop[0]) +
                         "\noscillator_noise = " + toml_real(loop[1]) + "\nloop_natural_frequency_hz = " +
                         toml_real(loop[3]) + "\ninsertion_loss_db = " + toml_real(loop[4]) + "\nchip_length_m = " +
                         toml_real(code[0]) + "\nbandwidth_dll_hz = " + toml_real(code[1]) +
                         "\ncorrelator_spacing = " + toml_real(code[2]) + "\nintegration_time_s = " +
                         toml_real(carrier[0]) + "\nbandwidth_pll_hz = " + toml_real(carrier[1]) +
                         "\nloop_order = " + toml_real(carrier[2]) + "\n";
        } else if (is("#flux_number") || is("#maps_flux_number")) {
            // Both keywords lead to the one flux of [ionosphere], and the later of them stands.
            d.flux = toml_real(real_of(file, "the solar flux"));
        } else if (is("#time")) {
            time_given = true;
            // Inside braces the text is read before the line number is asked for, so the number
            // belongs to the line just read. assign also drops the lines of an earlier #time.
            dated.assign({{dated_raw("the start line of #time"), file.line_number()}});
            dated.push_back({dated_raw("the end line of #time"), file.line_number()});
            const std::vector<int> s = read_integers(file, 3, "the time step");
            step = {s[0], s[1], s[2]};
        } else if (is("#tgps") || is("#UT") || is("#SLT")) {
            const std::string reference = is("#tgps") ? "GPS" : is("#UT") ? "UT" : "SLT";
            // A reference named twice is listed once, in the place of its first mention.
            if (std::find(d.references.begin(), d.references.end(), reference) == d.references.end())
                d.references.push_back(reference);
        } else if (is("#scintillations")) {
            d.scintillations = true;
        } else if (is("#screen_realisations")) {
            d.realisations = read_integer(file, "the number of screen realisations");
        } else if (is("#shell_height")) {
            d.shell_height_km = toml_real(real_of(file, "the shell height"));
        } else if (is("#scintillation_series")) {
            // The three values share a line and are read as reals, so the count has to be shown to
            // be whole before it is used as one: 2.5 is cut to 2, differs from 2.5 and is refused.
            const std::vector<double> line = read_reals(file, 3, "the duration, sample rate and number of times");
            const int count = static_cast<int>(line[2]);
            if (count != line[2] || count < 1) throw InputError(file.where() + ": a whole number of times, at least 1");
            std::string hours;
            for (const double hour : read_reals(file, static_cast<std::size_t>(count), "the UT hours of the series"))
                hours += (hours.empty() ? "" : ", ") + toml_real(hour);
            d.series = "duration_s = " + toml_real(line[0]) + "\nsample_rate_hz = " + toml_real(line[1]) +
                       "\nut_hours = [" + hours + "]\n";
        } else if (is("#maps_coordinates")) {
            const int kind = read_integer(file, "the map kind");
            // Seven integers a line: degrees, minutes and seconds of the start, the same for the
            // step, then the number of points. read_map writes the line in this order.
            const std::vector<int> lat = read_integers(file, 7, "the latitude line");
            const std::vector<int> lon = read_integers(file, 7, "the longitude line");
            d.map = std::string("kind = \"") + (kind == 1 ? "scintillation" : kind == 2 ? "tec" : "tec_and_scintillation") +
                    "\"\nlatitude_start_deg = " + toml_real(degrees_minutes_seconds(lat[0], lat[1], lat[2])) +
                    "\nlatitude_step_deg = " + toml_real(degrees_minutes_seconds(lat[3], lat[4], lat[5])) +
                    "\nlatitude_count = " + std::to_string(lat[6]) +
                    "\nlongitude_start_deg = " + toml_real(degrees_minutes_seconds(lon[0], lon[1], lon[2])) +
                    "\nlongitude_step_deg = " + toml_real(degrees_minutes_seconds(lon[3], lon[4], lon[5])) +
                    "\nlongitude_count = " + std::to_string(lon[6]) + "\n";
        } else if (is("#map_palette")) {
            std::string palette(trimmed(read_text_line(file, 80, "the map palette")));
            // Blanks in front are removed, since the word is compared exactly when the result is
            // read. A blank line leaves an empty palette.
            d.map_palette = palette.erase(0, palette.find_first_not_of(' '));
        } else if (is("#maps_frequency")) {
            d.map += "frequency_mhz = " + toml_real(real_of(file, "the map frequency")) + "\n";
        } else if (is("#maps_integration")) {
            d.map_integration = read_words(file, 1, "the map integration").front();
        } else if (is("#date")) {
            TextInput one = TextInput::from_text(file.name() + ", line " + std::to_string(file.line_number() + 1),
                                                 read_text_line(file, 80, "the map date line"));
            map_line = "time = " + iso_instant(one, "the map date line of #date", true) + "\n";
        }
    }
    // The times get a Z just when UT is the one reference. With GPS, SLT or a list of references
    // they are written without an offset.
    const bool utc = d.references.size() == 1 ? d.references[0] == "UT" : false;
    std::ostringstream toml;
    toml << "# The scenario of " << (d.project_name ? *d.project_name : std::string("this project"))
         << ", converted from data.txt.\n";
    if (d.project_name) toml << "\n[project]\nname = " << toml_string(*d.project_name) << "\n";
    // The reading of scenario.toml requires the key, so it is written even when the records have
    // no flux.
    toml << "\n[ionosphere]\nflux = " << d.flux.value_or("0.0") << "\n";
    if (d.scintillations && d.map.empty()) toml << "scintillations = true\n";
    if (d.scintillations && !d.map.empty())
        throw InputError(path + ": #scintillations in a map run: scenario.toml takes the maps it holds from the map's kind");
    if (d.realisations) toml << "screen_realisations = " << *d.realisations << "\n";
    if (d.shell_height_km) toml << "shell_height_km = " << *d.shell_height_km << "\n";
    // A map run ends here. Records for links are not carried over, because records_of_toml refuses
    // their tables beside a [map].
    if (!d.map.empty()) {
        toml << "\n[map]\n" << d.map << map_line;
        if (d.map_palette) toml << "palette = " << toml_string(*d.map_palette) << "\n";
        if (d.map_integration) toml << "integration = " << toml_string(*d.map_integration) << "\n";
        return toml.str();
    }
    if (d.map_palette)
        throw InputError(path + ": #map_palette in a links run: scenario.toml takes the palette in [map], for a map run");
    // With no transmitter keyword at all this writes a header without keys, and the reading then
    // asks for the missing kind.
    if (d.orbit_files.empty()) toml << "\n[[satellites]]\n" << d.satellite;
    for (const std::string& entry : d.orbit_files) toml << "\n[[satellites]]\n" << entry;
    // Without #frequency an empty entry, which the reader of scenario.toml refuses by name.
    if (d.carriers.empty()) toml << "\n[[carriers]]\n";
    for (const std::string& carrier : d.carriers) toml << "\n[[carriers]]\n" << carrier;
    // The header is written just when one of the two values follows it.
    if (d.power_w || d.losses_db) {
        toml << "\n[link_budget]\n";
        if (d.power_w) toml << "transmitted_power_w = " << *d.power_w << "\n";
        if (d.losses_db) toml << "atmospheric_losses_db = " << *d.losses_db << "\n";
    }
    toml << "\n[station]\n" << d.station << "\n[receiver]\n" << d.receiver;
    // Without #time the whole table stays out, and the reading then asks for [time].
    if (time_given) {
        const bool offsets_allowed = std::find(d.references.begin(), d.references.end(), "SLT") == d.references.end();
        std::vector<std::string> instants;
        for (const auto& [raw, number] : dated) {
            // The single line becomes an input of its own, named after its place in the records,
            // so that iso_instant can read it and its messages still point to the right line.
            TextInput one = TextInput::from_text(file.name() + ", line " + std::to_string(number), raw);
            instants.push_back(iso_instant(one, "the dated line of #time", utc && offsets_allowed));
        }
        // The constants are long long, so large hours and minutes are multiplied in 64 bits. The
        // sum also tidies the form: 0 90 0 gives 5400 and is written PT1H30M.
        const long long step_seconds = step[0] * 3600LL + step[1] * 60LL + step[2];
        toml << "\n[time]\nstart = " << instants[0] << "\nend = " << instants[1] << "\nstep = \""
             << duration_text(step_seconds) << "\"\nreference = ";
        // One reference is written as a plain text, several as an array. With none the array is
        // empty, which time_references refuses with a message of its own.
        if (d.references.size() == 1) {
            toml << toml_string(d.references[0]) << "\n";
        } else {
            toml << "[";
            for (std::size_t k = 0; k < d.references.size(); ++k) toml << (k ? ", " : "") << toml_string(d.references[k]);
            toml << "]\n";
        }
    }
    if (!d.series.empty()) toml << "\n[scintillation_series]\n" << d.series;
    return toml.str();
}

std::string toml_of_data_file(std::string_view project_folder) {
    // The folder must end in its separator, since the file name is added directly.
    const std::string path = std::string(trimmed(project_folder)) + "data.txt";
    TextInput file = TextInput::open(path);
    return toml_of_records(file, path);
}

// A message of the records' reader in scenario.toml's terms: the file, the
// line of the key and the key instead of a line of the records, which the
// user never sees.
std::string in_toml_terms(const std::string& message, const ScenarioText& text) {
    const std::string by_line = text.name + ", line ";
    const std::size_t at = message.find(by_line);
    if (at == std::string::npos) {
        // A message that names the records without a line just gets the file name instead. One
        // that does not name them is returned unchanged.
        const std::size_t named = message.find(text.name);
        return named == std::string::npos ? message
                                          : std::string(message).replace(named, text.name.size(), text.file);
    }
    std::size_t end = at + by_line.size();
    int line = 0;
    while (end < message.size() && message[end] >= '0' && message[end] <= '9') line = line * 10 + (message[end++] - '0');
    // Reads the records again up to and including the line named, and remembers the last keyword
    // met, which is the one the line belongs to.
    std::istringstream records(text.records);
    std::string keyword;
    int number = 0;
    for (std::string record; number < line && std::getline(records, record); ++number)
        if (!record.empty() && record[0] == '#') keyword = record;
    // Stands when no keyword was met or when it is not in the table, so the message still reads as
    // a sentence.
    std::string key = "its records";
    for (const auto& [literal, toml_key] : toml_key_of_keyword)
        if (keyword == literal) key = toml_key;
    // The line of the key the message names, as toml++ reports it.
    std::string where = text.file;
    for (const auto& [known, key_line] : text.key_lines)
        if (known == key && key_line > 0) where += ", line " + std::to_string(key_line);
    return message.substr(0, at) + where + ": " + key + message.substr(end);
}

ProjectScenario read_in_toml_terms(std::string_view project_folder, const ScenarioText& text) {
    try {
        ProjectScenario project = read_scenario_text(project_folder, text);
        // The remaining kinds of note are not touched. The texts are changed in place, so their
        // order stays.
        for (ScenarioNote& note : project.notes.list)
            if (note.kind == NoteKind::warning || note.kind == NoteKind::missing) note.text = in_toml_terms(note.text, text);
        return project;
    } catch (const ScenarioError& error) {
        // The notes gathered before the error travel with the new one, so translating the message
        // loses none of them.
        throw ScenarioError(in_toml_terms(error.what(), text), error.notes_before());
    }
}

// The scenario of a text, read as a run reads it; its notes are left unsaid.
ProjectScenario quiet_read(std::string_view project_folder, const ScenarioText* text) {
    // A null text means the data.txt of the folder. Otherwise the folder just serves for the files
    // the text refers to.
    ProjectScenario read = text ? read_in_toml_terms(project_folder, *text) : read_project_scenario(project_folder);
    // Input that the reader merely notes as missing becomes an error here, with the first such
    // note as its message. A comparison of two incomplete scenarios would prove nothing.
    if (const std::vector<std::string> missing = read.notes.missing(); !missing.empty())
        throw InputError(missing.front());
    return read;
}

// The notes are not compared, as they speak of how a file was read and not of what it says.
bool same_scenario(const ProjectScenario& a, const ProjectScenario& b) {
    return a.scenario == b.scenario && a.links == b.links;
}

}  // namespace

ScenarioText scenario_text_of_toml(std::string_view toml_path) {
    const std::string path(toml_path);
    return records_of_toml_text(file_text(path), path);
}

std::string toml_text_of_data(std::string_view project_folder) { return toml_of_data_file(project_folder); }

std::string toml_text_of_records(std::string_view project_folder, const std::string& records, const std::string& target) {
    const std::string folder(trimmed(project_folder));
    // The fields after the records stay empty: records that did not come from a scenario.toml have
    // no unrounded angles and no lines of keys.
    const ScenarioText as_records{target, target + " (as data.txt's records)", records, {}, {}, {}, {}};
    TextInput file = TextInput::from_text(as_records.name, records);
    const std::string written = toml_of_records(file, target);
    // The new text is read back as if it came from a file and compared with the records, so a
    // value lost on the way shows before the caller gets the text.
    const ScenarioText as_toml = records_of_toml_text(written, target);
    // A lack (no trajectory point yet) is the run's to say; the two must agree on the rest.
    if (!same_scenario(read_scenario_text(folder, as_records), read_in_toml_terms(folder, as_toml)))
        throw InputError(target + ": the scenario.toml of the records would not give the same scenario; nothing written");
    return written;
}

std::string data_text_of_toml(std::string_view toml_path) {
    const std::string path(toml_path);
    return data_text_of_toml_text(file_text(path), path);
}

std::string data_text_of_toml_text(std::string_view toml_text, std::string_view file) {
    const std::string path(file);
    // The text is read in full first, so faults of the scenario itself are reported before the
    // question of what data.txt can express.
    const ScenarioText text = records_of_toml_text(toml_text, path);
    // An absent angle passes, which is how one list of checks serves both kinds of run: a map run
    // has no station and a links run has no grid. 50.7975 passes as 50 47 51, while 50.50001 is
    // refused.
    const auto expressible = [&](std::optional<double> degrees, const std::string& key) {
        if (degrees && !holds_in_arc_seconds(*degrees))
            throw InputError(path + ": " + key + ": " + number_text(*degrees) +
                             " degrees is not a whole number of arc-seconds, which data.txt's degrees, minutes and "
                             "seconds cannot express");
    };
    expressible(text.station_latitude_deg, "station.latitude_deg");
    expressible(text.station_longitude_deg, "station.longitude_deg");
    if (text.map_grid_deg) {
        expressible(text.map_grid_deg->latitude_start_deg, "map.latitude_start_deg");
        expressible(text.map_grid_deg->latitude_step_deg, "map.latitude_step_deg");
        expressible(text.map_grid_deg->longitude_start_deg, "map.longitude_start_deg");
        expressible(text.map_grid_deg->longitude_step_deg, "map.longitude_step_deg");
    }
    // Just the records are handed on. The checks above make sure that leaving the unrounded angles
    // behind does not change them.
    return text.records;
}

ProjectScenario read_toml_scenario_text(std::string_view project_folder, std::string_view toml_text,
                                        std::string_view file) {
    return read_in_toml_terms(project_folder, records_of_toml_text(toml_text, std::string(file)));
}

ProjectScenarioFile project_scenario_file(std::string_view project_folder) {
    const std::string folder(trimmed(project_folder));
    const std::string data = folder + "data.txt";
    const std::string toml = folder + std::string(scenario_toml_name);
    // scenario.toml goes first when both exist. Without it the path of data.txt is returned
    // whether or not that file exists, and opening it is left to the caller.
    if (exists(toml)) return {toml, true};
    return {data, false};
}

ProjectScenario read_project_scenario_file(std::string_view project_folder) {
    const std::string folder(trimmed(project_folder));
    const ProjectScenarioFile file = project_scenario_file(folder);
    // With no scenario.toml there is nothing to compare, and data.txt is read directly.
    if (!file.toml) return read_project_scenario(folder);
    const ScenarioText text = scenario_text_of_toml(file.path);
    ProjectScenario project = read_in_toml_terms(folder, text);
    // Both files: a run of either must give the same results, or which one
    // ran would be a guess.
    if (exists(folder + "data.txt")) {
        try {
            // Its notes are dropped, so the user sees those of scenario.toml alone, the file that
            // is actually run.
            const ProjectScenario from_data = quiet_read(folder, nullptr);
            if (!same_scenario(from_data, project))
                throw InputError(folder + ": holds both data.txt and scenario.toml, and they give different scenarios; "
                                          "remove the one not meant (tavo --convert writes one from the other)");
        } catch (const InputError& error) {
            // Catches both the disagreement thrown above and an InputError from reading data.txt,
            // and passes it on together with the notes that scenario.toml had already given.
            throw ScenarioError(error.what(), project.notes);
        }
    }
    return project;
}

std::string convert_scenario_file(std::string_view path_given) {
    const std::string path(trimmed(path_given));
    const std::string folder = folder_of(path);
    // The folder is a prefix of the path, so cutting off its length leaves the bare file name. The
    // comparison below is exact, in upper and lower case too.
    const std::string name = path.substr(folder.size());
    const bool from_data = name == "data.txt";
    if (!from_data && name != scenario_toml_name)
        throw InputError(path + ": expected a scenario file named data.txt or scenario.toml");
    if (!exists(path)) throw InputError(path + ": no such file");
    const std::string target = folder + (from_data ? std::string(scenario_toml_name) : std::string("data.txt"));
    // A target that exists is refused before any conversion work, so an existing file is not
    // overwritten.
    if (exists(target)) throw InputError(target + ": exists already; it is kept (remove it to convert " + path + ")");
    std::string written;
    if (from_data) {
        // The source is read in full first, so a data.txt that is faulty or lacks input is
        // reported in its own terms before it is converted.
        const ProjectScenario source = quiet_read(folder, nullptr);
        written = toml_of_data_file(folder);
        const ScenarioText text = records_of_toml_text(written, target);
        // The new text is read with the same folder and compared before anything is written to
        // disk.
        if (!same_scenario(source, quiet_read(folder, &text)))
            throw InputError(path + ": the converted scenario.toml would not give the same scenario; nothing written");
    } else {
        written = data_text_of_toml(path);
        const ScenarioText exact = scenario_text_of_toml(path);
        // The copy without the unrounded angles stands for what data.txt alone would say, since
        // its reader has just the arc-second texts. Comparing it with the exact reading shows
        // whether the loss matters.
        ScenarioText records = exact;
        records.station_latitude_deg.reset();
        records.station_longitude_deg.reset();
        records.map_grid_deg.reset();
        if (!same_scenario(quiet_read(folder, &exact), quiet_read(folder, &records)))
            throw InputError(path + ": the converted data.txt would not give the same scenario; nothing written");
    }
    // Created after all the checks, so a refused conversion leaves no target file behind, not even
    // an empty one.
    TextOutput output = TextOutput::create(target);
    output.write_text(written);
    output.flush();
    return target;
}

}  // namespace tavo

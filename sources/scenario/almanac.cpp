#include "scenario/almanac.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/free_format.h"
#include "platform/text_file.h"
#include "utilities/constants.h"
#include "utilities/text_and_statistics.h"

namespace tavo {

namespace {

// Only the first 80 characters of a line count, the label is in the first 25.
constexpr std::size_t line_width = 80;
constexpr std::size_t label_width = 25;

// The values a labelled value may take: a range, and for an integer held as
// a real, whole numbers only.
struct ValueRule {
    double minimum;
    double maximum;
    bool whole;
    std::string_view description;  // what the message asks for
    bool maximum_excluded = false;
};

// The ID and the week are integers held as 32-bit reals and turned back into
// integers (satellite numbers, file names): beyond 2^24 a real holds them no
// longer exactly, and beyond 2^31 they overflow the integer.
constexpr ValueRule held_by_a_real{-16777216.0, 16777216.0, true,
                                   "an integer that a 32-bit real holds exactly (at most 16777216 in magnitude)"};
// The carriers of the channels of the Glonass frequency plans (-7 to 24)
// stay within the L1 and L2 bands.
constexpr ValueRule glonass_channels{-7.0, 24.0, true, "a frequency channel, a whole number from -7 to 24"};
// Kepler's equation has a closed orbit for 0 <= e < 1 only.
constexpr ValueRule closed_orbit{0.0, 1.0, false, "an eccentricity from 0 to below 1", true};
constexpr ValueRule week_seconds{0.0, 604800.0, false, "a time of the week from 0 to 604800 s"};
constexpr ValueRule inclination{0.0, 3.14159265358979, false, "an inclination from 0 to pi rad"};
// Two turns either way: the angles are taken modulo a turn.
constexpr ValueRule angle{-6.28318530717959, 6.28318530717959, false, "an angle from -2 pi to 2 pi rad"};
// The drift of the node of any orbit about the Earth is a few degrees a day.
constexpr ValueRule node_drift{-1e-5, 1e-5, false, "a drift of the node of at most 1e-5 rad/s in magnitude"};
// An orbit above the Earth's surface (6371.2 km) and within a million km.
constexpr double lowest_semi_major_axis_m = earth_radius_km * 1000.0;
constexpr double highest_semi_major_axis_m = 1e9;
const ValueRule above_the_earth{std::sqrt(lowest_semi_major_axis_m), std::sqrt(highest_semi_major_axis_m), false,
                                "the square root of a semi-major axis from 6371.2 km (the Earth's surface) to 1e6 km"};
constexpr ValueRule clock_offset{-1.0, 1.0, false, "a clock offset of at most 1 s in magnitude"};
constexpr ValueRule clock_drift{-1e-6, 1e-6, false, "a clock drift of at most 1e-6 s/s in magnitude"};
constexpr ValueRule health_word{0.0, 99.0, false, "a health word from 0 to 99"};

// One labelled line of a record: the label is compared over its own length
// (units and colons after it are not looked at), and the value is the first
// free-format number in its columns (numbered from 1).
struct AlmanacLabel {
    std::string_view label;
    std::size_t first_column;
    std::size_t last_column;
    bool integer;
    // Field of the record that receives the value; none for the frequency
    // channel, which the constellation keeps per slot.
    float AlmanacRecord::*field;
    const ValueRule* rule;
    bool required = true;  // every record holds it; the channel only Glonass ones
};

// In the order of comparison: the first label that matches wins.
const std::array<AlmanacLabel, 14> almanac_labels{{
    {"ID", 10, 40, true, &AlmanacRecord::prn, &held_by_a_real},
    {"Health", 29, 30, false, &AlmanacRecord::health, &health_word},
    {"Eccentricity", 28, 46, false, &AlmanacRecord::eccentricity, &closed_orbit},
    {"Time of Applicability", 28, 46, false, &AlmanacRecord::time_of_applicability, &week_seconds},
    {"Orbital Inclination", 28, 46, false, &AlmanacRecord::inclination, &inclination},
    {"Rate of Right Ascen", 28, 46, false, &AlmanacRecord::rate_of_right_ascension, &node_drift},
    {"SQRT(A)", 28, 46, false, &AlmanacRecord::sqrt_semi_major_axis, &above_the_earth},
    {"Right Ascen at", 28, 46, false, &AlmanacRecord::right_ascension_at_week, &angle},
    {"Argument of Perigee", 28, 46, false, &AlmanacRecord::argument_of_perigee, &angle},
    {"Mean Anom", 28, 46, false, &AlmanacRecord::mean_anomaly, &angle},
    {"Af0", 28, 46, false, &AlmanacRecord::af0, &clock_offset},
    {"Af1", 28, 46, false, &AlmanacRecord::af1, &clock_drift},
    {"week", 28, 46, true, &AlmanacRecord::week, &held_by_a_real},
    {"frequency channel", 28, 46, false, nullptr, &glonass_channels, false},
}};

const AlmanacLabel* find_label(std::string_view line) {
    const std::string_view label = line.substr(0, label_width);
    for (const AlmanacLabel& entry : almanac_labels)
        if (label.starts_with(entry.label)) return &entry;
    return nullptr;
}

std::string label_list() {
    std::string list;
    for (const AlmanacLabel& entry : almanac_labels) list += (list.empty() ? "" : ", ") + std::string(entry.label);
    return list;
}

// The value of a labelled line, as a 32-bit real.
float read_value(const AlmanacLabel& entry, std::string_view line, const TextInput& input) {
    const std::string_view columns = line.substr(entry.first_column - 1, entry.last_column - entry.first_column + 1);
    const std::vector<std::string> words = split_words(columns);
    const std::string found = words.empty() ? std::string("nothing") : "\"" + words.front() + "\"";
    const auto complain = [&](std::string_view what) {
        input.fail(std::string(what) + " in columns " + std::to_string(entry.first_column) + " to " +
                   std::to_string(entry.last_column) + " for the label \"" + std::string(entry.label) +
                   "\", found " + found);
    };
    if (words.empty()) complain(entry.integer ? "an integer" : "a number");
    double value = 0;
    if (entry.integer) {
        int integer = 0;
        if (!parse_integer(words.front(), integer)) complain("an integer");
        value = integer;
    } else if (!parse_real(words.front(), value)) {
        complain("a number");
    }
    const ValueRule& rule = *entry.rule;
    const bool below_maximum = rule.maximum_excluded ? value < rule.maximum : value <= rule.maximum;
    if (!(value >= rule.minimum && below_maximum && (!rule.whole || value == std::trunc(value))))
        complain(rule.description);
    const float single = static_cast<float>(value);
    if (!std::isfinite(single)) complain("a number within the range of a 32-bit real");
    return single;
}

// Two records of one satellite would be merged into one track: a repeated
// ID is refused (0 marks a slot that is skipped, and may repeat).
void require_new_satellite(int slot, const Constellation& constellation, const TextInput& input) {
    const float prn = constellation.slots[slot].prn;
    if (prn == 0) return;
    for (int earlier = 0; earlier < slot; ++earlier)
        if (constellation.slots[earlier].prn == prn)
            input.fail("an ID that no other record holds (record " + std::to_string(slot + 1) + " repeats the ID " +
                       std::to_string(static_cast<int>(prn)) + " of record " + std::to_string(earlier + 1) + ")");
}

// The line cut to the width that counts and padded, so that every column
// named in the label table exists.
std::string significant_part(const std::string& line) {
    std::string part = line.substr(0, line_width);
    part.resize(line_width, ' ');
    return part;
}

bool is_header(const std::string& line) { return line.starts_with("**"); }

// One record: its header line, then its labelled lines up to the next header
// or the end of the file (blank lines aside). Each label once; every one the
// orbit needs present.
class RecordReader {
public:
    RecordReader(int slot, Constellation& constellation, const TextInput& input)
        : slot_(slot), header_line_(input.line_number()), constellation_(constellation), input_(input) {}

    void read_line(const std::string& text) {
        if (text.find('\0') != std::string::npos)
            input_.fail("a text file (this line holds a NUL byte: the almanac is a binary file?)");
        if (split_words(text).empty()) return;
        const std::string line = significant_part(text);
        const AlmanacLabel* entry = find_label(line);
        if (entry == nullptr)
            input_.fail("a labelled line of an almanac record (" + label_list() + "), found \"" +
                        std::string(trimmed(text.substr(0, line_width))) + "\"");
        const std::size_t index = static_cast<std::size_t>(entry - almanac_labels.data());
        if (lines_[index] != 0)
            input_.fail("each label once in a record, found a second \"" + std::string(entry->label) +
                        "\" in record " + std::to_string(slot_ + 1) + " of line " + std::to_string(header_line_) +
                        " (is its header line \"**\" missing?)");
        lines_[index] = input_.line_number();
        const float value = read_value(*entry, line, input_);
        if (entry->field == nullptr) {
            constellation_.glonass_channels[slot_] = value;
            return;
        }
        AlmanacRecord& record = constellation_.slots[slot_];
        record.*(entry->field) = value;
        if (entry->field == &AlmanacRecord::prn) require_new_satellite(slot_, constellation_, input_);
        if (entry->field == &AlmanacRecord::week) constellation_.almanac_weeks[slot_] = static_cast<int>(value);
    }

    // At the record's end: a missing line would leave a value of 0 (or of an
    // earlier read) and move the satellite, and the perigee must clear the Earth.
    void finish() const {
        for (std::size_t k = 0; k < almanac_labels.size(); ++k)
            if (almanac_labels[k].required && lines_[k] == 0)
                throw InputError(input_.name() + ", line " + std::to_string(header_line_) + ": expected a line \"" +
                                 std::string(almanac_labels[k].label) + "\" in record " + std::to_string(slot_ + 1) +
                                 ", which holds none");
        const AlmanacRecord& record = constellation_.slots[slot_];
        const double semi_major_axis_m = static_cast<double>(record.sqrt_semi_major_axis) * record.sqrt_semi_major_axis;
        const double perigee_km = semi_major_axis_m * (1.0 - record.eccentricity) / 1000.0;
        if (!(perigee_km > earth_radius_km))
            throw InputError(input_.name() + ", line " + std::to_string(lines_[2]) +
                             ": expected an orbit whose perigee is above the Earth (6371.2 km from its centre), found "
                             "a perigee at" + free_format_line({perigee_km}) + " km (eccentricity" +
                             free_format_line({record.eccentricity}) + ", semi-major axis" +
                             free_format_line({semi_major_axis_m / 1000.0}) + " km)");
    }

private:
    int slot_;
    int header_line_;
    Constellation& constellation_;
    const TextInput& input_;
    std::array<int, almanac_labels.size()> lines_{};  // the line of each label, 0 before it is read
};

}  // namespace

void read_almanac(std::string_view almanac_file, Constellation& constellation) {
    // A missing almanac is refused: read as empty, it would run a constellation without satellites.
    TextInput input = TextInput::open(almanac_file);
    constellation.satellite_count = 0;
    constellation.source = input.name();
    constellation.dated = true;
    std::optional<RecordReader> record;
    while (const auto line = input.next_line()) {
        if (!is_header(*line)) {
            if (record) record->read_line(*line);
            continue;
        }
        if (record) record->finish();
        if (constellation.satellite_count == constellation_slots)
            input.fail("at most " + std::to_string(constellation_slots) +
                       " records (the slots of a constellation), found record " + std::to_string(constellation_slots + 1));
        record.emplace(constellation.satellite_count++, constellation, input);
    }
    if (record) record->finish();
    if (constellation.satellite_count == 0)
        throw InputError(input.name() + ": the almanac holds no satellite record (a \"**\" header line and its " +
                         "labelled lines): no link to compute");
}

}  // namespace tavo

#include "scenario/almanac.h"

#include <cmath>
#include <string>
#include <vector>

#include "platform/free_format.h"
#include "platform/text_file.h"

namespace tavo {

namespace {

// A record is its header line and exactly this many lines after it.
constexpr int lines_per_record = 14;
// Only the first 80 characters of a line count, the label is in the first 25.
constexpr std::size_t line_width = 80;
constexpr std::size_t label_width = 25;

// The whole numbers a labelled value may take.
struct WholeNumbers {
    double minimum;
    double maximum;
    std::string_view description;  // what the message asks for
};

// The ID and the week are integers held as 32-bit reals and turned back into
// integers (satellite numbers, file names): beyond 2^24 a real holds them no
// longer exactly, and beyond 2^31 they overflow the integer.
constexpr WholeNumbers held_by_a_real{-16777216.0, 16777216.0,
                                      "an integer that a 32-bit real holds exactly (at most 16777216 in magnitude)"};
// The carriers of the channels of the Glonass frequency plans (-7 to 24)
// stay within the L1 and L2 bands.
constexpr WholeNumbers glonass_channels{-7.0, 24.0, "a frequency channel, a whole number from -7 to 24"};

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
    const WholeNumbers* whole = nullptr;  // the values allowed, for a whole number
};

// In the order of comparison: the first label that matches wins.
constexpr std::array<AlmanacLabel, 14> almanac_labels{{
    {"ID", 10, 40, true, &AlmanacRecord::prn, &held_by_a_real},
    {"Health", 29, 30, false, &AlmanacRecord::health},
    {"Eccentricity", 28, 46, false, &AlmanacRecord::eccentricity},
    {"Time of Applicability", 28, 46, false, &AlmanacRecord::time_of_applicability},
    {"Orbital Inclination", 28, 46, false, &AlmanacRecord::inclination},
    {"Rate of Right Ascen", 28, 46, false, &AlmanacRecord::rate_of_right_ascension},
    {"SQRT(A)", 28, 46, false, &AlmanacRecord::sqrt_semi_major_axis},
    {"Right Ascen at", 28, 46, false, &AlmanacRecord::right_ascension_at_week},
    {"Argument of Perigee", 28, 46, false, &AlmanacRecord::argument_of_perigee},
    {"Mean Anom", 28, 46, false, &AlmanacRecord::mean_anomaly},
    {"Af0", 28, 46, false, &AlmanacRecord::af0},
    {"Af1", 28, 46, false, &AlmanacRecord::af1},
    {"week", 28, 46, true, &AlmanacRecord::week, &held_by_a_real},
    {"frequency channel", 28, 46, false, nullptr, &glonass_channels},
}};

const AlmanacLabel* find_label(std::string_view line) {
    const std::string_view label = line.substr(0, label_width);
    for (const AlmanacLabel& entry : almanac_labels)
        if (label.starts_with(entry.label)) return &entry;
    return nullptr;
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
    if (entry.whole && !(value >= entry.whole->minimum && value <= entry.whole->maximum && value == std::trunc(value)))
        complain(entry.whole->description);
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

void read_record_line(std::string_view line, int slot, Constellation& constellation, const TextInput& input) {
    const AlmanacLabel* entry = find_label(line);
    if (entry == nullptr) return;
    const float value = read_value(*entry, line, input);
    if (entry->field == nullptr) {
        constellation.glonass_channels[slot] = value;
        return;
    }
    AlmanacRecord& record = constellation.slots[slot];
    record.*(entry->field) = value;
    if (entry->field == &AlmanacRecord::prn) require_new_satellite(slot, constellation, input);
    if (entry->field == &AlmanacRecord::week) constellation.almanac_weeks[slot] = static_cast<int>(value);
}

// The line cut to the width that counts and padded, so that every column
// named in the label table exists.
std::string significant_part(const std::string& line) {
    std::string part = line.substr(0, line_width);
    part.resize(line_width, ' ');
    return part;
}

}  // namespace

void read_almanac(std::string_view almanac_file, Constellation& constellation, TextOutput& console) {
    // A missing almanac is refused: read as empty, it would run a constellation without satellites.
    TextInput input = TextInput::open(almanac_file);
    constellation.satellite_count = 0;
    constellation.source = input.name();
    while (const auto header = input.next_line()) {
        if (!header->starts_with("**")) continue;
        if (constellation.satellite_count == constellation_slots) {
            console.write_line(free_format_line({"the almanac", input.name(), "holds more than",
                                                 constellation_slots, "records: the others are ignored"}));
            return;
        }
        const int slot = constellation.satellite_count++;
        for (int k = 0; k < lines_per_record; ++k) {
            const auto line = input.next_line();
            if (!line) return;
            read_record_line(significant_part(*line), slot, constellation, input);
        }
    }
}

}  // namespace tavo

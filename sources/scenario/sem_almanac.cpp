/*
 * Turns the text of a SEM almanac into the records of a Constellation in one forward pass. Every
 * line after the first goes through read_values, which takes the next filled line, checks its
 * number of values and the range of each, and hands them back as doubles. Checks that need several
 * values, such as a repeated PRN or the height of the perigee, follow once a whole record has been
 * read. Only then are the angles turned into radians, narrowed to 32 bits and stored in the slot.
 * The constellation is filled in place, so a refusal partway leaves the records stored before it.
 */
#include "scenario/sem_almanac.h"

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "platform/free_format.h"
#include "platform/text_file.h"
#include "utilities/constants.h"

namespace tavo {

namespace {

// One value of a line: what it is, its range and whether it must be whole.
struct SemValue {
    // Names the value in the messages of read_values, so it must read well after "the".
    const char* what;
    double minimum;
    double maximum;
    bool whole = false;
    // Makes the range half open: an eccentricity of exactly 1 is refused, while a mean anomaly of
    // exactly 1 semicircle is accepted.
    bool maximum_excluded = false;
};

// Multiplying by this takes semicircles to radians; dividing a limit in rad/s by it gives that
// limit in semicircles/s.
constexpr double semicircle = std::numbers::pi;
// The limits are square roots because the file gives the root of the semi-major axis in metres:
// about 2524.1 here and 31622.8 for the upper one.
const double lowest_sqrt_a = std::sqrt(earth_radius_km * 1000.0);  // the Earth's surface
const double highest_sqrt_a = std::sqrt(1e9);                      // 1e6 km

// The next line that is not blank (records are separated by blank lines).
std::string next_filled_line(TextInput& input, std::string_view expected) {
    // The loop ends only with a filled line or with an exception out of read_line, so callers may
    // count on at least one word.
    for (;;) {
        std::string line = input.read_line(expected);
        if (!split_words(line).empty()) return line;
    }
}

// The values of one line, each checked against its rule.
std::vector<double> read_values(TextInput& input, std::initializer_list<SemValue> rules, std::string_view expected) {
    std::string line = next_filled_line(input, expected);
    std::vector<std::string> words = split_words(line);
    // An exact match is required, so a missing value cannot shift the later ones onto the wrong
    // rule. The code below counts on input.fail not returning, as it indexes the words by the
    // number of rules.
    if (words.size() != rules.size()) {
        input.fail(std::string(expected) + " (" + std::to_string(rules.size()) + " value" +
                   (rules.size() == 1 ? "" : "s") + "), found " + std::to_string(words.size()) + " in \"" + line +
                   "\"");
    }
    std::vector<double> values;
    std::size_t k = 0;
    for (const SemValue& rule : rules) {
        const std::string& word = words[k++];
        double value = 0;
        bool read = false;
        if (rule.whole) {
            int integer = 0;
            read = parse_integer(word, integer);
            value = integer;
        } else {
            read = parse_real(word, value);
        }
        if (!read)
            input.fail(std::string(rule.whole ? "a whole number" : "a number") + " for the " + rule.what +
                       ", found \"" + word + "\"");
        bool below = rule.maximum_excluded ? value < rule.maximum : value <= rule.maximum;
        // Written as the negation of being inside the range, so that a NaN, for which every
        // comparison is false, is refused too.
        if (!(value >= rule.minimum && below)) {
            input.fail("the " + std::string(rule.what) + " from " + free_format_line({rule.minimum}).substr(1) +
                       " to " + (rule.maximum_excluded ? "below " : "") + free_format_line({rule.maximum}).substr(1) +
                       ", found \"" + word + "\"");
        }
        values.push_back(value);
    }
    return values;
}

// Conversions are computed in 64 bits and pass through here last, so a value is rounded to 32 bits
// once.
float single(double value) { return static_cast<float>(value); }

}  // namespace

void read_sem_almanac(std::string_view almanac_file, Constellation& constellation) {
    TextInput input = TextInput::open(almanac_file);
    read_sem_almanac(input, constellation);
}

void read_sem_almanac(TextInput& input, Constellation& constellation) {
    // Set to zero before anything can be refused, so records of an earlier almanac no longer count
    // even if the reading fails.
    constellation.satellite_count = 0;
    constellation.source = input.name();
    constellation.dated = true;

    // The count and the almanac's name (the name is not kept).
    std::string first = next_filled_line(input, "the number of records and the almanac's name");
    // This line does not go through read_values because the name may have any number of words;
    // only the first word is used.
    std::vector<std::string> words = split_words(first);
    int count = 0;
    if (words.empty() || !parse_integer(words[0], count) || count < 1) {
        input.fail("the number of records (a whole number above 0) and the almanac's name, found \"" + first + "\"");
    }
    // Checked before the loop, which uses the count as its bound when indexing the per-slot
    // arrays.
    if (count > constellation_slots) {
        input.fail("at most " + std::to_string(constellation_slots) +
                   " records (the slots of a constellation), found " + std::to_string(count));
    }
    // 16777216 is 2^24, up to which a 32-bit float holds every whole number exactly, so the week
    // survives the trip through float and back to int below. The time excludes 604800 s, a full
    // week, which is already second 0 of the next.
    std::vector<double> header =
        read_values(input, {{"week number", 0, 16777216, true}, {"time of applicability (s)", 0, 604800, false, true}},
                    "the week number and the time of applicability (s)");
    const float week = single(header[0]);
    const float time_of_applicability = single(header[1]);

    for (int slot = 0; slot < count; ++slot) {
        const std::string record = "record " + std::to_string(slot + 1) + " of " + std::to_string(count);
        int prn = static_cast<int>(read_values(input, {{"PRN", 1, 63, true}}, "the PRN of " + record)[0]);
        // Kept because a repeated PRN is reported only after the rest of the record has been read,
        // when the reader stands on a later line.
        int prn_line = input.line_number();
        // The SVN and the URA number are checked but not stored; their lines must still be
        // consumed to keep the following reads in step.
        read_values(input, {{"SVN", 0, 16777216, true}}, "the SVN");
        read_values(input, {{"average URA number", 0, 15, true}}, "the average URA number");
        // The limit of 1e-5 rad/s on the node's drift is about 3.18e-6 in the file's
        // semicircles/s.
        std::vector<double> orbit_1 =
            read_values(input,
                        {{"eccentricity", 0, 1, false, true},
                         // The inclination, 0.3 semicircles plus the offset, from 0 to pi.
                         {"inclination offset (semicircles)", -0.3, 0.7},
                         {"rate of right ascension (semicircles/s)", -1e-5 / semicircle, 1e-5 / semicircle}},
                        "the eccentricity, the inclination offset and the rate of right ascension");
        int orbit_line = input.line_number();
        std::vector<double> orbit_2 =
            read_values(input,
                        {{"square root of the semi-major axis (m^1/2)", lowest_sqrt_a, highest_sqrt_a},
                         {"right ascension at the week (semicircles)", -1, 1},
                         {"argument of perigee (semicircles)", -1, 1}},
                        "the square root of the semi-major axis, the right ascension and the argument of perigee");
        std::vector<double> orbit_3 =
            read_values(input, {{"mean anomaly (semicircles)", -1, 1}, {"af0 (s)", -1, 1}, {"af1 (s/s)", -1e-6, 1e-6}},
                        "the mean anomaly, af0 and af1");
        double health = read_values(input, {{"health word", 0, 63, true}}, "the health word")[0];
        read_values(input, {{"satellite configuration", 0, 15, true}}, "the satellite configuration");

        // Compares with the slots filled by earlier passes of the loop; PRNs up to 63 are exact as
        // floats, so equality is reliable.
        for (int earlier = 0; earlier < slot; ++earlier) {
            if (constellation.slots[earlier].prn == static_cast<float>(prn)) {
                throw InputError(input.name() + ", line " + std::to_string(prn_line) +
                                 ": expected a PRN that no other record holds (" + record + " repeats the PRN " +
                                 std::to_string(prn) + " of record " + std::to_string(earlier + 1) + ")");
            }
        }
        // Each value can be in range while the orbit still meets the Earth. A root of 5153.6 gives
        // a semi-major axis of 26559.6 km: with eccentricity 0.01 the perigee is at 26294.0 km and
        // passes, with 0.8 it is at 5311.9 km and is refused.
        const double semi_major_axis_m = orbit_2[0] * orbit_2[0];
        const double perigee_km = semi_major_axis_m * (1.0 - orbit_1[0]) / 1000.0;
        if (!(perigee_km > earth_radius_km)) {
            throw InputError(input.name() + ", line " + std::to_string(orbit_line) +
                             ": expected an orbit whose perigee is above the Earth (6371.2 km from its centre), found "
                             "a perigee at" +
                             free_format_line({perigee_km}) + " km");
        }

        AlmanacRecord& r = constellation.slots[slot];
        // Clears whatever an earlier almanac left in the slot before the fields are set.
        r = AlmanacRecord{};
        r.prn = static_cast<float>(prn);
        r.health = static_cast<float>(health);
        r.eccentricity = single(orbit_1[0]);
        r.time_of_applicability = time_of_applicability;
        // The file's offset counts from 0.3 semicircles: 0.0056 gives 0.3056 semicircles, about
        // 0.960 rad or 55 degrees.
        r.inclination = single((0.3 + orbit_1[1]) * semicircle);
        r.rate_of_right_ascension = single(orbit_1[2] * semicircle);
        r.sqrt_semi_major_axis = single(orbit_2[0]);
        r.right_ascension_at_week = single(orbit_2[1] * semicircle);
        r.argument_of_perigee = single(orbit_2[2] * semicircle);
        r.mean_anomaly = single(orbit_3[0] * semicircle);
        r.af0 = single(orbit_3[1]);
        r.af1 = single(orbit_3[2]);
        r.week = week;
        constellation.almanac_weeks[slot] = static_cast<int>(week);
        constellation.glonass_channels[slot] = 0;
        // Raised only once the record is complete, so the slots below the count are filled at
        // every moment.
        constellation.satellite_count = slot + 1;
    }
    // Blank lines may trail the last record, but any other text means that the first line
    // announced too few records.
    while (auto line = input.next_line()) {
        if (!split_words(*line).empty()) {
            input.fail("the end of the file after the " + std::to_string(count) +
                       " records the first line announces, found \"" + *line + "\"");
        }
    }
}

}  // namespace tavo

// Almanac records in the YUMA layout and the constellation table they fill.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tavo {

class TextOutput;

// Every constellation, read or built in, has this many slots.
inline constexpr int constellation_slots = 31;

// One satellite of an almanac, as the orbit computation receives it.
struct AlmanacRecord {
    float prn = 0;                      // satellite number (an integer value)
    float health = 0;                   // health word (columns 29 and 30 of its line)
    float eccentricity = 0;             // orbit eccentricity, 0 to 1 (dimensionless)
    float time_of_applicability = 0;    // reference time of the elements (seconds of the almanac week)
    float inclination = 0;              // orbit inclination (radians)
    float rate_of_right_ascension = 0;  // drift of the ascending node (radians per second)
    float sqrt_semi_major_axis = 0;     // square root of the semi-major axis (m^1/2)
    float right_ascension_at_week = 0;  // longitude of the ascending node at the start of the week (radians)
    float argument_of_perigee = 0;      // (radians)
    float mean_anomaly = 0;             // at the time of applicability (radians)
    float af0 = 0;                      // satellite clock offset (s)
    float af1 = 0;                      // satellite clock drift (s/s)
    float week = 0;                     // almanac week number (an integer value)
};

// The satellites of a run, filled from the first slot. Slots beyond
// satellite_count keep what an earlier read left there (zero at the start).
struct Constellation {
    std::array<AlmanacRecord, constellation_slots> slots{};
    std::array<int, constellation_slots> almanac_weeks{};       // week number of each slot
    std::array<float, constellation_slots> glonass_channels{};  // frequency channel of each slot (Glonass)
    int satellite_count = 0;                                     // slots filled by the last read
    // Where the records come from (almanac file name, or the built-in
    // constellation), for the messages about a bad record.
    std::string source;
    // Read from an almanac, whose records hold the week of their reference
    // time; the built-in constellation has no date.
    bool dated = false;
};

// Reads the almanac file `almanac_file` (name as written in the scenario,
// relative to the working folder, trailing blanks ignored) into
// `constellation`; a missing file, or a folder, raises InputError naming it.
// A record starts at a line beginning with "**" and holds the labelled lines
// up to the next such line (blank lines aside; lines before the first record
// are not read). Each record holds every label but the Glonass frequency
// channel, each once. Raises InputError naming the file, the line and the
// label for: a line without a label, a value that is not a number or is
// outside its range (an eccentricity from 0 to below 1, a semi-major axis
// above the Earth's surface and within 1e6 km, a perigee above the Earth, a
// time of the week within it, angles within two turns, an ID or week beyond
// what a 32-bit real holds exactly, a frequency channel that is not a whole
// number from -7 to 24), an ID (other than 0) that an earlier record holds,
// more than 31 records, or no record at all. Writes nothing.
void read_almanac(std::string_view almanac_file, Constellation& constellation);

}  // namespace tavo

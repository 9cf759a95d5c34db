// The constellation table that the orbit computation receives: almanac
// records, one per slot, whether read from a file or built in.
#pragma once

#include <array>
#include <string>

namespace tavo {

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

}  // namespace tavo

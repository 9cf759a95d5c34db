// Pieces of the scenario's texts shared by the scenario reader and the
// console dialogue: angles and weekdays as written, the named bands, and the
// station and time-span records of the input-data echo.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "scenario/scenario.h"

namespace tavo {

// The keyword of a line of data.txt: its first 30 columns (of the 80 read).
// A keyword matches a literal when it is the literal itself, case sensitive,
// with nothing after it but blanks, or a comment after a blank ("#gps  the
// almanac" is "#gps"). A keyword that starts with the literal's letters and
// goes on ("#gpsx", "#UTC_offset") resembles it and matches no literal: read
// as the shorter keyword it would change a run without a word.
std::string keyword_of(std::string_view line);
bool keyword_matches(std::string_view keyword, std::string_view literal);
bool keyword_resembles(std::string_view keyword, std::string_view literal);
// The first word of a keyword line, as a message quotes it.
std::string_view keyword_word(std::string_view keyword);

// Degrees, minutes and seconds (each with its own sign) as degrees; also
// hours, minutes and seconds as hours.
float degrees_minutes_seconds(int degrees, int minutes, int seconds);

// The weekday name ("sunday" .. "saturday", in any case) a text starts with.
struct Weekday {
    int index;                // 0 sunday .. 6 saturday
    std::size_t name_length;  // characters of the name
};
std::optional<Weekday> weekday_at_start(std::string_view text);
// What makes the six values of a dated line (day of month, month, year,
// hours, minutes, seconds) unusable: a date that does not exist, or a clock
// time beyond 0 to 24 h; nothing when they can be used.
std::optional<std::string> dated_values_fault(const std::array<int, 6>& values);

// The name of weekday `index` (0 sunday .. 6 saturday).
std::string_view weekday_name(int index);

// A band of "#frequency" by its name ("L1", "E5a", "B1I", ...).
struct NamedBand {
    std::string_view name;
    float frequency_hz;
};
// The band spelt exactly `band`, trailing blanks aside ("L1XYZ", "E5A" are no band).
std::optional<NamedBand> named_band(std::string_view band);
// The name of an Other carrier: its frequency in MHz, trailing zeros cut ("1600", "1234.5").
std::string other_carrier_name(float frequency_hz);
// The names of every band.
std::vector<std::string_view> band_names();
// The band names a "#frequency" line takes, listed for a message.
std::string_view band_names_listed();
// The band a warning names instead, for an old name ("E2" is "B1I"), or
// nothing for a current one.
std::optional<std::string_view> current_name_of_old_band(std::string_view name);

// The station name starts the names of the result files of its links: a
// name holding a folder separator, ".." or a control character could name a
// file outside the project folder, or no file at all, and an empty name
// would leave the file names without their station. Says what is wrong
// with `name` (trailing blanks aside), or nothing when it can be part of a
// file name.
std::optional<std::string> station_name_fault(std::string_view name);

// The words of the line that names the satellites to take from an orbit
// file: separated by blanks, a TLE name of several words in double quotes
// ("ISS (ZARYA)"). Nothing for a quote left open.
std::optional<std::vector<std::string>> selection_words(std::string_view line);
// The same words as that line writes them.
std::string selection_line(std::span<const std::string> words);
// A system letter of RINEX ("G", "E", "C", "R", "J"), a satellite as RINEX
// names it ("G05", "E11": its system letter and two digits, not 00).
bool is_system_letter(std::string_view word);
bool is_satellite_name(std::string_view word);
// What a navigation or SP3 file cannot take among `selection` (a word that
// is neither a system letter nor a satellite, or a word given twice); for a
// TLE file, a word given twice or an empty name. Nothing when all can be taken.
std::optional<std::string> orbit_selection_fault(OrbitFileKind kind, std::span<const std::string> selection);
// What a message calls a file of the kind ("navigation file", "SP3 file", "TLE file").
std::string_view orbit_file_noun(OrbitFileKind kind);

// The echo records of a station: name, mask angle, receiver characteristics.
void write_station_records(std::string_view station_name, const Receiver& receiver, TextOutput& output);
// The echo records of the time span, one per time reference asked for.
void write_time_span_records(const TimeReference& reference, const TimeSpan& span, float time_step_hours,
                             TextOutput& output);

}  // namespace tavo

// Two-line element sets (TLE) of the space-track format, with or without a
// name line before them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavo {

class TextInput;

// One element set as its two lines hold it: mean elements in the units of the
// format (degrees, revolutions per day), not yet converted for a propagator.
struct TwoLineElements {
    std::string name;                      // the name line before line 1 (blanks trimmed), or empty
    int catalogue_number = 0;              // columns 3-7 (from 100000 on as "A0000" to "Z9999")
    char classification = ' ';             // column 8 (U, C, S)
    std::string international_designator;  // columns 10-17, blanks trimmed
    int epoch_year = 0;                    // four digits: two-digit years 57-99 are 1957-1999, 00-56 are 2000-2056
    double epoch_day = 0;                  // day of the year with fraction, 1.0 = 1 January 0 h UTC
    double mean_motion_dot = 0;            // first derivative of the mean motion / 2 (rev/day^2)
    double mean_motion_ddot = 0;           // second derivative / 6 (rev/day^3)
    double bstar = 0;                      // drag term B* (1/earth radii)
    int ephemeris_type = 0;                // column 63 (0 when blank)
    int element_set_number = 0;            // columns 65-68 (0 when blank)
    double inclination = 0;                // (degrees)
    double right_ascension = 0;            // of the ascending node (degrees)
    double eccentricity = 0;               // 0 to 1
    double argument_of_perigee = 0;        // (degrees)
    double mean_anomaly = 0;               // (degrees)
    double mean_motion = 0;                // (revolutions per day)
    int revolution_number = 0;             // at the epoch
    int first_line = 0;                    // line number of line 1 in its file, for messages

    // The epoch as a Julian date (UTC).
    double epoch_julian_date() const;
};

// Whether the mod-10 checksum of column 69 is checked. Off only for element
// sets edited by hand whose checksum was not recomputed.
enum class TleChecksum { checked, not_checked };

// Reads one element set from its lines. `where_1` and `where_2` name the file
// and line of each line for the messages ("orbits.tle, line 4"). Raises
// InputError naming the line and the field (its columns) for a line shorter
// than 69 columns, a wrong line number, a field that does not read as its
// format says, catalogue numbers that differ, or a checksum that does not
// match. Columns after 69 are not read.
TwoLineElements parse_two_line_elements(std::string_view line_1, std::string_view line_2, std::string_view where_1,
                                        std::string_view where_2, TleChecksum checksum = TleChecksum::checked);

// Reads every element set of a file: pairs of lines "1 ..." and "2 ...", each
// optionally after a name line (a line that starts with neither; a leading
// "0 " is not part of the name). Blank lines
// and lines starting with "#" are skipped. Raises InputError naming the file
// and line for a malformed set, a line 1 without its line 2, a name line not
// followed by a line 1, or a file without any set.
std::vector<TwoLineElements> read_two_line_elements(TextInput& input, TleChecksum checksum = TleChecksum::checked);

// The mod-10 checksum of the first 68 columns: the sum of the digits, with 1
// for each minus sign.
int tle_checksum(std::string_view line);

}  // namespace tavo

// GPS almanacs in the SEM layout of the US Coast Guard navigation center,
// read into the same records as the YUMA almanacs.
#pragma once

#include <string_view>

#include "scenario/almanac.h"

namespace tavo {

class TextInput;

// Reads the SEM almanac file `almanac_file` (relative to the working folder)
// into `constellation`; a missing file raises InputError naming it.
//
// The layout: a line with the number of records and the almanac's name, a
// line with the week number and the time of applicability (s), then per
// satellite (blank lines between records are skipped) a line each for the
// PRN, the SVN and the average URA number, three lines of three numbers
// (eccentricity, inclination offset from 0.3 semicircles, rate of right
// ascension in semicircles/s; square root of the semi-major axis in m^1/2,
// right ascension at the week in semicircles, argument of perigee in
// semicircles; mean anomaly in semicircles, af0 in s, af1 in s/s), a line
// for the health word and one for the satellite's configuration. Angles go to
// radians, and every record takes the header's week and time of
// applicability, as the YUMA records hold them.
//
// Raises InputError naming the file, the line and the value for: a line that
// does not hold what it should (a number that does not read, a missing or an
// extra value), a value outside its range (a PRN from 1 to 63, an
// eccentricity from 0 to below 1, an inclination from 0 to pi, angles within
// a semicircle either way, a drift of the node of at most 1e-5 rad/s, a
// semi-major axis above the Earth's surface and within 1e6 km, a perigee
// above the Earth, a health word from 0 to 63, a time of the week within it),
// a PRN that an earlier record holds, more than 31 records, and a count in
// the header that differs from the records the file holds.
void read_sem_almanac(std::string_view almanac_file, Constellation& constellation);
void read_sem_almanac(TextInput& input, Constellation& constellation);

}  // namespace tavo

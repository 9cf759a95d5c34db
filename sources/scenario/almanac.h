// The reader of almanac files in the YUMA layout; it fills the constellation
// table of the orbits.
#pragma once

#include <string_view>

#include "orbits/constellation.h"

namespace tavo {

class TextOutput;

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

// A program folder for the density model tests: the repository's CCIR files
// and a dip-latitude grid of a centred dipole, written into the test work
// folder, so the tests control every file the model reads.
#pragma once

#include <filesystem>
#include <string>

namespace tavo::testing {

// Geographic position of the north pole of the test dipole (degrees).
inline constexpr double dipole_pole_latitude_deg = 80.65;
inline constexpr double dipole_pole_longitude_deg = -72.68;

// Dip latitude (degrees) of the test dipole at a geographic position (degrees).
double dipole_dip_latitude(double latitude_deg, double longitude_deg);

// The lines of a dip-latitude file holding value(latitude, longitude) at the
// 37 x 37 nodes, one group per line.
template <class Value>
std::string dip_latitude_file_text(Value value);

// Creates (afresh) the folder `name` under the test work folder with "CCIR/"
// copied from the repository and the dipole's "geophysical data/diplats.asc";
// returns it with a trailing separator, as the program folder is given.
std::string make_program_folder(const std::string& name);

// Writes a text file, replacing it.
void write_file(const std::filesystem::path& path, const std::string& text);

}  // namespace tavo::testing

#include <cmath>
#include <sstream>

namespace tavo::testing {

template <class Value>
std::string dip_latitude_file_text(Value value) {
    std::ostringstream text;
    text.precision(10);
    for (int row = 0; row < 37; ++row) {
        for (int column = 0; column < 37; ++column) text << ' ' << value(-90.0 + 5 * row, -180.0 + 10 * column);
        text << '\n';
    }
    return text.str();
}

}  // namespace tavo::testing

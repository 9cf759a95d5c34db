/*
 * Prepares on disk what a density model reads. make_program_folder empties a work folder, copies
 * the CCIR files into it and has the header's template evaluate dipole_dip_latitude at each grid
 * node; write_file then stores that text.
 */
#include "ionosphere/ionosphere_fixture.h"

#include <fstream>
#include <numbers>
#include <stdexcept>

namespace tavo::testing {

double dipole_dip_latitude(double latitude_deg, double longitude_deg) {
    const double to_radians = std::numbers::pi / 180;
    const double pole_latitude = dipole_pole_latitude_deg * to_radians;
    const double latitude = latitude_deg * to_radians;
    // The sum is the cosine of the angular distance to the dipole's pole. At the pole's own
    // position it is sin^2 + cos^2 = 1, so the result is 90 degrees.
    const double sine = std::sin(latitude) * std::sin(pole_latitude) +
                        std::cos(latitude) * std::cos(pole_latitude) *
                            std::cos((longitude_deg - dipole_pole_longitude_deg) * to_radians);
    return std::asin(sine) / to_radians;
}

void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

std::string make_program_folder(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(TAVO_TEST_WORK_DIR) / name;
    // Files left by an earlier run would make the copy below throw, since it does not overwrite.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "geophysical data");
    std::filesystem::copy(std::filesystem::path(TAVO_SOURCE_DIR) / "data" / "CCIR", folder / "CCIR");
    write_file(folder / "geophysical data" / "diplats.asc", dip_latitude_file_text(dipole_dip_latitude));
    return folder.string() + "/";
}

}  // namespace tavo::testing

// Builds the dip-latitude grid "diplats.asc" with this project's field model:
// at 300 km altitude the dip latitude psi satisfies tan(psi) = tan(I) / 2, I
// the inclination. 37 groups, one per geographic latitude -90, -85, ..., 90,
// each of 37 values for longitudes -180, -170, ..., 180 (the first and the
// last are the same meridian).
//
// Usage: make_diplats IGRF_FILE EPOCH OUTPUT_FILE
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "magnetic_field/magnetic_field.h"
#include "platform/free_format.h"
#include "platform/text_file.h"

namespace tavo {
namespace {

constexpr int grid_points = 37;
constexpr float altitude_km = 300.0f;
constexpr float degrees_to_radians = 0.0174532925f;

static const Layout dip_group{"10F8.3"};

void run(const std::string& igrf_path, float epoch, const std::string& output_path) {
    TextInput igrf = TextInput::open(igrf_path);
    const IgrfCoefficientFile coefficients = IgrfCoefficientFile::read(igrf);
    GeomagneticField field;
    field.init_geomagnetic_field(coefficients, epoch);
    TextOutput output = TextOutput::create(output_path);
    for (int row = 0; row < grid_points; ++row) {
        const float latitude = -90.0f + 5.0f * static_cast<float>(row);
        std::vector<FieldValue> group;
        for (int column = 0; column < grid_points - 1; ++column) {
            const float longitude = -180.0f + 10.0f * static_cast<float>(column);
            const float inclination =
                field.geomagnetic_field(altitude_km, latitude, longitude, epoch).inclination_deg * degrees_to_radians;
            group.emplace_back(std::atan2(std::sin(inclination), 2.0f * std::cos(inclination)) / degrees_to_radians);
        }
        // Longitude 180 is the meridian -180 again: the same value, not one rounded differently.
        group.push_back(group.front());
        output.write(dip_group, group);
    }
    output.flush();
}

}  // namespace
}  // namespace tavo

int main(int argc, char** argv) {
    double epoch = 0;
    if (argc != 4 || !tavo::parse_real(argv[2], epoch)) {
        std::fprintf(stderr, "usage: make_diplats IGRF_FILE EPOCH OUTPUT_FILE\n");
        return 2;
    }
    try {
        tavo::run(argv[1], static_cast<float>(epoch), argv[3]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_diplats: %s\n", error.what());
        return 1;
    }
    return 0;
}

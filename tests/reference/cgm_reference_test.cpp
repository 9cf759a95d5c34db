// Corrected geomagnetic coordinates of the shipped tables of each epoch, as
// a run picks them, against AACGM-v2 at the ground.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "link/geophysical_data.h"
#include "magnetic_field/util_mag.h"
#include "reference/reference_table.h"

namespace tavo {
namespace {

// The tables hold tenths of a degree every 2 degrees of latitude and 10 of
// longitude; the differences measured are below 0.06 degree, the bound is
// the one the reference gives. Longitude is compared as an east-west arc
// (times the cosine of the corrected latitude): near the corrected pole a
// small step moves the longitude by a lot.
constexpr double tolerance_deg = 0.3;

// Near the dip equator AACGM-v2 gives no coordinates; the tables fill that
// belt by interpolation through 0 on the dip equator, so a point there must
// come out finite and inside the equatorial band of the irregularity model.
constexpr double equatorial_band_deg = 20;

TEST(CorrectedGeomagneticReference, LatitudeAndLongitudeOfAacgmV2) {
    const std::string table = "cgm_aacgm_v2.txt";
    const std::string program_folder = std::string(TAVO_SOURCE_DIR) + "/data/";
    int undefined = 0;
    for (const testing::ReferenceCase& c : testing::read_reference_table(table, 5)) {
        const GeophysicalData data = read_geophysical_data(program_folder, c[2]);
        const CorrectedGeomagnetic result =
            CGLAL1(static_cast<float>(c[0]), static_cast<float>(c[1]), data.corrected_geomagnetic.data());
        if (std::isnan(c[3])) {
            ++undefined;
            EXPECT_TRUE(std::isfinite(result.latitude_deg) && std::isfinite(result.longitude_deg))
                << c.name(table) << ": " << result.latitude_deg << " " << result.longitude_deg;
            EXPECT_LT(std::fabs(result.latitude_deg), equatorial_band_deg)
                << c.name(table) << ": undefined in AACGM-v2, corrected latitude " << result.latitude_deg;
            continue;
        }
        EXPECT_NEAR(result.latitude_deg, c[3], tolerance_deg) << c.name(table) << ": corrected latitude";
        const double arc = testing::angle_difference_deg(result.longitude_deg, c[4]) * std::cos(c[3] * std::numbers::pi / 180);
        EXPECT_LE(std::fabs(arc), tolerance_deg)
            << c.name(table) << ": corrected longitude " << result.longitude_deg << ", reference " << c[4];
        EXPECT_GE(result.longitude_deg, 0.0f) << c.name(table);
        EXPECT_LT(result.longitude_deg, 360.0f) << c.name(table);
    }
    EXPECT_GT(undefined, 0) << "the equatorial rows of " << table << " are no longer read as undefined";
}

}  // namespace
}  // namespace tavo

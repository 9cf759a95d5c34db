// The IGRF field of the shipped coefficient file against an independent
// synthesis of the full IGRF-14 (degrees 1 to 13) at geodetic WGS-84
// positions, the frame the model's interface takes: no conversion is needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "magnetic_field/magnetic_field.h"
#include "reference/reference_table.h"

namespace tavo {
namespace {

// The shipped file stops at degree 10, IGRF-14 goes to degree 13 from 2000
// on: the missing degrees move F by up to 0.1 % at the ground (55 nT), I by
// 0.045 deg and D by 0.105 deg (a 64-bit synthesis of IGRF-14 cut at degree
// 10 differs from the full one by the same to 1 nT and 0.001 deg); the
// bounds are those with a margin.
constexpr double relative_intensity_tolerance = 1.5e-3;
constexpr double inclination_tolerance_deg = 0.075;
constexpr double declination_tolerance_deg = 0.15;

// Up to 1995 IGRF itself stops at degree 10, so there only the 32-bit
// arithmetic separates the two (measured 2.4e-7 of F, 1e-5 deg).
constexpr float last_year_of_degree_10 = 1995;
constexpr double degree_10_relative_intensity_tolerance = 2e-6;
constexpr double degree_10_angle_tolerance_deg = 3e-4;

TEST(FieldReference, DeclinationInclinationIntensityOfIgrf14) {
    const std::string table = "field_igrf14.txt";
    const IgrfCoefficientFile coefficients =
        IgrfCoefficientFile::read_program_folder(std::string(TAVO_SOURCE_DIR) + "/data/");
    double worst[3] = {0, 0, 0};
    for (const testing::ReferenceCase& c : testing::read_reference_table(table, 7)) {
        const float altitude = static_cast<float>(c[0]), latitude = static_cast<float>(c[1]),
                    longitude = static_cast<float>(c[2]), year = static_cast<float>(c[3]);
        GeomagneticField field;
        field.init_geomagnetic_field(coefficients, year);
        const GeomagneticElements e = field.geomagnetic_field(altitude, latitude, longitude, year);
        const double d_error = testing::angle_difference_deg(e.declination_deg, c[4]);
        const double i_error = e.inclination_deg - c[5];
        const double f_error = (e.total_intensity_nt - c[6]) / c[6];
        const bool degree_10 = year <= last_year_of_degree_10;
        EXPECT_LE(std::fabs(d_error), degree_10 ? degree_10_angle_tolerance_deg : declination_tolerance_deg)
            << c.name(table) << ": D " << e.declination_deg << " deg, reference " << c[4];
        EXPECT_LE(std::fabs(i_error), degree_10 ? degree_10_angle_tolerance_deg : inclination_tolerance_deg)
            << c.name(table) << ": I " << e.inclination_deg << " deg, reference " << c[5];
        EXPECT_LE(std::fabs(f_error), degree_10 ? degree_10_relative_intensity_tolerance : relative_intensity_tolerance)
            << c.name(table) << ": F " << e.total_intensity_nt << " nT, reference " << c[6];
        worst[0] = std::max(worst[0], std::fabs(d_error));
        worst[1] = std::max(worst[1], std::fabs(i_error));
        worst[2] = std::max(worst[2], std::fabs(f_error));
    }
    std::printf("largest differences: D %.4f deg, I %.4f deg, F %.2e relative\n", worst[0], worst[1], worst[2]);
}

}  // namespace
}  // namespace tavo

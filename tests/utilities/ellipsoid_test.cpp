#include "utilities/ellipsoid.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

namespace tavo {
namespace {

constexpr double degree = 3.14159265358979323846 / 180.0;

// WGS-84 from its defining constants, written here apart from the program's.
std::array<double, 3> wgs84(double latitude_deg, double longitude_deg, double height_m) {
    const double a = 6378137.0, f = 1 / 298.257223563, e2 = f * (2 - f);
    const double lat = latitude_deg * degree, lon = longitude_deg * degree;
    const double n = a / std::sqrt(1 - e2 * std::sin(lat) * std::sin(lat));
    return {(n + height_m) * std::cos(lat) * std::cos(lon), (n + height_m) * std::cos(lat) * std::sin(lon),
            (n * (1 - e2) + height_m) * std::sin(lat)};
}

// Both ways over the latitudes, from below the ground to beyond the
// geostationary orbit: the position against this test's conversion, and the
// geodetic values of that position back, within the 32-bit resolution.
TEST(Ellipsoid, PositionsAndGeodeticValuesBothWays) {
    for (const double latitude : {-90.0, -89.9, -60.0, -43.6, -10.0, 0.0, 0.01, 30.0, 45.0, 55.75, 80.0, 90.0})
        for (const double height_km : {-5.0, 0.0, 0.15, 400.0, 20200.0, 35786.0})
            for (const double longitude : {0.0, 1.43, 151.2, 315.7}) {
                const std::string name = std::to_string(latitude) + " " + std::to_string(longitude) + " " +
                                         std::to_string(height_km);
                const std::array<double, 3> expected = wgs84(latitude, longitude, height_km * 1000);
                const Vector3 p = ellipsoid_position_m(float(latitude), float(longitude), float(height_km));
                const double radius = std::hypot(expected[0], expected[1], expected[2]);
                // 32-bit coordinates: 6e-8 of the radius; 32-bit degrees: 2e-7 of it.
                EXPECT_NEAR(std::hypot(p[0] - expected[0], p[1] - expected[1], p[2] - expected[2]), 0.0,
                            3e-7 * radius)
                    << name;
                const GeodeticPosition g = geodetic_position(
                    {float(expected[0]), float(expected[1]), float(expected[2])});
                EXPECT_NEAR(g.latitude_deg, latitude, 1e-5 * (1 + radius / 6.4e6)) << name;
                if (std::fabs(latitude) < 90.0) {
                    EXPECT_NEAR(std::remainder(g.longitude_deg - longitude, 360.0), 0.0,
                                1e-5 * (1 + radius / 6.4e6) / std::cos(latitude * degree))
                        << name;
                }
                EXPECT_NEAR(g.height_km, height_km, 1e-7 * radius + 1e-3) << name;
                EXPECT_GE(g.longitude_deg, 0.0f) << name;
                EXPECT_LT(g.longitude_deg, 360.0f) << name;
            }
}

// The normal is the direction of latitude and longitude; at 45 N it points
// 0.19 degrees off the radius of the same place.
TEST(Ellipsoid, NormalAtTheStation) {
    const Vector3 n = ellipsoid_normal(45.0f, 0.0f);
    EXPECT_NEAR(n[0], std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(n[1], 0.0, 1e-6);
    EXPECT_NEAR(n[2], std::sqrt(0.5), 1e-6);
    const std::array<double, 3> p = wgs84(45.0, 0.0, 0.0);
    const double geocentric = std::atan2(p[2], p[0]) / degree;
    EXPECT_NEAR(45.0 - geocentric, 0.1924, 1e-4);
}

// The Earth's centre has no normal: latitude 90 and minus the polar radius,
// finite values rather than a division by zero.
TEST(Ellipsoid, TheCentreGivesFiniteValues) {
    const GeodeticPosition g = geodetic_position({0.0f, 0.0f, 0.0f});
    EXPECT_EQ(g.latitude_deg, 90.0f);
    EXPECT_NEAR(g.height_km, -6356.752314, 1e-3);
}

}  // namespace
}  // namespace tavo

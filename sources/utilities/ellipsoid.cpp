#include "utilities/ellipsoid.h"

#include <cmath>

namespace tavo {

namespace {

constexpr double a = wgs84_semi_major_axis_m;
constexpr double e2 = wgs84_flattening * (2.0 - wgs84_flattening);  // first eccentricity squared
constexpr double radians_per_degree = 3.14159265358979323846 / 180.0;

// Radius of curvature in the prime vertical (m) at geodetic latitude `latitude` (rad).
double prime_vertical_radius(double latitude) {
    const double s = std::sin(latitude);
    return a / std::sqrt(1.0 - e2 * s * s);
}

}  // namespace

Vector3 ellipsoid_position_m(float latitude_deg, float longitude_deg, float height_km) {
    const double latitude = latitude_deg * radians_per_degree;
    const double longitude = longitude_deg * radians_per_degree;
    const double n = prime_vertical_radius(latitude);
    const double h = height_km * 1000.0;
    const double horizontal = (n + h) * std::cos(latitude);
    return {static_cast<float>(horizontal * std::cos(longitude)), static_cast<float>(horizontal * std::sin(longitude)),
            static_cast<float>((n * (1.0 - e2) + h) * std::sin(latitude))};
}

Vector3 ellipsoid_normal(float latitude_deg, float longitude_deg) {
    const double latitude = latitude_deg * radians_per_degree;
    const double longitude = longitude_deg * radians_per_degree;
    return {static_cast<float>(std::cos(latitude) * std::cos(longitude)),
            static_cast<float>(std::cos(latitude) * std::sin(longitude)), static_cast<float>(std::sin(latitude))};
}

GeodeticPosition geodetic_position(const Vector3& position_m) {
    const double x = position_m[0], y = position_m[1], z = position_m[2];
    const double p = std::sqrt(x * x + y * y);
    GeodeticPosition geodetic;
    double longitude = std::atan2(y, x) / radians_per_degree;
    if (longitude < 0) longitude += 360.0;
    geodetic.longitude_deg = static_cast<float>(longitude);
    if (p == 0 && z == 0) {
        geodetic.latitude_deg = 90.0f;
        geodetic.height_km = static_cast<float>(-a * (1.0 - wgs84_flattening) / 1000.0);
        return geodetic;
    }
    // Fixed-point iteration on the latitude from its value at zero height;
    // it settles to double precision within a few steps for any point well
    // outside the centre. The height as the distance along the normal holds
    // at the poles too.
    double latitude = std::atan2(z, p * (1.0 - e2));
    for (int k = 0; k < 8; ++k) {
        const double n = prime_vertical_radius(latitude);
        const double s = std::sin(latitude);
        latitude = std::atan2(z + e2 * n * s, p);
    }
    const double s = std::sin(latitude), c = std::cos(latitude);
    const double height = p * c + z * s - a * std::sqrt(1.0 - e2 * s * s);
    geodetic.latitude_deg = static_cast<float>(latitude / radians_per_degree);
    geodetic.height_km = static_cast<float>(height / 1000.0);
    return geodetic;
}

}  // namespace tavo

/*
 * Intersects the station-to-transmitter line with a spherical shell and evaluates the ionosphere
 * there. Geometry is checked first, so a link without an outward crossing returns before the
 * electron density source is used. Otherwise one crossing point yields the mapping factor, the
 * geodetic position and the vertical TEC.
 */
#include "link/pierce_point.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "ionosphere/vertical_tec.h"
#include "utilities/constants.h"
#include "utilities/ellipsoid.h"

namespace tavo {

PiercePoint pierce_point(const Vector3d& station_m, const Vector3d& transmitter_m, double shell_height_km,
                         const RayConditions& conditions, ElectronDensitySource& ionosphere) {
    PiercePoint point;
    point.shell_height_km = shell_height_km;
    const double none = std::numeric_limits<double>::quiet_NaN();
    point.latitude_deg = point.longitude_deg = point.vertical_tec_units = point.mapping_factor = none;
    const double shell_radius_m = (static_cast<double>(earth_radius_km) + shell_height_km) * 1000.0;
    const Vector3d line = difference(transmitter_m, station_m);
    const double distance_m = length(line);
    // Rejecting a zero length here keeps normalised from dividing by it; station inside and
    // transmitter outside guarantee exactly one crossing between them.
    if (distance_m <= 0 || length(station_m) >= shell_radius_m || length(transmitter_m) <= shell_radius_m)
        return point;
    const Vector3d u = normalised(line);
    // |S + t u| = R for the root t > 0 (the station inside the sphere).
    const double b = dot(station_m, u);
    // With the station inside, the square root exceeds |b|, so t is positive. Looking straight up
    // from radius 6371 km to a 6721 km shell, t is 350 km.
    const double t = -b + std::sqrt(b * b - dot(station_m, station_m) + shell_radius_m * shell_radius_m);
    const Vector3d p{station_m[0] + t * u[0], station_m[1] + t * u[1], station_m[2] + t * u[2]};
    // The zenith angle at the pierce point, between the line and the sphere's radius.
    point.mapping_factor = shell_radius_m / dot(p, u);
    const GeodeticPosition geodetic = geodetic_position(
        Vector3{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])});
    point.latitude_deg = geodetic.latitude_deg;
    point.longitude_deg = geodetic.longitude_deg;
    // The sphere's latitude differs from the geodetic one, but longitude is common to both.
    const double spherical_latitude_deg = std::asin(p[2] / shell_radius_m) * 180.0 / std::numbers::pi;
    point.vertical_tec_units = vertical_tec(ionosphere, spherical_latitude_deg, geodetic.longitude_deg,
                                            conditions.month, conditions.flux, conditions.universal_time_hours);
    return point;
}

}  // namespace tavo

// Places on the WGS-84 ellipsoid: geodetic latitude, longitude and height
// above the ellipsoid, to and from Earth-centred Earth-fixed coordinates.
// Almanac and ephemeris positions are WGS-84 coordinates, so a station or a
// transmitter given by latitude, longitude and height is put where they are.
// Computed in 64 bits; the 32-bit results resolve about a metre.
#pragma once

#include "utilities/vectors.h"

namespace tavo {

// The defining constants of WGS-84.
inline constexpr double wgs84_semi_major_axis_m = 6378137.0;
inline constexpr double wgs84_flattening = 1.0 / 298.257223563;

struct GeodeticPosition {
    float latitude_deg = 0;   // geodetic, degrees north
    float longitude_deg = 0;  // degrees east, 0 to 360
    float height_km = 0;      // above the ellipsoid (km)
};

// Earth-fixed position (m) of geodetic latitude `latitude_deg`, longitude
// `longitude_deg` (degrees) and height `height_km` above the ellipsoid (km).
Vector3 ellipsoid_position_m(float latitude_deg, float longitude_deg, float height_km);

// Unit vector of the ellipsoid's outward normal at geodetic latitude
// `latitude_deg` and longitude `longitude_deg` (degrees): the local vertical.
Vector3 ellipsoid_normal(float latitude_deg, float longitude_deg);

// Geodetic latitude, longitude and height of the Earth-fixed position
// `position_m` (m). At the Earth's centre: latitude 90, height minus the
// polar radius.
GeodeticPosition geodetic_position(const Vector3& position_m);

}  // namespace tavo

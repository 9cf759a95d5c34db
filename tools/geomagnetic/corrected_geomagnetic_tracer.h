// Corrected geomagnetic coordinates traced through this project's field model.
//
// From the ground point (on the WGS-84 ellipsoid) the field line of the full
// model is followed upward until it crosses the equatorial plane of the
// centred dipole of the same epoch; from that crossing the dipole field line
// r = L cos^2(latitude) leads back to the sphere of the Earth's mean radius.
// The dipole latitude and longitude of the point reached are the corrected
// coordinates: latitude +-arccos(sqrt(1 / L)), L the crossing's radius in
// Earth radii, on the side of the dipole equator where the point lies;
// longitude that of the crossing (dipole longitude 0 on the half meridian of
// the geographic south pole).
//
// Near the dip equator a field line comes back to the ground before it
// reaches the dipole's equatorial plane (or crosses it below the ground);
// there the coordinates are not defined by the tracing. The table fills that
// belt along each meridian by interpolation that runs through 0 on the dip
// equator.
#pragma once

#include <optional>
#include <vector>

#include "magnetic_field/magnetic_field.h"
#include "magnetic_field/util_mag.h"

namespace tavo {

// Radius of the sphere the dipole field line comes back to (km).
inline constexpr double corrected_geomagnetic_earth_radius_km = 6371.2;

// Earth-fixed Cartesian vector (km, or a direction).
struct Vector3d {
    double x = 0, y = 0, z = 0;
};

// Axes of the centred dipole: z along the dipole's northern axis (towards
// the northern geomagnetic pole), x in the meridian plane of the geographic
// south pole, so that the dipole longitude 0 lies there.
struct DipoleAxes {
    Vector3d x, y, z;
};

// The dipole of the coefficients of `coefficients` at `time` (decimal year),
// from g(1,0), g(1,1), h(1,1) with their yearly variations.
DipoleAxes centred_dipole_axes(const IgrfCoefficientFile& coefficients, float time);

class CorrectedGeomagneticTracer {
public:
    // The field of the block that suits `time` (decimal year), at that time.
    CorrectedGeomagneticTracer(const IgrfCoefficientFile& coefficients, float time);

    // Corrected coordinates (longitude 0 to 360) of the ground point at a
    // geodetic latitude and a longitude (degrees); nothing where the field
    // line does not reach the dipole's equatorial plane above the ground.
    std::optional<CorrectedGeomagnetic> traced(double latitude_deg, double longitude_deg);

    // Geodetic latitude (degrees) between `south_deg` and `north_deg` on the
    // meridian `longitude_deg` where the field at the ground is horizontal
    // (its vertical component changes sign), found by bisection.
    double dip_equator_latitude(double longitude_deg, double south_deg, double north_deg);

    // The whole table (layout of CorrectedGeomagneticTable), the belt of the dip
    // equator filled. Nodes are traced on `threads` threads; the values do
    // not depend on their number.
    static CorrectedGeomagneticTable table(const IgrfCoefficientFile& coefficients, float time, int threads);

private:
    Vector3d field_at(const Vector3d& position);

    float time_;
    DipoleAxes dipole_;
    GeomagneticField field_;
};

}  // namespace tavo

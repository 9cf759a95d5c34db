// Lines of equal dip latitude, traced through the field model: the dip
// equator and the lines either side of it that map pictures draw.
#pragma once

#include <optional>
#include <vector>

#include "magnetic_field/magnetic_field.h"

namespace tavo {

// Height of the lines: the F2 layer, where the equatorial anomaly's crests
// lie about 15 degrees of dip latitude either side of the dip equator (km).
inline constexpr float dip_line_altitude_km = 300.0f;

// Dip latitude (degrees) of an inclination I (degrees): the latitude of a
// dipole whose field dips by I, atan(tan(I) / 2).
double dip_latitude_of_inclination(double inclination_deg);
// The inclination of a dip latitude: atan(2 tan(latitude)).
double inclination_of_dip_latitude(double dip_latitude_deg);

// One point of a line: its geodetic latitude (degrees north) at a longitude
// (degrees east), nothing where the line does not cross that meridian
// between 60 degrees south and 60 degrees north.
struct DipLinePoint {
    double longitude_deg = 0;
    std::optional<double> latitude_deg;
};

// The line of dip latitude `dip_latitude_deg` at `dip_line_altitude_km`, at
// `time` (decimal year), along the meridians from `west_deg` to `east_deg`
// (degrees east, both included) at most `step_deg` apart. On each meridian
// the southernmost crossing is found to within 0.01 degree.
std::vector<DipLinePoint> dip_latitude_line(GeomagneticField& field, float time, double dip_latitude_deg,
                                            double west_deg, double east_deg, double step_deg);

}  // namespace tavo

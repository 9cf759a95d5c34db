// The ionospheric pierce point of a link: where the straight line from the
// station to the transmitter crosses a thin shell at a fixed height above
// the model's spherical Earth, the vertical TEC of the model there and the
// shell's slant-to-vertical mapping factor.
#pragma once

#include "ionosphere/electron_density_model.h"
#include "ionosphere/ray.h"
#include "link/link_result.h"
#include "utilities/vectors.h"

namespace tavo {

// Height of the shell (km) unless the scenario gives one.
inline constexpr float default_shell_height_km = 350.0f;

// The pierce point of the straight line from `station_m` to `transmitter_m`
// (Earth-fixed, m) on the sphere of radius earth_radius_km + shell_height_km,
// with the vertical TEC of `ionosphere` above it for the month, flux and
// universal time of `conditions`. Its latitude is geodetic (WGS-84) and the
// vertical TEC the model's above the point's own spherical latitude. A line
// that does not cross the shell outwards (a station above it, a transmitter
// below it) has no pierce point: every member but the height is NaN.
PiercePoint pierce_point(const Vector3d& station_m, const Vector3d& transmitter_m, double shell_height_km,
                         const RayConditions& conditions, ElectronDensitySource& ionosphere);

}  // namespace tavo

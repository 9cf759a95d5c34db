// Vertical total electron content of a density model.
#pragma once

#include "ionosphere/electron_density_model.h"

namespace tavo {

// Height of the top of a vertical link (km), about that of a navigation satellite.
inline constexpr double vertical_tec_top_km = 20000;

// The electron density integrated straight up from the ground to
// vertical_tec_top_km above the point at latitude_deg and longitude_deg
// (degrees), by midpoint quadrature (1 km steps to 1000 km, 10 km above),
// for the month, flux F10.7 and universal time (hours). Result in TEC units
// (1e16 electrons/m^2).
double vertical_tec(ElectronDensitySource& ionosphere, double latitude_deg, double longitude_deg, int month,
                    double flux, double universal_time_hours);

}  // namespace tavo

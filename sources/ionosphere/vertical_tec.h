// Vertical total electron content of a density model.
#pragma once

#include <functional>
#include <vector>

#include "ionosphere/electron_density_model.h"

namespace tavo {

// Height of the top of a vertical link (km), about that of a navigation satellite.
inline constexpr double vertical_tec_top_km = 20000;

// The quadrature below splits its sub-intervals until the sum of their error
// estimates (Kronrod 15 less Gauss 7 points, which overstates the error of
// the Kronrod sum by orders of magnitude on these smooth profiles) is below
// this fraction of the integral. The error left is far below the 0.05 % that
// separates a map's quadrature from its traced ray.
inline constexpr double vertical_quadrature_tolerance = 1e-5;

// At most this many sub-intervals; a profile needs a few tens.
inline constexpr int vertical_quadrature_max_intervals = 400;

// What the quadrature of a profile gives.
struct VerticalIntegrals {
    double electrons_per_m2 = 0;  // integral of N dh
    double weighted = 0;          // integral of N w(h) dh (N in electrons/m^3, dh in m); 0 without a weight
    int evaluations = 0;          // heights at which the profile was evaluated
};

// Heights (km) between 0 and top_km where the profile's derivatives jump:
// the join of the tail at 100 km, the E, F1 and F2 peaks; and a few in the
// topside, where the density falls over thousands of km. Sorted, distinct,
// each strictly between 0 and top_km.
std::vector<double> profile_breaks(const DensityProfile& profile, double top_km);

// The profile's density integrated straight up from the ground to top_km by
// adaptive Gauss-Kronrod 7-15 quadrature on sub-intervals first split at
// profile_breaks. With a weight (a function of the height in km), the
// density times the weight is integrated on the same heights; the splitting
// follows the density alone.
VerticalIntegrals integrate_vertical(const PeakedProfile& profile, double top_km,
                                     const std::function<double(double)>& weight = {});

// The electron density integrated straight up from the ground to
// vertical_tec_top_km above the point at latitude_deg and longitude_deg
// (degrees), by integrate_vertical of the point's profile, for the month,
// flux F10.7 and universal time (hours). Result in TEC units
// (1e16 electrons/m^2).
double vertical_tec(ElectronDensityModel& ionosphere, double latitude_deg, double longitude_deg, int month,
                    double flux, double universal_time_hours);

// The same integral by midpoint quadrature on a fixed grid (1 km steps to
// 1000 km, 10 km above) through any density source: about 2900 queries, for
// checking the adaptive one.
double vertical_tec_by_fixed_steps(ElectronDensitySource& ionosphere, double latitude_deg, double longitude_deg,
                                   int month, double flux, double universal_time_hours);

}  // namespace tavo

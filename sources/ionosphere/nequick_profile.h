// The NeQuick vertical profile: E, F1 and F2 layers below the F2 peak, a
// topside above it. All arithmetic in 64 bits; heights in km, peak densities
// and amplitudes in units of 1e11 electrons/m^3 unless said otherwise.
#pragma once

#include <cmath>

namespace tavo {

// e^x for -80 <= x <= 80; 5.5406e34 above and 1.8049e-35 below, so the
// profile never overflows.
inline double clipped_exp(double x) {
    if (x > 80) return 5.5406e34;
    if (x < -80) return 1.8049e-35;
    return std::exp(x);
}

// (f1 E + f2) / (E + 1) with E = clipped_exp(alpha x): close to f1 for
// x >> 0 and to f2 for x << 0.
inline double smooth_join(double f1, double f2, double alpha, double x) {
    const double e = clipped_exp(alpha * x);
    return (f1 * e + f2) / (e + 1);
}

// Critical frequencies of the E and F1 layers (MHz).
struct ELayerFrequencies {
    double fo_e = 0;
    double fo_f1 = 0;
};

// latitude_deg: geographic latitude (degrees); month: 1 .. 12 (others count
// as winter); flux: solar flux F10.7, already limited to 193;
// zenith_angle_deg: solar zenith angle (degrees).
ELayerFrequencies e_layer_frequencies(double latitude_deg, int month, double flux, double zenith_angle_deg);

// Height of the F2 peak (km) from foE and foF2 (MHz) and M(3000)F2.
double peak_height_f2(double fo_e, double fo_f2, double m3000_f2);

// The parameters of one vertical profile.
struct DensityProfile {
    double hm_f2 = 0, hm_f1 = 0, hm_e = 0;  // peak heights (km)
    double b2_bot = 0;                      // F2 bottom thickness (km)
    double b1_top = 0, b1_bot = 0;          // F1 top and bottom thickness (km)
    double be_top = 0, be_bot = 0;          // E top and bottom thickness (km)
    double h0 = 0;                          // topside thickness at the peak (km)
    double a1 = 0, a2 = 0, a3 = 0;          // F2, F1 and E amplitudes (1e11 m^-3)
    double nm_f2 = 0;                       // F2 peak density (1e11 m^-3)
};

// month: 1 .. 12; r12: sunspot number; fo_f2, fo_f1, fo_e: critical
// frequencies (MHz); m3000_f2: M(3000)F2; dip_deg: magnetic dip (degrees).
DensityProfile profile_parameters(int month, double r12, double fo_f2, double fo_f1, double fo_e,
                                  double m3000_f2, double dip_deg);

// Electron density (electrons/m^3) at height_km (km) at or below the F2
// peak: the sum of the three layers from 100 km up, an exponential tail of
// matching value and slope below 100 km.
double bottomside_density(const DensityProfile& profile, double height_km);

// Electron density (electrons/m^3) at height_km (km) above the F2 peak,
// whose density is peak_density (electrons/m^3).
double topside_density(const DensityProfile& profile, double peak_density, double height_km);

// A profile with the density at its F2 peak (electrons/m^3), which every
// query above the peak needs.
struct PeakedProfile {
    DensityProfile profile;
    double peak_density = 0;

    explicit PeakedProfile(const DensityProfile& parameters)
        : profile(parameters), peak_density(bottomside_density(parameters, parameters.hm_f2)) {}
};

// Electron density (electrons/m^3) of the whole profile at height_km (km).
double profile_density(const PeakedProfile& peaked, double height_km);

}  // namespace tavo

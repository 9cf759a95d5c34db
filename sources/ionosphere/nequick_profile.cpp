/*
 * Turns layer critical frequencies and M(3000)F2 into a density profile and evaluates it at a
 * height. The results of e_layer_frequencies feed profile_parameters, which fixes the F2 peak
 * first, then F1, then E, each amplitude allowing for the layers already set. Up to the F2 peak,
 * profile_density sums three Epstein layers, with an exponential tail below 100 km; above it, a
 * single layer with a growing scale height takes over. The functions keep no state between calls.
 */
#include "ionosphere/nequick_profile.h"

#include "ionosphere/radians.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tavo {

namespace {

// Solar zenith angle (degrees) near which the F1 layer and the daytime E
// layer switch off.
constexpr double f1_cutoff_zenith_deg = 86.23292796211615;

// One Epstein layer of the bottomside.
struct Layer {
    double peak_height;  // km
    double thickness;    // km
    // Four times the density the layer adds at its own peak, because e / (1 + e)^2 is 1/4 at x =
    // 0.
    double amplitude;    // 1e11 m^-3
    bool shaped;         // F1 and E: sharpened near the F2 peak
};

// The three layers with the thicknesses of the side of each peak that
// height_km lies on.
std::array<Layer, 3> layers_at(const DensityProfile& p, double height_km) {
    // F2 has only a bottom thickness, since topside_density handles heights above its peak.
    // Exactly at an F1 or E peak x is 0, so the choice of side does not alter the density.
    return {{{p.hm_f2, p.b2_bot, p.a1, false},
             {p.hm_f1, height_km > p.hm_f1 ? p.b1_top : p.b1_bot, p.a2, true},
             {p.hm_e, height_km > p.hm_e ? p.be_top : p.be_bot, p.a3, true}}};
}

// The layers' sum S at height_km (1e11 m^-3) and the sum D of their
// slopes (1e11 m^-3 per km) used to continue the profile below 100 km.
struct LayerSum {
    double density = 0;
    double slope = 0;
};

LayerSum layer_sum(const std::array<Layer, 3>& layers, double hm_f2, double height_km) {
    LayerSum sum;
    // At the F2 peak the factor is exp(10), about 22026, which pushes F1 and E out of the sum so
    // that F2 alone sets the peak density. At 100 km away it is only about 1.05.
    const double sharpening = clipped_exp(10 / (1 + 2 * std::fabs(height_km - hm_f2)));
    for (const Layer& layer : layers) {
        double x = (height_km - layer.peak_height) / layer.thickness;
        if (layer.shaped) x *= sharpening;
        // Beyond 25 thicknesses a term is below about 1.4e-11 of its amplitude and can be dropped.
        if (std::fabs(x) > 25) continue;
        const double e = clipped_exp(x);
        const double term = layer.amplitude * e / ((1 + e) * (1 + e));
        sum.density += term;
        // Positive below the layer's peak, where e < 1, and negative above it.
        sum.slope += (1 - e) / ((1 + e) * layer.thickness) * term;
    }
    return sum;
}

}  // namespace

ELayerFrequencies e_layer_frequencies(double latitude_deg, int month, double flux, double zenith_angle_deg) {
    double season = -1;
    if (month == 3 || month == 4 || month == 9 || month == 10) season = 0;
    if (month >= 5 && month <= 8) season = 1;
    const double ee = clipped_exp(0.3 * latitude_deg);
    // The fraction runs from -1 in the far south through 0 at the equator to 1 in the far north,
    // so the seasons swap between hemispheres. In July the factor below is about 1.093 at 40
    // degrees north and 1.131 at 40 south.
    const double seasonal = season * (ee - 1) / (ee + 1);
    // By night the angle is held just under 90 degrees (89.76 for a true 100), so the cosine stays
    // positive and its logarithm finite.
    const double effective_zenith =
        smooth_join(90 - 0.24 * clipped_exp(20 - 0.2 * zenith_angle_deg), zenith_angle_deg, 12,
                    zenith_angle_deg - f1_cutoff_zenith_deg);
    const double flux_factor = (1.112 - 0.019 * seasonal) * std::sqrt(std::sqrt(flux));
    const double daylight = clipped_exp(0.3 * std::log(std::cos(effective_zenith * radians_per_degree)));
    ELayerFrequencies frequencies;
    // The 0.49 is 0.7 squared, so foE does not fall below 0.7 MHz when the daylight term vanishes.
    frequencies.fo_e = std::sqrt((flux_factor * daylight) * (flux_factor * daylight) + 0.49);
    frequencies.fo_f1 = smooth_join(1.4 * frequencies.fo_e, 0, 12, f1_cutoff_zenith_deg - zenith_angle_deg);
    return frequencies;
}

double peak_height_f2(double fo_e, double fo_f2, double m3000_f2) {
    const double m = m3000_f2;
    // The root is real only for M(3000)F2 above about 0.88, where the denominator turns positive.
    const double mf = m * std::sqrt((0.0196 * m * m + 1) / (1.2967 * m * m - 1));
    double delta_m = -0.012;
    if (fo_e >= 1e-30) {
        // Joining at 1.75 keeps the divisor below away from zero; a raw ratio near 1.215 would
        // make the correction blow up.
        const double ratio = smooth_join(fo_f2 / fo_e, 1.75, 20, fo_f2 / fo_e - 1.75);
        delta_m = 0.253 / (ratio - 1.215) - 0.012;
    }
    // Without an E layer, M(3000)F2 = 3 gives mf = 0.996 and a height of about 321 km.
    return 1490 * mf / (m + delta_m) - 176;
}

DensityProfile profile_parameters(int month, double r12, double fo_f2, double fo_f1, double fo_e,
                                  double m3000_f2, double dip_deg) {
    DensityProfile p;
    // Peak densities are in 1e11 m^-3: 10 MHz gives 12.4, or 1.24e12 m^-3.
    p.nm_f2 = 0.124 * fo_f2 * fo_f2;
    const double nm_f1 = (fo_f1 <= 0 && fo_e > 2) ? 0.124 * (fo_e + 0.5) * (fo_e + 0.5) : 0.124 * fo_f1 * fo_f1;
    const double nm_e = 0.124 * fo_e * fo_e;

    p.hm_f2 = peak_height_f2(fo_e, fo_f2, m3000_f2);
    // The two branches act as 0.71 times the absolute dip, but without a kink at the magnetic
    // equator.
    p.hm_f1 = smooth_join(108.8 + 14 * nm_f1 + 0.71 * dip_deg, 108.8 + 14 * nm_f1 - 0.71 * dip_deg, 12, dip_deg);
    p.hm_e = 120;

    // This exponential is left unclipped: its argument stays small.
    p.b2_bot = 0.385 * p.nm_f2 /
               (0.01 * std::exp(-3.467 + 0.857 * std::log(fo_f2 * fo_f2) + 2.02 * std::log(m3000_f2)));

    p.a1 = 4 * p.nm_f2;
    const double e_f1 = clipped_exp((p.hm_f1 - p.hm_f2) / p.b2_bot);
    // Takes off what the F2 layer already contributes at the F1 peak, so that the sum there comes
    // to NmF1.
    const double a2a = 4 * (nm_f1 - p.a1 * e_f1 / ((1 + e_f1) * (1 + e_f1)));
    p.a2 = smooth_join(a2a, 0.05, 60, a2a - 0.005);

    const double q = nm_f1 > 0.001 ? p.a2 / (0.1 * nm_f1) : 0;
    // Picks the thickness at which the F1 tail, a2 exp(-x), has dropped to a tenth of NmF1 at the
    // F2 peak. The join keeps the logarithm's argument near 1.5 or more, so q = 0 for a negligible
    // F1 layer does no harm.
    const double b = (p.hm_f2 - p.hm_f1) / std::log(smooth_join(q, 1.5, 20, q - 1.5));
    p.b1_top = smooth_join(p.b2_bot + 50, b, 20, b - p.b2_bot - 50);
    p.b1_bot = 0.7 * p.b1_top;

    const double e1 = clipped_exp((p.hm_e - p.hm_f1) / p.b1_bot);
    const double e2 = clipped_exp((p.hm_e - p.hm_f2) / p.b2_bot);
    // The same correction at the E peak, now for both upper layers; it needs a2 and b1_bot, so it
    // must follow them.
    const double a3a = 4 * (nm_e - p.a2 * e1 / ((1 + e1) * (1 + e1)) - p.a1 * e2 / ((1 + e2) * (1 + e2)));
    p.a3 = smooth_join(a3a, 0.005, 60, a3a - 0.005);

    p.be_top = std::max(0.5 * p.b1_top, 7.0);
    p.be_bot = 5;

    const bool summer_half = month >= 4 && month <= 9;
    const double k0 = summer_half ? 6.705 - 0.014 * r12 - 0.008 * p.hm_f2
                                  : 0.153 * p.nm_f2 + 0.097 * (p.hm_f2 / p.b2_bot) * (p.hm_f2 / p.b2_bot) - 7.77;
    const double k1 = smooth_join(k0, 2, 1, k0 - 2);
    // The two joins hold k roughly between 2 and 8, limiting the topside scale to that many F2
    // bottom thicknesses.
    const double k = smooth_join(8, k1, 1, k1 - 8);
    const double ha = k * p.b2_bot;
    const double x = (ha - 150) / 100;
    // The quadratic has no real root, so the divisor cannot be zero; ha = 150 gives x = 0 and h0
    // of about 105 km.
    p.h0 = ha / (0.041163 * x * x - 0.183981 * x + 1.424472);
    return p;
}

double bottomside_density(const DensityProfile& profile, double height_km) {
    if (height_km >= 100) return 1e11 * layer_sum(layers_at(profile, height_km), profile.hm_f2, height_km).density;
    // Below 100 km: an exponential tail continuing the value and slope at 100 km.
    const LayerSum at_100 = layer_sum(layers_at(profile, height_km), profile.hm_f2, 100);
    // At z = 0 the exponent below is 0, which matches the density at 100 km, and its derivative is
    // 10 slope / density, which matches the slope.
    const double slope_factor = 1 - 10 * at_100.slope / at_100.density;
    const double z = (height_km - 100) / 10;
    return 1e11 * at_100.density * clipped_exp(1 - slope_factor * z - clipped_exp(-z));
}

double topside_density(const DensityProfile& profile, double peak_density, double height_km) {
    const double dh = height_km - profile.hm_f2;
    // The scale height starts at h0, grows by about 0.125 km per km near the peak and tends to 101
    // h0. With h0 = 50 and dh = 1000 it is about 172 km.
    const double h = profile.h0 * (1 + 100 * 0.125 * dh / (100 * profile.h0 + 0.125 * dh));
    const double e = clipped_exp(dh / h);
    // For so large an e, e / (1 + e)^2 is practically 1 / e, and the square is avoided.
    if (e > 1e11) return 4 * peak_density / e;
    return 4 * peak_density * e / ((1 + e) * (1 + e));
}

double profile_density(const PeakedProfile& peaked, double height_km) {
    // The peak itself belongs to the bottomside; the topside starts from peak_density, since e = 1
    // at dh = 0.
    if (height_km <= peaked.profile.hm_f2) return bottomside_density(peaked.profile, height_km);
    return topside_density(peaked.profile, peaked.peak_density, height_km);
}

}  // namespace tavo

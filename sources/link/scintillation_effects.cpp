#include "link/scintillation_effects.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "link/field_statistics.h"
#include "link/screen_seed.h"
#include "phase/phase.h"
#include "utilities/constants.h"
#include "utilities/ellipsoid.h"
#include "utilities/numerical.h"
#include "utilities/text_and_statistics.h"

namespace tavo {

namespace {

// The 15 degree phase-jitter threshold of the loop (rad).
constexpr float loss_of_lock_phase = pi / 12.0f;
constexpr int fading_grid_points = 1200;
// From this Nakagami m on the fading is too shallow to count: the signal is
// taken as steady (amplitude 1).
constexpr float steady_signal_m = 20.0f;
// Up to m = 2 (S4 from sqrt(1/2) on) the fading average of the loops'
// squaring-loss terms, in 1/amplitude^4, has no finite value: the loop is
// taken as lost.
constexpr float lost_loop_m = 2.0f;

// Nakagami-m amplitude density of unit mean power, 2 m^m x^(2m-1) e^(-m x^2) / Gamma(m),
// through its logarithm: the powers alone overflow on the grid's upper part.
float nakagami_density(float x, float m, float log_gamma_m) {
    return std::exp(std::log(2.0f) + m * std::log(m) + (2.0f * m - 1.0f) * std::log(x) - m * x * x - log_gamma_m);
}

// Thermal-noise variances of the two loops for a carrier to noise-density
// ratio `signal_hz` (Hz, linear): of the PLL (rad^2) and of the DLL (chips^2).
struct LoopNoise {
    float pll_bandwidth_hz, dll_bandwidth_hz, correlator_spacing, integration_time_s;

    float pll_variance(float signal_hz) const {
        return pll_bandwidth_hz * (1.0f + 1.0f / (2.0f * integration_time_s * signal_hz)) / signal_hz;
    }
    float dll_variance(float signal_hz) const {
        return dll_bandwidth_hz * correlator_spacing * (1.0f + 1.0f / (integration_time_s * signal_hz)) /
               (2.0f * signal_hz);
    }
};

// The thermal variances averaged over the fading of the amplitude, and the
// probability that the signal power falls below the loss-of-lock threshold
// (relative to the mean power).
struct FadedNoise {
    float pll_variance, dll_variance, loss_of_lock_probability;
};

FadedNoise steady_signal(const LoopNoise& noise, float carrier_to_noise_density, float threshold) {
    return {noise.pll_variance(carrier_to_noise_density), noise.dll_variance(carrier_to_noise_density),
            threshold < 1.0f ? 0.0f : 1.0f};
}

// Integration over the amplitude x on the grid x_1 = 0.001, x_i = x_(i-1) 10^0.005
// (right-point rule). A threshold beyond the grid is above nearly every
// fade: the probability is then the whole of the density.
FadedNoise nakagami_fading(const LoopNoise& noise, float carrier_to_noise_density, float threshold, float m) {
    const float log_gamma_m = GAMMALN(m);
    FadedNoise faded{0, 0, 0};
    float cumulative = 0;
    bool threshold_passed = false;
    float x = 0.001f;
    const float ratio = std::pow(10.0f, 0.005f);
    for (int i = 2; i <= fading_grid_points; ++i) {
        const float previous = x;
        x *= ratio;
        const float weight = nakagami_density(x, m, log_gamma_m) * (x - previous);
        const float signal = carrier_to_noise_density * x * x;
        cumulative += weight;
        faded.pll_variance += weight * noise.pll_variance(signal);
        faded.dll_variance += weight * noise.dll_variance(signal);
        if (!threshold_passed && x * x > threshold) {
            threshold_passed = true;
            faded.loss_of_lock_probability = cumulative;
        }
    }
    if (!threshold_passed) faded.loss_of_lock_probability = cumulative;
    return faded;
}

}  // namespace

TrackingPerformance tracking_performance(float s4, float sigma_phi, const Receiver& receiver, float received_power_db,
                                         float spectral_index) {
    const float p = spectral_index;
    const float spectral_strength = sigma_phi * sigma_phi * (p - 1.0f) / (2.0f * std::pow(10.0f, p - 1.0f));
    const float noise_temperature = receiver.temperature_c + 273.18f;
    const float b = receiver.bandwidth_pll_hz;
    const float tau = receiver.integration_time_s;
    TrackingPerformance result;
    // C/N in the PLL bandwidth is what the record shows; the loop formulas
    // take the carrier to noise-density ratio C/N0 = C/N + 10 log10 B (Hz).
    result.carrier_to_noise_db =
        received_power_db - receiver.insertion_loss_db - 10.0f * std::log10(1.38e-23f * noise_temperature * b);
    const float carrier_to_noise_density = std::pow(10.0f, (result.carrier_to_noise_db + 10.0f * std::log10(b)) / 10.0f);
    const float theta2 = loss_of_lock_phase * loss_of_lock_phase;
    // The signal power (relative to the mean) at which the thermal PLL
    // variance reaches theta^2.
    const float threshold =
        b * (1.0f + std::sqrt(1.0f + 2.0f * theta2 / (b * tau))) / (2.0f * carrier_to_noise_density * theta2);

    const float m = 1.0f / (s4 * s4);
    if (m <= lost_loop_m) {
        result.loss_of_lock_probability = 1.0f;
        return result;  // no finite jitter: written 0
    }
    const LoopNoise noise{b, receiver.bandwidth_dll_hz, receiver.correlator_spacing, tau};
    const FadedNoise faded = m >= steady_signal_m ? steady_signal(noise, carrier_to_noise_density, threshold)
                                                  : nakagami_fading(noise, carrier_to_noise_density, threshold, m);
    result.loss_of_lock_probability = faded.loss_of_lock_probability;
    const float k_l = receiver.loop_order;
    const float scintillation_term =
        pi * spectral_strength /
        (k_l * std::pow(receiver.loop_natural_frequency_hz, p - 1.0f) *
         std::sin((2.0f * k_l + 1.0f - p) * pi / (2.0f * k_l)));
    result.pll_jitter_deg = std::sqrt(scintillation_term + faded.pll_variance +
                                      receiver.oscillator_noise * receiver.oscillator_noise) *
                            180.0f / pi;
    result.dll_jitter_m = std::sqrt(faded.dll_variance) * receiver.chip_length_m;
    return result;
}

ReceivedField receive_through_screen(float phase_variance, float screen_distance_m, float wave_number_rad_m,
                                     const std::string& project_folder, std::int32_t screen_seed) {
    const std::size_t n = screen_points;
    ReceivedField received;
    std::vector<float> phase(n), frequency_axis(n);
    received.x_axis.resize(n);
    received.field.resize(n);
    PHASE(phase.data(), &phase_variance, &screen_seed, project_folder.data(), project_folder.size());
    const int points = screen_points;
    SOLVEPE(received.x_axis.data(), frequency_axis.data(), phase.data(), &screen_length, &screen_distance_m,
            reinterpret_cast<float*>(received.field.data()), &points, &wave_number_rad_m);

    // The phase is detrended against the sample times of the field.
    std::vector<float> times(n);
    received.detrended_phase.resize(n);
    for (std::size_t j = 0; j < n; ++j) times[j] = static_cast<float>(j) * screen_sample_spacing_m / speed_of_light;
    const StraightLine trend = FIT(times, phase);
    for (std::size_t j = 0; j < n; ++j)
        received.detrended_phase[j] = phase[j] - (trend.intercept + trend.slope * times[j]);
    received.phase_variance = STAT(received.detrended_phase).variance;
    received.sigma_phi_rad = std::sqrt(received.phase_variance);

    std::vector<float> intensity(n);
    for (std::size_t j = 0; j < n; ++j) intensity[j] = std::norm(received.field[j]);
    const SampleStatistics intensity_statistics = STAT(intensity);
    received.s4 = std::sqrt(intensity_statistics.variance);
    received.mean_intensity = intensity_statistics.mean;
    return received;
}

ScreenDrift screen_drift(const RayPath& path, float screen_distance_m, float link_distance_m,
                         float transmitter_altitude_km) {
    // The path is the one the layer was found on: the point at the layer's
    // distance is the layer's own point, whatever rule placed it.
    const double* station = path.column(0);
    int nearest = 0;
    double nearest_offset = std::abs(double{screen_distance_m});
    for (int i = 1; i < path.point_count; ++i) {
        const double* p = path.column(i);
        const double dx = p[0] - station[0], dy = p[1] - station[1], dz = p[2] - station[2];
        const double offset = std::abs(std::sqrt(dx * dx + dy * dy + dz * dz) - screen_distance_m);
        if (offset < nearest_offset) {
            nearest = i;
            nearest_offset = offset;
        }
    }
    const double* place = path.column(nearest);
    ScreenDrift drift;
    drift.latitude_deg = geodetic_position({static_cast<float>(place[0]), static_cast<float>(place[1]),
                                            static_cast<float>(place[2])})
                             .latitude_deg;

    const float orbit_radius_km = earth_radius_km + transmitter_altitude_km;
    const float satellite_speed =
        std::sqrt((2.0f / orbit_radius_km - 1.0f / orbit_radius_km) * 5.164e12f) / 3.6f;
    const float minimum_speed = std::fabs(drift.latitude_deg) < 55.0f ? 50.0f : 1000.0f;
    drift.speed_m_s = std::max(satellite_speed * screen_distance_m / link_distance_m, minimum_speed);
    return drift;
}

ScintillationEffects realisation_field_effects(const ScintillationInputs& in, float screen_distance, float variance,
                                               float drift_speed, std::int32_t seed) {
    ScintillationEffects effects;
    effects.layer_active = true;
    const ReceivedField received = receive_through_screen(variance, screen_distance, in.wave_number_rad_m,
                                                          in.project_folder, seed);
    effects.sigma_phi_rad = received.sigma_phi_rad;
    effects.s4 = received.s4;
    const float k = in.wave_number_rad_m;
    const float sample_spacing = received.x_axis[1] - received.x_axis[0];
    // One transform of the field serves the coherence length and the angular spread.
    const std::vector<std::complex<double>> spectrum = in.field_autocorrelation->spectrum(received.field);
    const int decorrelation = in.field_autocorrelation->first_lag_below(received.field, 0.5f, spectrum);
    effects.coherence_length_m =
        decorrelation > 0 ? static_cast<float>(decorrelation - 1) * screen_sample_spacing_m : 0.0f;


    const float coherence = effects.coherence_length_m;
    effects.range_fluctuation_m = effects.sigma_phi_rad / k;
    // Both angles come from the field itself: the phase's 2 pi slips at
    // deep fades and a coherence length that does not come out leave them
    // defined.
    effects.angular_spread_mrad =
        static_cast<float>(in.field_autocorrelation->angular_spread_of_spectrum(spectrum, sample_spacing, k) * 1000.0);
    effects.arrival_angle_mrad = static_cast<float>(arrival_angle_fluctuation(received.field, sample_spacing, k) * 1000.0);
    // A field that never decorrelates has no finite coherence time either.
    effects.coherence_time_s = coherence > 0 ? coherence / drift_speed : 0.0f;
    effects.coherence_bandwidth = coherence_bandwidth_fraction(effects.sigma_phi_rad);
    return effects;
}

namespace {

// Mean and standard deviation (over the count) of one statistic of the
// realisations, summed in double; `with_value_only` leaves out the
// realisations where it is 0 (no value).
struct Moments {
    float mean = 0, deviation = 0;
};
Moments moments(std::span<const ScintillationEffects> realisations, float ScintillationEffects::*statistic,
                bool with_value_only) {
    double sum = 0, sum_of_squares = 0;
    int count = 0;
    for (const ScintillationEffects& r : realisations) {
        const double value = r.*statistic;
        if (with_value_only && value == 0) continue;
        sum += value;
        sum_of_squares += value * value;
        ++count;
    }
    if (count == 0) return {};
    const double mean = sum / count;
    const double variance = std::max(0.0, sum_of_squares / count - mean * mean);
    return {static_cast<float>(mean), static_cast<float>(std::sqrt(variance))};
}

}  // namespace

ScintillationEffects average_realisations(std::span<const ScintillationEffects> realisations) {
    ScintillationEffects mean;
    mean.layer_active = !realisations.empty() && realisations.front().layer_active;
    const Moments s4 = moments(realisations, &ScintillationEffects::s4, false);
    const Moments sigma_phi = moments(realisations, &ScintillationEffects::sigma_phi_rad, false);
    mean.s4 = s4.mean;
    mean.s4_spread = s4.deviation;
    mean.sigma_phi_rad = sigma_phi.mean;
    mean.sigma_phi_spread_rad = sigma_phi.deviation;
    for (const auto statistic : {&ScintillationEffects::angular_spread_mrad, &ScintillationEffects::arrival_angle_mrad,
                                 &ScintillationEffects::range_fluctuation_m})
        mean.*statistic = moments(realisations, statistic, false).mean;
    for (const auto statistic : {&ScintillationEffects::coherence_length_m, &ScintillationEffects::coherence_time_s,
                                 &ScintillationEffects::coherence_bandwidth})
        mean.*statistic = moments(realisations, statistic, true).mean;
    return mean;
}

ScintillationEffects scintillation_effects(const ScintillationInputs& in) {
    ScintillationEffects effects;
    const RayPath& path = *in.path;
    float screen_distance = 0, variance = 0;
    EQLAYER(&path.point_count, &in.local_time_hours, &screen_distance, &variance, path.columns.data(),
            path.density.data(), &in.wave_number_rad_m, in.corrected_geomagnetic->data());
    // Without irregularities S4, sigma-phi and the spreads stay 0: the
    // receiver tracks the undisturbed carrier.
    if (variance > 0) {
        // The screen's place, and so its drift, is the same for every realisation.
        const float drift_speed =
            screen_drift(path, screen_distance, in.link_distance_m, in.transmitter_altitude_km).speed_m_s;
        std::vector<ScintillationEffects> realisations;
        for (int r = 0; r < std::max(1, in.screen_realisations); ++r)
            realisations.push_back(realisation_field_effects(in, screen_distance, variance, drift_speed,
                                                             realisation_seed(in.screen_identity, r)));
        effects = average_realisations(realisations);
    }

    const TrackingPerformance tracking = tracking_performance(effects.s4, effects.sigma_phi_rad, *in.receiver,
                                                              in.received_power_db, phase_spectral_index);
    effects.pll_jitter_deg = tracking.pll_jitter_deg;
    effects.dll_jitter_m = tracking.dll_jitter_m;
    effects.carrier_to_noise_db = tracking.carrier_to_noise_db;
    effects.loss_of_lock_probability = tracking.loss_of_lock_probability;
    return effects;
}

}  // namespace tavo

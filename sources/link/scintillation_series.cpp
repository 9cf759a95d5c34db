/*
 * Turns a link's phase screen into a time series by reading the received field along the drift,
 * sample k at drift speed times k / rate. screen_layer supplies the layer and its speed, and
 * scintillation_series walks forward over successive screens and cross-fades where they overlap.
 * It holds two screens at a time, so positions must not decrease along the loop. The last two
 * functions turn the complex samples into intensity and continuous phase.
 */
#include "link/scintillation_series.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "link/screen_seed.h"
#include "phase/phase.h"

namespace tavo {

namespace {

// The overlap is 156.25 m for 1024 samples, so neighbouring samples lie about 0.153 m apart.
constexpr double overlap_m = static_cast<double>(series_overlap_points) * screen_length / screen_points;
constexpr double sample_spacing_m = static_cast<double>(screen_length) / screen_points;

// One screen's received field with the carrier exp(i k z) of the
// propagation divided out, and its mean.
struct ScreenField {
    std::vector<std::complex<float>> field;
    std::complex<double> mean;
};

// The carrier has modulus 1, so multiplying by its conjugate divides it out. The mean is summed in
// double because a float sum over many samples would lose digits, and the cross-fade's
// normalisation rests on it.
ScreenField screen_field(const ScreenLayer& layer, std::int32_t seed, const std::string& project_folder) {
    const ReceivedField received = receive_through_screen(layer.phase_variance, layer.screen_distance_m,
                                                          layer.wave_number_rad_m, project_folder, seed);
    // The same float product as the propagation's, so the division is exact to rounding.
    const std::complex<float> carrier = std::polar(1.0f, layer.wave_number_rad_m * layer.screen_distance_m);
    ScreenField screen{received.field, {0.0, 0.0}};
    for (auto& value : screen.field) {
        value *= std::conj(carrier);
        screen.mean += std::complex<double>(value);
    }
    screen.mean /= static_cast<double>(screen.field.size());
    return screen;
}

// The field of a screen at `position_m` from its start, between its
// samples linearly (the field is periodic over the screen).
std::complex<float> field_at(const ScreenField& screen, double position_m) {
    const double index = position_m / sample_spacing_m;
    // Index 7.25 gives 0.75 of sample 7 and 0.25 of sample 8. Past the last sample the neighbour
    // is sample 0, which the modulo supplies.
    const double below = std::floor(index);
    const auto j = static_cast<std::size_t>(below) % screen.field.size();
    const std::size_t next = (j + 1) % screen.field.size();
    const auto fraction = static_cast<float>(index - below);
    return screen.field[j] * (1.0f - fraction) + screen.field[next] * fraction;
}

}  // namespace

ScreenLayer screen_layer(const ScintillationInputs& in) {
    const RayPath& path = *in.path;
    ScreenLayer layer;
    layer.wave_number_rad_m = in.wave_number_rad_m;
    // EQLAYER fills the distance and variance through their addresses, so it must run before both
    // are read below. Without irregularities the drift is not computed and the speed stays 0.
    EQLAYER(&path.point_count, &in.local_time_hours, &layer.screen_distance_m, &layer.phase_variance,
            path.columns.data(), path.density.data(), &in.wave_number_rad_m, in.corrected_geomagnetic->data());
    layer.active = layer.phase_variance > 0;
    if (layer.active)
        layer.drift_speed_m_s =
            screen_drift(path, layer.screen_distance_m, in.link_distance_m, in.transmitter_altitude_km).speed_m_s;
    return layer;
}

ScintillationSeries scintillation_series(const ScreenLayer& layer, const SeriesRequest& request,
                                         std::uint32_t screen_identity, const std::string& project_folder) {
    ScintillationSeries series;
    series.sample_rate_hz = request.sample_rate_hz;
    series.drift_speed_m_s = layer.drift_speed_m_s;
    series.screen_identity = screen_identity;
    // Every sample from 0 up to the duration, the end included when on the grid.
    const auto count = static_cast<std::size_t>(std::floor(request.duration_s * request.sample_rate_hz + 1e-9)) + 1;
    series.amplitude.assign(count, {1.0f, 0.0f});
    if (!layer.active) return series;

    const double step_m = static_cast<double>(layer.drift_speed_m_s) / request.sample_rate_hz;
    const double last_m = step_m * static_cast<double>(count - 1);
    series.screens = static_cast<int>(std::floor(last_m / series_screen_advance_m)) + 1;
    // Two screens at a time: the one being read and the one it fades into.
    ScreenField previous, current = screen_field(layer, realisation_seed(screen_identity, 0), project_folder);
    int current_index = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const double position = step_m * static_cast<double>(k);
        const int r = std::min(series.screens - 1, static_cast<int>(std::floor(position / series_screen_advance_m)));
        // Moves on one screen at a time even if a sample step jumps over several, so that the
        // previous screen is the one directly before r when the fade reads it.
        while (current_index < r) {
            previous = std::move(current);
            ++current_index;
            current = screen_field(layer, realisation_seed(screen_identity, current_index), project_folder);
        }
        const double local = position - static_cast<double>(r) * series_screen_advance_m;
        std::complex<float> value = field_at(current, local);
        // Here local + series_screen_advance_m stays below the screen length, so the older screen
        // is read in its last overlap_m. The first screen has no predecessor and is not faded.
        if (r > 0 && local < overlap_m) {
            const double w = 0.5 * (1.0 - std::cos(std::numbers::pi * local / overlap_m));
            const double coherence = std::real(previous.mean * std::conj(current.mean));
            // At w = 0.5 the divisor is 1 for coherence 1 and about 0.707 for coherence 0, where
            // the plain sum would lose half the mean intensity. At the overlap's start w is 0 and
            // the divisor 1, so the series joins the older screen without a jump.
            const double norm = std::sqrt(w * w + (1 - w) * (1 - w) + 2 * w * (1 - w) * coherence);
            const std::complex<double> faded =
                (w * std::complex<double>(value) +
                 (1 - w) * std::complex<double>(field_at(previous, local + series_screen_advance_m))) /
                norm;
            value = std::complex<float>(faded);
        }
        series.amplitude[k] = value;
    }
    return series;
}

// std::norm is already the squared modulus, hence the factor 10 and not 20: amplitude 0.5 gives
// 0.25 and about -6.02 dB. An amplitude of 0 gives minus infinity.
std::vector<float> series_intensity_db(std::span<const std::complex<float>> amplitude) {
    std::vector<float> intensity(amplitude.size());
    std::transform(amplitude.begin(), amplitude.end(), intensity.begin(),
                   [](std::complex<float> a) { return 10.0f * std::log10(std::norm(a)); });
    return intensity;
}

// Adds up the angle between neighbouring samples, taken from the product with the conjugate. From
// 3.0 to -3.0 rad the step is +0.283, so the phase goes on to 3.283 instead of jumping back. A
// true change of more than half a turn between samples cannot be told from the shorter one.
std::vector<float> series_phase_rad(std::span<const std::complex<float>> amplitude) {
    std::vector<float> phase(amplitude.size());
    if (amplitude.empty()) return phase;
    double unwrapped = std::arg(amplitude[0]);
    phase[0] = static_cast<float>(unwrapped);
    for (std::size_t k = 1; k < amplitude.size(); ++k) {
        unwrapped += std::arg(std::complex<double>(amplitude[k]) * std::conj(std::complex<double>(amplitude[k - 1])));
        phase[k] = static_cast<float>(unwrapped);
    }
    return phase;
}

}  // namespace tavo

// The received field of a link as a time series: the field behind the
// link's phase screen read along the screen's drift (frozen flow), for
// receiver and signal-simulator tests.
#pragma once

#include <complex>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "link/scintillation_effects.h"

namespace tavo {

// What a link's series is made from: its equivalent layer and the screen's
// drift. `active` is false where the link crosses no irregularities (the
// series is then the undisturbed carrier, amplitude 1).
struct ScreenLayer {
    bool active = false;
    float phase_variance = 0;     // rad^2, of the equivalent layer
    float screen_distance_m = 0;  // from the receiver to the layer (m)
    float drift_speed_m_s = 0;    // of screen_drift (m/s)
    float wave_number_rad_m = 0;  // of the carrier (rad/m)
};

// The layer of a link as its scintillation step finds it (EQLAYER on the
// traced path, then screen_drift).
ScreenLayer screen_layer(const ScintillationInputs& inputs);

struct SeriesRequest {
    double duration_s = 0;      // above 0
    double sample_rate_hz = 0;  // above 0
};

// Screens of the series overlap by this many of their samples (156.25 m):
// the cross-fade from one screen's field to the next.
inline constexpr int series_overlap_points = 1024;
// Length of the series that each screen adds (m).
inline constexpr double series_screen_advance_m =
    static_cast<double>(screen_points - series_overlap_points) * screen_length / screen_points;

// The complex amplitude of the received field relative to the undisturbed
// carrier, sample k at time k / sample_rate_hz from 0.
struct ScintillationSeries {
    double sample_rate_hz = 0;
    float drift_speed_m_s = 0;
    int screens = 0;  // screens joined (0 without irregularities)
    std::uint32_t screen_identity = 0;
    std::vector<std::complex<float>> amplitude;
};

// The series of `layer` for `request`. Time t reads the field at v t along
// the screens (v the drift speed). Screen r is realisation r of the link's
// screen, seed realisation_seed(screen_identity, r): the first are the very
// screens the link's scintillation step averages. Screen r covers
// [r A, r A + screen_length) of the drift (A = series_screen_advance_m);
// where two screens overlap their fields are cross-faded with the weights
// w = (1 - cos(pi u / overlap)) / 2 and 1 - w (u from the overlap's start),
// the sum divided by sqrt(w^2 + (1 - w)^2 + 2 w (1 - w) Re(m0 conj(m1))),
// m0 and m1 the two screens' mean fields, so that the mean intensity stays
// 1 whether the screens are coherent or not. Between the screen's samples
// the field is interpolated linearly. Same bytes for the same arguments,
// whatever thread calls it.
ScintillationSeries scintillation_series(const ScreenLayer& layer, const SeriesRequest& request,
                                         std::uint32_t screen_identity, const std::string& project_folder);

// Intensity (dB, 10 log10 |a|^2) and phase (rad, unwrapped from the first
// sample by the principal value of each step) of a series' samples.
std::vector<float> series_intensity_db(std::span<const std::complex<float>> amplitude);
std::vector<float> series_phase_rad(std::span<const std::complex<float>> amplitude);

}  // namespace tavo

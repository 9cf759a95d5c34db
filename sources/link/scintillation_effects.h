// Scintillation effects along one link: the equivalent layer, phase screen
// and propagation of the phase library, the statistics of the received field
// and the receiver's tracking performance under the fading.
#pragma once

#include <complex>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "link/field_statistics.h"
#include "link/geometry.h"
#include "link/link_result.h"
#include "link/mean_effects.h"
#include "link/receiver.h"
#include "magnetic_field/util_mag.h"
#include "phase/engine_constants.h"

namespace tavo {

// Spacing of the received field's samples (m): the periodic screen's length
// over its number of samples, as the x axis of the propagated field.
inline constexpr float screen_sample_spacing_m = screen_length / static_cast<float>(screen_points);
// Spectral index of the phase spectrum of the tracking model.
inline constexpr float phase_spectral_index = 3.0f;

struct TrackingPerformance {
    float pll_jitter_deg = 0;
    float dll_jitter_m = 0;
    float carrier_to_noise_db = 0;
    float loss_of_lock_probability = 0;
};

// Jitter of the phase- and delay-locked loops, C/N and probability of loss
// of lock of `receiver` for a carrier received with `received_power_db` (dB)
// under scintillation of index `s4` and `sigma_phi` (rad), for a phase
// spectrum of index `spectral_index`.
TrackingPerformance tracking_performance(float s4, float sigma_phi, const Receiver& receiver, float received_power_db,
                                         float spectral_index);

// The field received through a phase screen of `phase_variance` (rad^2) at
// `screen_distance_m` (m) for the wave number `wave_number_rad_m` (rad/m),
// through the phase library, for the screen of seed `screen_seed` (0: the
// library's fixed screen); its intensity and phase statistics.
struct ReceivedField {
    std::vector<float> x_axis;                 // transverse positions (m)
    std::vector<std::complex<float>> field;    // received complex field
    std::vector<float> detrended_phase;        // unwrapped phase less its least-squares line in time (rad)
    float s4 = 0;                              // standard deviation of the intensity
    float phase_variance = 0;                  // variance of the detrended phase (rad^2)
    float sigma_phi_rad = 0;                   // its square root (rad)
    float mean_intensity = 0;
};
ReceivedField receive_through_screen(float phase_variance, float screen_distance_m, float wave_number_rad_m,
                                     const std::string& project_folder, std::int32_t screen_seed = 0);

// Where the phase screen of a link lies, and how fast it drifts across the
// line of sight.
struct ScreenDrift {
    float latitude_deg = 0;  // geodetic latitude of the screen's place (degrees)
    float speed_m_s = 0;
};

// The screen's place is the point of `path` whose straight-line distance
// from the station (point 0) is nearest `screen_distance_m`, the equivalent
// layer's distance. The drift is the satellite's apparent motion at that
// distance, its orbital speed times screen distance over `link_distance_m`,
// raised to at least 50 m/s where the screen lies below 55 degrees of
// latitude and 1000 m/s above.
ScreenDrift screen_drift(const RayPath& path, float screen_distance_m, float link_distance_m,
                         float transmitter_altitude_km);

// What the scintillation step of a link receives.
struct ScintillationInputs {
    const RayPath* path = nullptr;          // the traced ray and its densities
    float local_time_hours = 0;             // at the station
    float wave_number_rad_m = 0;
    float link_distance_m = 0;              // station to transmitter (m)
    float transmitter_altitude_km = 0;
    float received_power_db = 0;
    const Receiver* receiver = nullptr;
    const CorrectedGeomagneticTable* corrected_geomagnetic = nullptr;
    std::string project_folder;             // handed to the phase screen, blank padded
    const FieldAutocorrelation* field_autocorrelation = nullptr;  // of screen_points samples, the caller's
    // What identifies the link-step (a ScreenIdentity's value): realisation
    // r of its screen has the seed realisation_seed(screen_identity, r).
    std::uint32_t screen_identity = 0;
    int screen_realisations = 1;            // realisations averaged, at least 1
};

// The field statistics of one realisation of the screen, of seed `seed`,
// for the equivalent layer of `phase_variance` (rad^2, above 0) at
// `screen_distance_m` (m) drifting at `drift_speed_m_s` (m/s, of
// screen_drift): S4, sigma-phi, coherence length and time, coherence
// bandwidth, angular spread, arrival angle and range fluctuation. The
// tracking results are left 0.
ScintillationEffects realisation_field_effects(const ScintillationInputs& inputs, float screen_distance_m,
                                               float phase_variance, float drift_speed_m_s, std::int32_t seed);

// The mean of the field statistics of the realisations (at least one), with
// the spread of S4 and sigma-phi (their standard deviation over the
// realisations, the sum of squares divided by their number: 0 for one). A
// coherence length, coherence time or coherence bandwidth is averaged over
// the realisations where it has a value (is not 0), and is 0 when none has.
// The tracking results are left 0.
ScintillationEffects average_realisations(std::span<const ScintillationEffects> realisations);

// The scintillation effects of a link; all zero when the link crosses no
// irregularities. A coherence length that does not come out (the field never
// decorrelates below 0.5) is 0, and so is the coherence time it would give;
// a coherence bandwidth of the carrier or more is 0 too (no finite value).
// The field statistics are the average over the screen's realisations; the
// tracking model is applied to the mean S4 and mean sigma-phi.
ScintillationEffects scintillation_effects(const ScintillationInputs& inputs);

}  // namespace tavo

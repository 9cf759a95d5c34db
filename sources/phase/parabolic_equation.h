// Parabolic-equation (Fresnel) propagation of the field leaving a phase screen.
#pragma once

#include <complex>
#include <span>

namespace tavo {

// Propagates exp(-i screen) over `distance`.
//   x_axis: out, transverse positions of the received samples (m), spacing
//     dx = screen_length / n from -screen_length / 2: the points of the
//     screen's own samples.
//   frequency_axis: out, spatial frequencies of the screen field's spectrum
//     (cycles per m), from -0.5 / dx in steps of 1 / screen_length.
//   phase: in, the screen (rad); out, the unwrapped received phase (rad).
//   screen_length: length of the screen (m).
//   distance: propagation distance (m).
//   field: out, the received field, carrier exp(i k distance) included.
//   wave_number: carrier wave number k (rad/m).
// All spans hold n samples, n a power of two.
void propagate_screen(std::span<float> x_axis, std::span<float> frequency_axis, std::span<float> phase,
                      float screen_length, float distance, std::span<std::complex<float>> field, float wave_number);

// Unwrapped phase of `field` (rad) in sample order. A jump of the wrapped
// phase larger than pi is taken as the short way round, in the direction
// given by the sign of the previous wrapped value.
void unwrap_phase(std::span<const std::complex<float>> field, std::span<float> phase);

}  // namespace tavo

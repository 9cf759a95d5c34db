// Constants of the scintillation engine, the same in the program and in the
// phase library.
#pragma once

namespace tavo {

// Samples of a phase screen and of the propagated field (2^14).
inline constexpr int screen_points = 16384;
inline constexpr int screen_points_log2 = 14;
// Length of the phase screen (m).
inline constexpr float screen_length = 2500.0f;
// Outer scale of the irregularities (m).
inline constexpr float outer_scale = 500.0f;
// The screen spectrum falls as (1 + (kappa/kappa0)^2)^(-spectral_index/2).
inline constexpr float spectral_index = 3.0f;
// Peak relative density fluctuation of the layer model.
inline constexpr float maximum_fluctuation_ratio = 0.25f;
// Classical electron radius (m).
inline constexpr float electron_radius = 2.82e-15f;

}  // namespace tavo

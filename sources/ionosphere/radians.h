#pragma once

namespace tavo {

// Radians per degree, as the density model converts its angles.
inline constexpr double radians_per_degree = 0.0174532925199433;

}  // namespace tavo

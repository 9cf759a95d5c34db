// Limits of the propagation arrays.
#pragma once

namespace tavo {

// Largest number of points of one traced ray.
inline constexpr int npray = 10000;

}  // namespace tavo

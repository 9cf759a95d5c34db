// The state of a ray.
#pragma once

#include <array>

namespace tavo {

// 32-bit: position (x, y, z) in m, Earth-centred, z towards the geographic
// north pole, x towards longitude 0; then the wave vector (kx, ky, kz) in
// rad/m in the same frame.
using RayState = std::array<float, 6>;

}  // namespace tavo

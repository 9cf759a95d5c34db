// Run-wide physical constants shared by both deliverables.
#pragma once

namespace tavo {

// pi as a 32-bit value (the arc cosine of -1 in single precision).
inline constexpr float pi = 3.14159265358979323846f;
// Radius of the spherical Earth of every geometry computation (km).
inline constexpr float earth_radius_km = 6371.2f;
// Speed of light (m/s).
inline constexpr float speed_of_light = 3e8f;

}  // namespace tavo

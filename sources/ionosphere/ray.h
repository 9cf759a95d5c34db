// The ray integrator: one fourth-order Runge-Kutta step of the ray equations
// of a collisionless, field-free plasma, the density gradient estimated by
// finite differences of an electron density model. The caller owns the loop,
// the step size and the end test.
#pragma once

#include <array>

#include "ionosphere/electron_density_model.h"
#include "ionosphere/ray_state.h"

namespace tavo {

// What stays fixed along a ray.
struct RayConditions {
    int month = 1;                     // 1 = January
    float flux = 0;                    // solar flux F10.7
    float universal_time_hours = 0;    // universal time of the link (hours)
    float k0 = 0;                      // free-space wave number 2 pi f / c of the carrier (rad/m)
};

// Advances `state` by one step of step_s seconds of propagation time (the
// ray moves by about 3e8 step_s metres) and returns the electron density
// (electrons/m^3) at the new position.
float ray_step(float step_s, RayState& state, const RayConditions& conditions, ElectronDensitySource& ionosphere);

// Time derivatives of the ray state: d(x, y, z)/dt = c k / k0 (m/s) and
// d(k)/dt = -(162 pi^2 / (k0 c)) grad N (rad/m/s), with the density gradient
// taken by differences of 1 degree in latitude and longitude and 10 km in
// height, along the up, north and east directions of the ray point.
RayState ray_derivative(const RayState& state, const RayConditions& conditions, ElectronDensitySource& ionosphere);

}  // namespace tavo

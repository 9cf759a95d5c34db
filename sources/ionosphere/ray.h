// The ray integrator: one fourth-order Runge-Kutta step of the ray equations
// of a collisionless, field-free plasma, the density gradient estimated by
// finite differences of an electron density model. The caller owns the loop,
// the step size and the end test.
#pragma once

#include <array>
#include <optional>
#include <utility>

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

// Where a ray point lies on the spherical Earth, as the steps find it.
struct RayPosition {
    float radius_m = 0;        // distance from the centre of the Earth (m)
    float colatitude_rad = 0;  // angle from the north pole (radians)
    float sin_colatitude = 0;
    float meridian_deg = 0;    // longitude 0 .. 180 (degrees), east or west by `west`
    bool west = false;         // y < 0
    float height_km() const;
    float latitude_deg() const;
};

// Advances `state` by one step of step_s seconds of propagation time (the
// ray moves by about 3e8 step_s metres) and returns the electron density
// (electrons/m^3) at the new position.
float ray_step(float step_s, RayState& state, const RayConditions& conditions, ElectronDensitySource& ionosphere);

// The steps of one ray. A step ends where the next one begins: the position
// of the state a step ended at is kept for the next step, which takes it
// when it starts from that very state (the caller may have moved it).
class RayIntegrator {
public:
    RayIntegrator(const RayConditions& conditions, ElectronDensitySource& ionosphere)
        : conditions_(conditions), ionosphere_(ionosphere) {}

    // As ray_step.
    float step(float step_s, RayState& state);

private:
    const RayConditions& conditions_;
    ElectronDensitySource& ionosphere_;
    std::optional<std::pair<RayState, RayPosition>> last_end_;
};

// Time derivatives of the ray state: d(x, y, z)/dt = c k / k0 (m/s) and
// d(k)/dt = -(162 pi^2 / (k0 c)) grad N (rad/m/s), with the density gradient
// taken by differences of 1 degree in latitude and longitude and 10 km in
// height, along the up, north and east directions of the ray point.
RayState ray_derivative(const RayState& state, const RayConditions& conditions, ElectronDensitySource& ionosphere);

}  // namespace tavo

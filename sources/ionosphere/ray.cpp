/*
 * Moves a ray through the ionosphere by integrating its position and wave vector over time, bent
 * by the density gradient. A step turns the Cartesian state into radius, angles and a west flag,
 * samples the density source at six neighbouring places, and rebuilds the gradient in the
 * Cartesian frame. It does this at four trial states, blends the four derivatives into the
 * caller's state, then asks for the density at the end point. The end position is carried over and
 * used again only if the next step starts from an unchanged state.
 */
#include "ionosphere/ray.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <iterator>
#include <cmath>

#include "utilities/constants.h"

namespace tavo {

namespace {

RayState advanced(const RayState& state, float step, const RayState& derivative) {
    RayState result;
    for (std::size_t k = 0; k < result.size(); ++k) result[k] = state[k] + step * derivative[k];
    return result;
}

RayPosition position_of(const RayState& state) {
    RayPosition p;
    const float x = state[0], y = state[1], z = state[2];
    p.radius_m = std::sqrt(x * x + y * y + z * z);
    // Rounding in 32 bits can push the quotient just past 1 in size, where acos gives NaN, hence
    // the clamp.
    p.colatitude_rad = std::acos(std::clamp(z / p.radius_m, -1.0f, 1.0f));
    p.sin_colatitude = std::sin(p.colatitude_rad);
    // On the polar axis every meridian passes: the ratio is taken as 0 (meridian 90).
    const float across = p.radius_m * p.sin_colatitude;
    const float ratio = across == 0 ? 0.0f : std::clamp(x / across, -1.0f, 1.0f);
    p.meridian_deg = std::acos(ratio) * 180 / pi;
    // acos covers only half a turn, so the side is kept apart: x = 0 with y < 0 gives meridian 90
    // and west, that is longitude -90.
    p.west = y < 0;
    return p;
}

// The derivatives at a state whose position `p` is known.
RayState derivative_at(const RayState& state, const RayPosition& p, const RayConditions& conditions,
                       ElectronDensitySource& ionosphere) {
    const float longitude = p.west ? -p.meridian_deg : p.meridian_deg;  // -180 .. 180
    const float latitude = p.latitude_deg();
    const float height = p.height_km();

    const float south = std::max(latitude - 1, -90.0f);
    // Past the pole the northern sample stops at 89.99, and the divisor below uses the actual
    // span: latitude 89.5 gives 89.99 and 88.5, so 1.49 degrees.
    const float north = latitude + 1 > 90 ? 89.99f : latitude + 1;
    // The longitudes stop at the 180 degree meridian instead of wrapping, which keeps east - west
    // positive: 179.5 gives 180 and 178.5, a span of 1.5.
    const float west = std::max(longitude - 1, -180.0f);
    const float east = std::min(longitude + 1, 180.0f);
    // The six places of the differences, in one query.
    const auto place = [](float h, float lat, float lon) { return DensityPlace{h, lat, lon}; };
    const DensityPlace places[] = {place(height, north, longitude),        place(height, south, longitude),
                                   place(height, latitude, east),          place(height, latitude, west),
                                   place(height + 5, latitude, longitude), place(height - 5, latitude, longitude)};
    std::array<double, std::size(places)> densities;
    ionosphere.electron_densities(places, conditions.month, conditions.flux, conditions.universal_time_hours,
                                  densities);
    // Differences of the model's 64-bit densities; the gradient itself is 32-bit.
    const double north_difference = densities[0] - densities[1];
    const double east_difference = densities[2] - densities[3];
    const double up_difference = densities[4] - densities[5];

    const float to_radians = pi / 180;
    const float gradient_north = static_cast<float>(north_difference) / (p.radius_m * (north - south) * to_radians);
    // On the polar axis the east direction is undefined and the gradient along it is taken as 0.
    const float gradient_east =
        p.sin_colatitude == 0
            ? 0.0f
            : static_cast<float>(east_difference) / (p.radius_m * p.sin_colatitude * (east - west) * to_radians);
    // The two heights are 10 km apart, so dividing by 10000 m is the factor 1e-4.
    const float gradient_up = static_cast<float>(up_difference) * 1e-4f;

    // Up, north and east unit vectors of the point, Earth-centred.
    const float cos_colatitude = std::cos(p.colatitude_rad);
    const float cos_longitude = std::cos(longitude * to_radians);
    const float sin_longitude = std::sin(longitude * to_radians);
    const std::array<float, 3> up{p.sin_colatitude * cos_longitude, p.sin_colatitude * sin_longitude, cos_colatitude};
    const std::array<float, 3> north_unit{-cos_colatitude * cos_longitude, -cos_colatitude * sin_longitude,
                                          p.sin_colatitude};
    const std::array<float, 3> east_unit{-sin_longitude, cos_longitude, 0.0f};

    const float k0 = conditions.k0;
    // With k0 = 2 pi f / c this equals 81 pi / f, so a higher carrier frequency bends less.
    const float refraction = 162 * pi * pi / (k0 * speed_of_light);
    RayState derivative;
    for (std::size_t k = 0; k < 3; ++k) {
        const float gradient = gradient_up * up[k] + gradient_north * north_unit[k] + gradient_east * east_unit[k];
        derivative[k] = speed_of_light * state[k + 3] / k0;
        derivative[k + 3] = -refraction * gradient;
    }
    return derivative;
}

}  // namespace

float RayPosition::height_km() const { return radius_m / 1000 - earth_radius_km; }
float RayPosition::latitude_deg() const { return 90 - colatitude_rad * 180 / pi; }

RayState ray_derivative(const RayState& state, const RayConditions& conditions, ElectronDensitySource& ionosphere) {
    return derivative_at(state, position_of(state), conditions, ionosphere);
}

float ray_step(float step_s, RayState& state, const RayConditions& conditions, ElectronDensitySource& ionosphere) {
    return RayIntegrator(conditions, ionosphere).step(step_s, state);
}

float RayIntegrator::step(float step_s, RayState& state) {
    // Compared by bits, so the kept position is taken only for an identical state; plain float
    // equality would also match 0 with -0.
    const bool same_start = last_end_ && std::bit_cast<std::array<std::uint32_t, 6>>(last_end_->first) ==
                                             std::bit_cast<std::array<std::uint32_t, 6>>(state);
    const RayPosition start = same_start ? last_end_->second : position_of(state);
    const float half = step_s / 2;
    // Each trial starts from the untouched state, not from the previous trial; state changes only
    // after all four derivatives exist. Six densities per derivative and one at the end make 25
    // per step.
    const RayState d1 = derivative_at(state, start, conditions_, ionosphere_);
    const RayState d2 = ray_derivative(advanced(state, half, d1), conditions_, ionosphere_);
    const RayState d3 = ray_derivative(advanced(state, half, d2), conditions_, ionosphere_);
    const RayState d4 = ray_derivative(advanced(state, step_s, d3), conditions_, ionosphere_);
    for (std::size_t k = 0; k < state.size(); ++k)
        state[k] += step_s / 6 * (d1[k] + 2 * d2[k] + 2 * d3[k] + d4[k]);

    const RayPosition p = position_of(state);
    last_end_.emplace(state, p);
    // This query takes longitude as 0 .. 360, unlike the -180 .. 180 of the gradient samples: west
    // with meridian 90 gives 270.
    const float longitude = p.west ? 360 - p.meridian_deg : p.meridian_deg;  // 0 .. 360
    return static_cast<float>(ionosphere_.electron_density(p.height_km(), p.latitude_deg(), longitude,
                                                           conditions_.month, conditions_.flux,
                                                           conditions_.universal_time_hours));
}

}  // namespace tavo

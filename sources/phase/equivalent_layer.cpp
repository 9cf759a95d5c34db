#include "phase/equivalent_layer.h"

#include <cmath>
#include <cstddef>

#include "magnetic_field/util_mag.h"
#include "phase/engine_constants.h"
#include "utilities/constants.h"
#include "utilities/numerical.h"

namespace tavo {

namespace {

constexpr float layer_half_thickness = 100000.0f;  // m
constexpr float mid_latitude_fluctuation_ratio = 0.01f;
constexpr float earth_radius_m = earth_radius_km * 1000.0f;

struct PathPoint {
    double x, y, z;  // ECEF position (m)
};

PathPoint point(std::span<const double> path, std::size_t i) {
    const std::size_t first = i * path_record_values;
    return {path[first], path[first + 1], path[first + 2]};
}

// Distances come from the 64-bit coordinates and are rounded once.
float radius(const PathPoint& p) { return static_cast<float>(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z)); }

float distance(const PathPoint& a, const PathPoint& b) {
    return radius({a.x - b.x, a.y - b.y, a.z - b.z});
}

float degrees(float radians) { return radians * 180.0f / pi; }

// Cosine taper that is 1 at offset 0 and 0 at offset `width`.
float taper(float offset, float width) { return std::cos((pi / 2.0f) * offset / width); }

}  // namespace

bool irregularities_active(float local_time) { return local_time < 4.0f || local_time > 19.0f; }

float fluctuation_ratio(float corrected_latitude, float height_from_peak, float local_time) {
    const float c = corrected_latitude;
    float ratio = mid_latitude_fluctuation_ratio;
    if (c > -20.0f && c < 20.0f) {
        ratio = maximum_fluctuation_ratio * taper(c, 20.0f);
    } else if (c > 55.0f) {
        ratio = maximum_fluctuation_ratio * taper(c - 72.5f, 17.5f);
    } else if (c < -55.0f) {
        ratio = maximum_fluctuation_ratio * taper(c + 72.5f, 17.5f);
    }
    ratio *= taper(std::abs(height_from_peak), layer_half_thickness);
    // Strongest at 23.5 h, fading to 0 at 19 h and at 4 h.
    if (local_time < 4.0f) {
        ratio *= taper(local_time + 0.5f, 4.5f);
    } else if (local_time > 19.0f) {
        ratio *= taper(23.5f - local_time, 4.5f);
    }
    return ratio;
}

EquivalentLayer equivalent_layer(std::span<const double> path, std::span<const float> density, float local_time,
                                 float wave_number, const float* geomagnetic_table) {
    const std::size_t count = density.size();
    std::size_t peak = 0;
    for (std::size_t i = 1; i < count; ++i) {
        if (density[i] > density[peak]) peak = i;  // ties keep the earlier point
    }
    const PathPoint receiver = point(path, 0), peak_point = point(path, peak);
    const float peak_height = radius(peak_point) - earth_radius_m;
    const EquivalentLayer layer{distance(peak_point, receiver), 0.0f};
    if (!irregularities_active(local_time)) return layer;

    const float wavelength = 2.0f * pi / wave_number;
    const float scattering = electron_radius * wavelength;
    // The spectral-index-3 factor Gamma(1)/Gamma(1/2) * Gamma(2)/Gamma(3/2) = 2/pi.
    const float gamma_one = GAMMA(1.0f), gamma_half = GAMMA(0.5f), gamma_two = GAMMA(2.0f),
                gamma_three_halves = GAMMA(1.5f);
    float phase_variance = 0.0f;
    // The irregularities act along the ray: each point weighs the chord from
    // the point before it, so a slant path through the layer counts its
    // length there (sec of the zenith angle at the layer), not its rise.
    PathPoint previous = receiver;
    for (std::size_t i = 1; i < count; ++i) {
        const PathPoint p = point(path, i);
        const float step = distance(p, previous);
        previous = p;
        const float height = radius(p) - earth_radius_m;
        const bool in_layer = height > peak_height - layer_half_thickness && height < peak_height + layer_half_thickness;
        if (!in_layer) continue;

        const auto x = static_cast<float>(p.x), y = static_cast<float>(p.y), z = static_cast<float>(p.z);
        const float latitude = 90.0f - degrees(std::atan2(std::sqrt(x * x + y * y), z));
        const float longitude = degrees(std::atan2(y, x));
        const float corrected_latitude = CGLAL1(latitude, longitude, geomagnetic_table).latitude_deg;
        const float fluctuation = fluctuation_ratio(corrected_latitude, height - peak_height, local_time) * density[i];
        const float contribution = scattering * scattering * step * outer_scale * (fluctuation * fluctuation);
        phase_variance += contribution * gamma_one / gamma_half * gamma_two / gamma_three_halves;
    }
    return {layer.screen_distance, phase_variance};
}

}  // namespace tavo

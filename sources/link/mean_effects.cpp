#include "link/mean_effects.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "magnetic_field/magnetic_field.h"
#include "utilities/constants.h"
#include "utilities/text_and_statistics.h"

namespace tavo {

namespace {

using Point = Vector3d;

Point position_of(const double* column) { return {column[0], column[1], column[2]}; }
Point wave_vector_of(const double* column) { return {column[3], column[4], column[5]}; }
Point as_point(const Vector3& v) { return {v[0], v[1], v[2]}; }

float degrees_of(float radians) { return radians * 180.0f / pi; }

// Off-boresight angles (degrees) and gains (dB) of the transmit antennas.
struct GainTable {
    float step_deg;
    std::span<const float> gains_db;
};
constexpr std::array<float, 16> galileo_gains{13.7f, 13.7f, 13.8f, 14.0f, 14.4f, 14.8f, 15.1f, 15.4f,
                                              15.6f, 15.7f, 15.7f, 15.6f, 15.3f, 14.9f, 14.2f, 13.5f};
constexpr std::array<float, 12> other_gains{12.7f, 13.0f, 13.6f, 14.1f, 14.9f, 15.1f,
                                            14.8f, 13.8f, 12.7f, 9.9f,  6.5f,  0.7f};

}  // namespace

void ray_end_test(int i, float step_s, RayAccumulators& accumulators, RayState& state,
                  const Vector3& transmitter_position_m, float density, RayPath& path) {
    const Point previous = position_of(path.column(i - 1));
    const Point initial_wave_vector = wave_vector_of(path.column(0));
    const Point station = position_of(path.column(0));
    const Point transmitter = as_point(transmitter_position_m);
    const Point next{state[0], state[1], state[2]};
    const Point step = difference(next, previous);
    // Where the segment line crosses the plane through the transmitter perpendicular to the initial wave vector.
    const double s = dot(initial_wave_vector, difference(previous, transmitter)) / dot(initial_wave_vector, step);
    const Point crossing{previous[0] - s * step[0], previous[1] - s * step[1], previous[2] - s * step[2]};
    path.density[static_cast<std::size_t>(i)] = density;
    if (length(step) < length(difference(crossing, previous))) {
        accumulators.path_length_m += speed_of_light * step_s;
        accumulators.tec_integral += density * speed_of_light * step_s;
        return;
    }
    accumulators.done = true;
    const double last_chord = length(difference(crossing, previous));
    for (int k = 0; k < 3; ++k) state[static_cast<std::size_t>(k)] = static_cast<float>(crossing[static_cast<std::size_t>(k)]);
    accumulators.path_length_m += last_chord;
    accumulators.tec_integral += static_cast<float>(density * last_chord);
    const Point to_end = difference(crossing, station);
    const Point to_transmitter = difference(transmitter, station);
    accumulators.pseudo_range_m = static_cast<float>(length(to_end));
    const double cosine = dot(to_end, to_transmitter) / (length(to_end) * length(to_transmitter));
    accumulators.angular_deviation_rad = std::acos(std::min(cosine, 1.0));
}

namespace {

// The field at point i of the path against the chord from point i - 1: its
// component along the chord times the chord's length (nT m), its square
// (nT^2) and the chord's length (m).
struct ChordField {
    double along_chord_nt_m = 0;
    double squared_nt2 = 0;
    double chord_m = 0;
};

ChordField chord_field(const SphericalFieldComponents& field_at_point, int i, const RayPath& path) {
    const Point position = position_of(path.column(i));
    const Point chord = difference(position, position_of(path.column(i - 1)));
    // Unit vectors of the point's spherical frame in Earth-centred coordinates.
    const double horizontal = std::hypot(position[0], position[1]);
    const double radius = length(position);
    const double cos_latitude = horizontal / radius, sin_latitude = position[2] / radius;
    const double cos_longitude = horizontal > 0 ? position[0] / horizontal : 1.0;
    const double sin_longitude = horizontal > 0 ? position[1] / horizontal : 0.0;
    const Point outward{cos_latitude * cos_longitude, cos_latitude * sin_longitude, sin_latitude};
    const Point southward{sin_latitude * cos_longitude, sin_latitude * sin_longitude, -cos_latitude};
    const Point eastward{-sin_longitude, cos_longitude, 0.0};
    const double field_along_chord_nt_m = field_at_point.radial_nt * dot(outward, chord) +
                                          field_at_point.theta_nt * dot(southward, chord) +
                                          field_at_point.phi_nt * dot(eastward, chord);
    const double radial = field_at_point.radial_nt, theta = field_at_point.theta_nt, phi = field_at_point.phi_nt;
    return {field_along_chord_nt_m, radial * radial + theta * theta + phi * phi, length(chord)};
}

// Electron density of the model (electrons/m^3) at the Earth-fixed `point` (m).
double density_at(const Point& point, const RayConditions& conditions, ElectronDensitySource& ionosphere) {
    const double radius = length(point);
    const double height_km = radius / 1000.0 - static_cast<double>(earth_radius_km);
    const double latitude_deg = std::asin(std::clamp(point[2] / radius, -1.0, 1.0)) * 180.0 / codata::pi;
    double longitude_deg = std::atan2(point[1], point[0]) * 180.0 / codata::pi;
    if (longitude_deg < 0) longitude_deg += 360.0;
    return ionosphere.electron_density(height_km, latitude_deg, longitude_deg, conditions.month, conditions.flux,
                                       conditions.universal_time_hours);
}

// The rotation (rad) a chord adds, from the density at its end and the
// field's component along it (nT m).
float rotation_along_chord(double field_along_chord_nt_m, float density, float frequency_hz) {
    const double f = frequency_hz;
    return static_cast<float>(faraday_constant / (f * f) * density * field_along_chord_nt_m * 1e-9);
}

}  // namespace

float faraday_increment(const SphericalFieldComponents& field_at_point, int i, float frequency_hz,
                        const RayPath& path) {
    return rotation_along_chord(chord_field(field_at_point, i, path).along_chord_nt_m,
                                path.density[static_cast<std::size_t>(i)], frequency_hz);
}

TracedRay trace_ray(const RayState& start, const Vector3& end_m, const RayConditions& conditions, float frequency_hz,
                    float field_time_years, ElectronDensitySource& ionosphere, GeomagneticField& field, RayPath& path,
                    std::optional<float> stop_altitude_km) {
    // Clear what the previous ray left, then start at its first point.
    std::fill_n(path.columns.begin(), 6 * static_cast<std::size_t>(path.point_count), 0.0);
    std::fill_n(path.density.begin(), static_cast<std::size_t>(path.point_count), 0.0f);
    RayState state = start;
    std::copy(state.begin(), state.end(), path.columns.begin());

    TracedRay ray;
    RayAccumulators& accumulators = ray.accumulators;
    RayIntegrator integrator(conditions, ionosphere);
    int i = 0;
    while (i < npray - 1 && !accumulators.done) {
        ++i;
        const float density = integrator.step(ray_step_s, state);
        ray_end_test(i, ray_step_s, accumulators, state, end_m, density, path);
        std::copy(state.begin(), state.end(), path.columns.begin() + 6 * static_cast<std::ptrdiff_t>(i));
        if (stop_altitude_km) {
            const float radius = std::sqrt(state[0] * state[0] + state[1] * state[1] + state[2] * state[2]);
            if ((radius - earth_radius_km * 1000.0f) / 1000.0f > *stop_altitude_km) accumulators.done = true;
        }
        // The rotation is summed along the whole ray: the plasma above the
        // F layer adds to it. A point without plasma adds exactly nothing, so
        // its field is not evaluated.
        if (density != 0.0f) {
            const SphericalPosition point = CONVERT(state.data());
            const SphericalFieldComponents field_at_point = field.spherical_field(
                earth_radius_km + point.height_km, point.latitude_deg, point.longitude_deg, field_time_years);
            // One chord's field for the rotation and the terms beyond the first order.
            const ChordField chord = chord_field(field_at_point, i, path);
            ray.faraday_rad += rotation_along_chord(chord.along_chord_nt_m, density, frequency_hz);
            // B^2 (1 + cos^2 theta) |chord| is B^2 |chord| + (B.chord)^2 / |chord|.
            const double n = path.density[static_cast<std::size_t>(i)];
            ray.field_along_ray += n * chord.along_chord_nt_m * 1e-9;
            if (chord.chord_m > 0)
                ray.field_squared_along_ray +=
                    n * 1e-18 *
                    (chord.squared_nt2 * chord.chord_m +
                     chord.along_chord_nt_m * chord.along_chord_nt_m / chord.chord_m);
        }
    }
    path.point_count = i + 1;
    return ray;
}

MeanEffects trace_mean_effects(const LinkGeometry& geometry, const LinkConditions& conditions,
                               ElectronDensitySource& ionosphere, GeomagneticField& field, RayPath& path,
                               HigherOrderEffects* higher_order) {
    const TracedRay ray = trace_ray(geometry.ray_state, geometry.transmitter_position_m, conditions.ray,
                                    conditions.frequency_hz, conditions.field_time_years, ionosphere, field, path);
    const RayAccumulators& accumulators = ray.accumulators;
    if (!accumulators.done) throw RayPathOverflow();
    const float faraday_rad = ray.faraday_rad;

    const float f = conditions.frequency_hz;
    MeanEffects effects;
    effects.tec_units = accumulators.tec_integral / 1e16f;
    effects.range_delay_m = static_cast<float>(group_delay_constant) * accumulators.tec_integral / (f * f);
    effects.phase_rad = static_cast<float>(phase_advance_constant) * accumulators.tec_integral / f;
    effects.faraday_rotation_deg = degrees_of(faraday_rad);
    effects.angular_deviation_mrad = static_cast<float>(accumulators.angular_deviation_rad * 1000.0);
    effects.pseudo_range_m = accumulators.pseudo_range_m;
    if (higher_order) *higher_order = higher_order_effects(ray, path, f, conditions.ray, ionosphere);
    return effects;
}

HigherOrderEffects higher_order_effects(const TracedRay& ray, const RayPath& path, double frequency_hz,
                                        const RayConditions& conditions, ElectronDensitySource& ionosphere) {
    const double f = frequency_hz;
    const double f3 = f * f * f, f4 = f3 * f;
    HigherOrderEffects effects;
    // The group index's 1/f^3 term is X Y cos(theta), theta between the field
    // and the direction the wave travels: from the transmitter to the station,
    // against the chords.
    effects.second_order_delay_m = -plasma_term_constant * gyro_term_constant * ray.field_along_ray / f3;

    // The ray's direction along each chord, from the wave vectors at its
    // ends: the positions carry the 32-bit state's metre of rounding, which
    // summed over a thousand chords would swamp a bending of millimetres.
    struct Chord {
        double length_m;
        Point direction;
    };
    const auto chord = [&path](int i) {
        const Point a = normalised(wave_vector_of(path.column(i - 1))), b = normalised(wave_vector_of(path.column(i)));
        return Chord{length(difference(position_of(path.column(i)), position_of(path.column(i - 1)))),
                     normalised(Point{a[0] + b[0], a[1] + b[1], a[2] + b[2]})};
    };
    const int count = path.point_count;
    Point sum{0, 0, 0};
    double ray_length_m = 0, density_squared = 0;
    for (int i = 1; i < count; ++i) {
        const Chord c = chord(i);
        for (std::size_t k = 0; k < 3; ++k) sum[k] += c.length_m * c.direction[k];
        ray_length_m += c.length_m;
        const double n = path.density[static_cast<std::size_t>(i)];
        density_squared += n * n * c.length_m;
    }
    effects.third_order_delay_m = (3.0 / 8.0 * plasma_term_constant * plasma_term_constant * density_squared +
                                   3.0 / 4.0 * plasma_term_constant * gyro_term_constant * gyro_term_constant *
                                       ray.field_squared_along_ray) /
                                  f4;
    if (ray_length_m <= 0) return effects;

    // The straight line from the station along the ray's mean direction;
    // 1 - t.u is |t - u|^2 / 2 for unit vectors, without cancellation.
    const Point straight = normalised(sum);
    const Point station = position_of(path.column(0));
    double excess_m = 0, along_m = 0, ray_tec = 0, straight_tec = 0;
    for (int i = 1; i < count; ++i) {
        const Chord c = chord(i);
        const Point gap = difference(c.direction, straight);
        const double shortfall = dot(gap, gap) / 2.0;
        excess_m += c.length_m * shortfall;
        const double straight_chord_m = c.length_m * (1.0 - shortfall);
        along_m += straight_chord_m;
        // Both integrals sample the model at the same chords, so that their
        // quadrature errors cancel in the difference. Where the ray's point
        // has no plasma (below the ionosphere) the line's, a few metres away,
        // has none either.
        if (path.density[static_cast<std::size_t>(i)] == 0.0f) continue;
        const Point on_line{station[0] + along_m * straight[0], station[1] + along_m * straight[1],
                            station[2] + along_m * straight[2]};
        ray_tec += density_at(position_of(path.column(i)), conditions, ionosphere) * c.length_m;
        straight_tec += density_at(on_line, conditions, ionosphere) * straight_chord_m;
    }
    effects.bending_excess_m = excess_m;
    effects.bending_delay_change_m = group_delay_constant * (ray_tec - straight_tec) / (f * f);
    effects.first_order_delay_m = group_delay_constant * ray_tec / (f * f);
    return effects;
}

float doppler_shift(const Vector3& line_of_sight, const Vector3& velocity_m_s, float wave_number_rad_m) {
    return -dot(line_of_sight, velocity_m_s) * wave_number_rad_m / (2.0f * pi);
}

float transmit_antenna_gain(float angle_deg, bool galileo) {
    const GainTable table = galileo ? GainTable{1.0f, galileo_gains} : GainTable{2.0f, other_gains};
    float gain = 0;
    for (std::size_t k = 0; k + 1 < table.gains_db.size(); ++k) {
        const float low = table.step_deg * static_cast<float>(k), high = low + table.step_deg;
        if (angle_deg < low || angle_deg > high) continue;
        gain = table.gains_db[k] + (table.gains_db[k + 1] - table.gains_db[k]) * (angle_deg - low) / table.step_deg;
    }
    return gain;
}

float received_power(const LinkGeometry& geometry, float frequency_hz, const LinkBudget& budget) {
    const float off_boresight = degrees_of(
        std::acos(std::clamp(dot(geometry.line_of_sight, geometry.transmitter_direction), -1.0f, 1.0f)));
    const float wavelength = speed_of_light / frequency_hz;
    float power = budget.transmitted_power_db +
                  20.0f * std::log10(wavelength / (4.0f * pi * geometry.distance_m)) - budget.atmospheric_losses_db;
    if (budget.transmitter_gain_pattern) power += transmit_antenna_gain(off_boresight, budget.galileo);
    return power;
}

}  // namespace tavo

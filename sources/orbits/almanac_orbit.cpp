#include "orbits/almanac_orbit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/text_file.h"
#include "utilities/calendar.h"
#include "utilities/constants.h"

namespace tavo {

namespace {

constexpr float radians_per_degree = pi / 180.0f;
constexpr float half_week_seconds = 302400.0f;
constexpr float week_seconds = 604800.0f;

// Constants of the almanac orbit.
constexpr float gravitational_parameter = 3.986005e14f;  // m^3/s^2
constexpr float earth_rotation_rate = 7.2921151467e-5f;  // rad/s
constexpr double gravitational_parameter_double = 3.986005e14;
constexpr double earth_rotation_rate_double = 7.2921151467e-5;
constexpr double pi_double = 3.14159265358979323846;

// The mean motion (rad/s) of an orbit of the square root of the semi-major
// axis `sqrt_axis` (m^1/2), in 64 bits: over years the 32-bit one (1e-7
// relative) would be tens of km off. An empty orbit is taken as 1 m.
double mean_motion_double(float sqrt_axis) {
    const double axis = sqrt_axis == 0.0f ? 1.0 : static_cast<double>(sqrt_axis) * sqrt_axis;
    return std::sqrt(gravitational_parameter_double / (axis * axis * axis));
}

// Week 0 of GPS time starts on Sunday 6 January 1980, 0 h.
constexpr CalendarDate gps_epoch{1980, 1, 6};

// Kepler iteration: relative step size that ends it, the offset that keeps
// the test finite at E = 0, and the bound on the number of steps.
constexpr float kepler_tolerance = 1e-5f;
constexpr float kepler_offset = 1.1920929e-7f;
constexpr int kepler_max_steps = 50;

// Position (m) and Earth-fixed velocity (m/s) on the almanac orbit of
// `record` with semi-major axis `semi_major_axis` (m) and mean motion
// `mean_motion` (rad/s), at eccentric anomaly `eccentric_anomaly` (rad), `tk`
// seconds from the time of applicability.
struct OrbitState {
    Vector3 position_m, velocity_m_s;
};
OrbitState orbit_state(const AlmanacRecord& record, float semi_major_axis, float mean_motion, float eccentric_anomaly,
                       float tk, float node_turn) {
    const float e = record.eccentricity;
    const float cos_e = std::cos(eccentric_anomaly);
    // The angle whose cosine is (cos E - e) / (1 - e cos E), on the side of
    // sin E; from its sine and cosine, because an arc cosine near 1 resolves
    // only 3e-4 rad in 32 bits (kilometres at perigee and apogee).
    const float true_anomaly =
        std::atan2(std::sqrt(1.0f - e * e) * std::sin(eccentric_anomaly), cos_e - e);
    const float argument_of_latitude = true_anomaly + record.argument_of_perigee;
    const float radius = semi_major_axis * (1.0f - e * cos_e);
    const float in_plane_x = radius * std::cos(argument_of_latitude);
    const float in_plane_y = radius * std::sin(argument_of_latitude);
    // IS-GPS-200: Omega = Omega0 + (Omegadot - OmegaE) tk - OmegaE toa, with
    // tk the whole time from the reference. Omega0 is the node at the start
    // of the reference week, so the Earth turns by tk + toa, the time since
    // then; taking the time of the week of the step instead would be a week's
    // turn (6.9 degrees) off whenever the step lies in another week than the
    // reference. `node_turn` carries the whole weeks of tk, turned in 64 bits.
    const float node = record.right_ascension_at_week + record.rate_of_right_ascension * tk -
                       earth_rotation_rate * (tk + record.time_of_applicability) + node_turn;
    const float cos_i = std::cos(record.inclination), sin_i = std::sin(record.inclination);
    const float cos_node = std::cos(node), sin_node = std::sin(node);
    OrbitState state;
    state.position_m = {in_plane_x * cos_node - in_plane_y * cos_i * sin_node,
                        in_plane_x * sin_node + in_plane_y * cos_i * cos_node, in_plane_y * sin_i};

    // Time derivatives: dE/dt = n / (1 - e cos E), dr/dt = a e sin E dE/dt,
    // d(true anomaly)/dt = n sqrt(1 - e^2) / (1 - e cos E)^2, and the node
    // turns at its rate less the Earth's.
    const float one_less = 1.0f - e * cos_e;
    const float radius_rate = semi_major_axis * e * std::sin(eccentric_anomaly) * mean_motion / one_less;
    const float angle_rate = mean_motion * std::sqrt(1.0f - e * e) / (one_less * one_less);
    const float in_plane_x_rate = radius_rate * std::cos(argument_of_latitude) - angle_rate * in_plane_y;
    const float in_plane_y_rate = radius_rate * std::sin(argument_of_latitude) + angle_rate * in_plane_x;
    const float node_rate = record.rate_of_right_ascension - earth_rotation_rate;
    const Vector3& p = state.position_m;
    state.velocity_m_s = {in_plane_x_rate * cos_node - in_plane_y_rate * cos_i * sin_node - node_rate * p[1],
                          in_plane_x_rate * sin_node + in_plane_y_rate * cos_i * cos_node + node_rate * p[0],
                          in_plane_y_rate * sin_i};
    return state;
}

}  // namespace

Constellation build_galileo_constellation() {
    // Mean anomalies (degrees) of the nine active satellites of each plane,
    // then of the three spares.
    static constexpr std::array<float, 30> mean_anomaly_deg{
        0.0f,   40.0f,  80.0f,  120.0f, 160.0f, 200.0f, 240.0f, 280.0f, 320.0f,
        13.33f, 53.33f, 93.33f, 133.33f, 173.33f, 213.33f, 253.33f, 293.33f, 333.33f,
        26.66f, 66.66f, 106.66f, 146.66f, 186.66f, 226.66f, 266.66f, 306.66f, 346.66f,
        20.0f,  20.0f,  20.0f};
    constexpr int galileo_satellites = 30;
    // Nodes of the three planes; the spares 28 and 29 sit in the first two.
    const auto node_deg = [](int prn) {
        if (prn == 28) return 0.0f;
        if (prn == 29) return 120.0f;
        return prn <= 9 ? 0.0f : prn <= 18 ? 120.0f : 240.0f;
    };

    Constellation constellation;
    constellation.source = "the built-in Galileo constellation";
    for (int k = 0; k < galileo_satellites; ++k) {
        const int prn = k + 1;
        AlmanacRecord& record = constellation.slots[k];
        record.prn = static_cast<float>(prn);
        record.inclination = 56.0f * radians_per_degree;
        record.sqrt_semi_major_axis = std::sqrt(29993708.0f);
        record.right_ascension_at_week = node_deg(prn) * radians_per_degree;
        record.mean_anomaly = mean_anomaly_deg[k] * radians_per_degree;
    }
    constellation.satellite_count = galileo_satellites;
    return constellation;
}

namespace {

// Newton iteration on Kepler's equation from `start` (rad); nothing when it
// has not settled after kepler_max_steps steps.
std::optional<float> kepler_newton(float mean_anomaly, float eccentricity, float start) {
    float anomaly = start;
    for (int k = 0; k <= kepler_max_steps; ++k) {
        const float step = (anomaly - mean_anomaly - eccentricity * std::sin(anomaly)) /
                           (1.0f - eccentricity * std::cos(anomaly));
        // |step / (E + offset)| <= tolerance, written so that E = -offset
        // stays finite. The last step is still taken: the test is relative
        // and the anomaly grows to some 40 rad over half a week, where
        // stopping one step short would leave an error of several km.
        if (std::fabs(step) <= kepler_tolerance * std::fabs(anomaly + kepler_offset)) return anomaly - step;
        anomaly -= step;
    }
    return std::nullopt;
}

}  // namespace

std::optional<float> solve_kepler(float mean_anomaly, float eccentricity) {
    if (!(eccentricity >= 0.0f && eccentricity < 1.0f) || !std::isfinite(mean_anomaly)) return std::nullopt;
    if (const auto anomaly = kepler_newton(mean_anomaly, eccentricity, mean_anomaly)) return anomaly;
    // Close to e = 1 the iteration from E = M can wander; from the middle of
    // the same revolution (E = pi) Newton's method always converges.
    const float revolution_start = 2.0f * pi * std::floor(mean_anomaly / (2.0f * pi));
    return kepler_newton(mean_anomaly, eccentricity, revolution_start + pi);
}

int gps_week_of(const CalendarDate& date) {
    const long long days = day_number(date) - day_number(gps_epoch);
    return static_cast<int>(days >= 0 ? days / 7 : -((6 - days) / 7));
}

int resolved_almanac_week(int almanac_week, int run_week) {
    const int cycle = 1024;
    const int remainder = ((almanac_week % cycle) + cycle) % cycle;
    const int base = run_week - ((run_week % cycle) + cycle) % cycle;
    int best = base + remainder;
    for (const int candidate : {best - cycle, best + cycle})
        if (std::abs(candidate - run_week) < std::abs(best - run_week)) best = candidate;
    return best;
}

GpsDate gps_date(int gps_week, double week_seconds) {
    const double whole_days = std::floor(week_seconds / 86400.0);
    return {date_after(gps_epoch, static_cast<long long>(gps_week) * 7 + static_cast<long long>(whole_days)),
            week_seconds - whole_days * 86400.0};
}

SlotPositions satellite_positions(float t, const Constellation& constellation, std::optional<int> gps_week) {
    SlotPositions positions{};
    for (int slot = 0; slot < constellation_slots; ++slot) {
        const AlmanacRecord& record = constellation.slots[slot];
        SatellitePosition& result = positions[slot];
        result.prn = static_cast<int>(record.prn);
        if (result.prn <= 0) continue;

        const auto reject = [&](const std::string& why) {
            throw InputError(constellation.source + ", almanac record " + std::to_string(slot + 1) + " (PRN " +
                             std::to_string(result.prn) + "): " + why);
        };
        const std::array<float, 8> orbit_values{record.eccentricity,         record.time_of_applicability,
                                                record.inclination,          record.rate_of_right_ascension,
                                                record.sqrt_semi_major_axis, record.right_ascension_at_week,
                                                record.argument_of_perigee,  record.mean_anomaly};
        if (!std::all_of(orbit_values.begin(), orbit_values.end(), [](float v) { return std::isfinite(v); }))
            reject("an orbit value is not a finite number");
        if (!(record.eccentricity >= 0.0f && record.eccentricity < 1.0f))
            reject("eccentricity " + std::to_string(record.eccentricity) + " is outside [0, 1)");

        float tk = t - record.time_of_applicability;
        if (tk > half_week_seconds) tk -= week_seconds;
        if (tk < -half_week_seconds) tk += week_seconds;
        // Propagated from the reference over the whole time between, tk is
        // the rest within half a week, in the 32-bit path (all of it when the
        // step lies near the reference); the whole weeks beyond are turned in
        // 64 bits (a float of four weeks of seconds resolves 0.25 s, a
        // kilometre on the orbit).
        double beyond_seconds = 0;
        if (gps_week && constellation.dated) {
            const int reference_week = resolved_almanac_week(constellation.almanac_weeks[slot], *gps_week);
            const double since_reference = static_cast<double>(*gps_week - reference_week) * week_seconds +
                                           static_cast<double>(t) - record.time_of_applicability;
            beyond_seconds = std::round((since_reference - tk) / week_seconds) * week_seconds;
        }
        // An empty orbit (semi-major axis 0) is taken as 1 m, which keeps the values finite.
        const float squared_axis = record.sqrt_semi_major_axis * record.sqrt_semi_major_axis;
        const float a = squared_axis == 0.0f ? 1.0f : squared_axis;
        const float mean_motion = std::sqrt(gravitational_parameter / (a * a * a));
        const float mean_anomaly_turn =
            static_cast<float>(std::fmod(mean_motion_double(record.sqrt_semi_major_axis) * beyond_seconds, 2.0 * pi_double));
        const float node_turn = static_cast<float>(std::fmod(
            (static_cast<double>(record.rate_of_right_ascension) - earth_rotation_rate_double) * beyond_seconds,
            2.0 * pi_double));
        const float mean_anomaly = record.mean_anomaly + mean_motion * tk + mean_anomaly_turn;
        const std::optional<float> eccentric_anomaly = solve_kepler(mean_anomaly, record.eccentricity);
        if (!eccentric_anomaly) reject("Kepler's equation does not converge");
        const OrbitState state = orbit_state(record, a, mean_motion, *eccentric_anomaly, tk, node_turn);
        result.position_m = state.position_m;
        result.velocity_m_s = state.velocity_m_s;
    }
    return positions;
}

}  // namespace tavo

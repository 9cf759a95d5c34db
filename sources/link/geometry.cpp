#include "link/geometry.h"

#include <cmath>

#include "utilities/constants.h"
#include "utilities/ellipsoid.h"

namespace tavo {

namespace {

constexpr float degrees_per_radian = 180.0f / pi;
constexpr float radians_per_degree = pi / 180.0f;
constexpr float seconds_per_day = 86400.0f;
constexpr float seconds_per_hour = 3600.0f;
constexpr float week_seconds = 604800.0f;

// Glonass carriers: base frequency and channel spacing of each band (Hz).
constexpr float glonass_l1_base_hz = 1.602e9f;
constexpr float glonass_l1_spacing_hz = 562500.0f;
constexpr float glonass_l2_base_hz = 1.246e9f;
constexpr float glonass_l2_spacing_hz = 437500.0f;

float colatitude_rad(float latitude_deg) { return pi * (90.0f - latitude_deg) / 180.0f; }

}  // namespace

StepTime step_time(int step, float time_step_hours, float start_week_seconds) {
    StepTime time;
    // Counted in double: a span of many days in 32-bit seconds would lose the seconds.
    const double elapsed = static_cast<double>(step - 1) * time_step_hours * seconds_per_hour;
    const double since_week_start = elapsed + start_week_seconds;
    const double whole_days = std::floor(since_week_start / seconds_per_day);
    const double week = static_cast<double>(week_seconds);
    time.t = static_cast<float>(since_week_start - week * std::floor(since_week_start / week));
    time.day = static_cast<int>(time.t / seconds_per_day);
    time.ut_hours = static_cast<float>((since_week_start - seconds_per_day * whole_days) / seconds_per_hour);
    time.days_after_start =
        static_cast<int>(whole_days - std::floor(static_cast<double>(start_week_seconds) / seconds_per_day));
    time.weeks_after_start = static_cast<int>(std::floor(since_week_start / week));
    return time;
}

float local_time_hours(float ut_hours, float station_longitude_deg) {
    float local_time = ut_hours + station_longitude_deg * 24.0f / 360.0f;
    // A trajectory's universal time may run days past its start: wrap by
    // whole days, leaving a time of 0 to 24 h as it is.
    if (local_time < 0.0f || local_time > 24.0f) {
        local_time = std::fmod(local_time, 24.0f);
        if (local_time < 0.0f) local_time += 24.0f;
    }
    return local_time;
}

float link_universal_time_hours(float start_clock_hours, float link_time_hours) {
    return start_clock_hours + link_time_hours;
}

float carrier_frequency_hz(TransmitterKind transmitter_kind, GlonassBand glonass_band, float frequency_hz,
                           float glonass_channel) {
    if (transmitter_kind != TransmitterKind::glonass) return frequency_hz;
    if (glonass_band == GlonassBand::l1) return glonass_channel * glonass_l1_spacing_hz + glonass_l1_base_hz;
    if (glonass_band == GlonassBand::l2) return glonass_channel * glonass_l2_spacing_hz + glonass_l2_base_hz;
    return frequency_hz;
}

float wave_number(float frequency_hz) { return 2.0f * pi * frequency_hz / speed_of_light; }

StationFrame station_frame(float latitude_deg, float longitude_deg, float altitude_km) {
    StationFrame station;
    station.latitude_deg = latitude_deg;
    station.longitude_deg = longitude_deg;
    station.altitude_km = altitude_km;
    station.up = ellipsoid_normal(latitude_deg, longitude_deg);
    station.position_m = ellipsoid_position_m(latitude_deg, longitude_deg, altitude_km);
    return station;
}

namespace {

// Elevation and azimuth (degrees) of a transmitter at `transmitter_m` (m)
// seen from the station, in the station's east-north-up frame: up along the
// ellipsoid's normal, north along its meridian.
void set_elevation_azimuth(const StationFrame& station, const Vector3& transmitter_m, LinkGeometry& link) {
    const Vector3 t = scaled(difference(transmitter_m, station.position_m), 1.0f / 1000.0f);
    const float latitude = station.latitude_deg * radians_per_degree;
    const float longitude = station.longitude_deg * radians_per_degree;
    const float east = -t[0] * std::sin(longitude) + t[1] * std::cos(longitude);
    const float north = -t[0] * std::sin(latitude) * std::cos(longitude) -
                        t[1] * std::sin(latitude) * std::sin(longitude) + t[2] * std::cos(latitude);
    const float up = t[0] * std::cos(latitude) * std::cos(longitude) +
                     t[1] * std::cos(latitude) * std::sin(longitude) + t[2] * std::sin(latitude);
    link.elevation_deg = std::atan2(up, std::sqrt(east * east + north * north)) * degrees_per_radian;
    link.azimuth_deg = 90.0f - std::atan2(north, east) * degrees_per_radian;
    if (link.azimuth_deg < 0.0f) link.azimuth_deg += 360.0f;
}

// Unit vector of elevation and azimuth (rad) in the station's local frame
// (up the ellipsoid's normal), turned into the Earth-centred frame.
Vector3 direction_from_station(const StationFrame& station, float elevation, float azimuth) {
    const float colatitude = colatitude_rad(station.latitude_deg);
    const float longitude = station.longitude_deg * radians_per_degree;
    const Vector3 north{-std::cos(colatitude) * std::cos(longitude), -std::cos(colatitude) * std::sin(longitude),
                        std::sin(colatitude)};
    const Vector3 east{-std::sin(longitude), std::cos(longitude), 0.0f};
    return sum(sum(scaled(station.up, std::sin(elevation)), scaled(north, std::cos(elevation) * std::cos(azimuth))),
               scaled(east, std::cos(elevation) * std::sin(azimuth)));
}

// Distance (m) from the station along the unit vector `direction` to where
// the height above the ellipsoid is `height_km` (km), by bisection: the
// height along a straight line first falls (below the horizon) then grows
// without bound, so it crosses a height above the station's once. A height
// not above the station's has no such point: the transmitter is then put a
// metre from the station, where the link's values stay finite.
float distance_to_height_m(const StationFrame& station, const Vector3& direction, float height_km) {
    constexpr float nearest_m = 1.0f;
    const auto height_at = [&](double distance_m) {
        return geodetic_position(sum(station.position_m, scaled(direction, static_cast<float>(distance_m)))).height_km;
    };
    if (!(height_km > station.altitude_km + nearest_m / 1000.0f)) return nearest_m;
    double low = 0, high = 1000.0 * (height_km - station.altitude_km);
    while (height_at(high) < height_km) {
        low = high;
        high *= 2;
    }
    for (int k = 0; k < 60 && high - low > 0.01; ++k) {
        const double middle = 0.5 * (low + high);
        (height_at(middle) < height_km ? low : high) = middle;
    }
    return static_cast<float>(0.5 * (low + high));
}

}  // namespace

LinkGeometry link_geometry(const StationFrame& station, const TransmitterPlacement& placement,
                           float wave_number_rad_m, float mask_angle_deg) {
    LinkGeometry link;
    Vector3 line_of_sight{};
    if (placement.form == Placement::direction) {
        const float elevation = placement.elevation_deg * radians_per_degree;
        line_of_sight = direction_from_station(station, elevation, placement.azimuth_deg * radians_per_degree);
        link.distance_m = distance_to_height_m(station, line_of_sight, placement.altitude_km);
        link.transmitter_position_m = sum(station.position_m, scaled(line_of_sight, link.distance_m));
        const GeodeticPosition found = geodetic_position(link.transmitter_position_m);
        link.transmitter_latitude_deg = found.latitude_deg;
        link.transmitter_longitude_deg =
            found.longitude_deg > 180.0f ? found.longitude_deg - 360.0f : found.longitude_deg;
        link.elevation_deg = placement.elevation_deg;
        link.azimuth_deg = placement.azimuth_deg;
        link.visible = true;
    } else {
        link.transmitter_position_m =
            ellipsoid_position_m(placement.latitude_deg, placement.longitude_deg, placement.altitude_km);
        const Vector3 offset = difference(link.transmitter_position_m, station.position_m);
        link.distance_m = length(offset);
        line_of_sight = scaled(offset, 1.0f / link.distance_m);
        link.transmitter_latitude_deg = placement.latitude_deg;
        link.transmitter_longitude_deg = placement.longitude_deg;
        set_elevation_azimuth(station, link.transmitter_position_m, link);
        link.visible = link.elevation_deg >= mask_angle_deg;
    }
    // A transmitter at the station (within a metre) has no line of sight to
    // trace a ray along.
    if (!(link.distance_m >= 1.0f)) link.visible = false;
    link.line_of_sight = normalised(line_of_sight);
    link.transmitter_direction = normalised(link.transmitter_position_m);
    const Vector3 wave_vector = scaled(line_of_sight, wave_number_rad_m);
    link.ray_state = {station.position_m[0], station.position_m[1], station.position_m[2],
                      wave_vector[0],        wave_vector[1],        wave_vector[2]};
    return link;
}

}  // namespace tavo

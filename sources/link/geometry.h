// Time of a step, the carrier of a link, and the geometry of a link between
// the ground station and its transmitter.
//
// Frames: Earth-centred Earth-fixed (x towards longitude 0 on the equator,
// z towards the north pole), the frame of WGS-84. Latitudes, longitudes and
// altitudes of stations and transmitters are geodetic, on the WGS-84
// ellipsoid; the rays keep the ionosphere's own spherical heights.
#pragma once

#include "ionosphere/ray_state.h"
#include "link/transmitter.h"
#include "utilities/vectors.h"

namespace tavo {

// ---------------------------------------------------------------------------
// Time of a step

struct StepTime {
    float t = 0;         // seconds from the start of the week (Sunday 0 h); wraps at the week's end
    int day = 0;         // whole days in t (truncated)
    float ut_hours = 0;  // universal time within that day (hours)
    int days_after_start = 0;  // whole UT days from the day of the first step to the day of this one
    int weeks_after_start = 0; // whole weeks from the week of the first step to the week of t
};

// Time of step `step` (1, 2, ...): the steps start at `start_week_seconds`
// (seconds of the week) and follow each other every `time_step_hours` (hours);
// a span may run past midnight and past the week's end.
StepTime step_time(int step, float time_step_hours, float start_week_seconds);

// Local time at the station (hours, 0 to 24) at universal time `ut_hours`
// (hours) and station longitude `station_longitude_deg` (degrees east).
float local_time_hours(float ut_hours, float station_longitude_deg);

// Universal time of a trajectory or fixed-point link (hours): the start clock
// of the scenario (hours) plus the link's own time (hours).
float link_universal_time_hours(float start_clock_hours, float link_time_hours);

// ---------------------------------------------------------------------------
// Carriers

// Carrier frequency of a link (Hz): the operating frequency `frequency_hz`
// (Hz), or for a Glonass transmitter the carrier of the frequency channel
// `glonass_channel` in the band `glonass_band` (L1 before L2; neither keeps
// the operating frequency).
float carrier_frequency_hz(TransmitterKind transmitter_kind, GlonassBand glonass_band, float frequency_hz,
                           float glonass_channel);

// Free-space wave number (rad/m) of the carrier `frequency_hz` (Hz).
float wave_number(float frequency_hz);

// ---------------------------------------------------------------------------
// Link geometry

struct StationFrame {
    float latitude_deg = 0;   // degrees north
    float longitude_deg = 0;  // degrees east
    float altitude_km = 0;    // above the ellipsoid (km)
    Vector3 position_m{};     // Earth-centred Earth-fixed (m), on the WGS-84 ellipsoid
    Vector3 up{};             // the ellipsoid's normal at the station
};

// The station at geodetic latitude `latitude_deg` (degrees), longitude
// `longitude_deg` (degrees east; 0 and 360 are the same place) and altitude
// `altitude_km` above the WGS-84 ellipsoid (km).
StationFrame station_frame(float latitude_deg, float longitude_deg, float altitude_km);

// Where the transmitter of a link is: by position (every constellation
// satellite and every map point) or by direction from the station.
struct TransmitterPlacement {
    Placement form = Placement::position;
    float latitude_deg = 0;   // position given: degrees north
    float longitude_deg = 0;  // position given: degrees east
    float altitude_km = 0;    // both kinds: altitude of the transmitter (km)
    float elevation_deg = 0;  // direction given: elevation from the station (degrees)
    float azimuth_deg = 0;    // direction given: azimuth from north through east (degrees)
};

struct LinkGeometry {
    float distance_m = 0;                // station to transmitter (m)
    RayState ray_state{};                // at the station, along the line of sight
    Vector3 transmitter_position_m{};    // Earth-centred Earth-fixed (m)
    Vector3 line_of_sight{};             // unit vector, station towards transmitter
    Vector3 transmitter_direction{};     // unit vector of the transmitter position
    float elevation_deg = 0;             // seen from the station (degrees)
    float azimuth_deg = 0;               // from north through east, 0 to 360 (degrees)
    bool visible = false;                // elevation not below the mask angle
    // Transmitter latitude and longitude (degrees); for a direction given,
    // the point found on the ray (longitude -180 to 180), which the caller
    // writes back into the link's lists.
    float transmitter_latitude_deg = 0;
    float transmitter_longitude_deg = 0;
};

// Geometry of the link from `station` to the transmitter `placement` for a
// carrier of wave number `wave_number_rad_m` (rad/m), against the station's
// mask elevation angle `mask_angle_deg` (degrees). A transmitter given by
// direction is always visible and keeps the given elevation and azimuth.
LinkGeometry link_geometry(const StationFrame& station, const TransmitterPlacement& placement,
                           float wave_number_rad_m, float mask_angle_deg);

}  // namespace tavo

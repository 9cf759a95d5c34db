// Time of a step, satellite orbits from almanac records, and the geometry of
// a link between the ground station and its transmitter.
//
// Frames: Earth-centred Earth-fixed (x towards longitude 0 on the equator,
// z towards the north pole), the frame of WGS-84. Latitudes, longitudes and
// altitudes of stations and transmitters are geodetic, on the WGS-84
// ellipsoid; the rays keep the ionosphere's own spherical heights.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "ionosphere/ray_state.h"
#include "utilities/vectors.h"
#include "scenario/almanac.h"
#include "scenario/scenario.h"

namespace tavo {

struct Scenario;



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
// Constellations and orbits

// The built-in Galileo constellation: 30 satellites in three planes of nine
// with one spare per plane (PRN 28, 29, 30); satellite_count is 30.
Constellation build_galileo_constellation();

// Eccentric anomaly E (rad) of Kepler's equation E - e sin E = M for the mean
// anomaly `mean_anomaly` (rad) and the eccentricity `eccentricity` (0 <= e < 1),
// by Newton iteration from E = M. Nothing for an eccentricity outside [0, 1),
// a value that is not a finite number, or an iteration that does not settle
// within a bounded number of steps.
std::optional<float> solve_kepler(float mean_anomaly, float eccentricity);

struct SatellitePosition {
    int prn = 0;            // integer part of the slot's PRN; 0 for an empty slot
    Vector3 position_m{};   // Earth-centred Earth-fixed (m); zero when prn <= 0
    Vector3 velocity_m_s{}; // Earth-fixed velocity at the same instant (m/s), the orbit's time derivative
};
using SlotPositions = std::array<SatellitePosition, constellation_slots>;

// The GPS week (weeks from Sunday 6 January 1980) that holds `date`.
int gps_week_of(const CalendarDate& date);

// The full week of an almanac's week number `almanac_week` (written modulo
// 1024 in a YUMA file): the one of its 1024-week cycles nearest `run_week`.
int resolved_almanac_week(int almanac_week, int run_week);

// The date and the seconds of that day of the instant `week_seconds` into the
// GPS week `gps_week`.
struct GpsDate {
    CalendarDate date;
    double seconds_of_day = 0;
};
GpsDate gps_date(int gps_week, double week_seconds);

// Positions and velocities at `t` (seconds of the week) of the satellites of every slot
// (almanac orbit without harmonic corrections). With `gps_week`, the GPS
// week of `t`, the orbits of an almanac read from a file (`dated`) are
// propagated from each record's reference time (its week resolved to the
// cycle nearest `gps_week`, and its time of applicability) over the whole
// time between; otherwise, and for the built-in constellation, the time
// from the time of applicability is wrapped into half a week either side
// (the instant of that time of the week nearest the reference). Slots whose PRN is
// not positive are not computed. An eccentricity outside [0, 1), an orbit
// value that is not a finite number, or a Kepler iteration that does not
// settle raises InputError naming the source of the constellation and the
// record.
SlotPositions satellite_positions(float t, const Constellation& constellation,
                                  std::optional<int> gps_week = std::nullopt);

// Geodetic latitude, longitude and altitude of an Earth-fixed position.
struct GeographicPosition {
    float latitude_deg = 0;   // geodetic, degrees north
    float longitude_deg = 0;  // degrees east, 0 to 360
    float altitude_km = 0;    // above the WGS-84 ellipsoid (km)
};
GeographicPosition geographic_position(const Vector3& position_km);

// One satellite of the list that the satellite loop of a time step visits.
struct TrackedSatellite {
    int slot = 0;                  // constellation slot (0-based)
    int prn = 0;
    Vector3 position_km{};         // Earth-centred Earth-fixed (km)
    Vector3 velocity_m_s{};        // Earth-fixed velocity at the step's instant (m/s)
    GeographicPosition geographic;
};

// The satellites of the constellation with a positive PRN, in slot order, as
// they stand at the current time step, and what the run remembers of them
// between steps (which satellites were ever visible).
class SatelliteList {
public:
    // Takes the positions and velocities of the current time step.
    void update(const SlotPositions& positions);

    // The satellites of the current step; the satellite loop runs over them.
    std::span<const TrackedSatellite> satellites() const { return satellites_; }
    int count() const { return static_cast<int>(satellites_.size()); }

    // Marks a satellite of the current list (index into satellites()) as
    // visible at least once.
    void mark_visible(int index);
    // Whether the satellite of constellation slot `slot` was ever visible.
    bool ever_visible(int slot) const { return ever_visible_.at(slot); }

private:
    std::vector<TrackedSatellite> satellites_;
    std::array<bool, constellation_slots> ever_visible_{};
};

// Carrier frequency of a link (Hz): the scenario's operating frequency, or in
// a Glonass run the carrier of the frequency channel `glonass_channel` in the
// band the scenario asks for (L1 before L2; neither keeps the operating
// frequency).
float carrier_frequency_hz(const Scenario& scenario, float glonass_channel);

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

// The scenario of a run, read from the project's data.txt (or entered through
// the console dialogue), and the per-link lists that go with it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scenario/calendar.h"
#include "scenario/input_limits.h"

namespace tavo {

class TextInput;
class TextOutput;

// Width of the fixed-length texts of a scenario.
inline constexpr std::size_t folder_text_width = 256;
inline constexpr std::size_t file_name_width = 200;
inline constexpr std::size_t station_name_width = 50;

// What a run computes: the effects along the links from the station to its
// transmitters, or maps over a grid of points.
enum class RunKind { links, maps };

// The transmitters of a links run; a scenario holds one kind.
enum class TransmitterKind { none, fixed_point, trajectory, gps, glonass, galileo };
constexpr bool is_constellation(TransmitterKind kind) {
    return kind == TransmitterKind::gps || kind == TransmitterKind::glonass || kind == TransmitterKind::galileo;
}

// How a transmitter's place is given: by position (latitude, longitude,
// altitude) or by direction from the station (azimuth, elevation, altitude).
enum class Placement { position, direction };

// The forms of the points of a trajectory file, numbered as data.txt gives
// them: Earth-centred x, y, z (m), geographic position, or direction.
enum class TrajectoryForm { earth_centred = 1, geographic = 2, direction = 3 };
constexpr Placement placement_of(TrajectoryForm form) {
    return form == TrajectoryForm::direction ? Placement::direction : Placement::position;
}

// The maps of a map run, numbered as "#maps_coordinates" gives them.
enum class MapKind { scintillation = 1, tec = 2, tec_and_scintillation = 3 };
constexpr bool has_tec_map(MapKind kind) { return kind != MapKind::scintillation; }
constexpr bool has_scintillation_maps(MapKind kind) { return kind != MapKind::tec; }

// The Glonass band whose carriers follow from the satellites' channels.
enum class GlonassBand { none, l1, l2 };

// Largest map grid read (the table of input limits gives the reason).
inline constexpr int max_map_points = static_cast<int>(map_points_limit.high);

// The grid of a map run: latitudes first, longitudes varying fastest.
struct MapGrid {
    float latitude_start_deg = 0;
    float latitude_step_deg = 0;
    int latitude_count = 0;
    float longitude_start_deg = 0;
    float longitude_step_deg = 0;
    int longitude_count = 0;

    bool operator==(const MapGrid&) const = default;
};

// Tracking-loop characteristics of the ground station's receiver.
struct Receiver {
    float mask_angle = 5.0f;                  // elevation mask (degrees)
    float temperature_c = 0.0f;               // receiver temperature (degrees Celsius)
    float bandwidth_pll_hz = 10.0f;           // phase-locked loop bandwidth (Hz)
    float bandwidth_dll_hz = 10.0f;           // delay-locked loop bandwidth (Hz)
    float integration_time_s = 0.01f;         // predetection integration time (s)
    float loop_order = 3.0f;                  // order of the phase-locked loop
    float oscillator_noise = 0.122f;          // phase noise of the oscillator (rad)
    float loop_natural_frequency_hz = 1.91f;  // natural frequency of the loop (Hz)
    float correlator_spacing = 0.1f;          // early-late spacing (chips)
    float chip_length_m = 293.0523f;          // length of one code chip (m)
    float insertion_loss_db = 2.5f;           // losses between antenna and receiver (dB)

    bool operator==(const Receiver&) const = default;
};

struct Scenario {
    // Kind of run.
    RunKind run_kind = RunKind::links;
    MapKind map_kind = MapKind::tec;  // of a map run
    bool scintillations = false;
    int screen_realisations = 1;  // realisations of each link's phase screen averaged

    // Transmitters and links.
    TransmitterKind transmitter_kind = TransmitterKind::none;
    Placement placement = Placement::position;  // of the fixed point or the trajectory's points
    GlonassBand glonass_band = GlonassBand::none;
    int link_count = 0;
    int link_capacity = 0;
    std::string almanac_file = std::string(folder_text_width, ' ');  // as written in data.txt

    // Time span. The step times count from start_week_seconds (GPS week,
    // Sunday 0 h) and, for trajectories, from start_clock_hours.
    int time_step_count = 0;
    float time_step_hours = 0;
    float start_week_seconds = 0;
    float start_clock_hours = 0;
    int year = 0;
    int month = 0;
    int day_of_month = 0;
    CalendarDate first_step_date;  // UT date of the first time step; later steps follow from it
    // GPS time less UTC (s) when the times of #time are GPS time (the leap
    // seconds at the start); 0 when they are UT.
    int gps_minus_utc_seconds = 0;
    int map_weekday = 0;      // weekday index of the map date (0 sunday .. 6 saturday)
    float map_ut_hours = 0;   // universal time of a map (hours)

    // Ionosphere and link budget.
    float flux = 0;                     // solar flux F10.7
    float transmitted_power_db = 20.0f; // 10 log10 of the transmitted power in watts
    float frequency_hz = 0;             // carrier (Hz); 0 in a Glonass run (per-satellite carriers)
    float frequency_step_hz = 0;
    float atmospheric_losses_db = 0.5f;
    bool transmitter_gain_pattern = true;

    // The ground station (a scenario holds one).
    bool station_defined = false;
    int station_count = 0;
    std::string station_name = std::string(station_name_width, ' ');
    float station_latitude = 0;    // geodetic latitude (degrees)
    float station_longitude = 0;   // longitude, 0 to 360 (degrees)
    float station_altitude_km = 0; // altitude (km); data.txt holds it in metres
    Receiver receiver;

    MapGrid map_grid;

    // Field by field: the two scenario files of a project give the same record.
    bool operator==(const Scenario&) const = default;
};

// Per-link lists, one entry per link (or satellite slot, or map point).
struct LinkLists {
    std::vector<float> latitude;    // transmitter latitude (degrees)
    std::vector<float> longitude;   // transmitter longitude (degrees)
    std::vector<float> altitude;    // transmitter altitude (km)
    std::vector<float> elevation;   // direction from the station (degrees)
    std::vector<float> azimuth;     // direction from the station (degrees)
    std::vector<float> time_hours;  // time of a trajectory point (hours)
    std::vector<float> local_time;  // local time at the station (hours)

    explicit LinkLists(int capacity = 0);
    std::size_t size() const { return latitude.size(); }
    void clear_entries();

    bool operator==(const LinkLists&) const = default;
};

// The time span as entered and the time references asked for ("#tgps",
// "#UT", "#SLT"); both readers of a scenario apply them at the end.
struct TimeSpan {
    int weekday_index = 0;  // 0 sunday .. 6 saturday
    float start_hours = 0;  // clock time of the start (hours)
    float end_hours = 0;    // clock time of the end (hours)
    CalendarDate start_date;
    CalendarDate end_date;

    // From the start to the end (hours); the end may be days later.
    float length_hours() const;
};

// The limits of the values read are in the table of scenario/input_limits.h.
inline constexpr int max_span_days = static_cast<int>(trajectory_time_limit.high / 24);

struct TimeReference {
    bool gps_time = false;
    bool universal_time = false;
    bool solar_local_time = false;
};

// Sets start_week_seconds, start_clock_hours (the universal time of the
// start), first_step_date and gps_minus_utc_seconds from the time span, in the order GPS time,
// universal time, solar local time.
void apply_time_reference(const TimeReference& reference, const TimeSpan& span, Scenario& scenario);

// The input-data echo to the history file. `frequency_hz` is the frequency
// kept by the reader (0 when none was given); `show_links` is false for a map
// scenario, whose echo leaves out the source and the stations.
void write_input_echo(const Scenario& scenario, const TimeReference& reference, const TimeSpan& span,
                      float frequency_hz, bool show_links, TextOutput& history);

// What the first pass over data.txt learns.
struct ScenarioPrescan {
    int link_capacity = 0;
    int time_step_count = 0;  // set only for a trajectory
    TransmitterKind transmitter_kind = TransmitterKind::none;
};

// First pass over "<project_folder>data.txt" (missing file: empty scenario).
// Writes the path of the file twice to the console.
ScenarioPrescan prescan_scenario(std::string_view project_folder, TextOutput& console);

// What the full reader has to say beyond the scenario: warnings about lines
// it read leniently, and what a run of the scenario lacks. Each names the
// file, and the line where there is one.
struct ScenarioNotes {
    std::vector<std::string> warnings;
    std::vector<std::string> missing;
};

// Full reader: fills `scenario` (whose prescan fields and caller-owned fields
// are kept as given) and `links` (sized by the prescan), writes the flux
// messages to the console and the input-data echo to `history`.
ScenarioNotes read_scenario(std::string_view project_folder, Scenario& scenario, LinkLists& links, TextOutput& console,
                   TextOutput& history);

// A project's data.txt read in both passes, as a run reads it: the pre-scan
// sizes the per-link lists, then the full reader fills the scenario and them.
struct ProjectScenario {
    Scenario scenario;
    LinkLists links;
    ScenarioNotes notes;
};
ProjectScenario read_project_scenario(std::string_view project_folder, TextOutput& console, TextOutput& history);

// A scenario in data.txt's records that comes from elsewhere than the
// project's data.txt (scenario.toml, converted): `name` names it in the
// messages, and the decimal degrees data.txt's whole arc-seconds cannot hold
// replace the angles of its records.
struct ScenarioText {
    std::string file;  // as the console names it
    std::string name;
    std::string records;
    std::optional<double> station_latitude_deg;
    std::optional<double> station_longitude_deg;
    std::optional<MapGrid> map_grid_deg;  // start and step of each axis (its counts are the records')
};
ProjectScenario read_scenario_text(std::string_view project_folder, const ScenarioText& text, TextOutput& console,
                                   TextOutput& history);

// Refuses, before any ray is traced, a scenario of links or maps whose
// carrier is 0 Hz (no frequency keyword, or a band the reader does not know):
// the wave number would be 0. A Glonass run with the L1 or L2 band takes its
// carriers from the channels. `source` names the scenario in the message.
void require_carrier_frequency(const Scenario& scenario, std::string_view source);

// A file named in a scenario (an almanac, a trajectory): an absolute name as
// written; a relative one from the folder of the scenario file, the project
// folder, so that a project runs from any working folder. Where that file does
// not exist but the name is found from the working folder (the older rule),
// that one, and `warning` (when given) says to move it or name it absolutely.
std::string located_file(std::string_view name, std::string_view project_folder, std::string* warning = nullptr);

// Reads the points of a trajectory file of form `form` from the project folder
// into `links`; every one of the `link_capacity` points must be present.
void read_trajectory_file(std::string_view project_folder, std::string_view file_name, TrajectoryForm form,
                          int link_capacity, LinkLists& links);

}  // namespace tavo

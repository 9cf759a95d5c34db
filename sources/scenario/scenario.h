// The scenario of a run, read from the project's data.txt (or entered through
// the console dialogue), and the per-link lists that go with it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "link/pierce_point.h"
#include "link/receiver.h"
#include "link/transmitter.h"
#include "map_values/map_grid.h"
#include "platform/text_file.h"
#include "scenario/input_limits.h"
#include "utilities/calendar.h"

namespace tavo {

// Width of the fixed-length texts of a scenario.
inline constexpr std::size_t folder_text_width = 256;
inline constexpr std::size_t file_name_width = 200;
inline constexpr std::size_t station_name_width = 50;

// What a run computes: the effects along the links from the station to its
// transmitters, or maps over a grid of points.
enum class RunKind { links, maps };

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

// The palette of a map run's pictures ("#map_palette"): perceptual, whose
// lightness rises with the value, or the rainbow of the scenes. The scenes
// keep the rainbow either way.
enum class MapPalette { perceptual, rainbow };

// Largest map grid read (the table of input limits gives the reason).
inline constexpr int max_map_points = static_cast<int>(map_points_limit.high);

// A file of real orbits a scenario names, and the satellites taken from it.
enum class OrbitFileKind { navigation, precise, two_line_elements };
struct OrbitFile {
    OrbitFileKind kind = OrbitFileKind::navigation;
    std::string file;                    // located as the other files named are (located_file)
    // Empty: every satellite. Else system letters ("G", "E", "C", "R", "J") and
    // satellites ("G05"), or for TLE catalogue numbers and names, as written.
    std::vector<std::string> selection;

    bool operator==(const OrbitFile&) const = default;
};
// The data.txt keyword of each kind of orbit file.
constexpr std::string_view orbit_file_keyword(OrbitFileKind kind) {
    return kind == OrbitFileKind::navigation ? "#navigation_file"
           : kind == OrbitFileKind::precise  ? "#sp3_file"
                                             : "#tle_file";
}

// A carrier of the links as #frequency names it: a band, or Other with its
// frequency. A Glonass L1 or L2 band has no frequency of its own (each
// satellite's follows from its channel).
struct Carrier {
    std::string name;  // the band ("L1", "E5a"), or for Other its frequency in MHz ("1600")
    float frequency_hz = 0;
    GlonassBand glonass_band = GlonassBand::none;

    bool operator==(const Carrier&) const = default;
};

struct Scenario {
    // Kind of run.
    RunKind run_kind = RunKind::links;
    MapKind map_kind = MapKind::tec;  // of a map run
    MapPalette map_palette = MapPalette::perceptual;  // of a map run's pictures
    bool scintillations = false;
    int screen_realisations = 1;  // realisations of each link's phase screen averaged
    float shell_height_km = default_shell_height_km;  // of the links' pierce points (km)
    // #scintillation_series: the links of the steps at these UT hours get a
    // time series of their received field.
    struct SeriesPlan {
        double duration_s = 0;
        double sample_rate_hz = 0;
        std::vector<float> ut_hours;
        bool operator==(const SeriesPlan&) const = default;
    };
    std::optional<SeriesPlan> scintillation_series;

    // Transmitters and links.
    TransmitterKind transmitter_kind = TransmitterKind::none;
    Placement placement = Placement::position;  // of the fixed point or the trajectory's points
    GlonassBand glonass_band = GlonassBand::none;
    int link_count = 0;
    int link_capacity = 0;
    std::string almanac_file = std::string(folder_text_width, ' ');  // as written in data.txt
    std::vector<OrbitFile> orbit_files;  // of a run of kind orbit_files, in the order given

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
    // Every carrier of a links run, in the order #frequency gives them; the
    // first is the one of frequency_hz and glonass_band. Empty when no
    // #frequency was read.
    std::vector<Carrier> carriers;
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
    MapIntegration map_integration = MapIntegration::ray;  // of a TEC map's points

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

// The input-data echo, the text of the history file. `frequency_hz` is the
// frequency kept by the reader (0 when none was given); `show_links` is false
// for a map scenario, whose echo leaves out the source and the stations.
std::string input_echo(const Scenario& scenario, const TimeReference& reference, const TimeSpan& span,
                       float frequency_hz, bool show_links);

// What a reader of a scenario has to say besides the scenario, each note a
// typed value. The readers write nothing: the run writes the notes, in the
// order of the list, where it always has.
enum class NoteKind {
    console_line,  // a line for the console (the file's path, a flux set to 65)
    input_echo,    // the input-data echo, a text for the history file as it is
    warning,       // a line read leniently; names the file, and the line where there is one
    missing,       // what a run of the scenario lacks (a scenario of no keyword, of no #time)
};
struct ScenarioNote {
    NoteKind kind;
    std::string text;

    bool operator==(const ScenarioNote&) const = default;
};
// The notes of a reading, in the order they are written: the console lines,
// the echo, the warnings, then what is missing.
struct ScenarioNotes {
    std::vector<ScenarioNote> list;

    void add(NoteKind kind, std::string text) { list.push_back({kind, std::move(text)}); }
    void append(const ScenarioNotes& more) { list.insert(list.end(), more.list.begin(), more.list.end()); }
    std::vector<std::string> of_kind(NoteKind kind) const;
    std::vector<std::string> warnings() const { return of_kind(NoteKind::warning); }
    std::vector<std::string> missing() const { return of_kind(NoteKind::missing); }
};

// A scenario file refused, with the notes of the reading before the refusal:
// the console lines of those are written before the message, as a run always
// showed them.
class ScenarioError : public InputError {
public:
    ScenarioError(const std::string& what, ScenarioNotes before) : InputError(what), before_(std::move(before)) {}
    const ScenarioNotes& notes_before() const { return before_; }

private:
    ScenarioNotes before_;
};

// What the first pass over data.txt learns.
struct ScenarioPrescan {
    int link_capacity = 0;
    int time_step_count = 0;  // set only for a trajectory
    TransmitterKind transmitter_kind = TransmitterKind::none;
    ScenarioNotes notes;  // the path of the file, twice, for the console
};

// First pass over "<project_folder>data.txt" (missing file: empty scenario);
// a refusal is a ScenarioError holding the notes before it.
ScenarioPrescan prescan_scenario(std::string_view project_folder);

// Full reader: fills `scenario` (whose prescan fields and caller-owned fields
// are kept as given) and `links` (sized by the prescan). Its notes: the flux
// messages for the console, the input-data echo, the warnings about lines it
// read leniently and what a run of the scenario lacks.
ScenarioNotes read_scenario(std::string_view project_folder, Scenario& scenario, LinkLists& links);

// A project's data.txt read in both passes, as a run reads it: the pre-scan
// sizes the per-link lists, then the full reader fills the scenario and them.
// A refusal is a ScenarioError holding the notes before it.
struct ProjectScenario {
    Scenario scenario;
    LinkLists links;
    ScenarioNotes notes;
};
ProjectScenario read_project_scenario(std::string_view project_folder);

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
    // The line of each key of the file the records come from (0: none), for
    // the messages that name the key.
    std::vector<std::pair<std::string, int>> key_lines;
};
ProjectScenario read_scenario_text(std::string_view project_folder, const ScenarioText& text);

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

// Reads the points of a trajectory file of form `form` (found as located_file finds it) into
// `links`; every one of the `link_capacity` points must be present.
void read_trajectory_file(std::string_view project_folder, std::string_view file_name, TrajectoryForm form,
                          int link_capacity, LinkLists& links);

}  // namespace tavo

// The scenario file data.txt: its first pass, its full reader, trajectory
// files and the input-data echo.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <sstream>

#include "platform/free_format.h"
#include "platform/layout.h"
#include "platform/text_file.h"
#include "scenario/almanac.h"
#include "scenario/input_limits.h"
#include "scenario/scenario.h"
#include "scenario/scenario_texts.h"
#include "utilities/constants.h"
#include "utilities/ellipsoid.h"
#include "utilities/text_and_statistics.h"

namespace tavo {

namespace {

// A carrier in MHz as a message writes it: "1561.098".
std::string megahertz_text(float frequency_hz) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", frequency_hz / 1e6);
    return text;
}

// The band line of #frequency, read whole: it may list several carriers.
constexpr std::size_t carrier_line_width = 200;

// Text lines of dates are read as their first 80 characters, as keyword
// lines are (keyword_of).
constexpr std::size_t keyword_line_width = 80;

bool matches(std::string_view keyword, std::string_view literal) { return keyword_matches(keyword, literal); }

std::string data_file_path(std::string_view project_folder) { return std::string(trimmed(project_folder)) + "data.txt"; }

// A value group of reals taken as 32-bit reals: a number beyond their range
// would turn into an infinity, and is refused on its line.
std::vector<float> read_singles(TextInput& file, std::size_t count, std::string_view expected) {
    std::vector<float> singles;
    for (const double value : read_reals(file, count, expected)) {
        if (!(std::fabs(value) <= std::numeric_limits<float>::max()))
            file.fail(std::string(expected) + ", a number within the range of a 32-bit real, found" +
                      free_format_line({value}));
        singles.push_back(static_cast<float>(value));
    }
    return singles;
}
float read_single(TextInput& file, std::string_view expected) { return read_singles(file, 1, expected)[0]; }

// A value outside its row of the table of input limits is refused on its
// line, in the words every face of the program uses.
template <typename Real>
Real within_limit(Real value, const InputLimit& limit, const TextInput& file) {
    if (const std::optional<std::string> fault = limit_fault(limit, value)) throw InputError(file.where() + ": " + *fault);
    return value;
}

// A carrier given in MHz, in Hz.
float crossing_carrier_hz(float megahertz, const TextInput& file) {
    return within_limit(megahertz, carrier_limit, file) * 1e6f;
}

float transmitter_altitude(float altitude_km, const TextInput& file) {
    return within_limit(altitude_km, transmitter_altitude_limit, file);
}

// A file named on the current line of data.txt; a name that is not a readable
// file is refused with the line that names it.
TextInput open_named_file(const TextInput& scenario_file, const std::string& name, std::string_view project_folder,
                          std::string_view what, ScenarioNotes* notes = nullptr) {
    std::string warning;
    const std::string path = located_file(name, project_folder, &warning);
    if (notes && !warning.empty()) notes->add(NoteKind::warning, warning);
    try {
        return TextInput::open(path);
    } catch (const InputError& error) {
        scenario_file.fail(std::string(what) + " that can be read (" + error.what() + ")");
    }
}

// The keywords a run cannot do without: the file is lenient about them, the
// run is not.
struct GivenKeywords {
    bool keyword_lines = false;
    bool time = false;
    bool flux = false;
    bool map_flux = false;
    bool map_date = false;
};

std::vector<std::string> missing_for_a_run(const Scenario& s, const TimeReference& reference,
                                           const GivenKeywords& given, const std::string& file) {
    std::vector<std::string> missing;
    const auto lacks = [&](const std::string& what) { missing.push_back(file + ": " + what); };
    if (!given.keyword_lines) {
        lacks("no keyword line: the scenario is empty");
        return missing;
    }
    if (s.run_kind == RunKind::maps) {
        if (!given.map_date) lacks("no #date: a map needs its date and universal time");
        if (!given.map_flux) lacks("no #maps_flux_number: a map needs the solar flux F10.7");
        return missing;
    }
    if (s.transmitter_kind == TransmitterKind::trajectory && s.link_count == 0)
        lacks("the trajectory file holds no point");
    else if (!is_constellation(s.transmitter_kind) && s.transmitter_kind != TransmitterKind::orbit_files &&
             s.link_count == 0)
        lacks("no transmitter (#gps, #glonass, #galileo, #navigation_file, #sp3_file, #tle_file, #fixed_point, "
              "#orbit_trajectory) and no #maps_coordinates");
    if (!s.station_defined) lacks("no #receiver: a links run needs its ground station");
    if (!given.time) lacks("no #time: a links run needs its date and time span");
    if (!reference.gps_time && !reference.universal_time && !reference.solar_local_time)
        lacks("no time reference (#UT, #SLT or #tgps): the times of #time would mean nothing");
    if (!given.flux) lacks("no #flux_number: the ionosphere needs the solar flux F10.7");
    return missing;
}

// The two grid lines of "#maps_coordinates": start and step of the axis in
// degrees, minutes and seconds, then its number of points. The counts size
// the per-link lists, so a grid without points or beyond max_map_points
// points is refused before any list is made.
struct MapAxes {
    std::vector<int> latitude, longitude;
};
std::vector<int> read_map_axis(TextInput& file, const std::string& axis) {
    const std::vector<int> line = read_integers(file, 7, "the " + axis + " line of the map grid (seven integers)");
    within_limit(static_cast<double>(line[6]), map_points_limit, file);
    return line;
}
MapAxes read_map_axes(TextInput& file) {
    MapAxes axes{read_map_axis(file, "latitude"), {}};
    axes.longitude = read_map_axis(file, "longitude");
    within_limit(static_cast<double>(axes.latitude[6]) * axes.longitude[6], map_points_limit, file);
    return axes;
}


// A line of the "#time" and "#date" keywords: a weekday name, then day of
// month, month, year, hours, minutes, seconds.
struct DatedLine {
    int weekday_index;
    std::array<int, 6> values;  // day of month, month, year, hours, minutes, seconds

    CalendarDate date() const { return {values[2], values[1], values[0]}; }
    float clock_hours() const { return degrees_minutes_seconds(values[3], values[4], values[5]); }
};

std::string date_text(const CalendarDate& date) {
    return std::to_string(date.day_of_month) + " " + std::to_string(date.month) + " " + std::to_string(date.year);
}

// The weekday sets the time of the GPS week and the date the month of the
// ionosphere; a weekday that is not the date's is used, with a warning.
DatedLine read_dated_line(TextInput& file, std::string_view expected, std::vector<std::string>& warnings) {
    const std::string line = read_text_line(file, keyword_line_width, expected);
    const std::optional<Weekday> weekday = weekday_at_start(line);
    if (!weekday)
        file.fail(std::string(expected) + ": a weekday name (sunday .. saturday) first, found \"" +
                  std::string(trimmed(line)) + "\"");
    const std::vector<std::string> words = split_words(std::string_view(line).substr(weekday->name_length));
    DatedLine dated{weekday->index, {}};
    for (std::size_t k = 0; k < dated.values.size(); ++k) {
        if (k >= words.size() || !parse_integer(words[k], dated.values[k]))
            file.fail(std::string(expected) + ": six integers after the weekday (day month year hours minutes seconds)");
    }
    if (const std::optional<std::string> fault = dated_values_fault(dated.values))
        file.fail(std::string(expected) + ": " + *fault);
    const CalendarDate date = dated.date();
    if (const int actual = weekday_of(date); actual != weekday->index)
        warnings.push_back(file.where() + ": " + std::string(weekday_name(weekday->index)) + " is not the weekday of " +
                           date_text(date) + " (a " + std::string(weekday_name(actual)) +
                           "); the weekday is used, it sets the time of the GPS week");
    return dated;
}

long long clock_seconds(long long hours, long long minutes, long long seconds) {
    return hours * 3600 + minutes * 60 + seconds;
}

// hh:mm:ss of `seconds` (0 to a day).
std::string clock_text(long long seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

// From the start line to the end line of a time span (s); the dates count
// when both exist, as in TimeSpan::length_hours.
long long span_length_seconds(const TimeSpan& span, const DatedLine& start, const DatedLine& end) {
    const bool dated = is_calendar_date(span.start_date) && is_calendar_date(span.end_date);
    const long long days = dated ? day_number(span.end_date) - day_number(span.start_date) : 0;
    return days * 86400 + clock_seconds(end.values[3], end.values[4], end.values[5]) -
           clock_seconds(start.values[3], start.values[4], start.values[5]);
}

// The date and clock time `after_seconds` after the start line `start` of a
// span starting on `start_date`.
std::string instant_text(const CalendarDate& start_date, const DatedLine& start, long long after_seconds) {
    const long long since_midnight = clock_seconds(start.values[3], start.values[4], start.values[5]) + after_seconds;
    const long long days = since_midnight >= 0 ? since_midnight / 86400 : -((86399 - since_midnight) / 86400);
    const CalendarDate date = is_calendar_date(start_date) ? date_after(start_date, days) : start_date;
    return date_text(date) + " " + clock_text(since_midnight - days * 86400);
}

// The ionosphere maps take fluxes from 65 to 193: a flux outside is used as
// the nearer bound, with a warning naming its line. A flux below 65 is also
// said on the console, as it always was; a higher one is kept in the
// scenario (the model takes it as 193).
float read_flux(std::string_view expected, std::string_view console_message, TextInput& file, ScenarioNotes& notes,
                std::vector<std::string>& warnings) {
    const float flux = within_limit(read_single(file, expected), flux_limit, file);
    if (const std::optional<std::string> warning = limit_warning(flux_limit, flux))
        warnings.push_back(file.where() + ": " + *warning);
    if (flux >= static_cast<float>(flux_limit.used_low)) return flux;
    notes.add(NoteKind::console_line, free_format_line({console_message}));
    return static_cast<float>(flux_limit.used_low);
}

// Trajectory point of form 1: Earth-centred x, y, z (m) to geodetic
// latitude, longitude (degrees, 0 to 360) and altitude above the WGS-84
// ellipsoid (km), the frame the links place their transmitters in.
struct GeographicPoint {
    float latitude_deg, longitude_deg, altitude_km;
};
GeographicPoint from_earth_centred(float x, float y, float z) {
    const GeodeticPosition geodetic = geodetic_position({x, y, z});
    return {geodetic.latitude_deg, geodetic.longitude_deg, geodetic.height_km};
}

// The next point of a trajectory file: a line of four numbers (blank lines
// are skipped, words after the four numbers are ignored, a fifth number is
// refused: the line is not of the file's form); nothing at the end.
std::optional<std::array<double, 4>> read_trajectory_line(TextInput& file) {
    while (const std::optional<std::string> line = file.next_line()) {
        const std::vector<std::string> words = split_words(*line);
        if (words.empty()) continue;
        std::array<double, 4> values{};
        for (std::size_t k = 0; k < values.size(); ++k) {
            if (k >= words.size()) file.fail("four numbers on each line of a trajectory file");
            if (!parse_real(words[k], values[k]) || !std::isfinite(values[k]) ||
                !(std::fabs(values[k]) <= std::numeric_limits<float>::max()))
                file.fail("numbers of a trajectory point, found \"" + words[k] + "\"");
        }
        if (double fifth = 0; words.size() > values.size() && parse_real(words[values.size()], fifth))
            file.fail("four numbers on each line of a trajectory file, found a fifth one, \"" + words[values.size()] +
                      "\"");
        return values;
    }
    return std::nullopt;
}

// Reads the points of a trajectory file into the lists; the direction form
// fills the direction lists. Returns the number of points read.
std::size_t read_trajectory_points(TextInput& file, TrajectoryForm form, std::size_t count, bool stop_at_end,
                                   LinkLists& links) {
    std::size_t read = 0;
    for (; read < count; ++read) {
        const std::optional<std::array<double, 4>> point = read_trajectory_line(file);
        if (!point) {
            if (stop_at_end) return read;
            file.fail("trajectory point " + std::to_string(read + 1) + " of " + std::to_string(count) +
                      " (four numbers)");
        }
        const std::array<float, 4> values{static_cast<float>((*point)[0]), static_cast<float>((*point)[1]),
                                          static_cast<float>((*point)[2]), static_cast<float>((*point)[3])};
        if (form == TrajectoryForm::earth_centred) {
            const GeographicPoint geographic = from_earth_centred(values[0], values[1], values[2]);
            links.latitude[read] = geographic.latitude_deg;
            links.longitude[read] = geographic.longitude_deg;
            links.altitude[read] = transmitter_altitude(geographic.altitude_km, file);
        } else if (form == TrajectoryForm::direction) {
            links.azimuth[read] = within_limit(values[0], azimuth_limit, file);
            links.elevation[read] = within_limit(values[1], elevation_limit, file);
            links.altitude[read] = transmitter_altitude(values[2], file);
        } else {
            links.latitude[read] = within_limit(values[0], latitude_limit, file);
            links.longitude[read] = within_limit(values[1], longitude_limit, file);
            links.altitude[read] = transmitter_altitude(values[2], file);
        }
        // A point's time spans the plots' time axis: it is bounded as a time span is.
        links.time_hours[read] = within_limit(values[3], trajectory_time_limit, file);
    }
    return read;
}

// The transmitters of a run are of one kind; the per-link lists are sized
// for it, so a second kind in the same file is refused.
struct TransmitterKeyword {
    TransmitterKind kind;
    std::string keyword;  // as written, without trailing blanks
    int line = 0;
};

const Layout echo_title{R"~(/,/,50X,"TAVO v )~" TAVO_VERSION R"~(",/,/,50X,"input data",/,/)~"};
const Layout echo_constellation{R"~(/,A)~"};
const Layout echo_source{R"~(/,/,"Source Characteristics",/,/,5X,"Transmitted power = ",F7.3," dB",/,/)~"};
const Layout echo_frequency{R"~(/,"frequency =",F9.2," MHz",/)~"};

// What the full reader gathers over data.txt besides the scenario and the lists.
struct ScenarioReading {
    std::string_view project_folder;
    TextInput& file;
    Scenario& s;
    LinkLists& links;
    ScenarioNotes& notes;  // the console lines as they come; the rest is added at the end
    const ScenarioText* exact = nullptr;  // decimal degrees that replace the records' angles
    TimeReference reference{};
    TimeSpan span{};
    float kept_frequency_hz = 0;
    std::string carriers_line{};  // where the last #frequency's values end, for the messages
    bool after_frequency_values = false;  // no line but blank ones since the values of #frequency
    std::vector<std::string> warnings{};
    GivenKeywords given{};
    std::string integration_line{};  // where #maps_integration was read, if it was
};

// What the pre-scan learns from the keywords that size the per-link lists.
struct ScenarioSizing {
    std::string_view project_folder;
    TextInput& file;
    ScenarioPrescan& prescan;
};

void read_project_name(ScenarioReading& r) { read_words(r.file, 1, "the project name"); }

void read_almanac_keyword(ScenarioReading& r, TransmitterKind constellation) {
    const std::string name = read_text_line(r.file, file_name_width, "the almanac file name");
    r.s.transmitter_kind = constellation;
    r.s.placement = Placement::position;
    std::string warning;
    const std::string almanac = located_file(name, r.project_folder, &warning);
    if (!warning.empty()) r.notes.add(NoteKind::warning, warning);
    r.s.almanac_file = fixed_text(almanac, std::max(folder_text_width, almanac.size()));
}
void read_gps(ScenarioReading& r) { read_almanac_keyword(r, TransmitterKind::gps); }
void read_glonass(ScenarioReading& r) { read_almanac_keyword(r, TransmitterKind::glonass); }

// An orbit file, then on the next line (unless it is blank or a keyword) the
// systems or satellites to take from it. Several orbit files add up.
void read_orbit_file(ScenarioReading& r, OrbitFileKind kind) {
    const std::string noun(orbit_file_noun(kind));
    const std::string name(trimmed(read_text_line(r.file, file_name_width, "the " + noun + " name")));
    if (name.empty()) r.file.fail("the " + noun + " name, found a blank line");
    OrbitFile orbit{kind, located_file(name, r.project_folder), {}};
    const std::string* next = r.file.peek_line();
    if (next && !next->empty() && (*next)[0] != '#' && !split_words(*next).empty()) {
        const std::string expected = kind == OrbitFileKind::two_line_elements
                                         ? "the satellites to take from the TLE file (catalogue numbers or names)"
                                         : "the systems or satellites to take from the " + noun +
                                               " (G, E, C, R, J, or satellites such as G05 E11)";
        const std::string line = r.file.read_line(expected);
        const std::optional<std::vector<std::string>> words = selection_words(line);
        if (!words) r.file.fail(expected + ", found a quote left open in \"" + std::string(trimmed(line)) + "\"");
        if (const std::optional<std::string> fault = orbit_selection_fault(kind, *words))
            r.file.fail(expected + ", found " + *fault);
        orbit.selection = *words;
    }
    r.s.transmitter_kind = TransmitterKind::orbit_files;
    r.s.placement = Placement::position;
    r.s.orbit_files.push_back(std::move(orbit));
}
void read_navigation_file(ScenarioReading& r) { read_orbit_file(r, OrbitFileKind::navigation); }
void read_sp3_file(ScenarioReading& r) { read_orbit_file(r, OrbitFileKind::precise); }
void read_tle_file(ScenarioReading& r) { read_orbit_file(r, OrbitFileKind::two_line_elements); }

void read_galileo(ScenarioReading& r) {
    r.s.transmitter_kind = TransmitterKind::galileo;
    r.s.placement = Placement::position;
}

void read_fixed_point(ScenarioReading& r) {
    const std::vector<float> point =
        read_singles(r.file, 3, "the fixed point: latitude, longitude (degrees) and altitude (km)");
    within_limit(point[0], latitude_limit, r.file);
    within_limit(point[1], longitude_limit, r.file);
    transmitter_altitude(point[2], r.file);
    if (r.links.size() >= 1) {
        r.links.latitude[0] = point[0];
        r.links.longitude[0] = point[1];
        r.links.altitude[0] = point[2];
    }
    r.s.transmitter_kind = TransmitterKind::fixed_point;
    r.s.placement = Placement::position;
    r.s.link_count = 1;
}

void read_orbit_trajectory(ScenarioReading& r) {
    Scenario& s = r.s;
    const std::string name = read_text_line(r.file, file_name_width, "the trajectory file name");
    const int form = read_integer(r.file, "the trajectory file form (1, 2 or 3)");
    if (form < 1 || form > 3) r.file.fail("a trajectory file form of 1, 2 or 3, found " + std::to_string(form));
    const TrajectoryForm trajectory_form = static_cast<TrajectoryForm>(form);
    TextInput trajectory = open_named_file(r.file, name, r.project_folder, "a trajectory file", &r.notes);
    read_trajectory_points(trajectory, trajectory_form, r.links.size(), /*stop_at_end=*/true, r.links);
    s.transmitter_kind = TransmitterKind::trajectory;
    s.placement = placement_of(trajectory_form);
    s.link_count = s.link_capacity;
}

void read_power_transmitted(ScenarioReading& r) {
    const float power_w = read_single(r.file, "the transmitted power (W)");
    r.s.transmitted_power_db =
        10.0f * std::log10(within_limit(power_w, transmitted_power_limit, r.file));
}

// The bands are the leading words of their line, each a band name or Other;
// the first other word starts a comment. A word that only starts with a
// band's name ("L1XYZ") is no band. Each Other takes its frequency (MHz) from
// the value group that follows, in order.
void read_frequency(ScenarioReading& r) {
    Scenario& s = r.s;
    const std::string line = read_text_line(r.file, carrier_line_width,
                                            "the frequency band (" + std::string(band_names_listed()) + ")");
    std::vector<std::string> bands;
    for (const std::string& word : split_words(line)) {
        if (word != "Other" && !named_band(word)) break;
        bands.push_back(word);
    }
    if (bands.empty())
        r.file.fail("a frequency band " + std::string(band_names_listed()) + ", found \"" +
                    std::string(trimmed(line)) + "\"");
    const auto others = static_cast<std::size_t>(std::count(bands.begin(), bands.end(), "Other"));
    std::vector<float> megahertz;
    if (others == 1) megahertz.push_back(read_single(r.file, "the frequency (MHz)"));
    else if (others > 1) megahertz = read_singles(r.file, others, "the frequencies (MHz) of the Other carriers");
    // A later #frequency replaces an earlier one, a Glonass band too.
    std::vector<Carrier> carriers;
    std::size_t next_other = 0;
    for (const std::string& band : bands) {
        Carrier carrier{band, 0, GlonassBand::none};
        if (band == "Other") {
            carrier.frequency_hz = crossing_carrier_hz(megahertz[next_other++], r.file);
            carrier.name = other_carrier_name(carrier.frequency_hz);
        } else if (s.transmitter_kind == TransmitterKind::glonass && band == "L1") {
            carrier.glonass_band = GlonassBand::l1;
        } else if (s.transmitter_kind == TransmitterKind::glonass && band == "L2") {
            carrier.glonass_band = GlonassBand::l2;
        } else {
            const NamedBand named = *named_band(band);
            if (const std::optional<std::string_view> current = current_name_of_old_band(named.name))
                r.warnings.push_back(r.file.where() + ": " + std::string(named.name) + " is an old name of " +
                                     std::string(*current) + ", read as " + std::string(*current) + " (" +
                                     megahertz_text(named.frequency_hz) + " MHz)");
            carrier.frequency_hz = named.frequency_hz;
        }
        for (const Carrier& earlier : carriers)
            if (earlier.name == carrier.name)
                r.file.fail("each carrier once, found " + carrier.name + " (" + megahertz_text(carrier.frequency_hz) +
                            " MHz) after " + earlier.name);
        carriers.push_back(std::move(carrier));
    }
    s.glonass_band = carriers.front().glonass_band;
    // A Glonass band keeps the frequency of the reader, as one carrier always did.
    if (carriers.front().glonass_band == GlonassBand::none) r.kept_frequency_hz = carriers.front().frequency_hz;
    s.frequency_hz = r.kept_frequency_hz;
    s.frequency_step_hz = 0;
    s.carriers = std::move(carriers);
    r.carriers_line = r.file.where();
    r.after_frequency_values = true;
}

// The track files of a carrier are named by its whole MHz: two carriers of
// one transmitter may not share it. Satellites of orbit files take the
// carriers of their own systems (L1 and E1 may go together), which the run
// checks.
void refuse_carriers_of_one_name(const ScenarioReading& r) {
    if (r.s.transmitter_kind == TransmitterKind::orbit_files) return;
    const std::vector<Carrier>& carriers = r.s.carriers;
    for (std::size_t j = 1; j < carriers.size(); ++j)
        for (std::size_t i = 0; i < j; ++i)
            if (carriers[j].frequency_hz > 0 && static_cast<int>(carriers[i].frequency_hz / 1e6f) ==
                                                    static_cast<int>(carriers[j].frequency_hz / 1e6f))
                throw InputError(r.carriers_line + ": expected each carrier once, found " + carriers[j].name + " (" +
                                 megahertz_text(carriers[j].frequency_hz) + " MHz) after " + carriers[i].name +
                                 " (the track files are named by the whole MHz)");
}

// The first line after the values of #frequency is read as a comment, unless
// it reads as a further carrier: the carriers of a #frequency are on its one
// band line, and one on the next line would be dropped without a word.
void refuse_a_second_frequency(const std::string& line, const TextInput& file) {
    const std::vector<std::string> words = split_words(line);
    if (words.empty()) return;
    double number = 0;
    if (words.front() == "Other" || named_band(words.front()) || parse_real(words.front(), number))
        file.fail("the carriers of a #frequency on its one band line (a second #frequency replaces the first), "
                  "found a second value line \"" + std::string(trimmed(line)) + "\"");
}

void read_atmospheric_losses(ScenarioReading& r) {
    r.s.atmospheric_losses_db =
        within_limit(read_single(r.file, "the atmospheric losses (dB)"), atmospheric_losses_limit, r.file);
}

void read_receiver(ScenarioReading& r) {
    Scenario& s = r.s;
    TextInput& file = r.file;
    s.station_defined = true;
    s.station_count = 1;
    file.read_line("the line after #receiver");
    read_integer(file, "the number of the station");
    s.station_name = read_text_line(file, station_name_width, "the station name");
    if (const std::optional<std::string> fault = station_name_fault(s.station_name))
        file.fail("a station name that can start a file name, found " + *fault);
    read_text_line(file, 6, "the station kind (static)");
    // One value group: six integers of degrees, minutes and seconds, then the altitude.
    const std::vector<std::string> position = read_words(
        file, 7, "the station latitude and longitude (degrees, minutes, seconds each) and altitude (m)");
    std::array<int, 6> angles{};
    for (std::size_t k = 0; k < angles.size(); ++k)
        if (!parse_integer(position[k], angles[k]))
            file.fail("an integer of the station position, found \"" + position[k] + "\"");
    double altitude_m = 0;
    if (!parse_real(position[6], altitude_m)) file.fail("the station altitude (m), found \"" + position[6] + "\"");
    s.station_latitude = within_limit(degrees_minutes_seconds(angles[0], angles[1], angles[2]), latitude_limit, file);
    s.station_longitude = within_limit(degrees_minutes_seconds(angles[3], angles[4], angles[5]), longitude_limit, file);
    if (r.exact && r.exact->station_latitude_deg)
        s.station_latitude = within_limit(static_cast<float>(*r.exact->station_latitude_deg), latitude_limit, file);
    if (r.exact && r.exact->station_longitude_deg)
        s.station_longitude = within_limit(static_cast<float>(*r.exact->station_longitude_deg), longitude_limit, file);
    if (s.station_longitude < 0) s.station_longitude += 360.0f;
    // Checked as read: a value beyond a 32-bit real would become an infinity.
    within_limit(altitude_m, station_altitude_limit, file);
    s.station_altitude_km = static_cast<float>(altitude_m / 1000.0);
    file.read_line("the antenna pattern line");
    Receiver& receiver = s.receiver;
    receiver.mask_angle = within_limit(read_single(file, "the mask elevation angle (degrees)"), mask_angle_limit, file);
    const std::vector<float> loop =
        read_singles(file, 5, "temperature, oscillator noise, (unused), loop natural frequency and insertion loss");
    receiver.temperature_c = within_limit(loop[0], receiver_temperature_limit, file);
    receiver.oscillator_noise = within_limit(loop[1], oscillator_noise_limit, file);
    receiver.loop_natural_frequency_hz = within_limit(loop[3], loop_natural_frequency_limit, file);
    receiver.insertion_loss_db = within_limit(loop[4], insertion_loss_limit, file);
    const std::vector<float> code = read_singles(file, 3, "chip length, DLL bandwidth and correlator spacing");
    receiver.chip_length_m = within_limit(code[0], chip_length_limit, file);
    receiver.bandwidth_dll_hz = within_limit(code[1], dll_bandwidth_limit, file);
    receiver.correlator_spacing = within_limit(code[2], correlator_spacing_limit, file);
    const std::vector<float> carrier = read_singles(file, 3, "integration time, PLL bandwidth and loop order");
    receiver.integration_time_s = within_limit(carrier[0], integration_time_limit, file);
    receiver.bandwidth_pll_hz = within_limit(carrier[1], pll_bandwidth_limit, file);
    receiver.loop_order = within_limit(carrier[2], loop_order_limit, file);
}

void read_flux_number(ScenarioReading& r) {
    r.given.flux = true;
    r.s.flux = read_flux("the solar flux F10.7", "the flux value should not be below 65. has been set to 65.", r.file,
                         r.notes, r.warnings);
}

void read_time(ScenarioReading& r) {
    Scenario& s = r.s;
    TextInput& file = r.file;
    TimeSpan& span = r.span;
    r.given.time = true;
    const DatedLine start = read_dated_line(file, "the start line of #time", r.warnings);
    const DatedLine end = read_dated_line(file, "the end line of #time", r.warnings);
    span.weekday_index = start.weekday_index;
    span.start_date = start.date();
    span.end_date = end.date();
    s.day_of_month = span.start_date.day_of_month;
    s.month = span.start_date.month;
    s.year = span.start_date.year;
    const std::vector<int> step = read_integers(file, 3, "the time step (hours minutes seconds)");
    if (s.transmitter_kind == TransmitterKind::trajectory) return;
    span.start_hours = start.clock_hours();
    span.end_hours = end.clock_hours();
    s.time_step_hours = degrees_minutes_seconds(step[0], step[1], step[2]);
    if (step[0] < 0 || step[1] < 0 || step[2] < 0 || !(s.time_step_hours > 0))
        file.fail("a time step above zero (the number of steps would be infinite)");
    const float length_hours = span.length_hours();
    if (length_hours < 0)
        file.fail("an end of the time span not before its start (start " + date_text(span.start_date) +
                  free_format_line({span.start_hours}) + " h, end " + date_text(span.end_date) +
                  free_format_line({span.end_hours}) + " h)");
    if (length_hours > static_cast<float>(max_span_days * 24))
        file.fail("a time span of at most " + std::to_string(max_span_days) + " days, found" +
                  free_format_line({length_hours / 24.0f}) + " days");
    // Counted in whole seconds: in 32-bit hours a span such as 23 h 55 min at
    // 5 min steps falls a hair short of its last step. At most 366 days of
    // steps of at least a second: the count fits an int.
    const long long step_seconds = clock_seconds(step[0], step[1], step[2]);
    const long long span_seconds = span_length_seconds(span, start, end);
    s.time_step_count = static_cast<int>(span_seconds / step_seconds + 1);
    if (const long long past_grid = span_seconds % step_seconds; past_grid != 0) {
        const long long last_seconds = span_seconds - past_grid;
        r.warnings.push_back(
            file.where() + ": the end " + instant_text(span.start_date, start, span_seconds) +
            " is not on the grid of steps of " + clock_text(step_seconds) + " from the start " +
            instant_text(span.start_date, start, 0) + "; the last step is " +
            instant_text(span.start_date, start, last_seconds));
    }
}

void read_gps_time(ScenarioReading& r) { r.reference.gps_time = true; }
void read_universal_time(ScenarioReading& r) { r.reference.universal_time = true; }
void read_solar_local_time(ScenarioReading& r) { r.reference.solar_local_time = true; }
void read_scintillations(ScenarioReading& r) { r.s.scintillations = true; }

void read_screen_realisations(ScenarioReading& r) {
    const int count = read_integer(r.file, "the number of screen realisations");
    within_limit(static_cast<double>(count), screen_realisations_limit, r.file);
    r.s.screen_realisations = count;
}

void read_map_palette(ScenarioReading& r) {
    std::string name(trimmed(read_text_line(r.file, keyword_line_width, "the map palette")));
    name.erase(0, name.find_first_not_of(' '));
    if (name == "perceptual") r.s.map_palette = MapPalette::perceptual;
    else if (name == "rainbow") r.s.map_palette = MapPalette::rainbow;
    else r.file.fail("the map palette \"perceptual\" or \"rainbow\", found \"" + name + "\"");
}

void read_shell_height(ScenarioReading& r) {
    r.s.shell_height_km = within_limit(read_single(r.file, "the shell height (km)"), shell_height_limit, r.file);
}

// The duration (s), the sample rate (Hz) and the number of times, then the
// UT hours of the steps whose links get a series.
void read_scintillation_series(ScenarioReading& r) {
    TextInput& file = r.file;
    const std::vector<double> line = read_reals(file, 3, "the duration (s), sample rate (Hz) and number of times");
    Scenario::SeriesPlan plan;
    plan.duration_s = within_limit(line[0], series_duration_limit, file);
    plan.sample_rate_hz = within_limit(line[1], series_sample_rate_limit, file);
    within_limit(std::floor(plan.duration_s * plan.sample_rate_hz + 1e-9) + 1, series_samples_limit, file);
    const auto count = static_cast<std::size_t>(within_limit(line[2], series_times_limit, file));
    for (const float hours : read_singles(file, count, "the UT hours of the series"))
        plan.ut_hours.push_back(within_limit(hours, universal_time_limit, file));
    r.s.scintillation_series = std::move(plan);
}

void read_maps_coordinates(ScenarioReading& r) {
    Scenario& s = r.s;
    TextInput& file = r.file;
    const int kind = read_integer(file, "the map kind (1, 2 or 3)");
    if (kind < 1 || kind > 3) file.fail("a map kind of 1, 2 or 3, found " + std::to_string(kind));
    const MapAxes axes = read_map_axes(file);
    const std::vector<int>& latitude = axes.latitude;
    const std::vector<int>& longitude = axes.longitude;
    s.run_kind = RunKind::maps;
    s.map_kind = static_cast<MapKind>(kind);
    s.scintillations = has_scintillation_maps(s.map_kind);
    s.link_count = latitude[6] * longitude[6];
    s.time_step_count = 1;
    s.time_step_hours = 0;
    s.station_count = 1;
    s.map_grid = {degrees_minutes_seconds(latitude[0], latitude[1], latitude[2]),
                  degrees_minutes_seconds(latitude[3], latitude[4], latitude[5]),
                  latitude[6],
                  degrees_minutes_seconds(longitude[0], longitude[1], longitude[2]),
                  degrees_minutes_seconds(longitude[3], longitude[4], longitude[5]),
                  longitude[6]};
    if (r.exact && r.exact->map_grid_deg) {
        const MapGrid& exact = *r.exact->map_grid_deg;
        s.map_grid.latitude_start_deg = exact.latitude_start_deg;
        s.map_grid.latitude_step_deg = exact.latitude_step_deg;
        s.map_grid.longitude_start_deg = exact.longitude_start_deg;
        s.map_grid.longitude_step_deg = exact.longitude_step_deg;
    }
    const float last_latitude =
        s.map_grid.latitude_start_deg + static_cast<float>(latitude[6] - 1) * s.map_grid.latitude_step_deg;
    within_limit(s.map_grid.latitude_start_deg, latitude_limit, file);
    within_limit(last_latitude, latitude_limit, file);
    const float last_longitude =
        s.map_grid.longitude_start_deg + static_cast<float>(longitude[6] - 1) * s.map_grid.longitude_step_deg;
    within_limit(s.map_grid.longitude_start_deg, longitude_limit, file);
    within_limit(last_longitude, longitude_limit, file);
}

void read_maps_frequency(ScenarioReading& r) {
    r.kept_frequency_hz = crossing_carrier_hz(read_single(r.file, "the map frequency (MHz)"), r.file);
    r.s.frequency_hz = r.kept_frequency_hz;
    r.s.frequency_step_hz = 0;
}

void read_maps_flux_number(ScenarioReading& r) {
    r.given.map_flux = true;
    r.s.flux = read_flux("the solar flux F10.7 of the map", "the flux value should not be below 65. has been set to 65",
                         r.file, r.notes, r.warnings);
}

void read_map_date(ScenarioReading& r) {
    r.given.map_date = true;
    const DatedLine dated = read_dated_line(r.file, "the map date line of #date", r.warnings);
    r.s.map_weekday = dated.weekday_index;
    r.s.day_of_month = dated.values[0];
    r.s.month = dated.values[1];
    r.s.year = dated.values[2];
    r.s.map_ut_hours = dated.clock_hours();
}

void read_maps_integration(ScenarioReading& r) {
    const std::string word = read_words(r.file, 1, "the map integration (ray or quadrature)").front();
    const std::optional<MapIntegration> integration = map_integration_of(word);
    if (!integration) r.file.fail("a map integration of ray or quadrature, found \"" + word + "\"");
    r.s.map_integration = *integration;
    r.integration_line = r.file.where();
}

void size_for_constellation(ScenarioSizing& z) { z.prescan.link_capacity = constellation_slots; }
void size_for_fixed_point(ScenarioSizing& z) { z.prescan.link_capacity = 1; }
// The satellites of orbit files are known once the files are read, at the run.
void size_for_orbit_files(ScenarioSizing& z) { z.prescan.link_capacity = 0; }

void size_for_trajectory(ScenarioSizing& z) {
    const std::string name = read_text_line(z.file, file_name_width, "the trajectory file name");
    TextInput trajectory = open_named_file(z.file, name, z.project_folder, "a trajectory file");
    int points = 0;
    while (read_trajectory_line(trajectory)) ++points;
    z.prescan.link_capacity = points;
    z.prescan.time_step_count = 1;
}

void size_for_map_grid(ScenarioSizing& z) {
    read_integer(z.file, "the map kind");
    const MapAxes axes = read_map_axes(z.file);
    z.prescan.link_capacity = axes.latitude[6] * axes.longitude[6];
}

// One keyword of data.txt: its reader, and for the keywords that size the
// per-link lists, the pre-scan's reader and the kind of transmitter it names.
struct KeywordReader {
    std::string_view keyword;
    void (*read)(ScenarioReading&);
    void (*size)(ScenarioSizing&) = nullptr;
    std::optional<TransmitterKind> transmitter = std::nullopt;
};

// The keywords of data.txt (keyword_matches).
const std::array<KeywordReader, 28> keyword_readers{{
    {"#project_name", read_project_name},
    {"#gps", read_gps, size_for_constellation, TransmitterKind::gps},
    {"#glonass", read_glonass, size_for_constellation, TransmitterKind::glonass},
    {"#galileo", read_galileo, size_for_constellation, TransmitterKind::galileo},
    {"#navigation_file", read_navigation_file, size_for_orbit_files, TransmitterKind::orbit_files},
    {"#sp3_file", read_sp3_file, size_for_orbit_files, TransmitterKind::orbit_files},
    {"#tle_file", read_tle_file, size_for_orbit_files, TransmitterKind::orbit_files},
    {"#fixed_point", read_fixed_point, size_for_fixed_point, TransmitterKind::fixed_point},
    {"#orbit_trajectory", read_orbit_trajectory, size_for_trajectory, TransmitterKind::trajectory},
    {"#power_transmitted", read_power_transmitted},
    {"#frequency", read_frequency},
    {"#atmospheric_losses", read_atmospheric_losses},
    {"#receiver", read_receiver},
    {"#flux_number", read_flux_number},
    {"#time", read_time},
    {"#tgps", read_gps_time},
    {"#UT", read_universal_time},
    {"#SLT", read_solar_local_time},
    {"#scintillations", read_scintillations},
    {"#screen_realisations", read_screen_realisations},
    {"#shell_height", read_shell_height},
    {"#scintillation_series", read_scintillation_series},
    {"#maps_coordinates", read_maps_coordinates, size_for_map_grid},
    {"#maps_frequency", read_maps_frequency},
    {"#maps_flux_number", read_maps_flux_number},
    {"#date", read_map_date},
    {"#map_palette", read_map_palette},
    {"#maps_integration", read_maps_integration},
}};

// The reader of the keyword of a line of `file`; none for a line that is no
// keyword. A line that starts with a keyword's letters and goes on
// ("#scintillations_off") is refused on its line, naming the keyword (the
// longest) it starts with.
const KeywordReader* reader_of(std::string_view keyword, const TextInput& file) {
    const KeywordReader* resembled = nullptr;
    for (const KeywordReader& reader : keyword_readers) {
        if (matches(keyword, reader.keyword)) return &reader;
        if (keyword_resembles(keyword, reader.keyword) &&
            (!resembled || reader.keyword.size() > resembled->keyword.size()))
            resembled = &reader;
    }
    if (resembled)
        file.fail("a keyword alone on its line (blanks or a comment after a blank may follow it), found \"" +
                  std::string(keyword_word(keyword)) + "\", which goes on after " + std::string(resembled->keyword));
    return nullptr;
}

}  // namespace

LinkLists::LinkLists(int capacity) {
    const std::size_t n = capacity > 0 ? static_cast<std::size_t>(capacity) : 0;
    for (std::vector<float>* list : {&latitude, &longitude, &altitude, &elevation, &azimuth, &time_hours, &local_time})
        list->assign(n, 0.0f);
}

void LinkLists::clear_entries() {
    for (std::vector<float>* list : {&latitude, &longitude, &altitude, &elevation, &azimuth, &time_hours, &local_time})
        std::fill(list->begin(), list->end(), 0.0f);
}

namespace {

// The records of data.txt, or of a scenario given as its text.
TextInput scenario_input(std::string_view project_folder, const ScenarioText* text) {
    if (text) return TextInput::from_text(text->name, text->records);
    return TextInput::open_or_empty(data_file_path(project_folder));
}

// The pre-scan's notes go to `notes` as they come, so that a refusal keeps them.
ScenarioPrescan prescan_records(std::string_view project_folder, const ScenarioText* text, ScenarioNotes& notes) {
    ScenarioPrescan prescan;
    const std::string path = text ? text->file : data_file_path(project_folder);
    notes.add(NoteKind::console_line, free_format_line({path}));
    TextInput file = scenario_input(project_folder, text);
    notes.add(NoteKind::console_line, free_format_line({path}));
    ScenarioSizing sizing{project_folder, file, prescan};
    std::optional<TransmitterKeyword> transmitter;
    while (const std::optional<std::string> line = file.next_line()) {
        if (line->empty() || (*line)[0] != '#') continue;
        const std::string keyword = keyword_of(*line);
        const KeywordReader* reader = reader_of(keyword, file);
        if (!reader || !reader->size) continue;
        if (reader->transmitter) {
            if (transmitter && transmitter->kind != *reader->transmitter)
                file.fail("one kind of transmitter per scenario, found " + std::string(trimmed(keyword)) +
                          " here and " + transmitter->keyword + " on line " + std::to_string(transmitter->line));
            transmitter = TransmitterKeyword{*reader->transmitter, std::string(trimmed(keyword)), file.line_number()};
            prescan.transmitter_kind = *reader->transmitter;
        }
        reader->size(sizing);
    }
    return prescan;
}

void read_records(std::string_view project_folder, const ScenarioText* text, Scenario& scenario, LinkLists& links,
                  ScenarioNotes& notes);

void read_both_passes(std::string_view project_folder, const ScenarioText* text, ProjectScenario& project) {
    const ScenarioPrescan prescan = prescan_records(project_folder, text, project.notes);
    project.scenario.link_capacity = prescan.link_capacity;
    // A trajectory is known before the read: its points are its time steps,
    // which a #time line before #orbit_trajectory must not recount.
    if (prescan.transmitter_kind == TransmitterKind::trajectory) {
        project.scenario.transmitter_kind = TransmitterKind::trajectory;
        project.scenario.time_step_count = prescan.time_step_count;
    }
    project.links = LinkLists(project.scenario.link_capacity);
    read_records(project_folder, text, project.scenario, project.links, project.notes);
}

ProjectScenario read_project_records(std::string_view project_folder, const ScenarioText* text) {
    ProjectScenario project;
    // A refusal carries the notes so far: the path the console showed before it.
    try {
        read_both_passes(project_folder, text, project);
    } catch (const InputError& error) {
        throw ScenarioError(error.what(), std::move(project.notes));
    }
    return project;
}

}  // namespace

ScenarioPrescan prescan_scenario(std::string_view project_folder) {
    ScenarioNotes notes;
    try {
        ScenarioPrescan prescan = prescan_records(project_folder, nullptr, notes);
        prescan.notes = std::move(notes);
        return prescan;
    } catch (const InputError& error) {
        throw ScenarioError(error.what(), std::move(notes));
    }
}

float TimeSpan::length_hours() const {
    const bool dated = is_calendar_date(start_date) && is_calendar_date(end_date);
    const long long days = dated ? day_number(end_date) - day_number(start_date) : 0;
    return static_cast<float>(days) * 24.0f + end_hours - start_hours;
}

void apply_time_reference(const TimeReference& reference, const TimeSpan& span, Scenario& scenario) {
    constexpr float seconds_per_week = 7.0f * 86400.0f;
    const float week_seconds = (static_cast<float>(span.weekday_index) * 24.0f + span.start_hours) * 3600.0f;
    scenario.first_step_date = span.start_date;
    if (reference.gps_time) {
        scenario.start_week_seconds = week_seconds;
        // The steps stay in GPS time, which the orbits take; the ionosphere
        // and the written instants take UTC, the leap seconds behind it, which
        // may fall on the day before.
        if (!reference.universal_time && !reference.solar_local_time && is_calendar_date(span.start_date)) {
            // The clock of #time is in whole seconds; its 32-bit hours are not.
            const double start_seconds = std::round(static_cast<double>(span.start_hours) * 3600.0);
            scenario.gps_minus_utc_seconds = gps_leap_seconds(span.start_date, start_seconds);
            if (start_seconds < scenario.gps_minus_utc_seconds)
                scenario.first_step_date = date_after(span.start_date, -1);
        }
    }
    if (reference.universal_time) {
        scenario.start_clock_hours = span.start_hours;
        scenario.start_week_seconds = week_seconds;
    }
    if (reference.solar_local_time) {
        // The station's longitude east or west of Greenwich: the universal
        // time of the start may fall on the day before or after.
        const float longitude = scenario.station_longitude > 180.0f ? scenario.station_longitude - 360.0f
                                                                    : scenario.station_longitude;
        float clock = span.start_hours - longitude * 24.0f / 360.0f;
        int day_shift = 0;
        if (clock < 0) {
            clock += 24.0f;
            day_shift = -1;
        } else if (clock >= 24.0f) {
            clock -= 24.0f;
            day_shift = 1;
        }
        scenario.start_clock_hours = clock;
        float start = (static_cast<float>(span.weekday_index + day_shift) * 24.0f + clock) * 3600.0f;
        if (start < 0) start += seconds_per_week;
        if (start >= seconds_per_week) start -= seconds_per_week;
        scenario.start_week_seconds = start;
        if (is_calendar_date(span.start_date)) scenario.first_step_date = date_after(span.start_date, day_shift);
    }
}

std::vector<std::string> ScenarioNotes::of_kind(NoteKind kind) const {
    std::vector<std::string> texts;
    for (const ScenarioNote& note : list)
        if (note.kind == kind) texts.push_back(note.text);
    return texts;
}

std::string input_echo(const Scenario& scenario, const TimeReference& reference, const TimeSpan& span,
                       float frequency_hz, bool show_links) {
    std::ostringstream text;
    TextOutput history(text, "history.txt");
    history.write(echo_title, {});
    switch (scenario.transmitter_kind) {
    case TransmitterKind::gps: history.write(echo_constellation, {"GPS constellation"}); break;
    case TransmitterKind::glonass: history.write(echo_constellation, {"Glonass constellation"}); break;
    case TransmitterKind::galileo: history.write(echo_constellation, {"Galileo constellation"}); break;
    case TransmitterKind::orbit_files:
        for (const OrbitFile& orbit : scenario.orbit_files)
            history.write(echo_constellation,
                          {"Satellites of the " + std::string(orbit_file_noun(orbit.kind)) + " " + orbit.file +
                           (orbit.selection.empty() ? std::string() : " (" + selection_line(orbit.selection) + ")")});
        break;
    default: break;
    }
    if (show_links) history.write(echo_source, {scenario.transmitted_power_db});
    history.write(echo_frequency, {frequency_hz / 1e6f});
    if (show_links) {
        for (int station = 0; station < scenario.station_count; ++station)
            write_station_records(scenario.station_name, scenario.receiver, history);
    }
    write_time_span_records(reference, span, scenario.time_step_hours, history);
    history.flush();
    return text.str();
}

ScenarioNotes read_scenario(std::string_view project_folder, Scenario& scenario, LinkLists& links) {
    ScenarioNotes notes;
    read_records(project_folder, nullptr, scenario, links, notes);
    return notes;
}

namespace {

void read_records(std::string_view project_folder, const ScenarioText* text, Scenario& scenario, LinkLists& links,
                  ScenarioNotes& notes) {
    Scenario& s = scenario;
    s.run_kind = RunKind::links;
    s.scintillations = false;
    s.screen_realisations = 1;
    s.map_palette = MapPalette::perceptual;
    s.shell_height_km = default_shell_height_km;
    s.map_integration = MapIntegration::ray;
    s.scintillation_series.reset();
    s.start_week_seconds = 0;
    s.transmitter_gain_pattern = true;
    s.orbit_files.clear();
    s.carriers.clear();
    s.transmitted_power_db = 20.0f;
    s.atmospheric_losses_db = 0.5f;
    const float temperature_c = s.receiver.temperature_c;
    s.receiver = Receiver{};
    s.receiver.temperature_c = temperature_c;
    links.clear_entries();

    TextInput file = scenario_input(project_folder, text);
    ScenarioReading reading{project_folder, file, s, links, notes, text};
    while (const std::optional<std::string> line = file.next_line()) {
        if (line->find('\0') != std::string::npos)
            file.fail("a text file (this line holds a NUL byte: data.txt is a binary file?)");
        const bool keyword_line = !line->empty() && (*line)[0] == '#';
        if (reading.after_frequency_values && !keyword_line && !split_words(*line).empty()) {
            refuse_a_second_frequency(*line, file);
            reading.after_frequency_values = false;
        }
        if (!keyword_line) continue;
        reading.after_frequency_values = false;
        reading.given.keyword_lines = true;
        if (const KeywordReader* reader = reader_of(keyword_of(*line), file))
            reader->read(reading);
        else
            reading.warnings.push_back(file.where() + ": \"" + std::string(trimmed(*line)) +
                                             "\" is no keyword; the line is skipped");
    }
    // The prescan sized the lists by the last keyword that sizes them: a map
    // grid followed by another transmitter keyword does not fit in them.
    const long long map_points = static_cast<long long>(s.map_grid.latitude_count) * s.map_grid.longitude_count;
    if (s.run_kind == RunKind::maps && map_points > static_cast<long long>(links.size()))
        file.fail("no transmitter keyword after #maps_coordinates (the map grid has " + std::to_string(map_points) +
                  " points, the lists were sized for " + std::to_string(links.size()) + ")");
    // The scintillation step needs the ray's path: a map with scintillation
    // maps traces every point's ray, and a quadrature would add nothing.
    if (s.map_integration == MapIntegration::quadrature && !reading.integration_line.empty()) {
        if (s.run_kind != RunKind::maps)
            reading.warnings.push_back(reading.integration_line +
                                       ": #maps_integration in a links run, which traces every link's ray; ignored");
        else if (has_scintillation_maps(s.map_kind))
            throw InputError(reading.integration_line +
                             ": expected #maps_integration ray in a map with scintillation maps (map kind 1 or 3), whose "
                             "points need their traced rays; found quadrature");
    }
    refuse_carriers_of_one_name(reading);
    if (s.scintillation_series && (s.run_kind != RunKind::links || !s.scintillations))
        throw InputError(file.name() + ": #scintillation_series needs a links run with #scintillations");
    apply_time_reference(reading.reference, reading.span, s);
    notes.add(NoteKind::input_echo, input_echo(s, reading.reference, reading.span, reading.kept_frequency_hz,
                                               s.run_kind == RunKind::links));
    for (std::string& warning : reading.warnings) notes.add(NoteKind::warning, std::move(warning));
    for (std::string& lack : missing_for_a_run(s, reading.reference, reading.given, file.name()))
        notes.add(NoteKind::missing, std::move(lack));
}

}  // namespace

ProjectScenario read_project_scenario(std::string_view project_folder) {
    return read_project_records(project_folder, nullptr);
}

ProjectScenario read_scenario_text(std::string_view project_folder, const ScenarioText& text) {
    return read_project_records(project_folder, &text);
}

void require_carrier_frequency(const Scenario& scenario, std::string_view source) {
    const bool glonass_band =
        scenario.transmitter_kind == TransmitterKind::glonass && scenario.glonass_band != GlonassBand::none;
    const bool maps = scenario.run_kind == RunKind::maps;
    const bool rays_traced = maps || is_constellation(scenario.transmitter_kind) ||
                             scenario.transmitter_kind == TransmitterKind::orbit_files || scenario.link_count > 0;
    if (rays_traced && !(scenario.frequency_hz > 0) && !glonass_band)
        throw InputError(std::string(trimmed(source)) + ": no carrier frequency for the rays (keyword " +
                         (maps ? "#maps_frequency" : "#frequency") + " with a known band)");
}

std::string located_file(std::string_view name, std::string_view project_folder, std::string* warning) {
    namespace fs = std::filesystem;
    const std::string as_written = native_path(name);
    std::error_code error;
    if (as_written.empty() || fs::path(as_written).is_absolute()) return as_written;
    const std::string in_project = native_path(std::string(trimmed(project_folder)) + as_written);
    if (fs::exists(in_project, error) || !fs::exists(as_written, error)) return in_project;
    // Earlier versions took the name from the working folder first: such a
    // scenario still runs, and is told how to stop depending on where it runs from.
    if (warning)
        *warning = as_written + ": not in the project folder " + std::string(trimmed(project_folder)) +
                   ", taken from the working folder; move it into the project folder or name it by an absolute path";
    return as_written;
}

void read_trajectory_file(std::string_view project_folder, std::string_view file_name, TrajectoryForm form,
                          int link_capacity, LinkLists& links) {
    links.clear_entries();
    if (form == TrajectoryForm::direction) return;
    TextInput file = TextInput::open(located_file(trimmed(file_name), project_folder));
    const std::size_t count = std::min(links.size(), static_cast<std::size_t>(std::max(link_capacity, 0)));
    read_trajectory_points(file, form, count, /*stop_at_end=*/false, links);
}

}  // namespace tavo

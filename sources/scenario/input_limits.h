// The range, unit and rule of every value a user gives the program: in
// data.txt and scenario.toml, in the dialogue that writes data.txt, on
// tavo-query's command line and as an argument of the Python module. Each
// face takes its limits and the words of its messages from here, so a value
// is refused or warned about the same way everywhere.
#pragma once

#include <array>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "map_values/map_grid.h"

namespace tavo {

// A value outside [low, high] (or not finite, or not whole when it must be)
// is refused. Inside, a value outside [used_low, used_high] is accepted with a
// warning and used as the nearer of the two.
struct InputLimit {
    std::string_view key;       // its name in the listing of the module (tavo.input_limits())
    std::string_view quantity;  // as the messages name it
    std::string_view unit;
    double low, high;
    std::string_view why;  // the reason of the range, for the listing in the documentation
    bool whole = false;
    double used_low = -std::numeric_limits<double>::infinity();
    double used_high = std::numeric_limits<double>::infinity();

    bool clamps() const { return used_low > low || used_high < high; }
};

// "solar flux F10.7 0 is outside 1 to 1000 (solar flux units)", or nothing
// for a value that is taken. A 32-bit value is compared with the limits in
// 32 bits, so that "0.01" read into one is not below a limit of 0.01.
std::optional<std::string> limit_fault(const InputLimit& limit, double value);
std::optional<std::string> limit_fault(const InputLimit& limit, float value);

// The value used for an accepted one (the nearer bound of the used span when
// outside it), and the warning that says so, or nothing when it is used as given.
double used_value(const InputLimit& limit, double value);
float used_value(const InputLimit& limit, float value);
std::optional<std::string> limit_warning(const InputLimit& limit, double value);

// A number as these messages write it (seven significant digits).
std::string limit_number(double value);

// ---- The table -------------------------------------------------------------
// One row per quantity; to add one, write its row and list it in input_limits.

inline constexpr InputLimit latitude_limit{"latitude", "latitude", "degrees", -90, 90, "the poles"};
inline constexpr InputLimit longitude_limit{"longitude", "longitude", "degrees", -360, 360, "east or west of Greenwich, once around"};
// The rays end at 20000 km, the top of the electron density model.
inline constexpr InputLimit height_limit{"height_km", "height", "km", 0, 20000, "the ground to the top of the model, where the rays end"};
inline constexpr InputLimit altitude_limit{"altitude_km", "altitude", "km", 0, 20000, "the ground to the top of the model"};
// A ray's path holds at most 10000 points (propag.h): one to 100000 km fits
// at any elevation and carrier, one to 150000 km does not.
inline constexpr InputLimit transmitter_altitude_limit{
    "transmitter_altitude_km", "transmitter altitude", "km", 0, 100000,
    "the ground to beyond geostationary orbits, within the points of a ray path"};
// From below the shore of the Dead Sea to a stratospheric balloon: the ray
// starts below the ionosphere.
inline constexpr InputLimit station_altitude_limit{"station_altitude_m", "station altitude", "m", -1000, 50000, "the Dead Sea shore to a stratospheric balloon"};
inline constexpr InputLimit month_limit{"month", "month", "whole number", 1, 12, "the months of the CCIR maps", true};
inline constexpr InputLimit universal_time_limit{"ut_hours", "universal time", "hours", 0, 24, "one day"};
// No F10.7 measured reaches 0 or 1000; the CCIR maps span 65 to 193 (R12 0
// to 150), and the model's foF2 turns negative far below them.
inline constexpr InputLimit flux_limit{"flux", "solar flux F10.7", "solar flux units", 1, 1000, "used within the span of the ionosphere maps, 65 to 193", false, 65, 193};
inline constexpr InputLimit r12_limit{"r12", "sunspot number R12", "12-month mean", 0, 150.1, "the span of the CCIR maps"};
inline constexpr InputLimit modip_limit{"modip", "modified dip latitude", "degrees", -90, 90, "the magnetic poles"};
inline constexpr InputLimit table_year_limit{"year", "year of the geomagnetic tables", "decimal year", 1, 9999, "a calendar year"};
inline constexpr InputLimit week_seconds_limit{"week_seconds", "time of the GPS week", "s", 0, 604800, "one week"};
inline constexpr InputLimit phase_variance_limit{"phase_variance", "phase variance", "rad^2", 0, 10000, "no screen to a hundred radians of phase"};
inline constexpr InputLimit screen_distance_limit{"distance_m", "distance below the screen", "m", 0, 1e8, "up to a quarter of the way to the Moon"};
// Below 100 MHz the ionosphere (foF2 up to about 20 MHz) reflects or bends
// back the ray; result file names hold the carrier in whole MHz.
inline constexpr InputLimit carrier_limit{"frequency_mhz", "carrier frequency", "MHz", 100, 100000, "rays that cross the ionosphere"};
inline constexpr InputLimit transmitted_power_limit{"transmitted_power_w", "transmitted power", "W", 1e-3, 1e9, "powers that leave the receiver a signal to track"};
inline constexpr InputLimit atmospheric_losses_limit{"atmospheric_losses_db", "atmospheric losses", "dB", 0, 100, "losses that leave a signal"};
inline constexpr InputLimit mask_angle_limit{"mask_angle_deg", "mask elevation angle", "degrees", 0, 90, "the horizon to the zenith"};
// The noise temperature (kelvin, 273.18 above degrees Celsius) goes into a logarithm.
inline constexpr InputLimit receiver_temperature_limit{"temperature_c", "receiver temperature", "degrees Celsius", -273, 1000, "a noise temperature above zero kelvin"};
inline constexpr InputLimit oscillator_noise_limit{"oscillator_noise", "oscillator phase noise", "rad", 0, 6.2832, "up to a turn"};
inline constexpr InputLimit loop_natural_frequency_limit{"loop_natural_frequency_hz", "loop natural frequency", "Hz", 0.01, 100, "the frequency is divided by"};
inline constexpr InputLimit insertion_loss_limit{"insertion_loss_db", "insertion loss", "dB", 0, 100, "losses that leave a signal"};
inline constexpr InputLimit chip_length_limit{"chip_length_m", "chip length", "m", 1, 10000, "the codes of navigation signals"};
inline constexpr InputLimit dll_bandwidth_limit{"bandwidth_dll_hz", "DLL bandwidth", "Hz", 0.01, 1000, "the jitter is finite"};
inline constexpr InputLimit correlator_spacing_limit{"correlator_spacing", "correlator spacing", "chips", 0.001, 2, "narrow to wide correlators"};
inline constexpr InputLimit integration_time_limit{"integration_time_s", "integration time", "s", 0.001, 1, "the tracking loops of receivers"};
inline constexpr InputLimit pll_bandwidth_limit{"bandwidth_pll_hz", "PLL bandwidth", "Hz", 0.01, 1000, "the jitter is finite"};
// The scintillation term of the PLL jitter has a value for loop orders above
// half the phase spectral index (3): an order 1 loop has an infinite jitter.
inline constexpr InputLimit loop_order_limit{"loop_order", "PLL order", "whole number", 2, 9, "the jitter of an order 1 loop is infinite", true};
inline constexpr InputLimit elevation_limit{"elevation_deg", "elevation above the horizon", "degrees", 0, 90, "the horizon to the zenith"};
inline constexpr InputLimit azimuth_limit{"azimuth_deg", "azimuth", "degrees", -360, 360, "once around"};
// Longest time span of a run: 366 days; a trajectory point's time too.
inline constexpr InputLimit trajectory_time_limit{"time_hours", "trajectory point time", "hours", -8784, 8784, "the longest time span, 366 days"};
// Each realisation is one more screen drawn and propagated per scintillating
// link-step (about 6 ms of CPU): a thousand keep a day of a constellation's
// links within hours.
inline constexpr InputLimit screen_realisations_limit{"screen_realisations", "number of screen realisations", "whole number", 1, 1000, "screens averaged per link-step, within hours for a day of links", true};
// Every point is a ray traced to 20000 km, and the lists hold ten reals per point.
inline constexpr InputLimit map_points_limit{"map_points", "map grid", "points", 1, 1000000, "rays traced and lists held", true};
// Each thread holds its own models.
inline constexpr InputLimit threads_limit{"threads", "thread count", "whole number", 1, 4096, "threads of one machine", true};
inline constexpr InputLimit velocity_limit{"velocity_m_s", "transmitter velocity component", "m/s", -1e6, 1e6, "well beyond the speed of any orbit"};
// The thin shell of the pierce point lies within the ionosphere's heights.
inline constexpr InputLimit shell_height_limit{"shell_height_km", "shell height", "km", 50, 2000, "the E layer's bottom to the topside"};
// A scintillation series: minutes of samples at receiver rates, each screen
// of the drift one more screen drawn and propagated.
inline constexpr InputLimit series_duration_limit{"series_duration_s", "scintillation series duration", "s", 0.01, 3600, "an hour of drift, a few thousand screens at most"};
inline constexpr InputLimit series_sample_rate_limit{"series_sample_rate_hz", "scintillation series sample rate", "Hz", 1, 100000, "receiver loop and correlator rates"};
inline constexpr InputLimit series_samples_limit{"series_samples", "scintillation series length", "samples", 1, 20000000, "160 MB of complex samples held per series", true};
inline constexpr InputLimit series_times_limit{"series_times", "number of scintillation series times", "whole number", 1, 1000, "series written per link", true};

inline constexpr std::array<const InputLimit*, 41> input_limits{
    &latitude_limit,          &longitude_limit,          &height_limit,
    &altitude_limit,          &transmitter_altitude_limit, &station_altitude_limit,
    &month_limit,             &universal_time_limit,     &flux_limit,
    &r12_limit,               &modip_limit,              &table_year_limit,
    &week_seconds_limit,      &phase_variance_limit,     &screen_distance_limit,
    &carrier_limit,           &transmitted_power_limit,  &atmospheric_losses_limit,
    &mask_angle_limit,        &receiver_temperature_limit, &oscillator_noise_limit,
    &loop_natural_frequency_limit, &insertion_loss_limit, &chip_length_limit,
    &dll_bandwidth_limit,     &correlator_spacing_limit, &integration_time_limit,
    &pll_bandwidth_limit,     &loop_order_limit,         &elevation_limit,
    &azimuth_limit,           &trajectory_time_limit,    &map_points_limit,
    &velocity_limit,          &threads_limit,            &screen_realisations_limit,
    &shell_height_limit,      &series_duration_limit,    &series_sample_rate_limit,
    &series_samples_limit,    &series_times_limit,
};

// The names of the map integrations in data.txt (after #maps_integration)
// and scenario.toml ([map] integration), in the order of MapIntegration.
inline constexpr std::array<std::string_view, 2> map_integration_names{"ray", "quadrature"};

// The integration a name gives, or none for another word.
std::optional<MapIntegration> map_integration_of(std::string_view name);

// The row of `key`, or none.
const InputLimit* input_limit(std::string_view key);

// The table as docs/input_limits.md lists it (a Markdown table).
std::string input_limits_markdown();

}  // namespace tavo

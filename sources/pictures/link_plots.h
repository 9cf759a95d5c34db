// The plots of a links run (PNG, PDF and SVG), per ground station: slant TEC and, when
// scintillations were computed, S4 and sigma-phi against UT, one curve per
// satellite seen (PRN in the legend) or one curve for the transmitter.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "map_values/map_values.h"
#include "pictures/map_frame.h"

namespace tavo {

struct ScintillationIndices {
    float s4 = 0;
    float sigma_phi_rad = 0;  // (rad)
};

// Where the station sees a link (degrees; azimuth clockwise from north).
struct SkyDirection {
    float azimuth_deg = 0;
    float elevation_deg = 90;
};

// A link that crossed no irregularities has both indices exactly 0: such a
// quiet record is no measurement, and the plots leave a gap there.
inline bool is_quiet(const ScintillationIndices& indices) {
    return indices.s4 == 0 && indices.sigma_phi_rad == 0;
}

// One visible link at one time step.
struct CurveSample {
    double hours = 0;  // UT from 0 h of the run's first day (hours; the next day goes on past 24)
    float tec_units = 0;  // slant TEC (1e16 electrons/m^2)
    std::optional<ScintillationIndices> scintillation;
    SkyDirection direction;
};

// The samples of one satellite or transmitter, as runs of samples drawn as
// one line each: a satellite that sets and rises again starts a new run.
struct LinkCurve {
    int key = 0;        // PRN, or 0 for the one transmitter of a run
    std::string label;  // legend text
    std::vector<std::vector<CurveSample>> runs;
};

// Collects the visible links of a run in the order they are written.
class LinkPlotSeries {
public:
    // Consecutive samples of a curve more than `gap_hours` apart are not
    // joined; with 0 they always are.
    explicit LinkPlotSeries(double gap_hours) : gap_hours_(gap_hours) {}

    // A link seen at `ut_hours` (0 to 24; a time more than 12 hours before
    // the previous sample's is taken as the next day) on the curve `key`,
    // labelled `label` in the legend. The hours may as well be another clock
    // of 0 to 24 hours (the station's local time).
    void add(int key, std::string_view label, float ut_hours, float tec_units,
             const std::optional<ScintillationIndices>& scintillation, const SkyDirection& direction = {});

    bool empty() const { return curves_.empty(); }
    bool has_scintillations() const { return has_scintillations_; }
    // By key (PRN order).
    const std::vector<LinkCurve>& curves() const { return curves_; }

private:
    double gap_hours_;
    std::vector<LinkCurve> curves_;
    std::optional<float> last_ut_hours_;
    int days_on_ = 0;
    bool has_scintillations_ = false;
};

// What the title of a station's plots says.
struct LinkPlotTitle {
    std::string station_name;  // without trailing blanks
    int day_of_month = 0;
    int month = 0;
    int year = 0;
    float frequency_hz = 0;  // carrier (Hz); 0 when each satellite has its own
    bool local_time = false;  // the time axis is the station's local time, not UT
};

// project folder + station + "_" + day + "_" + month + "_" + year + suffix,
// the numbers in decimal without leading zeros.
std::string link_plot_path(std::string_view project_folder, std::string_view station_name, int day_of_month,
                           int month, int year, std::string_view suffix);

// The colour of curve n of a series (0-based, PRN order), the same in both
// plots of a station: 12 distinct colours, all multiples of 1/255; curves 12
// and on repeat them with dashed lines.
inline constexpr int distinct_curve_colours = 12;
Rgb curve_colour(int curve);

// The pixels of a plot: its panels one above the other, sharing the UT axis,
// and the legend to their right (in columns when the entries do not fit).
struct LinkPlotLayout {
    int width = 0;
    int height = 0;
    std::vector<PixelBox> panels;
    PixelBox legend;
    int legend_rows = 0;  // entries per legend column
};
LinkPlotLayout link_plot_layout(int panel_count, int legend_entries);

// The title line of a station's pictures: the quantity, the station, the
// date and the carrier when the run has one.
std::string link_plot_title(std::string_view quantity, const LinkPlotTitle& title);

// Each draws its plot into the PNG file `path` and the PDF and SVG files
// beside it (created or overwritten; see picture_path) and
// returns the legend entries drawn, in order; a series without samples (or,
// for the scintillation plot, without scintillation samples) draws nothing.
// Raise InputError naming the file when it cannot be written. Draw nothing
// and return nothing in a program built without images.
std::vector<std::string> write_tec_plot(const LinkPlotSeries& series, const LinkPlotTitle& title,
                                        const std::string& path);
std::vector<std::string> write_scintillation_plot(const LinkPlotSeries& series, const LinkPlotTitle& title,
                                                  const std::string& path);

}  // namespace tavo

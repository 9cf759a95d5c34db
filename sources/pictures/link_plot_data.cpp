/*
 * Collects link samples into curves and works out where a plot puts its panels and legend, without
 * drawing anything. Samples enter through add, which turns clock times into hours that keep
 * growing past midnight and splits each curve into runs at long gaps. The path, colour and layout
 * functions depend on their arguments alone.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "pictures/link_plots.h"

namespace tavo {

namespace {

// Well told apart on white, none of them grey or black (the axes and text).
constexpr std::array<std::array<int, 3>, distinct_curve_colours> curve_colours{{{31, 119, 180},
                                                                                {255, 127, 14},
                                                                                {44, 160, 44},
                                                                                {214, 39, 40},
                                                                                {148, 103, 189},
                                                                                {140, 86, 75},
                                                                                {227, 119, 194},
                                                                                {188, 189, 34},
                                                                                {23, 190, 207},
                                                                                {0, 0, 128},
                                                                                {128, 0, 0},
                                                                                {0, 128, 128}}};

}  // namespace

void LinkPlotSeries::add(int key, std::string_view label, float ut_hours, float tec_units,
                         const std::optional<ScintillationIndices>& scintillation, const SkyDirection& direction) {
    // A step back of more than 12 hours means midnight has passed: 23.9 followed by 0.1 gives 24.1
    // hours. The last time is shared by all curves, so samples of every key must arrive together
    // in time order.
    if (last_ut_hours_ && ut_hours < *last_ut_hours_ - 12.0f) ++days_on_;
    last_ut_hours_ = ut_hours;
    const CurveSample sample{static_cast<double>(ut_hours) + 24.0 * days_on_, tec_units, scintillation, direction};
    has_scintillations_ = has_scintillations_ || scintillation.has_value();

    // Curves stay sorted by key, which the binary search relies on. The label is taken only from
    // the first sample of a key.
    auto curve = std::lower_bound(curves_.begin(), curves_.end(), key,
                                  [](const LinkCurve& c, int k) { return c.key < k; });
    if (curve == curves_.end() || curve->key != key) curve = curves_.insert(curve, LinkCurve{key, std::string(label), {}});
    // The gap is measured from this curve's own last sample, and a limit of 0 or less never
    // splits. No run is left empty, so back().back() is valid.
    const bool joined = !curve->runs.empty() &&
                        (gap_hours_ <= 0 || sample.hours - curve->runs.back().back().hours <= gap_hours_);
    if (!joined) curve->runs.emplace_back();
    curve->runs.back().push_back(sample);
}

std::string link_plot_path(std::string_view project_folder, std::string_view station_name, int day_of_month,
                           int month, int year, std::string_view suffix) {
    // The folder is joined as it stands, so it must end in its separator; "out/", "ABC", 19, 3,
    // 2001 and ".png" give "out/ABC_19_3_2001.png".
    return std::string(project_folder) + std::string(station_name) + "_" + std::to_string(day_of_month) + "_" +
           std::to_string(month) + "_" + std::to_string(year) + std::string(suffix);
}

Rgb curve_colour(int curve) {
    const auto& colour = curve_colours[static_cast<std::size_t>(curve % distinct_curve_colours)];
    return {colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f};
}

LinkPlotLayout link_plot_layout(int panel_count, int legend_entries) {
    constexpr double left = 110, top = 70, bottom = 70, panel_gap = 50, plot_width = 1150;
    constexpr double legend_gap = 30, legend_column_width = 120, right = 20, legend_row_height = 24;
    const double panel_height = panel_count > 1 ? 380 : 560;
    LinkPlotLayout layout;
    for (int panel = 0; panel < panel_count; ++panel)
        layout.panels.push_back({left, top + panel * (panel_height + panel_gap), plot_width, panel_height});
    const double plots_bottom = layout.panels.empty() ? top : layout.panels.back().bottom();
    // One panel is 560 high and gives 23 rows of 24; two span 810 with their gap and give 33. At
    // least one row is kept because the column count divides by it.
    layout.legend_rows = std::max(1, static_cast<int>((plots_bottom - top) / legend_row_height));
    // Rounds up: 24 entries in 23 rows take 2 columns, and the picture widens by 120 for the
    // second.
    const int columns = std::max(1, (legend_entries + layout.legend_rows - 1) / layout.legend_rows);
    layout.legend = {left + plot_width + legend_gap, top, columns * legend_column_width, plots_bottom - top};
    layout.width = static_cast<int>(std::ceil(layout.legend.right() + right));
    layout.height = static_cast<int>(std::ceil(plots_bottom + bottom));
    return layout;
}

}  // namespace tavo

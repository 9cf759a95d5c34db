/*
 * Places the four panels and the legend, and shifts local-time bins so that hours follow on across
 * midnight.
 */
#include <cmath>

#include "pictures/statistics_plot.h"

namespace tavo {

StatisticsPlotLayout statistics_plot_layout() {
    constexpr double left = 110, top = 70, width = 560, height = 340, column_gap = 120, row_gap = 90;
    StatisticsPlotLayout layout;
    // Panels fill row by row, with left edges at 110 and 790 and tops at 70 and 500.
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
            layout.panels[static_cast<std::size_t>(2 * row + column)] = {
                left + column * (width + column_gap), top + row * (height + row_gap), width, height};
    layout.legend = {layout.panels[1].right() + 50, top, 170, 4 * 24};
    layout.width = static_cast<int>(layout.legend.right() + 20);
    layout.height = static_cast<int>(layout.panels[3].bottom() + 70);
    return layout;
}

double local_time_position(int bin_low, float first_local_time_hours) {
    const int first = static_cast<int>(std::floor(first_local_time_hours));
    // For a first hour of 22.5, bin 22 stays at 22 and bin 1 moves to 25.
    return bin_low < first ? bin_low + 24.0 : static_cast<double>(bin_low);
}

}  // namespace tavo

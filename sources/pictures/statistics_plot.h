// The picture of a run's scintillation statistics (statistics.csv): the 50th,
// 90th and 99th percentiles of S4 (top) and sigma-phi (bottom) of all
// satellites, by elevation bin (left) and by local-time bin (right), and the
// fraction of time S4 stood above 0.3 in each bin as grey bars behind them.
#pragma once

#include <span>
#include <string>

#include "link/scintillation_statistics.h"
#include "pictures/link_plots.h"
#include "pictures/map_frame.h"

namespace tavo {

struct StatisticsPlotLayout {
    int width = 0;
    int height = 0;
    // S4 by elevation, S4 by local time, sigma-phi by elevation, sigma-phi by local time.
    std::array<PixelBox, 4> panels;
    PixelBox legend;
};
StatisticsPlotLayout statistics_plot_layout();

// Where a local-time bin is drawn: from the hour of the run's first link on,
// so that a night across midnight reads in one piece (hours past 24 are the
// next day's).
double local_time_position(int bin_low, float first_local_time_hours);

// Draws the rows of "all" into the PNG file `path` (created or overwritten);
// rows without records draw nothing. Raises InputError naming the file when
// it cannot be written; draws nothing in a program built without images.
void write_statistics_plot(std::span<const StatisticsRow> rows, float first_local_time_hours,
                           const LinkPlotTitle& title, const std::string& path);

}  // namespace tavo

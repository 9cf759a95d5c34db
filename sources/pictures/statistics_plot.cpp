/*
 * Turns the statistics rows of all satellites into a picture of four panels. The rows are split
 * into elevation bins and local-time bins, which point into the caller's rows and so need them
 * alive until the drawing ends. Each panel pairs one bin list with a function that picks S4 or
 * sigma-phi from a cell, and one routine draws them all. Curves join bins in list order:
 * local-time bins are sorted here, while elevation bins keep the order of the rows.
 */
#include "pictures/statistics_plot.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "pictures/axis_ticks.h"
#include "pictures/canvas.h"

namespace tavo {

namespace {

constexpr Rgb grid_grey{0.85f, 0.85f, 0.85f};
constexpr Rgb bar_grey{0.88f, 0.88f, 0.88f};

// One bin as a panel draws it.
struct BinPoint {
    double low = 0;
    double high = 0;
    // Not owned: points at the cell inside the caller's row.
    const StatisticsCell* cell = nullptr;
};

// Maps data values to pixels inside its box. The y axis starts at 0, and x_high must differ from
// x_low and y_high from 0, since both mappings divide by the range.
struct Panel {
    PixelBox box;
    double x_low = 0, x_high = 1, y_high = 1;

    double x_of(double x) const { return box.left + (x - x_low) / (x_high - x_low) * box.width; }
    // Screen y grows downwards, so values are measured up from the bottom edge: 0 falls on it and
    // y_high on the top edge.
    double y_of(double y) const { return box.bottom() - y / y_high * box.height; }
};

using CellValues = std::function<const std::array<float, 3>&(const StatisticsCell&)>;

// Paints from back to front: bars, grid, curves with their dots, then frame and labels. Moving the
// bars later would cover the grid and the curves.
void draw_panel(const Canvas& canvas, const Panel& panel, const std::vector<BinPoint>& bins, const CellValues& values,
                bool fraction_bars, bool clock_axis, const std::string& x_title, const std::string& y_title) {
    cairo_t* context = canvas.context();
    const PixelBox& box = panel.box;
    if (fraction_bars) {
        canvas.set_colour(bar_grey);
        for (const BinPoint& bin : bins) {
            // The bar height is a share of the whole box and ignores y_high, hence the separate
            // right scale: a fraction of 0.25 in a box 340 pixels high gives 85 pixels.
            const double top = box.bottom() - bin.cell->s4_fraction_above[0] * box.height;
            // One pixel is left free on each side, so neighbouring bars stand 2 pixels apart.
            cairo_rectangle(context, panel.x_of(bin.low) + 1, top, panel.x_of(bin.high) - panel.x_of(bin.low) - 2,
                            box.bottom() - top);
            cairo_fill(context);
        }
    }
    const std::vector<double> x_ticks = clock_axis ? clock_ticks(panel.x_low, panel.x_high, 8)
                                                   : round_ticks(panel.x_low, panel.x_high, 9);
    const std::vector<double> y_ticks = round_ticks(0, panel.y_high, 6);
    canvas.set_colour(grid_grey);
    for (const double x : x_ticks) canvas.line(panel.x_of(x), box.top, panel.x_of(x), box.bottom(), 1);
    for (const double y : y_ticks) canvas.line(box.left, panel.y_of(y), box.right(), panel.y_of(y), 1);

    cairo_set_line_join(context, CAIRO_LINE_JOIN_ROUND);
    for (std::size_t p = 0; p < statistics_percentiles.size(); ++p) {
        canvas.set_colour(curve_colour(static_cast<int>(p)));
        cairo_set_line_width(context, 2);
        // The curve passes through the middle of each bin. With no current point cairo_line_to
        // acts as a move, so the first bin starts the curve without a special case.
        for (const BinPoint& bin : bins) cairo_line_to(context, panel.x_of((bin.low + bin.high) / 2), panel.y_of(values(*bin.cell)[p]));
        cairo_stroke(context);
        for (const BinPoint& bin : bins) {
            // Starts the dot as a path of its own, so that no line leads into the arc.
            cairo_new_sub_path(context);
            cairo_arc(context, panel.x_of((bin.low + bin.high) / 2), panel.y_of(values(*bin.cell)[p]), 3.5, 0,
                      2 * std::numbers::pi);
            cairo_fill(context);
        }
    }

    canvas.set_colour(ink);
    cairo_set_line_width(context, 1.5);
    cairo_rectangle(context, box.left, box.top, box.width, box.height);
    cairo_stroke(context);
    for (const double x : x_ticks)
        canvas.text(panel.x_of(x), box.bottom() + 18, clock_axis ? clock_label(x) : tick_label(x, tick_step(x_ticks)),
                    label_text_size, TextAlign::centre);
    for (const double y : y_ticks)
        canvas.text(box.left - 8, panel.y_of(y), tick_label(y, tick_step(y_ticks)), label_text_size, TextAlign::right);
    canvas.text(box.left + box.width / 2, box.bottom() + 46, x_title, label_text_size, TextAlign::centre);
    canvas.upright_text(box.left - 70, box.top + box.height / 2, y_title, label_text_size);
    if (fraction_bars) {
        // Labels the bar scale at the bottom, middle and top of the box, matching the bar heights
        // above.
        for (const double fraction : {0.0, 0.5, 1.0})
            canvas.text(box.right() + 6, box.bottom() - fraction * box.height, tick_label(fraction, 0.5),
                        label_text_size - 3, TextAlign::left);
        canvas.text(box.right(), box.top - 12, "grey bars: fraction of time S4 > 0.3 (right scale)", label_text_size - 3,
                    TextAlign::right);
    }
}

// Top of a panel's y axis. It reads only the last percentile of each cell, which must therefore be
// the highest one.
double largest(const std::vector<BinPoint>& bins, const CellValues& values) {
    double top = 0;
    for (const BinPoint& bin : bins) top = std::max(top, static_cast<double>(values(*bin.cell).back()));
    // Leaves 8 percent of headroom, so a largest value of 0.5 gives an axis up to 0.54. With no
    // bins or only zeros the axis ends at 1, which keeps y_of from dividing by 0.
    return top > 0 ? 1.08 * top : 1.0;
}

}  // namespace

void write_statistics_plot(std::span<const StatisticsRow> rows, float first_local_time_hours,
                           const LinkPlotTitle& title, const std::string& path) {
    std::vector<BinPoint> elevation, local_time;
    int records = 0;
    for (const StatisticsRow& row : rows) {
        if (row.satellite != "all") continue;
        // The count of the whole-run row serves the title and decides below whether anything is
        // drawn.
        if (row.binning == StatisticsBinning::whole_run) records = row.cell.records;
        if (row.binning == StatisticsBinning::elevation) elevation.push_back({double(row.bin_low), double(row.bin_high), &row.cell});
        if (row.binning == StatisticsBinning::local_time) {
            const double low = local_time_position(row.bin_low, first_local_time_hours);
            // Local-time bins are one hour wide; the end is taken from the shifted start, so a bin
            // at 23 ends at 24 and not at 0.
            local_time.push_back({low, low + 1, &row.cell});
        }
    }
    if (records == 0) return;
    // Bins after midnight are moved past 24, so rows in clock order would put them before the
    // evening ones. Both the curves and the axis limits below need ascending starts.
    std::sort(local_time.begin(), local_time.end(), [](const BinPoint& a, const BinPoint& b) { return a.low < b.low; });

    const StatisticsPlotLayout layout = statistics_plot_layout();
    // The reference return type must be spelled out: a deduced one would return a copy, and the
    // reference handed on by CellValues would dangle.
    const CellValues s4 = [](const StatisticsCell& c) -> const std::array<float, 3>& { return c.s4_percentiles; };
    const CellValues sigma_phi = [](const StatisticsCell& c) -> const std::array<float, 3>& { return c.sigma_phi_percentiles; };
    // The hour axis runs from the start of the first bin to the end of the last, so it relies on
    // the sort and on at least one local-time row.
    const double hours_low = local_time.front().low, hours_high = local_time.back().high;
    // The order follows layout.panels, and the draw calls below use the same indices. Each panel
    // has its own y range, so heights do not compare between left and right.
    const std::array<Panel, 4> panels{{{layout.panels[0], 0, 90, largest(elevation, s4)},
                                       {layout.panels[1], hours_low, hours_high, largest(local_time, s4)},
                                       {layout.panels[2], 0, 90, largest(elevation, sigma_phi)},
                                       {layout.panels[3], hours_low, hours_high, largest(local_time, sigma_phi)}}};
    write_picture(layout.width, layout.height, [&](const Canvas& canvas) {
        draw_panel(canvas, panels[0], elevation, s4, true, false, "elevation (degrees)", "S4");
        draw_panel(canvas, panels[1], local_time, s4, true, true, "local time at the station (h)", "S4");
        draw_panel(canvas, panels[2], elevation, sigma_phi, false, false, "elevation (degrees)", "σφ (rad)");
        draw_panel(canvas, panels[3], local_time, sigma_phi, false, true, "local time at the station (h)", "σφ (rad)");

        for (std::size_t p = 0; p < statistics_percentiles.size(); ++p) {
            const double x = layout.legend.left, y = layout.legend.top + 12 + 24.0 * static_cast<double>(p);
            canvas.set_colour(curve_colour(static_cast<int>(p)));
            canvas.line(x, y, x + 30, y, 2);
            // The line sample used the curve's colour; the text goes back to ink.
            canvas.set_colour(ink);
            canvas.text(x + 38, y, std::to_string(statistics_percentiles[p]) + "th percentile", label_text_size, TextAlign::left);
        }
        canvas.set_colour(ink);
        canvas.text(layout.width / 2.0, 32,
                    link_plot_title("Scintillation statistics (" + std::to_string(records) + " links)", title),
                    title_text_size, TextAlign::centre, true);
    }, path);
}

}  // namespace tavo

/*
 * Draws the slant TEC and scintillation plots of a link series as stacked panels over one time
 * axis, with a legend at the right. Each public writer returns early when it has nothing to show,
 * and otherwise hands write_plot one function per panel that picks a value from a sample.
 * write_plot extracts the curves and the layout once, then write_picture repeats the drawing for
 * each file format. A curve keeps the same index in the series, the panels and the legend, and its
 * colour and dash follow from that index.
 */
#include "pictures/link_plots.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>

#include "pictures/axis_ticks.h"
#include "pictures/canvas.h"

namespace tavo {

namespace {

constexpr Rgb grid_grey{0.85f, 0.85f, 0.85f};

// A curve as one panel draws it: runs of (hours, value) points.
using PanelPoint = std::pair<double, float>;
struct PanelCurve {
    std::vector<std::vector<PanelPoint>> runs;
};

// The value a panel shows of a sample, if the sample has one.
using SampleValue = std::function<std::optional<float>(const CurveSample&)>;

// The curves of `series` that have the panel's value, in legend order; a
// sample without the value breaks its run.
std::vector<PanelCurve> panel_curves(const LinkPlotSeries& series, const SampleValue& value_of) {
    // Gives one PanelCurve for each curve of the series, even when it ends up without runs, so
    // that index n means the same curve in every panel and in the legend.
    std::vector<PanelCurve> curves;
    for (const LinkCurve& curve : series.curves()) {
        PanelCurve panel;
        for (const auto& run : curve.runs) {
            panel.runs.emplace_back();
            for (const CurveSample& sample : run) {
                // A missing value opens a new run only if the current one has points, so values 1,
                // none, none, 2 give the runs {1} and {2}.
                if (const std::optional<float> value = value_of(sample)) panel.runs.back().push_back({sample.hours, *value});
                else if (!panel.runs.back().empty()) panel.runs.emplace_back();
            }
        }
        // A run that ends in missing values leaves an empty one behind; draw_curves takes front()
        // of each run and relies on none being empty.
        std::erase_if(panel.runs, [](const auto& run) { return run.empty(); });
        curves.push_back(std::move(panel));
    }
    return curves;
}

struct AxisRange {
    double low = 0;
    double high = 1;
};

// All the samples' times, with a margin of 3 % of their span each side (a
// quarter of an hour for a single time).
AxisRange time_range(const LinkPlotSeries& series) {
    // Needs at least one sample, or the infinities would remain in the result. The range covers
    // samples without a panel value too, so all panels share the same hours.
    double first = INFINITY, last = -INFINITY;
    for (const LinkCurve& curve : series.curves())
        for (const auto& run : curve.runs)
            for (const CurveSample& sample : run) {
                first = std::min(first, sample.hours);
                last = std::max(last, sample.hours);
            }
    // Times from 0 to 10 give -0.3 to 10.3. The fixed margin keeps the range from having no
    // extent, which x_of divides by.
    const double margin = last > first ? 0.03 * (last - first) : 0.25;
    return {first - margin, last + margin};
}

// From 0 to a little above the largest value (to 1 when every value is 0),
// starting a little below 0 so that a curve of zeros shows above the frame.
AxisRange value_range(const std::vector<PanelCurve>& curves) {
    // Starting from 0 also passes over NaN values, which compare false in std::max. A largest
    // value of 2 gives the range -0.0648 to 2.16.
    float largest = 0;
    for (const PanelCurve& curve : curves)
        for (const auto& run : curve.runs)
            for (const PanelPoint& point : run) largest = std::max(largest, point.second);
    const double top = largest > 0 ? 1.08 * largest : 1.0;
    return {-0.03 * top, top};
}

// Maps hours and values linearly onto the panel's box. Pixel y grows downwards, so the lowest
// value lies on the bottom edge. Both ranges must have an extent, which time_range and value_range
// see to.
struct PanelFrame {
    PixelBox box;
    AxisRange hours;
    AxisRange values;

    double x_of(double hours_value) const { return box.left + (hours_value - hours.low) / (hours.high - hours.low) * box.width; }
    double y_of(double value) const { return box.bottom() - (value - values.low) / (values.high - values.low) * box.height; }
};

// Once the colours are used up, the dash changes: with 12 colours, curves 0 to 11 are solid, 12 to
// 23 dashed and 24 to 35 short-dashed, and curve 36 looks like curve 0 again.
std::vector<double> dash_of_curve(int curve) {
    switch (curve / distinct_curve_colours % 3) {
        case 0: return {};
        case 1: return {10, 5};
        default: return {3, 4};
    }
}

void draw_marker(const Canvas& canvas, double x, double y) {
    // Starts the circle without a current point; otherwise cairo_arc would join it by a line to
    // whatever came before.
    cairo_new_sub_path(canvas.context());
    cairo_arc(canvas.context(), x, y, 3.5, 0, 2 * std::numbers::pi);
    cairo_fill(canvas.context());
}

// Colour, dash and width stay set in the context, so callers must undo the dash before drawing
// anything that should be solid.
void set_curve_style(const Canvas& canvas, int curve) {
    canvas.set_colour(curve_colour(curve));
    const std::vector<double> dash = dash_of_curve(curve);
    cairo_set_dash(canvas.context(), dash.data(), static_cast<int>(dash.size()), 0);
    cairo_set_line_width(canvas.context(), 2);
}

void draw_axes(const Canvas& canvas, const PanelFrame& frame, const std::string& value_title, bool time_labels) {
    const PixelBox& box = frame.box;
    const std::vector<double> hour_ticks = clock_ticks(frame.hours.low, frame.hours.high, 9);
    // Ticks start at 0 although the range begins a little below it, so no negative value is
    // labelled. A range up to 2.16 gets ticks at 0, 0.5, 1, 1.5 and 2.
    const std::vector<double> value_ticks = round_ticks(std::max(frame.values.low, 0.0), frame.values.high, 8);
    // The grid comes first so that the frame and, later, the curves lie over it.
    canvas.set_colour(grid_grey);
    for (const double hours : hour_ticks) canvas.line(frame.x_of(hours), box.top, frame.x_of(hours), box.bottom(), 1);
    for (const double value : value_ticks) canvas.line(box.left, frame.y_of(value), box.right(), frame.y_of(value), 1);
    canvas.set_colour(ink);
    cairo_set_line_width(canvas.context(), 1.5);
    cairo_rectangle(canvas.context(), box.left, box.top, box.width, box.height);
    cairo_stroke(canvas.context());
    if (time_labels)
        for (const double hours : hour_ticks) canvas.text(frame.x_of(hours), box.bottom() + 18, clock_label(hours), label_text_size, TextAlign::centre);
    for (const double value : value_ticks)
        canvas.text(box.left - 8, frame.y_of(value), tick_label(value, tick_step(value_ticks)), label_text_size, TextAlign::right);
    canvas.upright_text(box.left - 80, box.top + box.height / 2, value_title, label_text_size);
}

// The points of a run that a vector file is given. A PDF or SVG keeps, and
// its writer holds in memory, every point drawn: a day of 1 s steps would
// give 86400 markers a curve. Within each column of one point's width the
// first, lowest, highest and last points, in their order, draw the same to
// the eye; a raster canvas draws every point.
std::vector<PanelPoint> drawn_points(const Canvas& canvas, const PanelFrame& frame, const std::vector<PanelPoint>& run) {
    if (!canvas.is_vector()) return run;
    std::vector<PanelPoint> kept;
    std::size_t first = 0;
    while (first < run.size()) {
        const double column = std::floor(frame.x_of(run[first].first));
        std::size_t last = first, lowest = first, highest = first;
        // Only neighbours in the run are grouped, so the points must be in time order for a column
        // to be gathered whole.
        while (last + 1 < run.size() && std::floor(frame.x_of(run[last + 1].first)) == column) {
            ++last;
            // Strict comparisons keep the earliest of equal values.
            if (run[last].second < run[lowest].second) lowest = last;
            if (run[last].second > run[highest].second) highest = last;
        }
        // These are indices into the run. Sorting restores the time order and puts repeats side by
        // side for std::unique: a column whose points 0, 1, 2 have values 5, 3, 8 chooses 0, 1, 2,
        // 2 and keeps three points. No column keeps more than four.
        std::vector<std::size_t> chosen{first, lowest, highest, last};
        std::sort(chosen.begin(), chosen.end());
        chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
        for (const std::size_t k : chosen) kept.push_back(run[k]);
        first = last + 1;
    }
    return kept;
}

void draw_curves(const Canvas& canvas, const PanelFrame& frame, const std::vector<PanelCurve>& curves) {
    cairo_t* context = canvas.context();
    // The clip keeps lines and markers inside the frame. Restoring at the end also drops the last
    // curve's dash, which would otherwise break up the axes of the next panel.
    cairo_save(context);
    cairo_rectangle(context, frame.box.left, frame.box.top, frame.box.width, frame.box.height);
    cairo_clip(context);
    cairo_set_line_join(context, CAIRO_LINE_JOIN_ROUND);
    for (std::size_t n = 0; n < curves.size(); ++n) {
        set_curve_style(canvas, static_cast<int>(n));
        for (const auto& all_points : curves[n].runs) {
            const std::vector<PanelPoint> run = drawn_points(canvas, frame, all_points);
            cairo_move_to(context, frame.x_of(run.front().first), frame.y_of(run.front().second));
            for (const PanelPoint& point : run) cairo_line_to(context, frame.x_of(point.first), frame.y_of(point.second));
            cairo_stroke(context);
            // Markers follow the stroke because both use the context's one path; they also make a
            // run of a single point visible.
            for (const PanelPoint& point : run) draw_marker(canvas, frame.x_of(point.first), frame.y_of(point.second));
        }
    }
    cairo_restore(context);
}

std::vector<std::string> draw_legend(const Canvas& canvas, const LinkPlotLayout& layout, const LinkPlotSeries& series,
                                     const std::vector<PanelCurve>& curves) {
    std::vector<std::string> labels;
    for (std::size_t n = 0; n < curves.size(); ++n) {
        // A curve without values takes no place in the legend, but n still counts it, so the
        // others keep the colours they have in the panels.
        if (curves[n].runs.empty()) continue;
        const int entry = static_cast<int>(labels.size());
        // Fills the legend column by column. The steps of 120 and 24 must match the column width
        // and row height in link_plot_layout: with 23 rows, entry 23 starts the second column at
        // its top. The 12 centres an entry in its row.
        const double x = layout.legend.left + 120.0 * (entry / layout.legend_rows);
        const double y = layout.legend.top + 12 + 24.0 * (entry % layout.legend_rows);
        set_curve_style(canvas, static_cast<int>(n));
        canvas.line(x, y, x + 30, y, 2);
        draw_marker(canvas, x + 15, y);
        // Returns to a solid line, since no saved state is restored here.
        cairo_set_dash(canvas.context(), nullptr, 0, 0);
        canvas.set_colour(ink);
        labels.push_back(series.curves()[n].label);
        canvas.text(x + 38, y, labels.back(), label_text_size, TextAlign::left);
    }
    return labels;
}

std::string plot_title(std::string_view quantity, const LinkPlotTitle& title) {
    std::string text = std::string(quantity) + "   ·   " + title.station_name + "   ·   " +
                       date_label(title.day_of_month, title.month, title.year);
    // A frequency of 0 or less leaves that part out of the title; 250000000 Hz reads "250.00 MHz".
    if (title.frequency_hz > 0) {
        char frequency[32];
        std::snprintf(frequency, sizeof frequency, "%.2f MHz", title.frequency_hz / 1e6);
        text += std::string("   ·   ") + frequency;
    }
    return text;
}

// One panel per value, one above the other, sharing the time axis, labelled under the last.
struct PanelContent {
    std::string value_title;
    SampleValue value_of;
};

// `contents` must not be empty, since the first panel supplies the legend and the last the time
// axis. Returns the labels of the curves that have values in the first panel, in legend order.
std::vector<std::string> write_plot(const LinkPlotSeries& series, const LinkPlotTitle& plot_title,
                                    const std::string& title, const std::vector<PanelContent>& contents,
                                    const std::string& path) {
    const char* time_axis_title = plot_title.local_time ? "local time at the station (h)" : "universal time (h)";
    std::vector<std::vector<PanelCurve>> panels;
    // Done once before drawing, so that every file format shows the same curves.
    for (const PanelContent& content : contents) panels.push_back(panel_curves(series, content.value_of));
    // A run whose every record is quiet still gets its plot, with empty panels.
    int curves_drawn = 0;
    for (const PanelCurve& curve : panels.front()) curves_drawn += curve.runs.empty() ? 0 : 1;

    // The legend is sized by the curves that draw_legend will show, not by all curves of the
    // series.
    const LinkPlotLayout layout = link_plot_layout(static_cast<int>(contents.size()), curves_drawn);
    const AxisRange hours = time_range(series);
    std::vector<std::string> labels;
    // The drawing runs once per format, so it must not gather state from one call to the next: the
    // labels are assigned anew each time, not appended.
    write_picture(layout.width, layout.height, [&](const Canvas& canvas) {
        for (std::size_t p = 0; p < contents.size(); ++p) {
            const PanelFrame frame{layout.panels[p], hours, value_range(panels[p])};
            // Only the last panel writes the times under its axis.
            draw_axes(canvas, frame, contents[p].value_title, p + 1 == contents.size());
            draw_curves(canvas, frame, panels[p]);
        }
        const PixelBox& last = layout.panels.back();
        canvas.set_colour(ink);
        canvas.text(last.left + last.width / 2, last.bottom() + 48, time_axis_title, label_text_size, TextAlign::centre);
        canvas.text(last.left + last.width / 2, layout.panels.front().top / 2, title, title_text_size, TextAlign::centre, true);
        labels = draw_legend(canvas, layout, series, panels.front());
    }, path);
    return labels;
}

}  // namespace

std::string link_plot_title(std::string_view quantity, const LinkPlotTitle& title) { return plot_title(quantity, title); }

std::vector<std::string> write_tec_plot(const LinkPlotSeries& series, const LinkPlotTitle& title,
                                        const std::string& path) {
    if (series.empty()) return {};
    return write_plot(series, title, plot_title("Slant TEC", title),
                      {{"slant TEC (10¹⁶ electrons/m²)", [](const CurveSample& s) { return std::optional(s.tec_units); }}},
                      path);
}

std::vector<std::string> write_scintillation_plot(const LinkPlotSeries& series, const LinkPlotTitle& title,
                                                  const std::string& path) {
    if (!series.has_scintillations()) return {};
    // A quiet sample counts as having no value, so it breaks the curve instead of being drawn near
    // 0. Both panels use this same test and therefore show the same curves, which lets the legend
    // of the first serve both.
    const auto measured = [](const CurveSample& s) { return s.scintillation && !is_quiet(*s.scintillation); };
    const auto s4 = [measured](const CurveSample& s) {
        return measured(s) ? std::optional(s.scintillation->s4) : std::nullopt;
    };
    const auto sigma_phi = [measured](const CurveSample& s) {
        return measured(s) ? std::optional(s.scintillation->sigma_phi_rad) : std::nullopt;
    };
    return write_plot(series, title, plot_title("Scintillation", title), {{"S4", s4}, {"σφ (rad)", sigma_phi}}, path);
}

}  // namespace tavo

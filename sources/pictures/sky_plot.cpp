/*
 * Draws a station's links on a round view of the sky, north up and east to the right: first the
 * rings and spokes, then the mask circle, the tracks, the colour bar and the title. write_sky_plot
 * gets one layout and one colouring for the whole series and hands them to the helpers, so all
 * tracks share a scale with the bar. The colouring also decides whether title and unit speak of S4
 * or slant TEC. The labels that draw_tracks writes become the result.
 */
#include "pictures/sky_plot.h"

#include <cmath>
#include <numbers>
#include <optional>

#include "pictures/canvas.h"
#include "pictures/colour_bar.h"

namespace tavo {

namespace {

constexpr Rgb ring_grey{0.8f, 0.8f, 0.8f};
constexpr Rgb mask_red{0.75f, 0.1f, 0.1f};

// Adds the circle to the path and leaves stroking or filling to the caller. The new sub-path
// prevents a line from the current point to the start of the arc.
void circle(const Canvas& canvas, double x, double y, double radius) {
    cairo_new_sub_path(canvas.context());
    cairo_arc(canvas.context(), x, y, radius, 0, 2 * std::numbers::pi);
}

// Rings every 30 degrees of elevation, spokes every 30 degrees of azimuth,
// the cardinal points outside the horizon and the elevations along the
// northern spoke.
void draw_frame(const Canvas& canvas, const SkyPlotLayout& layout) {
    canvas.set_colour(ring_grey);
    cairo_set_line_width(canvas.context(), 1);
    for (const float elevation : {30.0f, 60.0f}) {
        const SkyPixel top = sky_pixel(layout, {0, elevation});
        // The radius is measured from a point on the northern spoke, straight above the centre, so
        // the rings follow whatever scale sky_pixel gives to elevation.
        circle(canvas, layout.centre_x, layout.centre_y, layout.centre_y - top.y);
        cairo_stroke(canvas.context());
    }
    for (int azimuth = 0; azimuth < 360; azimuth += 30) {
        const SkyPixel rim = sky_pixel(layout, {static_cast<float>(azimuth), 0});
        canvas.line(layout.centre_x, layout.centre_y, rim.x, rim.y, 1);
    }
    canvas.set_colour(ink);
    cairo_set_line_width(canvas.context(), 1.5);
    circle(canvas, layout.centre_x, layout.centre_y, layout.radius);
    cairo_stroke(canvas.context());
    for (int azimuth = 0; azimuth < 360; azimuth += 30) {
        // Azimuth runs clockwise from north and pixel rows downwards, hence sine for x and minus
        // cosine for y: azimuth 90 lands to the right of the centre. The labels stand 24 pixels
        // outside the horizon.
        const double turn = azimuth * std::numbers::pi / 180.0, r = layout.radius + 24;
        const char* cardinal = azimuth == 0 ? "N" : azimuth == 90 ? "E" : azimuth == 180 ? "S" : azimuth == 270 ? "W" : nullptr;
        const std::string label = cardinal ? cardinal : std::to_string(azimuth) + "°";
        canvas.text(layout.centre_x + r * std::sin(turn), layout.centre_y - r * std::cos(turn), label, label_text_size,
                    TextAlign::centre, cardinal != nullptr);
    }
    for (const float elevation : {0.0f, 30.0f, 60.0f, 90.0f}) {
        const SkyPixel at = sky_pixel(layout, {0, elevation});
        canvas.text(at.x + 6, at.y + 10, std::to_string(static_cast<int>(elevation)) + "°", label_text_size - 3,
                    TextAlign::left);
    }
}

void draw_mask(const Canvas& canvas, const SkyPlotLayout& layout, float mask_angle_deg) {
    // Written as a negation so that a NaN angle draws no mask either.
    if (!(mask_angle_deg > 0)) return;
    const SkyPixel top = sky_pixel(layout, {0, mask_angle_deg});
    const double dash[] = {8, 5};
    canvas.set_colour(mask_red);
    cairo_set_dash(canvas.context(), dash, 2, 0);
    cairo_set_line_width(canvas.context(), 1.5);
    circle(canvas, layout.centre_x, layout.centre_y, layout.centre_y - top.y);
    cairo_stroke(canvas.context());
    cairo_set_dash(canvas.context(), nullptr, 0, 0);
    // Azimuth 135 lies midway between the spokes at 120 and 150 and far from the elevation labels
    // on the northern spoke.
    const SkyPixel label = sky_pixel(layout, {135, mask_angle_deg});
    char text[48];
    std::snprintf(text, sizeof text, "mask %g°", mask_angle_deg);
    canvas.text(label.x + 8, label.y + 10, text, label_text_size - 2, TextAlign::left);
}

// Whether two points of the frame are under half a pixel apart.
bool same_place(const SkyPixel& a, const SkyPixel& b) { return std::hypot(a.x - b.x, a.y - b.y) < 0.5; }

// The grey line of each run of a track, then its samples over it, then the
// track's label beside its last sample. A day at one-second steps gives a
// track tens of thousands of samples on a few hundred pixels: a line point
// or a dot that repeats the one before it (the same place, the same colour)
// is left out, so that the vector files stay small.
std::vector<std::string> draw_tracks(const Canvas& canvas, const SkyPlotLayout& layout, const LinkPlotSeries& series,
                                     const SkyColouring& colouring, const ColourPalette& palette) {
    cairo_t* context = canvas.context();
    canvas.set_colour(sky_track_grey);
    cairo_set_line_width(context, 1.2);
    for (const LinkCurve& curve : series.curves())
        for (const auto& run : curve.runs) {
            std::optional<SkyPixel> last;
            for (std::size_t i = 0; i < run.size(); ++i) {
                const SkyPixel at = sky_pixel(layout, run[i].direction);
                // Compares with the last point kept, not the previous sample, so slow movement
                // still adds up: in steps of 0.2 pixels every third sample is kept. The final
                // sample is kept in any case, so the line reaches the end of its run.
                if (last && same_place(at, *last) && i + 1 < run.size()) continue;
                cairo_line_to(context, at.x, at.y);
                last = at;
            }
            // Stroking empties the path, so the next run's first cairo_line_to starts a new line
            // instead of joining the two runs.
            cairo_stroke(context);
        }
    struct Dot {
        SkyPixel at;
        Rgb colour;
        double radius;
    };
    // A second pass over all curves, so that no track's grey line covers the dots of another.
    for (const LinkCurve& curve : series.curves())
        for (const auto& run : curve.runs) {
            std::optional<Dot> last;
            for (const CurveSample& sample : run) {
                const bool coloured = sky_sample_coloured(colouring, sample);
                const Dot dot{sky_pixel(layout, sample.direction),
                              coloured ? sky_colour(colouring, sample, palette) : sky_track_grey, coloured ? 5.0 : 2.5};
                // A change of colour or size is drawn even at the same place, so a sample that
                // turns from grey to coloured still shows. The comparison starts afresh with each
                // run.
                if (last && same_place(dot.at, last->at) && dot.colour == last->colour && dot.radius == last->radius)
                    continue;
                canvas.set_colour(dot.colour);
                circle(canvas, dot.at.x, dot.at.y, dot.radius);
                cairo_fill(context);
                last = dot;
            }
        }
    std::vector<std::string> labels;
    canvas.set_colour(ink);
    for (const LinkCurve& curve : series.curves()) {
        // back() on an empty vector is undefined; a curve without samples gets neither a label nor
        // an entry in the result.
        if (curve.runs.empty() || curve.runs.back().empty()) continue;
        const SkyPixel at = sky_pixel(layout, curve.runs.back().back().direction);
        canvas.text(at.x + 8, at.y - 10, curve.label, label_text_size - 3, TextAlign::left, true);
        labels.push_back(curve.label);
    }
    return labels;
}

}  // namespace

std::vector<std::string> write_sky_plot(const LinkPlotSeries& series, const LinkPlotTitle& title, float mask_angle_deg,
                                        const ColourPalette& palette, const std::string& path) {
    // Returns before write_picture is called, so a series without samples writes no picture.
    if (series.empty()) return {};
    const SkyPlotLayout layout = sky_plot_layout();
    const SkyColouring colouring = sky_colouring(series);
    std::vector<std::string> labels;
    write_picture(layout.width, layout.height, [&](const Canvas& canvas) {
        draw_frame(canvas, layout);
        draw_mask(canvas, layout, mask_angle_deg);
        // The labels are assigned, not appended, to the variable outside the function, so painting
        // more than once would not duplicate them.
        labels = draw_tracks(canvas, layout, series, colouring, palette);
        draw_colour_bar(canvas, layout.colour_bar, colouring.scale, palette,
                        colouring.s4 ? "S4 (no unit)" : "slant TEC (10¹⁶ electrons/m²)");
        canvas.set_colour(ink);
        canvas.text(layout.width / 2.0, 32,
                    link_plot_title(colouring.s4 ? "Sky plot of S4" : "Sky plot of slant TEC", title), title_text_size,
                    TextAlign::centre, true);
    }, path);
    return labels;
}

}  // namespace tavo

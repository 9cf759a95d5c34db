/*
 * Paints a map in layers, later ones over earlier ones: value cells, coastlines, overlay lines,
 * graticule and border, then the colour bar and the texts. write_map_picture checks the grid,
 * derives the extent, layout and frame from it, and gives write_picture a function that paints on
 * the canvas it receives. The map layers take their positions from that one frame, so they line
 * up. Cells and colour bar both take their scale from the same values, so a colour on the map can
 * be read off the bar.
 */
#include "pictures/map_image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <stdexcept>

#include "pictures/axis_ticks.h"
#include "pictures/canvas.h"
#include "pictures/colour_bar.h"
#include "map_values/map_colours.h"
#include "pictures/map_frame.h"

namespace tavo {

namespace {

// Graticule spacings (degrees), the first that gives few enough lines is used.
constexpr std::array<double, 12> graticule_steps{0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 45, 60, 90};

struct QuantityText {
    const char* name;  // in the title
    const char* unit;  // beside the colour bar
};

QuantityText quantity_text(MapVariant variant) {
    switch (variant) {
        case MapVariant::tec: return {"Vertical TEC", "TEC (10¹⁶ electrons/m²)"};
        case MapVariant::phase_scintillation: return {"Phase scintillation σφ", "σφ (rad)"};
        case MapVariant::s4: return {"Intensity scintillation S4", "S4 (no unit)"};
    }
    // Empty strings rather than null pointers, because title_line builds a std::string from the
    // name.
    return {"", ""};
}

// The format must hold exactly one conversion for a double; text past 63 characters would be cut
// off.
std::string formatted(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string title_line(const MapPicture& map) {
    const MapTitle& t = map.title;
    return std::string(quantity_text(map.variant).name) + "   ·   F10.7 = " + formatted("%g", t.flux) + "   ·   " +
           date_label(t.day_of_month, t.month, t.year) + "   ·   " + clock_label(t.ut_hours) + " UT";
}

// Lines of the graticule at multiples of the spacing within [low, high].
std::vector<double> graticule_lines(double low, double high, int most) {
    double step = graticule_steps.back();
    // The limit counts intervals, so there can be one line more. For 360 degrees and a limit of
    // 12, a spacing of 15 gives 24 and is passed over, while 30 gives 12 and is taken: 13 lines
    // from -180 to 180. If no spacing fits, the widest one stays.
    for (const double candidate : graticule_steps)
        if ((high - low) / candidate <= most) {
            step = candidate;
            break;
        }
    std::vector<double> lines;
    // Each line is a whole multiple of the step, so rounding errors do not add up along the axis.
    // The small tolerance keeps a line that falls on the edge of the range when low / step comes
    // out slightly above a whole number.
    for (double n = std::ceil(low / step - 1e-9); n * step <= high + 1e-9 * step; ++n) lines.push_back(n * step);
    return lines;
}

std::string degrees_label(double value, double step, const char* positive, const char* negative) {
    const std::string number = tick_label(std::fabs(value), std::min(step, 1.0));
    // Tests the printed text, not the value, so a value that rounds to 0 gets no hemisphere letter
    // either.
    if (number == "0") return number + "°";
    return number + "°" + (value > 0 ? positive : negative);
}

// Longitudes are labelled within -180 .. 180 degrees, the antimeridian as "180°".
std::string longitude_label(double longitude_deg, double step) {
    // std::fmod keeps the sign of its first argument, so longitudes below -180 need another 360
    // added. 190 becomes 10 and then -170, labelled 170°W; -190 becomes -10, then 350 and then
    // 170, labelled 170°E.
    const double wrapped = std::fmod(longitude_deg + 180.0, 360.0);
    const double longitude = (wrapped < 0 ? wrapped + 360.0 : wrapped) - 180.0;
    if (std::fabs(longitude) > 180.0 - 1e-9) return "180°";
    return degrees_label(longitude, step, "E", "W");
}

// A viewer blends the edges of abutting areas of a vector file with what is
// behind them, showing light seams between them; each area of a PDF or SVG
// therefore reaches this far under the next one drawn.
double vector_overlap(const Canvas& canvas) { return canvas.is_vector() ? 0.5 : 0.0; }

// Within `box` in a vector file, so that the overlaps stay inside it.
void clip_vector_to(const Canvas& canvas, const PixelBox& box) {
    if (!canvas.is_vector()) return;
    cairo_rectangle(canvas.context(), box.left, box.top, box.width, box.height);
    cairo_clip(canvas.context());
}

void draw_cells(const Canvas& canvas, const MapPicture& map, const MapFrame& frame, const ColourPalette& palette) {
    const MapGrid& grid = map.grid;
    const ValueScale scale = magnitude_scale(map.values);
    const double overlap = vector_overlap(canvas);
    cairo_save(canvas.context());
    // The clip and the antialias setting last until cairo_restore at the end, so the layers drawn
    // afterwards are not affected.
    clip_vector_to(canvas, frame.box());
    // Cells meet on whole pixels and are not blended at their edges, so each
    // pixel has the colour of one grid value.
    cairo_set_antialias(canvas.context(), CAIRO_ANTIALIAS_NONE);
    for (int j = 1; j <= grid.latitude_count; ++j)
        for (int i = 1; i <= grid.longitude_count; ++i) {
            const MapExtent cell = grid_cell(grid, frame.extent(), i, j);
            // Neighbouring cells share an edge in degrees and round it to the same pixel, which
            // leaves no gap between them. Widths therefore vary: steps of 5 degrees over 360 are
            // 16.67 pixels, drawn as 16 or 17.
            const double left = std::round(frame.x_of(cell.west)), right = std::round(frame.x_of(cell.east));
            const double top = std::round(frame.y_of(cell.north)), bottom = std::round(frame.y_of(cell.south));
            // Points are 1-based and the values 0-based, one row of longitudes after another: with
            // 73 columns, point (1, 2) is value 73.
            const float value = map.values[static_cast<std::size_t>((j - 1) * grid.longitude_count + (i - 1))];
            canvas.set_colour(palette[static_cast<std::size_t>(palette_index(value, scale))]);
            cairo_rectangle(canvas.context(), left - overlap, top - overlap, right - left + 2 * overlap,
                            bottom - top + 2 * overlap);
            cairo_fill(canvas.context());
        }
    cairo_restore(canvas.context());
}

// Each coastline is drawn once for every turn of the world that the extent
// reaches, so a grid running past 180 degrees shows the coasts it covers.
void draw_coastlines(const Canvas& canvas, const CoastlinePicture& coastline, const MapFrame& frame) {
    const MapExtent& extent = frame.extent();
    const auto degrees = [](float radians) { return static_cast<double>(radians) * 180.0 / std::numbers::pi; };
    const auto node = [&](int number) -> const ScenePoint& {
        return coastline.nodes[static_cast<std::size_t>(number - 1)];
    };
    cairo_t* context = canvas.context();
    canvas.set_colour({0, 0, 0}, 0.85);
    cairo_set_line_width(context, 1.3);
    cairo_set_line_join(context, CAIRO_LINE_JOIN_ROUND);
    // An extent of -180 to 180 gives turns -1 to 1, and one of 0 to 360 gives -1 to 2. The range
    // is generous: copies that fall outside the map are cut off by the clip that write_map_picture
    // sets.
    for (double turn = std::floor((extent.west - 180.0) / 360.0); turn <= std::ceil((extent.east + 180.0) / 360.0);
         ++turn) {
        const double offset = 360.0 * turn;
        // Node numbers start at 1, so 0 matches no segment and the first one moves the pen. It is
        // reset for each turn because the stroke has emptied the path and the offset has changed.
        int last_node = 0;
        for (const SceneSegment& segment : coastline.segments) {
            const ScenePoint& from = node(segment.first_node);
            const ScenePoint& to = node(segment.second_node);
            // A segment that starts where the previous one ended continues its line, so the round
            // joins apply between them; any other segment starts a new line.
            if (segment.first_node != last_node)
                cairo_move_to(context, frame.x_of(degrees(from.x) + offset), frame.y_of(degrees(from.y)));
            cairo_line_to(context, frame.x_of(degrees(to.x) + offset), frame.y_of(degrees(to.y)));
            last_node = segment.second_node;
        }
        cairo_stroke(context);
    }
}

void draw_overlays(const Canvas& canvas, const std::vector<MapOverlayLine>& overlays, const MapFrame& frame) {
    cairo_t* context = canvas.context();
    cairo_set_line_join(context, CAIRO_LINE_JOIN_ROUND);
    // Butt caps keep the 7 pixel gaps of the dashes open; round caps on the 4.5 pixel stroke would
    // add 2.25 at each end and leave 2.5.
    cairo_set_line_cap(context, CAIRO_LINE_CAP_BUTT);
    const std::vector<double> dash{12, 7};
    for (const MapOverlayLine& line : overlays) {
        for (const auto& piece : line.pieces) {
            // A piece needs two points to make a line, and an empty one has no front() to start
            // from.
            if (piece.size() < 2) continue;
            cairo_move_to(context, frame.x_of(piece.front().first), frame.y_of(piece.front().second));
            for (const auto& [longitude, latitude] : piece) cairo_line_to(context, frame.x_of(longitude), frame.y_of(latitude));
        }
        cairo_set_dash(context, line.dashed ? dash.data() : nullptr, line.dashed ? static_cast<int>(dash.size()) : 0, 0);
        canvas.set_colour(ink);
        cairo_set_line_width(context, 4.5);
        // Keeps the path for the white stroke. White 2 pixels wide over dark 4.5 leaves a dark
        // edge of 1.25 on each side.
        cairo_stroke_preserve(context);
        canvas.set_colour({1, 1, 1});
        cairo_set_line_width(context, 2);
        cairo_stroke(context);
    }
    // The dash pattern stays set in the cairo context, so it is switched off for whatever is
    // stroked next.
    cairo_set_dash(context, nullptr, 0, 0);
}

void draw_graticule(const Canvas& canvas, const MapFrame& frame) {
    const MapExtent& extent = frame.extent();
    const PixelBox& box = frame.box();
    const std::vector<double> meridians = graticule_lines(extent.west, extent.east, 12);
    const std::vector<double> parallels = graticule_lines(extent.south, extent.north, 9);
    // The spacing is recovered from the first two lines; with fewer than two lines the labels are
    // formatted as for a spacing of 1 degree.
    const double meridian_step = meridians.size() > 1 ? meridians[1] - meridians[0] : 1;
    const double parallel_step = parallels.size() > 1 ? parallels[1] - parallels[0] : 1;
    canvas.set_colour(ink, 0.35);
    for (const double longitude : meridians) canvas.line(frame.x_of(longitude), box.top, frame.x_of(longitude), box.bottom(), 1);
    for (const double latitude : parallels) canvas.line(box.left, frame.y_of(latitude), box.right(), frame.y_of(latitude), 1);
    canvas.set_colour(ink);
    for (const double longitude : meridians)
        canvas.text(frame.x_of(longitude), box.bottom() + 20,
                    longitude_label(longitude, meridian_step), label_text_size, TextAlign::centre);
    for (const double latitude : parallels)
        canvas.text(box.left - 10, frame.y_of(latitude), degrees_label(latitude, parallel_step, "N", "S"), label_text_size,
                    TextAlign::right);
}

}  // namespace

void draw_colour_bar(const Canvas& canvas, const PixelBox& bar, const ValueScale& scale, const ColourPalette& palette,
                     const char* unit) {
    cairo_save(canvas.context());
    clip_vector_to(canvas, bar);
    cairo_set_antialias(canvas.context(), CAIRO_ANTIALIAS_NONE);
    // A uniform scale has one value, so the whole bar takes the palette's first colour.
    const int bands = scale.uniform() ? 1 : palette_entries;
    const double overlap = vector_overlap(canvas);
    for (int band = 0; band < bands; ++band) {
        // The top of one band is computed exactly as the bottom of the next, so rounding leaves no
        // gap. Bands go upwards from the lowest value.
        const double top = std::round(bar.bottom() - bar.height * (band + 1) / bands);
        const double bottom = std::round(bar.bottom() - bar.height * band / bands);
        canvas.set_colour(palette[static_cast<std::size_t>(band)]);
        cairo_rectangle(canvas.context(), bar.left, top - overlap, bar.width, bottom - top + 2 * overlap);
        cairo_fill(canvas.context());
    }
    cairo_restore(canvas.context());
    canvas.set_colour(ink);
    cairo_set_line_width(canvas.context(), 1);
    cairo_rectangle(canvas.context(), bar.left, bar.top, bar.width, bar.height);
    cairo_stroke(canvas.context());

    const double label_x = bar.right() + 12;
    // This case must be split off, since the tick positions below divide by highest - lowest,
    // which is no usable range when all values are equal.
    if (scale.uniform()) {
        canvas.text(label_x, bar.top + bar.height / 2, formatted("%.4g", scale.lowest), label_text_size, TextAlign::left);
        canvas.text(label_x, bar.top + bar.height / 2 + 22, "everywhere", label_text_size - 2, TextAlign::left);
    } else {
        const std::vector<double> ticks = round_ticks(scale.lowest, scale.highest, 7);
        for (const double tick : ticks) {
            const double y = bar.bottom() - (tick - scale.lowest) / (scale.highest - scale.lowest) * bar.height;
            canvas.line(bar.right(), y, bar.right() + 6, y, 1);
            canvas.text(label_x, y, tick_label(tick, tick_step(ticks)), label_text_size, TextAlign::left);
        }
    }
    // The unit stands 110 pixels right of the bar to leave room for the tick labels; in a map
    // picture that is within the right margin of 150.
    canvas.upright_text(bar.right() + 110, bar.top + bar.height / 2, unit, label_text_size);
}

void write_map_picture(const MapPicture& map, const CoastlinePicture& coastline, const ColourPalette& palette,
                       const std::string& path) {
    const MapGrid& grid = map.grid;
    if (grid.latitude_count <= 0 || grid.longitude_count <= 0) return;
    // draw_cells indexes the values without a check of its own, so a wrong count has to stop here.
    // The factors are widened before multiplying, so the product is not formed in int.
    if (map.values.size() != static_cast<std::size_t>(grid.latitude_count) * static_cast<std::size_t>(grid.longitude_count))
        throw std::invalid_argument("a map picture needs one value per grid point");
    const MapExtent extent = map_extent(grid);
    const MapPictureLayout layout = map_picture_layout(extent);
    const MapFrame frame(extent, layout.map);
    write_picture(layout.width, layout.height, [&](const Canvas& canvas) {
        cairo_t* context = canvas.context();
        draw_cells(canvas, map, frame, palette);
        // The clip keeps coastlines and overlays, which can run past the extent, inside the map.
        // It must be lifted before the graticule, whose labels lie outside the map box.
        cairo_save(context);
        cairo_rectangle(context, layout.map.left, layout.map.top, layout.map.width, layout.map.height);
        cairo_clip(context);
        draw_coastlines(canvas, coastline, frame);
        draw_overlays(canvas, map.overlays, frame);
        cairo_restore(context);
        draw_graticule(canvas, frame);
        canvas.set_colour(ink);
        cairo_set_line_width(context, 1.5);
        cairo_rectangle(context, layout.map.left, layout.map.top, layout.map.width, layout.map.height);
        cairo_stroke(context);

        draw_colour_bar(canvas, layout.colour_bar, magnitude_scale(map.values), palette, quantity_text(map.variant).unit);
        canvas.text(layout.map.left + layout.map.width / 2, layout.map.top / 2, title_line(map), title_text_size,
                    TextAlign::centre, true);
        if (!map.overlay_legend.empty())
            canvas.text(layout.map.right(), layout.map.bottom() + 45, map.overlay_legend, label_text_size - 2,
                        TextAlign::right);
    }, path);
}

}  // namespace tavo

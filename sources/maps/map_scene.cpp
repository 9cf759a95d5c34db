/*
 * Writes a world map as a VRML scene, piece by piece in reading order, to one text output.
 * write_map_scene drives it: header, colour table and node table come first, then the graticule,
 * and with segments also the coastlines, the legend and the title line. The enlarged box of the
 * nodes sets the common text size and the legend's box size. Small helpers print fragments of
 * nested nodes, and some open brackets that another helper closes, so their calls must stay paired
 * and in order.
 */
#include "maps/map_scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/free_format.h"
#include "platform/text_file.h"
#include "utilities/constants.h"

namespace tavo {

namespace {

// Extents at or below this are taken as no extent at all.
constexpr float flat_extent = 1.1920929e-07f;

// Palette entry of the coastlines (0-based colour index).
constexpr int coastline_colour_index = 127;
// write_legend relies on this being 8: its palette stride of 32 covers the 256 entries in 8 steps,
// and its divisor 7 makes the last number the maximum. Change them together.
constexpr int legend_boxes = 8;

const Layout bottom_frame_point{R"~(12X,F8.4,F8.4,"  0.")~"};
// Five characters just hold the widest label, "-180.".
const Layout degree_label{"F5.0"};
// The text goes between the quotes as it is, so it must not contain a double quote, which would
// end the VRML string early.
const Layout text_string_line{R"~(8X,"string",13X,'["',A,'"]')~"};
const Layout coastline_colour_row{R"~(6X,I8,",")~"};
// The -1 ends a polyline in an IndexedLineSet, so every row is a separate line of two points.
const Layout coastline_index_row{R"~(6X,I8,",",I8,",      -1,")~"};

const Layout flux_item{"F4.0"};
const Layout two_digits_item{"I2"};
const Layout year_item{"I4"};
const Layout ut_item{"F5.2"};
const Layout tec_legend{"F5.1"};
const Layout s4_legend{"F4.2"};
const Layout phase_legend{"F5.2"};

// The x positions pair by index with the items that write_title_line builds, so an item added or
// moved there needs the same change in all three styles.
struct VariantStyle {
    std::string_view title;
    std::array<float, 11> title_x;  // x of the eleven items of the title line
    const Layout* legend;           // layout of the legend numbers
};

const VariantStyle tec_style{"TEC map  /  F10.7  = ",
                             {-3.1f, -1.1f, -0.7f, 0.2f, 0.45f, 0.6f, 0.8f, 1.0f, 1.5f, 1.75f, 2.4f},
                             &tec_legend};
const VariantStyle s4_style{"S4 map  /  F10.7  = ",
                            {-3.0f, -1.2f, -0.8f, 0.1f, 0.35f, 0.5f, 0.7f, 0.9f, 1.4f, 1.65f, 2.3f},
                            &s4_legend};
// The longer title starts further left, at -3.7, and the items after it are shifted right to make
// room, with the flux at -0.4 instead of -1.1 for TEC.
const VariantStyle phase_style{"phase scintillation map  /  F10.7  = ",
                               {-3.7f, -0.4f, 0.0f, 0.9f, 1.15f, 1.3f, 1.5f, 1.7f, 2.2f, 2.35f, 3.1f},
                               &phase_legend};

// The phase case leaves the switch for the final return, which also gives a value outside the
// enumeration a style, so no path ends without a result.
const VariantStyle& style_of(MapVariant variant) {
    switch (variant) {
        case MapVariant::tec: return tec_style;
        case MapVariant::s4: return s4_style;
        case MapVariant::phase_scintillation: break;
    }
    return phase_style;
}

// One value fills one line of these layouts, so the first line returned is the whole text.
std::string formatted(const Layout& layout, FieldValue value) {
    return layout.format(std::span<const FieldValue>(&value, 1)).front();
}

// The three colour lines of a material, complete.
using MaterialColours = std::array<std::string, 3>;

// The caller supplies the emissive line because the label blocks write it in two spellings, with
// and without a comma.
MaterialColours grey_material(std::string_view emissive) {
    return {free_format_line({emissive}), free_format_line({"          diffuseColor        1.   1.   1."}),
            free_format_line({"          specularColor       0.5  0.5  0.5"})};
}

MaterialColours title_material() {
    return {"          emissiveColor       0.5   0.5   0.5", "          diffuseColor        1.    1.    1.",
            "          specularColor       1.    1.    1."};
}

// Opens and closes the Appearance node itself. It belongs inside an open Shape, ahead of the
// geometry.
void write_material(const MaterialColours& colours, TextOutput& scene) {
    scene.write_line("      appearance Appearance {");
    scene.write_line("        material Material {");
    scene.write_line("          ambientIntensity    0.2");
    for (const std::string& line : colours) scene.write_line(line);
    scene.write_line("          shininess           0.2");
    scene.write_line("          transparency        0.");
    scene.write_line("        } ");
    scene.write_line("      } ");
}

// Leaves three levels open: the Transform, its children list and the Shape. The caller adds
// appearance and geometry, then calls write_transform_closing.
void write_transform_opening(const ScenePoint& at, TextOutput& scene) {
    scene.write_line("Transform {");
    scene.write_line("  center            0.    0.    0.");
    scene.write_line(free_format_line({"  translation       ", at.x, at.y, at.z}));
    scene.write_line("  children [");
    scene.write_line("    Shape {");
}

// Closes Shape, children and Transform, innermost first, matching write_transform_opening.
void write_transform_closing(TextOutput& scene) {
    for (const std::string_view line : {"    }", "  ]", "}"}) scene.write_line(line);
}

// A text at `at`, of `size`, in a material of `colours`.
void write_text_block(const ScenePoint& at, std::string_view text, float size, const MaterialColours& colours,
                      TextOutput& scene) {
    write_transform_opening(at, scene);
    write_material(colours, scene);
    scene.write_line("      geometry Text {");
    scene.write(text_string_line, {text});
    scene.write_line("        fontStyle FontStyle {");
    scene.write_line(free_format_line({"          size         ", size}));
    scene.write_line("        }");
    scene.write_line("      }");
    write_transform_closing(scene);
}

// Lines of the grey line block around its specular line and its two point lines.
constexpr std::array<std::string_view, 9> line_block_opening{
    "Transform {",
    "  center            0.    0.    0.",
    "  children [",
    "    Shape {",
    "      appearance Appearance {",
    "        material Material {",
    "          ambientIntensity    0.2",
    "          emissiveColor       0.5  0.5  0.5",
    "          diffuseColor        1.   1.   1."};
// Starts in the middle of the material, right after the specular line, and stops inside the open
// point list, where the two point lines follow.
constexpr std::array<std::string_view, 13> line_block_geometry{
    "          shininess           0.2",
    "          transparency        0.",
    "        } ",
    "      } ",
    "      geometry IndexedLineSet {",
    "        colorPerVertex    FALSE",
    "        color Color {",
    "          color [",
    "            1.  1.  1.",
    "          ]",
    "        }",
    "        coord Coordinate {",
    "          point ["};
// Colour index 0 is the single white colour of the block, and 0, 1 joins its two points. The array
// sizes must match the number of lines: a larger size would add empty strings, printed as blank
// lines.
constexpr std::array<std::string_view, 12> line_block_closing{
    "          ]", "        }", "        colorIndex      [", "          0", "        ]", "        coordIndex      [",
    "          0,    1", "        ]", "      }", "    }", "  ]", "}"};

// A grey line between the two points of `point_lines`; `specular` is the
// material's specular line.
void write_line_block(std::string_view specular, const std::array<std::string, 2>& point_lines, TextOutput& scene) {
    write_lines(line_block_opening, scene);
    scene.write_line(specular);
    write_lines(line_block_geometry, scene);
    for (const std::string& line : point_lines) scene.write_line(line);
    write_lines(line_block_closing, scene);
}

constexpr std::string_view grey_specular = "          specularColor       0.5  0.5  0.5";
// VRML reads a comma as white space, so both spellings give the same colour.
constexpr std::string_view grey_specular_comma = "          specularColor       0.5  0.5, 0.5";

// Writes two points for every segment, repeating a node that several segments share, so the
// indices follow from the segment's position alone. Node numbers in the segments count from 1 and
// must lie within `nodes`.
void write_coastlines(std::span<const ScenePoint> nodes, std::span<const SceneSegment> segments, TextOutput& scene) {
    write_group_opening(scene);
    scene.write_line("    Shape {");
    write_material({free_format_line({"          emissiveColor       1.  1.  1."}),
                    free_format_line({"          diffuseColor        1.  1.  1."}),
                    free_format_line({"          specularColor       1.  1.  1."})},
                   scene);
    scene.write_line("      geometry IndexedLineSet {");
    scene.write_line("        colorPerVertex    FALSE");
    // ColorMap is not a built-in VRML node, so the scene must have defined it before this point.
    scene.write_line("        color             ColorMap { }");
    scene.write_line("        coord             Coordinate {");
    scene.write_line("          point [");
    for (const SceneSegment& segment : segments)
        for (const int node : {segment.first_node, segment.second_node}) {
            // Turns the node number, counted from 1, into an index counted from 0.
            const ScenePoint& p = nodes[static_cast<std::size_t>(node - 1)];
            scene.write(point_row, {p.x, p.y, p.z});
        }
    scene.write_line("          ]");
    scene.write_line("        }");
    scene.write_line("        colorIndex      [");
    // With colorPerVertex FALSE the viewer takes one colour index per polyline, hence one row per
    // segment. Entry 127 of build_colour_palette is (0.5, 1, 33/64), a light green.
    for (std::size_t k = 0; k < segments.size(); ++k) scene.write(coastline_colour_row, {coastline_colour_index});
    scene.write_line("        ]");
    scene.write_line("        coordIndex      [");
    for (std::size_t k = 0; k < segments.size(); ++k) {
        // Segment k owns points 2k and 2k + 1 of the list above: segment 3 gives the row 6, 7, -1.
        const int first = 2 * static_cast<int>(k);
        scene.write(coastline_index_row, {first, first + 1});
    }
    scene.write_line("        ]");
    write_group_closing(scene);
}

// Draws a row of coloured boxes below the map, with the value of each written beside it. Colours
// come from the top of each band of 32 palette entries, while the numbers run evenly from 0 to
// `maximum`.
void write_legend(const VariantStyle& style, const SceneBox& box, float size, float maximum,
                  const ColourPalette& palette, TextOutput& scene) {
    const float box_size = (box.y.high - box.y.low) / 24.0f;
    for (int j = 0; j < legend_boxes; ++j) {
        // Picks entries 31, 63, and so on up to 255, the last of the palette.
        const Rgb& colour = palette[static_cast<std::size_t>(32 * (j + 1) - 1)];
        // The row spans the map's width: the last box is shifted by 7 * 2.3 * pi / 8, about 6.32,
        // which puts it near x = 2.98.
        const float column = static_cast<float>(j) * 2.3f * pi / 8.0f;
        write_transform_opening({-pi - 0.2f + column, -pi / 2.0f - 0.6f, 0.0f}, scene);
        write_material({free_format_line({"          emissiveColor       ", colour.red / 3.0f, colour.green / 3.0f,
                                          colour.blue / 3.0f}),
                        free_format_line({"          diffuseColor        ", colour.red, colour.green, colour.blue}),
                        free_format_line({"          specularColor       ", colour.red, colour.green, colour.blue})},
                       scene);
        scene.write_line("      geometry Box {");
        scene.write_line(free_format_line({"        size                  ", box_size, box_size, box_size}));
        scene.write_line("      }");
        write_transform_closing(scene);
        // With a maximum of 70 the numbers are 0, 10, 20 and so on to 70.
        const float value = static_cast<float>(j) * maximum / 7.0f;
        write_text_block({-pi + column, -pi / 2.0f - 0.65f, 0.0f}, formatted(*style.legend, value), size,
                         title_material(), scene);
    }
}

// Places every item as its own text block at a fixed x, so the line does not depend on how wide a
// viewer draws the text before it. The size is one and a half times that of the labels.
void write_title_line(const VariantStyle& style, float size, const MapTitle& title, TextOutput& scene) {
    const std::array<std::string, 11> items{std::string(style.title),
                                            formatted(flux_item, title.flux),
                                            " / date  = ",
                                            formatted(two_digits_item, title.day_of_month),
                                            " / ",
                                            formatted(two_digits_item, title.month),
                                            " / ",
                                            formatted(year_item, title.year),
                                            " / ",
                                            "UT  = ",
                                            formatted(ut_item, title.ut_hours)};
    for (std::size_t k = 0; k < items.size(); ++k)
        write_text_block({style.title_x[k], -pi / 2.0f - 1.2f, 0.0f}, items[k], 1.5f * size, title_material(), scene);
}

// A range of 0 to 10 becomes -1.1 to 11: the upper margin is 1, the lower one a tenth of 11. A
// range without extent stays as it is, which text_size relies on to leave out the flat z axis.
AxisRange enlarged(float low, float high) {
    const float upper = high + 0.1f * (high - low);
    return {low - 0.1f * (upper - low), upper};
}

}  // namespace

// Runs from dark blue through cyan, yellow and red to dark red, changing one or two channels by
// 1/64 per entry. The pieces join without a jump: entry 96 is (0, 1, 1) and 97 is (1/64, 1, 1);
// entry 224 is (1, 1/64, 0) and 225 is (1, 0, 0). Both ends stop at 33/64, not at black.
ColourPalette build_colour_palette() {
    ColourPalette palette;
    for (int n = 1; n <= palette_entries; ++n) {
        const float v = static_cast<float>(n);
        Rgb colour;
        if (n <= 32) colour = {0.0f, 0.0f, (32.0f + v) / 64.0f};
        else if (n <= 96) colour = {0.0f, (v - 32.0f) / 64.0f, 1.0f};
        else if (n <= 160) colour = {(v - 96.0f) / 64.0f, 1.0f, (161.0f - v) / 64.0f};
        else if (n <= 224) colour = {1.0f, (225.0f - v) / 64.0f, 0.0f};
        else colour = {(289.0f - v) / 64.0f, 0.0f, 0.0f};
        // The formulas count entries from 1, the array from 0.
        palette[static_cast<std::size_t>(n - 1)] = colour;
    }
    return palette;
}

SceneBox enlarged_box(std::span<const ScenePoint> nodes) {
    // Without this case the search below would return its inverted starting bounds.
    if (nodes.empty()) return {{-pi, pi}, {-pi / 2.0f, pi / 2.0f}, {0.0f, 0.0f}};
    constexpr float huge = std::numeric_limits<float>::max();
    // Starts from the widest inverted bounds, so the first node replaces them. The lower start of
    // `high` is -max, as numeric_limits<float>::min() is a small positive number.
    ScenePoint low{huge, huge, huge}, high{-huge, -huge, -huge};
    for (const ScenePoint& node : nodes) {
        low = {std::min(low.x, node.x), std::min(low.y, node.y), std::min(low.z, node.z)};
        high = {std::max(high.x, node.x), std::max(high.y, node.y), std::max(high.z, node.z)};
    }
    return {enlarged(low.x, high.x), enlarged(low.y, high.y), enlarged(low.z, high.z)};
}

// Extents of 9 and 4 with a flat z give sqrt(36) / 30 = 0.2.
float text_size(const SceneBox& box) {
    float product = 1.0f;
    int axes = 0;
    for (const AxisRange& axis : {box.x, box.y, box.z}) {
        const float extent = axis.high - axis.low;
        // A flat axis would bring the product to zero, or close to it, and the text with it; it is
        // left out of the root's degree too.
        if (extent <= flat_extent) continue;
        product *= extent;
        ++axes;
    }
    return (axes > 0 ? std::pow(product, 1.0f / static_cast<float>(axes)) : 1.0f) / 30.0f;
}

// The frame lines and labels sit at the fixed edges of the world map, -pi to pi and -pi/2 to pi/2,
// whatever the nodes cover. The equator and the zero meridian instead run across `box`, so they
// reach past the frame when the nodes fill the map.
void write_scene_labels(const SceneBox& box, float size, TextOutput& scene) {
    const float half_pi = pi / 2.0f;
    write_line_block(grey_specular_comma,
                     {bottom_frame_point.format({-pi, -half_pi}).front(), bottom_frame_point.format({pi, -half_pi}).front()},
                     scene);
    // Thirteen labels, 30 degrees or pi/6 apart: i = 0 is -180 and i = 6 is 0. The shift of 0.2 to
    // the left brings the text roughly under its longitude.
    for (int i = 0; i <= 12; ++i)
        write_text_block({-pi - 0.2f + static_cast<float>(i) * pi / 6.0f, -half_pi - 0.2f, 0.0f},
                         formatted(degree_label, static_cast<float>(30 * i - 180)), size,
                         grey_material("          emissiveColor       0.5  0.5  0.5"), scene);
    write_line_block(grey_specular,
                     {free_format_line({"            ", -pi, -half_pi, "    0."}),
                      free_format_line({"            ", -pi, half_pi, "    0."})},
                     scene);
    // Seven labels up the left side, from -90 at j = 0 through 0 at j = 3 to 90 at j = 6.
    for (int j = 0; j <= 6; ++j)
        write_text_block({-pi - 0.4f, -half_pi + static_cast<float>(j) * pi / 6.0f, 0.0f},
                         formatted(degree_label, static_cast<float>(30 * j - 90)), size,
                         grey_material("          emissiveColor       0.5  0.5, 0.5"), scene);
    write_line_block(grey_specular_comma,
                     {free_format_line({"            ", box.x.low, "     0.    0."}),
                      free_format_line({"            ", box.x.high, "     0.    0."})},
                     scene);
    write_line_block(grey_specular,
                     {free_format_line({"            0.    ", box.y.low, "    0."}),
                      free_format_line({"            0.    ", box.y.high, "    0."})},
                     scene);
}

void write_map_scene(MapVariant variant, std::span<const ScenePoint> nodes, std::span<const SceneSegment> segments,
                     const MapTitle& title, const ColourPalette& palette, TextOutput& scene) {
    write_vrml_header(scene);
    write_colour_table(palette, scene);
    write_node_table(nodes, scene);
    const SceneBox box = enlarged_box(nodes);
    // Computed once, so that labels, legend and title keep their proportions to each other.
    const float size = text_size(box);
    write_scene_labels(box, size, scene);
    // The label blocks above close their own brackets, so stopping here leaves none of them open.
    if (segments.empty()) return;
    const VariantStyle& style = style_of(variant);
    write_coastlines(nodes, segments, scene);
    write_legend(style, box, size, title.maximum, palette, scene);
    write_title_line(style, size, title, scene);
}

}  // namespace tavo

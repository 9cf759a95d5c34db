/*
 * Writes the fixed text blocks and number tables from which a VRML scene document is put together.
 * Each function appends to the output at once, so the order of calls is the order in the document.
 * Some blocks leave brackets open for a later block to close, and the callers must keep them
 * paired.
 */
#include "maps/vrml_blocks.h"

#include "platform/free_format.h"
#include "platform/text_file.h"

namespace tavo {

// Serves colours as well as points, since both are three reals per row.
const Layout point_row{R"~(6X,F15.7," ",F15.7," ",F15.7,",")~"};

namespace {

// Black, grey and white follow the palette in the colour table.
constexpr std::array<Rgb, 3> fixed_colours{{{0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}, {1.0f, 1.0f, 1.0f}}};

constexpr std::array<std::string_view, 3> colour_table_opening{"PROTO ColorMap [ ] {", "  Color {", "    color ["};
constexpr std::array<std::string_view, 3> node_table_opening{"PROTO GeometryNodes [ ] {", "  Coordinate {",
                                                             "    point ["};
// Closes, in order, the list, the node and the PROTO that either table opening leaves open.
constexpr std::array<std::string_view, 3> table_closing{"    ]", "  }", "}"};

constexpr std::array<std::string_view, 9> group_opening{
    "Group {",
    "  children [",
    "    DirectionalLight {",
    "      ambientIntensity    0",
    "      color               1. 1. 1.",
    "      direction           0. 0. -1.",
    "      intensity           0",
    "      on                  TRUE",
    "    }"};
// The first two lines close a geometry and a Shape, which the caller must have opened; only the
// last two match the brackets left open by group_opening.
constexpr std::array<std::string_view, 4> group_closing{"      }", "    }", "  ]", "}"};

void write_colour_row(const Rgb& colour, TextOutput& scene) {
    scene.write(point_row, {colour.red, colour.green, colour.blue});
}

void write_table_closing(TextOutput& scene) {
    write_lines(table_closing, scene);
    scene.write_line(free_format_line({}));
}

}  // namespace

void write_lines(std::span<const std::string_view> lines, TextOutput& scene) {
    for (const std::string_view line : lines) scene.write_line(line);
}

void write_vrml_header(TextOutput& scene) {
    // VRML readers recognise a file by this line, so it must come first in the document.
    scene.write_line("#VRML V2.0 utf8");
    scene.write_line(free_format_line({}));
}

void write_colour_table(const ColourPalette& palette, TextOutput& scene) {
    write_lines(colour_table_opening, scene);
    for (const Rgb& colour : palette) write_colour_row(colour, scene);
    // Colour indices count rows, so these must stay behind the palette or its entries would shift.
    for (const Rgb& colour : fixed_colours) write_colour_row(colour, scene);
    write_table_closing(scene);
}

void write_node_table(std::span<const ScenePoint> nodes, TextOutput& scene) {
    write_lines(node_table_opening, scene);
    for (const ScenePoint& node : nodes) scene.write(point_row, {node.x, node.y, node.z});
    write_table_closing(scene);
}

void write_group_opening(TextOutput& scene) {
    write_lines(group_opening, scene);
    scene.write_line(free_format_line({}));
}

void write_group_closing(TextOutput& scene) { write_lines(group_closing, scene); }

}  // namespace tavo

// Pieces shared by the two VRML 2.0 documents of a map scene file: the
// header, the colour table built from the palette, the node table, the
// light of a group and the rows of numbers.
#pragma once

#include <span>
#include <string_view>

#include "map_values/map_values.h"
#include "platform/layout.h"

namespace tavo {

class TextOutput;

// Point row: three reals and a trailing comma.
extern const Layout point_row;

// "#VRML V2.0 utf8" and an empty line.
void write_vrml_header(TextOutput& scene);

// The "ColorMap" prototype: the palette, then black, grey and white, so that
// colour index 255 is the last palette entry and 258 is white.
void write_colour_table(const ColourPalette& palette, TextOutput& scene);

// The "GeometryNodes" prototype: one point row per node.
void write_node_table(std::span<const ScenePoint> nodes, TextOutput& scene);

// Opens a group with its white directional light, and an empty line.
void write_group_opening(TextOutput& scene);

// Closes the shape, the children and the group opened above.
void write_group_closing(TextOutput& scene);

// Whole lines, written as they are.
void write_lines(std::span<const std::string_view> lines, TextOutput& scene);

}  // namespace tavo

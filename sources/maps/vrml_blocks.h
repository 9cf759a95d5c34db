// Pieces shared by the two VRML 2.0 documents of a map scene file: the
// header, the colour table built from the palette, the node table, the
// light of a group and the rows of numbers.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "platform/layout.h"

namespace tavo {

class TextOutput;

// One colour: red, green and blue intensities, 0 to 1.
struct Rgb {
    float red = 0;
    float green = 0;
    float blue = 0;
};

// The 256 colours of the map scenes, from dark blue through blue, cyan,
// green, yellow and red to dark red; entry n of the scene is element n - 1.
inline constexpr int palette_entries = 256;
using ColourPalette = std::array<Rgb, palette_entries>;

// A point of a scene: for a map, (longitude, latitude, 0) in radians.
struct ScenePoint {
    float x = 0;
    float y = 0;
    float z = 0;
};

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

// The map document of a scene file: colour table, node table, graticule
// with degree labels, coastlines, colour legend and title line, on a flat
// world map (x = longitude, y = latitude, both in radians, z = 0).
#pragma once

#include <span>

#include "maps/vrml_blocks.h"

namespace tavo {

// The 256 colours of the map scenes (multiples of 1/64).
ColourPalette build_colour_palette();

// Range of the nodes along one axis, enlarged by the margins of the scene.
struct AxisRange {
    float low = 0;
    float high = 0;
};
struct SceneBox {
    AxisRange x, y, z;
};

// The box of the nodes with margins: the upper bound moves out by 10 % of
// the range, the lower one by 10 % of the range so enlarged. Without nodes,
// the box of the world map (-pi .. pi, -pi/2 .. pi/2, 0).
SceneBox enlarged_box(std::span<const ScenePoint> nodes);

// Size of the label texts: the geometric mean of the box's extents over the
// axes that have one, divided by 30 (1/30 when no axis has an extent).
float text_size(const SceneBox& box);

// Appends the map document to the open scene file. Coastlines, legend and
// title are written only when there is at least one segment.
void write_map_scene(MapVariant variant, std::span<const ScenePoint> nodes, std::span<const SceneSegment> segments,
                     const MapTitle& title, const ColourPalette& palette, TextOutput& scene);

// The graticule: frame lines, equator and meridian across `box`, and the
// longitude and latitude labels of `size`.
void write_scene_labels(const SceneBox& box, float size, TextOutput& scene);

}  // namespace tavo

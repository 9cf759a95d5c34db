// The second document of a map scene file: the map grid as a triangulated
// surface in the plane of the map document (x = longitude, y = latitude, in
// radians, z = 0), its vertices coloured by the grid value.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "maps/vrml_blocks.h"

namespace tavo {

// A map grid with the positions of its points, in grid order (longitude
// index fastest): point k holds the value of cell (i, j) with
// k - 1 = (i - 1) + (j - 1) * longitude_count.
struct SurfaceGrid {
    int longitude_count = 0;
    int latitude_count = 0;
    std::span<const float> longitude_deg;  // of each point (degrees east)
    std::span<const float> latitude_deg;   // of each point (degrees north)
    std::span<const float> values;         // of each point
};

// A triangle of the surface: three node numbers (1-based).
using SurfaceTriangle = std::array<int, 3>;

// Two triangles per grid cell, cells by longitude index (outer) and then by
// latitude index: (U, V, V + 1) and (U + 1, U, V + 1), where U is the node
// of the cell's corner (i, j) and V = U + longitude_count.
std::vector<SurfaceTriangle> surface_triangles(int longitude_count, int latitude_count);

// Appends the surface document to the open `scene`: header, colour table,
// node table, then the coloured triangles when there are any. Values are
// coloured by their magnitude, from the smallest (palette entry 1) to the
// largest (entry 256). A grid with triangles whose values are all equal
// writes nothing at all. The three lists must hold
// longitude_count * latitude_count points.
void write_surface_scene(const SurfaceGrid& grid, const ColourPalette& palette, TextOutput& scene);

}  // namespace tavo

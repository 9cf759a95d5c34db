/*
 * Turns a grid of values into a VRML document of a flat, coloured triangle mesh, appended to an
 * open text output. The grid is first cut into triangles of 1-based node numbers, and their
 * corners give the range of magnitudes. That range decides whether anything is written and later
 * scales the colours. The header, colour table and node table come next, because the shape refers
 * to the two tables by their prototype names. Colour, coordinate and normal indices are then
 * written as parallel lists, one row per triangle.
 */
#include "maps/surface_scene.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "map_values/map_colours.h"
#include "platform/text_file.h"
#include "utilities/constants.h"

namespace tavo {

namespace {

// Values closer than this make a uniform grid, which gets no surface.
constexpr float uniform_range = 1.1920929e-06f;

// The closing -1 ends each face in a VRML index list.
const Layout triangle_row{R"~(6X,I8,",",I8,",",I8,",      -1,")~"};

// Leaves the Shape and its IndexedFaceSet open; the first two lines of the group closing end them.
constexpr std::array<std::string_view, 15> face_set_opening{
    "    Shape {",
    "      appearance Appearance {",
    "        material Material {",
    "          ambientIntensity    1.",
    "          shininess           1.",
    "          transparency        0.",
    "        } ",
    "      } ",
    "      geometry IndexedFaceSet {",
    "        solid             FALSE",
    "        colorPerVertex    TRUE",
    "        normalPerVertex   TRUE",
    "        creaseAngle       0.314159265358979",
    "        color             ColorMap { }",
    "        coord             GeometryNodes { }"};

ScenePoint minus(const ScenePoint& a, const ScenePoint& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
ScenePoint cross(const ScenePoint& a, const ScenePoint& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The mean of the unit normals of the triangles at each node; a node in no
// triangle, or only in triangles without area, keeps (0, 0, 0).
std::vector<ScenePoint> vertex_normals(std::span<const ScenePoint> nodes, std::span<const SurfaceTriangle> triangles) {
    std::vector<ScenePoint> sums(nodes.size());
    std::vector<int> counts(nodes.size(), 0);
    for (const SurfaceTriangle& t : triangles) {
        const ScenePoint& p1 = nodes[static_cast<std::size_t>(t[0] - 1)];
        const ScenePoint& p2 = nodes[static_cast<std::size_t>(t[1] - 1)];
        const ScenePoint& p3 = nodes[static_cast<std::size_t>(t[2] - 1)];
        // The corner order sets the direction: for (0,0), (0,1), (1,1) the edges (0,1) and (1,0)
        // give z = -1. Both triangles of a cell turn the same way, so their normals do not cancel
        // in the mean.
        ScenePoint n = cross(minus(p2, p1), minus(p3, p2));
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // A triangle without area has length 0; the zero vector avoids a division that would give
        // NaN.
        n = length > 0.0f ? ScenePoint{n.x / length, n.y / length, n.z / length} : ScenePoint{};
        for (const int node : t) {
            ScenePoint& sum = sums[static_cast<std::size_t>(node - 1)];
            sum = {sum.x + n.x, sum.y + n.y, sum.z + n.z};
            ++counts[static_cast<std::size_t>(node - 1)];
        }
    }
    for (std::size_t k = 0; k < sums.size(); ++k) {
        // A node in no triangle would otherwise be divided 0 by 0.
        if (counts[k] == 0) continue;
        const float count = static_cast<float>(counts[k]);
        sums[k] = {sums[k].x / count, sums[k].y / count, sums[k].z / count};
    }
    return sums;
}

void write_index_rows(std::span<const SurfaceTriangle> rows, TextOutput& scene) {
    for (const SurfaceTriangle& row : rows) scene.write(triangle_row, {row[0], row[1], row[2]});
}

}  // namespace

std::vector<SurfaceTriangle> surface_triangles(int longitude_count, int latitude_count) {
    std::vector<SurfaceTriangle> triangles;
    // Both loops stop one short of the count, so u + 1 and v + 1 stay on the grid; a count of 1 or
    // less gives no triangles.
    for (int i = 1; i < longitude_count; ++i)
        for (int j = 1; j < latitude_count; ++j) {
            // With 3 longitudes, cell i = 2, j = 1 has u = 2 and v = 5, giving the triangles (2,
            // 5, 6) and (3, 2, 6).
            const int u = i + (j - 1) * longitude_count;
            const int v = u + longitude_count;
            triangles.push_back({u, v, v + 1});
            triangles.push_back({u + 1, u, v + 1});
        }
    return triangles;
}

void write_surface_scene(const SurfaceGrid& grid, const ColourPalette& palette, TextOutput& scene) {
    // A negative count becomes 0 before the cast, which would otherwise turn it into a huge size.
    const std::size_t points = static_cast<std::size_t>(std::max(0, grid.longitude_count)) *
                               static_cast<std::size_t>(std::max(0, grid.latitude_count));
    if (grid.longitude_deg.size() < points || grid.latitude_deg.size() < points || grid.values.size() < points)
        throw std::invalid_argument("write_surface_scene: fewer point positions or values than grid points");

    std::vector<ScenePoint> nodes(points);
    for (std::size_t k = 0; k < points; ++k)
        nodes[k] = {pi * grid.longitude_deg[k] / 180.0f, pi * grid.latitude_deg[k] / 180.0f, 0.0f};
    const std::vector<SurfaceTriangle> triangles = surface_triangles(grid.longitude_count, grid.latitude_count);
    // Node numbers start at 1 and the values at 0. The sign is dropped, so -3 and 3 get the same
    // colour.
    const auto magnitude = [&](int node) { return std::fabs(grid.values[static_cast<std::size_t>(node - 1)]); };
    // Starting from the opposite extremes lets the first corner replace both.
    float lowest = std::numeric_limits<float>::max(), highest = -std::numeric_limits<float>::max();
    for (const SurfaceTriangle& t : triangles)
        for (const int node : t) {
            lowest = std::min(lowest, magnitude(node));
            highest = std::max(highest, magnitude(node));
        }
    // Must come before the first write, so that a uniform grid leaves the output untouched.
    if (!triangles.empty() && std::fabs(highest - lowest) < uniform_range) return;

    write_vrml_header(scene);
    write_colour_table(palette, scene);
    write_node_table(nodes, scene);
    // A single row or column of points ends here, with its tables written but no shape.
    if (triangles.empty()) return;

    std::vector<SurfaceTriangle> colours(triangles.size()), corners(triangles.size());
    for (std::size_t k = 0; k < triangles.size(); ++k)
        for (std::size_t c = 0; c < 3; ++c) {
            colours[k][c] = palette_index(magnitude(triangles[k][c]), {lowest, highest});
            // VRML counts coordinates from 0, so node 1 becomes index 0.
            corners[k][c] = triangles[k][c] - 1;
        }
    write_group_opening(scene);
    write_lines(face_set_opening, scene);
    scene.write_line("        normal            Normal {");
    scene.write_line("          vector [");
    for (const ScenePoint& n : vertex_normals(nodes, triangles)) scene.write(point_row, {n.x, n.y, n.z});
    scene.write_line("          ]");
    scene.write_line("        }");
    scene.write_line("        colorIndex      [");
    write_index_rows(colours, scene);
    scene.write_line("        ]");
    scene.write_line("        coordIndex      [");
    write_index_rows(corners, scene);
    scene.write_line("        ]");
    scene.write_line("        normalIndex     [");
    // The coordinate rows serve again because the normals were written one per node, in node
    // order.
    write_index_rows(corners, scene);
    scene.write_line("        ]");
    write_group_closing(scene);
}

}  // namespace tavo

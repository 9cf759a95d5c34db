// The colour-coded surface document of a map scene.
#include "maps/surface_scene.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "maps/map_scene.h"
#include "maps/scene_text.h"
#include "platform/text_file.h"
#include "utilities/constants.h"

namespace tavo {
namespace {

using namespace scene_text;

// A grid of 2 longitudes (10 and 20 E) by 2 latitudes (-5 and 5), longitude fastest.
const float longitudes_2x2[] = {10, 20, 10, 20};
// Checks how a grid becomes a coloured surface: first the list of triangles alone, then the
// document that surface() writes for small grids. Points are numbered along longitude first, so
// this array holds each latitude twice in a row. Triangles use point numbers from 1, while the
// coordinate, normal and colour indices in the document start at 0. Expected colours follow from
// the magnitudes of the values, spread over the 256 palette entries.
const float latitudes_2x2[] = {-5, -5, 5, 5};

std::string surface(const SurfaceGrid& grid) {
    std::ostringstream text;
    TextOutput scene(text, "scene");
    write_surface_scene(grid, build_colour_palette(), scene);
    return text.str();
}

// An absent block gives an empty result, so a comparison with expected rows fails instead of
// reading past the text.
std::vector<std::vector<double>> rows_of(const std::string& text, const std::string& opening) {
    std::vector<std::vector<double>> rows;
    for (const std::string& row : block_after(text, opening, "        ]")) rows.push_back(numbers_of(row));
    return rows;
}

// With 3 longitudes and 2 latitudes the points are 1 2 3 in the first row and 4 5 6 in the second.
// The cell 1, 2, 4, 5 is cut along the diagonal 1-5 into {1, 4, 5} and {2, 1, 5}. Fewer than two
// points along either axis leave no cell and so no triangle.
TEST(SurfaceTriangles, TwoPerCellByLongitudeThenLatitude) {
    const std::vector<SurfaceTriangle> triangles = surface_triangles(3, 2);
    const std::vector<SurfaceTriangle> expected{{1, 4, 5}, {2, 1, 5}, {2, 5, 6}, {3, 2, 6}};
    EXPECT_EQ(triangles, expected);
    EXPECT_EQ(surface_triangles(2, 3), (std::vector<SurfaceTriangle>{{1, 3, 4}, {2, 1, 4}, {3, 5, 6}, {4, 3, 6}}));
    EXPECT_TRUE(surface_triangles(1, 5).empty());
    EXPECT_TRUE(surface_triangles(5, 1).empty());
    EXPECT_TRUE(surface_triangles(0, 0).empty());
}

TEST(SurfaceScene, TwoByTwoGridGivesTwoColouredTriangles) {
    const float values[] = {1, 2, 3, 4};
    const std::string text = surface({2, 2, longitudes_2x2, latitudes_2x2, values});
    ASSERT_EQ(documents(text).size(), 1u);
    EXPECT_TRUE(balanced(text));
    EXPECT_EQ(block_after(text, "    color [", "    ]").size(), 259u);

    const std::vector<std::string> nodes = block_after(text, "    point [", "    ]");
    ASSERT_EQ(nodes.size(), 4u);
    // Degrees become radians: the second point lies at 20 E and the fourth at latitude 5.
    EXPECT_NEAR(numbers_of(nodes[1])[0], 20 * pi / 180, 1e-7);
    EXPECT_NEAR(numbers_of(nodes[3])[1], 5 * pi / 180, 1e-7);

    // Triangles {1, 3, 4} and {2, 1, 4} with each number lowered by one; -1 closes the face.
    const std::vector<std::vector<double>> corners{{0, 2, 3, -1}, {1, 0, 3, -1}};
    EXPECT_EQ(rows_of(text, "        coordIndex      ["), corners);
    EXPECT_EQ(rows_of(text, "        normalIndex     ["), corners);
    // Magnitudes 1 .. 4 over the palette: floor(255 (v - 1) / 3).
    EXPECT_EQ(rows_of(text, "        colorIndex      ["),
              (std::vector<std::vector<double>>{{0, 170, 255, -1}, {85, 0, 255, -1}}));
    // Fixes the column layout and the commas, which rows_of discards.
    EXPECT_EQ(block_after(text, "        coordIndex      [", "        ]")[0], "             0,       2,       3,      -1,");

    const std::vector<std::string> normals = block_after(text, "          vector [", "          ]");
    ASSERT_EQ(normals.size(), 4u);
    // One normal per grid point, all the same, since the surface is flat.
    for (const std::string& normal : normals) EXPECT_EQ(numbers_of(normal), (std::vector<double>{0, 0, -1}));
}

// The magnitudes are 4, 0, 2, 4, so the scale runs from 0 to 4: -4 gets the top index 255, and 2
// gives floor(255 * 2 / 4) = 127.
TEST(SurfaceScene, NegativeValuesAreColouredByTheirMagnitude) {
    const float values[] = {-4, 0, 2, 4};
    const std::string text = surface({2, 2, longitudes_2x2, latitudes_2x2, values});
    // Corners (1, 3, 4) and (2, 1, 4) with magnitudes 4, 2, 4 and 0, 4, 4.
    EXPECT_EQ(rows_of(text, "        colorIndex      ["),
              (std::vector<std::vector<double>>{{255, 127, 255, -1}, {0, 255, 255, -1}}));
}

// Equal values leave no range to spread the palette over; the expected result is an empty text,
// without even the header line.
TEST(SurfaceScene, UniformGridWritesNothing) {
    const float values[] = {0.25f, 0.25f, 0.25f, 0.25f};
    EXPECT_EQ(surface({2, 2, longitudes_2x2, latitudes_2x2, values}), "");
}

// A single point also has equal minimum and maximum, yet it is expected to give a document, unlike
// the uniform grid of 2 by 2 points.
TEST(SurfaceScene, SingleRowOrPointHoldsOnlyTheHeaderAndTheTwoTables) {
    const float longitudes[] = {0, 10, 20};
    const float latitudes[] = {30, 30, 30};
    const float values[] = {5, 6, 7};
    for (const SurfaceGrid& grid : {SurfaceGrid{3, 1, longitudes, latitudes, values},
                                    SurfaceGrid{1, 3, latitudes, longitudes, values},
                                    SurfaceGrid{1, 1, std::span(longitudes).first(1), std::span(latitudes).first(1),
                                                std::span(values).first(1)}}) {
        const std::string text = surface(grid);
        EXPECT_TRUE(balanced(text));
        EXPECT_EQ(documents(text).size(), 1u);
        EXPECT_EQ(block_after(text, "    point [", "    ]").size(),
                  static_cast<std::size_t>(grid.longitude_count * grid.latitude_count));
        EXPECT_EQ(count_lines(text, "Group {"), 0);
        EXPECT_EQ(count_containing(text, "IndexedFaceSet"), 0);
        // The closing brace is followed by an empty line.
        EXPECT_TRUE(text.ends_with("}\n\n"));
    }
}

// Here the value list is the short one: three entries for four points.
TEST(SurfaceScene, ListsShorterThanTheGridAreRefused) {
    const float values[] = {1, 2, 3};
    EXPECT_THROW(surface({2, 2, longitudes_2x2, latitudes_2x2, values}), std::invalid_argument);
}

}  // namespace
}  // namespace tavo

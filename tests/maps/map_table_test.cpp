// The text tables of a map run.
#include "maps/map_table.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "maps/scene_text.h"
#include "platform/text_file.h"

namespace tavo {
namespace {

// Writes map tables into a string and compares the lines: two axis lines with start, step and
// count, then one row of values per latitude. table_lines does the writing for each test and lets
// an exception from the writer pass through to the caller.
std::vector<std::string> table_lines(const MapGrid& grid, std::span<const float> values) {
    std::ostringstream text;
    TextOutput table(text, "table");
    write_map_table(grid, values, table);
    return scene_text::lines_of(text.str());
}

// The value index runs along longitude first: with 2 longitudes, values[2] and values[3] form the
// second row.
TEST(MapTable, AxesThenOneRowPerLatitudeFirstLongitudeFirst) {
    const MapGrid grid{-30.5f, 15.0f, 3, 170.0f, 5.0f, 2};
    const float values[] = {1.5f, 2, 3, 4, 5, 6.25f};
    EXPECT_EQ(table_lines(grid, values),
              (std::vector<std::string>{" -30.5 15 3", " 170 5 2", " 1.5 2", " 3 4", " 5 6.25"}));
}

TEST(MapTable, RowsHoldTheLongitudeCountOfNumbers) {
    const MapGrid grid{-80.0f, 10.0f, 17, -180.0f, 10.0f, 37};
    std::vector<float> values(17 * 37);
    // Neighbouring values differ by 0.001, ten times the tolerance below, so a row that starts one
    // value too early or late is noticed.
    for (std::size_t k = 0; k < values.size(); ++k) values[k] = 0.001f * static_cast<float>(k) + 12.3456789f;
    const std::vector<std::string> lines = table_lines(grid, values);
    ASSERT_EQ(lines.size(), 2u + 17u);
    for (std::size_t j = 0; j < 17; ++j) {
        const std::vector<double> row = scene_text::numbers_of(lines[2 + j]);
        ASSERT_EQ(row.size(), 37u);
        // Row j begins at values[j * 37]; the last row, 16, begins at 592.
        EXPECT_NEAR(row[0], values[j * 37], 1e-4);
        EXPECT_NEAR(row[36], values[j * 37 + 36], 1e-4);
    }
}

TEST(MapTable, OnePointWithAxesOfStepZero) {
    const MapGrid grid{10.0f, 0.0f, 1, 20.0f, 0.0f, 1};
    const float values[] = {42.5f};
    EXPECT_EQ(table_lines(grid, values), (std::vector<std::string>{" 10 0 1", " 20 0 1", " 42.5"}));
}

// Zero latitudes by four longitudes make no points, so an empty value list is enough.
TEST(MapTable, EmptyGridHasOnlyItsAxes) {
    EXPECT_EQ(table_lines({0, 1, 0, 0, 1, 4}, {}), (std::vector<std::string>{" 0 1 0", " 0 1 4"}));
}

// The grid needs 2 * 2 = 4 values and gets three.
TEST(MapTable, FewerValuesThanPointsAreRefused) {
    const float values[] = {1, 2, 3};
    EXPECT_THROW(table_lines({0, 1, 2, 0, 1, 2}, values), std::invalid_argument);
}

}  // namespace
}  // namespace tavo

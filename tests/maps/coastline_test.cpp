// The coastline file turned into map nodes and segments.
#include "maps/coastline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "maps/scene_text.h"
#include "platform/text_file.h"
#include "utilities/constants.h"

namespace tavo {
namespace {

// A record holds latitude before longitude, in units of 0.0001 radian, and the node swaps them:
// 13815.9 becomes y = 1.38159 and 3490.7 becomes x = 0.34907. The second record shows that neither
// column positions nor decimals are needed.
TEST(Coastline, NodesAreLongitudeAndLatitudeInRadians) {
    TextInput file = TextInput::from_text("world.dat", "     1     1   13815.9    3490.7\n 1 2 -100 -31400\n");
    std::ostringstream console_text;
    TextOutput console(console_text, "console");
    const std::vector<ScenePoint> nodes = read_coastline(file, console);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_NEAR(nodes[0].x, 0.34907, 1e-6);
    EXPECT_NEAR(nodes[0].y, 1.38159, 1e-6);
    EXPECT_EQ(nodes[0].z, 0.0f);
    EXPECT_NEAR(nodes[1].x, -3.14, 1e-6);
    EXPECT_NEAR(nodes[1].y, -0.01, 1e-7);
    EXPECT_EQ(console_text.str(), "");
}

TEST(Coastline, MalformedRecordIsSkippedWithOneWarningNamingFileAndLine) {
    TextInput file = TextInput::from_text("geophysical data/world.dat",
                                          "1 1 100 200\n\n1 2 abc 300\n1 3 nan 1\n1 4\n1 5 400 500 extra words\n");
    std::ostringstream console_text;
    TextOutput console(console_text, "console");
    const std::vector<ScenePoint> nodes = read_coastline(file, console);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_NEAR(nodes[1].y, 0.04, 1e-7);
    EXPECT_NEAR(nodes[1].x, 0.05, 1e-7);
    const std::vector<std::string> warnings = scene_text::lines_of(console_text.str());
    ASSERT_EQ(warnings.size(), 3u);
    for (const auto& [warning, line] : {std::pair{warnings[0], "line 3"}, {warnings[1], "line 4"}, {warnings[2], "line 5"}}) {
        EXPECT_NE(warning.find("geophysical data/world.dat"), std::string::npos) << warning;
        EXPECT_NE(warning.find(line), std::string::npos) << warning;
    }
}

// Two nodes `km` apart along a meridian (at the equator).
std::vector<ScenePoint> meridian_pair(float km) { return {{0.5f, 0.0f, 0.0f}, {0.5f, km / earth_radius_km, 0.0f}}; }

// The limit itself is excluded: exactly 300 km already breaks the line.
TEST(Coastline, NeighboursCloserThan300KmAreJoined) {
    struct Case {
        float km;
        bool joined;
    };
    for (const Case& c : {Case{10, true}, Case{299, true}, Case{300, false}, Case{301, false}, Case{5000, false}}) {
        EXPECT_EQ(coastline_segments(meridian_pair(c.km)).size(), c.joined ? 1u : 0u) << c.km << " km";
    }
}

// On the map the two nodes are almost 2 pi apart in x, so a segment between them would run across
// its whole width, although they are only some 12 km apart on the ground.
TEST(Coastline, NeighboursAcrossTheEdgeOfTheMapAreNeverJoined) {
    // 0.002 rad apart on the sphere, but at either side of the 180 degree meridian.
    const ScenePoint across[] = {{pi - 0.001f, 0.3f, 0}, {-pi + 0.001f, 0.3f, 0}};
    EXPECT_TRUE(coastline_segments(across).empty());
    // The same spacing on one side of the edge is joined, so it is the edge that separates the
    // first pair.
    const ScenePoint beside[] = {{pi - 0.003f, 0.3f, 0}, {pi - 0.001f, 0.3f, 0}};
    EXPECT_EQ(coastline_segments(beside).size(), 1u);
}

TEST(Coastline, SegmentsJoinNeighboursInFileOrderAndBreakAtJumps) {
    const ScenePoint nodes[] = {{0, 0, 0}, {0.01f, 0, 0}, {0.02f, 0.01f, 0}, {1.0f, 1.0f, 0}, {1.01f, 1.0f, 0}};
    const std::vector<SceneSegment> segments = coastline_segments(nodes);
    ASSERT_EQ(segments.size(), 3u);
    // Nodes are numbered from 1 in file order. The jump from node 3 to node 4 leaves no segment,
    // but the numbering runs on across it.
    const int expected[][2] = {{1, 2}, {2, 3}, {4, 5}};
    for (std::size_t k = 0; k < segments.size(); ++k) {
        EXPECT_EQ(segments[k].first_node, expected[k][0]);
        EXPECT_EQ(segments[k].second_node, expected[k][1]);
    }
}

TEST(Coastline, FewerThanTwoRecordsGiveNoSegment) {
    const ScenePoint one[] = {{0, 0, 0}};
    EXPECT_TRUE(coastline_segments(one).empty());
    EXPECT_TRUE(coastline_segments({}).empty());
}

// The path is the folder followed directly by the name, so the folder has to bring its own final
// slash.
TEST(Coastline, FileOfTheDataFolder) {
    EXPECT_EQ(coastline_file_path("./"), "./geophysical data/world.dat");
    EXPECT_EQ(coastline_file_path("/usr/share/tavo/"), "/usr/share/tavo/geophysical data/world.dat");
}

}  // namespace
}  // namespace tavo

// The map document of a scene file and the palette it shares with the surface.
#include "maps/map_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "maps/scene_text.h"
#include "platform/text_file.h"
#include "utilities/constants.h"

namespace tavo {
namespace {

using namespace scene_text;

// Checks the palette, the enlarged box and the text size first, then whole map documents built
// from them. map_document runs the scene writer into a string stream, and the scene_text helpers
// cut the result into blocks, count its lines or turn a row back into numbers. Block openings and
// counted lines are compared in full, so indentation, blanks and commas are part of what is
// tested. The test data numbers palette entries and segment ends from 1, while the indices in the
// document count from 0.
struct PaletteCase {
    // Counted from 1: entry 1 is palette[0] and entry 256 is palette[255].
    int entry;
    Rgb colour;
};

// The cases sit on both sides of each bend of the ramp. Blue climbs from 33/64 at entry 1 to 1 at
// entry 32, green from 1/64 at 33 to 1 at 96. Red then rises while blue falls, blue reaching 0 at
// 161, green falls to 0 at 225, and red ends at 1 - 31/64 = 0.515625.
TEST(ColourPalette, FollowsTheRampFromDarkBlueToDarkRed) {
    const ColourPalette palette = build_colour_palette();
    const PaletteCase cases[] = {
        {1, {0, 0, 0.515625f}},       {32, {0, 0, 1}},          {33, {0, 1 / 64.0f, 1}},
        {96, {0, 1, 1}},              {97, {1 / 64.0f, 1, 1}},  {128, {0.5f, 1, 0.515625f}},
        {129, {0.515625f, 1, 0.5f}},  {160, {1, 1, 1 / 64.0f}}, {161, {1, 1, 0}},
        {224, {1, 1 / 64.0f, 0}},     {225, {1, 0, 0}},         {256, {0.515625f, 0, 0}},
    };
    for (const PaletteCase& c : cases) {
        const Rgb& got = palette[static_cast<std::size_t>(c.entry - 1)];
        // Exact comparison works here because multiples of 1/64 have no rounding error in a binary
        // float.
        EXPECT_EQ(got.red, c.colour.red) << "entry " << c.entry;
        EXPECT_EQ(got.green, c.colour.green) << "entry " << c.entry;
        EXPECT_EQ(got.blue, c.colour.blue) << "entry " << c.entry;
    }
}

// Covers the entries between the bends, which the table of cases leaves out: a jump or a value
// outside 0 to 1 anywhere in the ramp fails here.
TEST(ColourPalette, StepsByAtMostOneSixtyFourthBetweenNeighbours) {
    const ColourPalette palette = build_colour_palette();
    for (std::size_t n = 1; n < palette.size(); ++n) {
        EXPECT_LE(std::fabs(palette[n].red - palette[n - 1].red), 1 / 64.0f) << n;
        EXPECT_LE(std::fabs(palette[n].green - palette[n - 1].green), 1 / 64.0f) << n;
        EXPECT_LE(std::fabs(palette[n].blue - palette[n - 1].blue), 1 / 64.0f) << n;
        for (const float c : {palette[n].red, palette[n].green, palette[n].blue}) {
            EXPECT_GE(c, 0.0f);
            EXPECT_LE(c, 1.0f);
        }
    }
}

// The two margins differ because the upper one is applied first. For x from -1 to 1 the range is
// 2, so high = 1 + 0.2 = 1.2; the range is now 2.2, so low = -1 - 0.22 = -1.22. A flat axis has no
// range and gets no margin.
TEST(SceneBox, UpperMarginFromTheRangeLowerMarginFromTheEnlargedRange) {
    const ScenePoint nodes[] = {{-1, 0, 0}, {1, 2, 0}, {0, 1, 0}};
    const SceneBox box = enlarged_box(nodes);
    EXPECT_FLOAT_EQ(box.x.high, 1.2f);
    EXPECT_FLOAT_EQ(box.x.low, -1.22f);
    EXPECT_FLOAT_EQ(box.y.high, 2.2f);
    EXPECT_FLOAT_EQ(box.y.low, -0.22f);
    EXPECT_EQ(box.z.low, 0.0f);
    EXPECT_EQ(box.z.high, 0.0f);
}

// Both margins together stretch a range by 1.1 * 1.1 = 1.21, which turns 2 pi into 2.42 pi and pi
// into 1.21 pi. The text size is the geometric mean of the two extents over 30, about 0.179.
TEST(SceneBox, TextSizeOfTheWholeWorldIsAboutPointEighteen) {
    const ScenePoint world[] = {{-pi, -pi / 2, 0}, {pi, pi / 2, 0}};
    const SceneBox box = enlarged_box(world);
    // Extents 2.42 pi and 1.21 pi; the flat z axis does not count.
    EXPECT_NEAR(text_size(box), std::sqrt(2.42 * 1.21) * pi / 30.0, 1e-5);
    EXPECT_NEAR(text_size(box), 0.18, 0.005);
}

// A single node leaves no axis with an extent, so there is nothing to average; the size then falls
// back to 1/30 instead of becoming zero.
TEST(SceneBox, WithoutExtentTheTextSizeIsOneThirtieth) {
    const ScenePoint single[] = {{0.5f, 0.5f, 0}};
    EXPECT_FLOAT_EQ(text_size(enlarged_box(single)), 1.0f / 30.0f);
}

// The fallback box is the bare map frame, with no margin added: x ends at pi and not at 1.1 times
// a range.
TEST(SceneBox, WithoutNodesTheBoxIsTheWorldMap) {
    const SceneBox box = enlarged_box({});
    EXPECT_FLOAT_EQ(box.x.low, -pi);
    EXPECT_FLOAT_EQ(box.x.high, pi);
    EXPECT_FLOAT_EQ(box.y.low, -pi / 2);
    EXPECT_FLOAT_EQ(box.y.high, pi / 2);
}

// Two short coastlines of two points each.
const ScenePoint coast_nodes[] = {{0.1f, 0.2f, 0}, {0.11f, 0.21f, 0}, {-1.5f, -0.5f, 0}, {-1.49f, -0.52f, 0}};
// Pairs of node numbers counted from 1, so {3, 4} joins the last two coast nodes.
const SceneSegment coast_segments[] = {{1, 2}, {3, 4}};
// The first value is the maximum that scales the legend; the others appear in the title as 180.,
// the date 19 / 3 / 2001 and UT 3.00.
const MapTitle map_title{70.0f, 180.0f, 2001, 3, 19, 3.0f};

// Each call writes a fresh document with a newly built palette, so tests can change the variant,
// the lists or the title without affecting one another.
std::string map_document(MapVariant variant, std::span<const ScenePoint> nodes, std::span<const SceneSegment> segments,
                         const MapTitle& title = map_title) {
    std::ostringstream text;
    TextOutput scene(text, "scene");
    write_map_scene(variant, nodes, segments, title, build_colour_palette(), scene);
    return text.str();
}

// Builds the complete line, indentation included, because count_lines matches whole lines. Leading
// blanks in the value therefore matter: " 180." is the longitude label and "180." the title item.
std::string text_string(const std::string& value) { return "        string             [\"" + value + "\"]"; }

TEST(MapScene, OneBalancedDocumentWithTheColourAndNodeTables) {
    const std::string text = map_document(MapVariant::tec, coast_nodes, coast_segments);
    ASSERT_EQ(documents(text).size(), 1u);
    EXPECT_TRUE(balanced(text));
    EXPECT_EQ(lines_of(text).front(), "#VRML V2.0 utf8");

    // The 256 palette entries are followed by black, grey and white, at indices 256, 257 and 258.
    const std::vector<std::string> colours = block_after(text, "    color [", "    ]");
    ASSERT_EQ(colours.size(), 259u);
    const ColourPalette palette = build_colour_palette();
    const std::vector<double> first = numbers_of(colours.front());
    ASSERT_EQ(first.size(), 3u);
    EXPECT_FLOAT_EQ(static_cast<float>(first[2]), palette[0].blue);
    EXPECT_EQ(numbers_of(colours[256]), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(numbers_of(colours[257]), (std::vector<double>{0.5, 0.5, 0.5}));
    EXPECT_EQ(numbers_of(colours[258]), (std::vector<double>{1, 1, 1}));
    // Checks the text itself, since numbers_of would accept any column width or number of
    // decimals.
    EXPECT_EQ(colours[258], "            1.0000000       1.0000000       1.0000000,");

    const std::vector<std::string> nodes = block_after(text, "    point [", "    ]");
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_NEAR(numbers_of(nodes[2])[0], -1.5, 1e-7);
    EXPECT_NEAR(numbers_of(nodes[2])[1], -0.5, 1e-7);
}

TEST(MapScene, CoastlinesListTheirOwnPointsOneColourAndTwoIndicesPerSegment) {
    const std::string text = map_document(MapVariant::tec, coast_nodes, coast_segments);
    // The search for the coastline below relies on this group being the only one.
    EXPECT_EQ(count_lines(text, "Group {"), 1);
    // The graticule's line blocks come first: take the coastline group's points.
    const std::string coastline = text.substr(text.find("Group {"));
    // The deeper indentation of this opening line separates the coastline's own point list from
    // the node table of the whole scene.
    const std::vector<std::string> coast_points = block_after(coastline, "          point [", "          ]");
    ASSERT_EQ(coast_points.size(), 4u);
    EXPECT_NEAR(numbers_of(coast_points[3])[0], -1.49, 1e-6);
    // One index per segment, not per point. Index 127 counts from 0, so it picks palette entry
    // 128.
    EXPECT_EQ(block_after(coastline, "        colorIndex      [", "        ]"),
              (std::vector<std::string>{"           127,", "           127,"}));
    // Node numbers drop by one on the way into the document, so segment {3, 4} becomes 2, 3; the
    // -1 ends each polyline.
    EXPECT_EQ(block_after(coastline, "        coordIndex      [", "        ]"),
              (std::vector<std::string>{"             0,       1,      -1,", "             2,       3,      -1,"}));
}

// Longitudes run from -180 to 180 and latitudes from -90 to 90, both in steps of 30, which gives
// 13 and 7 labels. The seven values from -90 to 90 occur on both axes and are therefore expected
// twice. The legend divides the maximum 70 into seven steps of 10.
TEST(MapScene, GraticuleLabelsLegendAndTitle) {
    const std::string text = map_document(MapVariant::tec, coast_nodes, coast_segments);
    // 13 longitude and 7 latitude labels, 8 legend numbers, 11 title items.
    EXPECT_EQ(count_lines(text, "      geometry Text {"), 13 + 7 + 8 + 11);
    EXPECT_EQ(count_lines(text, "      geometry Box {"), 8);
    EXPECT_EQ(count_lines(text, text_string("-180.")), 1);
    EXPECT_EQ(count_lines(text, text_string(" 180.")), 1);
    EXPECT_EQ(count_lines(text, text_string("-120.")), 1);
    // A longitude and a latitude label each.
    for (const char* both : {" -90.", " -60.", " -30.", "   0.", "  30.", "  60.", "  90."})
        EXPECT_EQ(count_lines(text, text_string(both)), 2) << both;
    for (const char* legend : {"  0.0", " 10.0", " 20.0", " 30.0", " 40.0", " 50.0", " 60.0", " 70.0"})
        EXPECT_EQ(count_lines(text, text_string(legend)), 1) << legend;
    // At least one, because short items may also turn up elsewhere; the total of Text nodes above
    // fixes the overall number.
    for (const char* item : {"TEC map  /  F10.7  = ", "180.", " / date  = ", "19", " 3", "2001", "UT  = ", " 3.00"})
        EXPECT_GE(count_lines(text, text_string(item)), 1) << item;
    EXPECT_EQ(count_lines(text, text_string(" / ")), 3);
    // Comma variants of three graticule blocks: bottom frame and equator, every latitude label.
    EXPECT_EQ(count_lines(text, "          specularColor       0.5  0.5, 0.5"), 2);
    EXPECT_EQ(count_lines(text, "           emissiveColor       0.5  0.5, 0.5"), 7);
}

TEST(MapScene, EquatorAndMeridianSpanTheEnlargedBox) {
    const std::string text = map_document(MapVariant::tec, coast_nodes, coast_segments);
    const SceneBox box = enlarged_box(coast_nodes);
    std::vector<double> equator_x, meridian_y;
    for (const std::string& line : lines_of(text)) {
        // The axis lines are recognised by their literal zeros: the equator has y and z written as
        // "0.", the meridian has x written that way. The size checks after the loop protect the
        // indexing and show that no other line matched.
        if (line.ends_with("     0.    0.")) equator_x.push_back(numbers_of(line)[0]);
        if (line.starts_with("             0.    ")) meridian_y.push_back(numbers_of(line)[1]);
    }
    ASSERT_EQ(equator_x.size(), 2u);
    ASSERT_EQ(meridian_y.size(), 2u);
    EXPECT_NEAR(equator_x[0], box.x.low, 1e-6);
    EXPECT_NEAR(equator_x[1], box.x.high, 1e-6);
    EXPECT_NEAR(meridian_y[0], box.y.low, 1e-6);
    EXPECT_NEAR(meridian_y[1], box.y.high, 1e-6);
}

// The tables and the graticule do not depend on segments, so they stay complete while everything
// tied to the coastline is dropped.
TEST(MapScene, WithoutSegmentsNoCoastlineLegendOrTitle) {
    const std::string text = map_document(MapVariant::tec, coast_nodes, {});
    EXPECT_TRUE(balanced(text));
    EXPECT_EQ(block_after(text, "    color [", "    ]").size(), 259u);
    EXPECT_EQ(block_after(text, "    point [", "    ]").size(), 4u);
    EXPECT_EQ(count_lines(text, "Group {"), 0);
    EXPECT_EQ(count_lines(text, "      geometry Box {"), 0);
    EXPECT_EQ(count_lines(text, "      geometry Text {"), 13 + 7);
    EXPECT_EQ(count_containing(text, "TEC map"), 0);
}

// An empty node list must not let an empty range reach the arithmetic; a "nan" or "inf" in the
// text would reveal it.
TEST(MapScene, WithoutNodesTheGraticuleStaysOnTheWorldFrame) {
    const std::string text = map_document(MapVariant::s4, {}, {});
    EXPECT_TRUE(balanced(text));
    EXPECT_EQ(count_containing(text, "nan"), 0);
    EXPECT_EQ(count_containing(text, "inf"), 0);
    EXPECT_EQ(count_lines(text, "      geometry Text {"), 13 + 7);
}

// Every legend step is a share of the maximum, so all eight numbers become zero. This variant
// writes them four characters wide with two decimals.
TEST(MapScene, LegendOfAZeroMaximumIsAllZeros) {
    MapTitle quiet = map_title;
    quiet.maximum = 0.0f;
    const std::string text = map_document(MapVariant::s4, coast_nodes, coast_segments, quiet);
    EXPECT_EQ(count_lines(text, text_string("0.00")), 8);
    EXPECT_EQ(count_lines(text, text_string("S4 map  /  F10.7  = ")), 1);
}

// The steps are 1000 each, and "1000.0" needs six characters where the field has five. Such a
// number is replaced by a field of asterisks, while the zero still fits.
TEST(MapScene, LegendNumbersThatDoNotFitAreAsterisks) {
    MapTitle strong = map_title;
    strong.maximum = 7000.0f;
    const std::string text = map_document(MapVariant::tec, coast_nodes, coast_segments, strong);
    EXPECT_EQ(count_lines(text, text_string("  0.0")), 1);
    EXPECT_EQ(count_lines(text, text_string("*****")), 7);
}

// A maximum of 3.5 gives steps of 0.5, written five characters wide with two decimals; the top and
// the first step above zero are checked.
TEST(MapScene, PhaseVariantTitleAndLegendLayout) {
    MapTitle phase = map_title;
    phase.maximum = 3.5f;
    const std::string text = map_document(MapVariant::phase_scintillation, coast_nodes, coast_segments, phase);
    EXPECT_EQ(count_lines(text, text_string("phase scintillation map  /  F10.7  = ")), 1);
    EXPECT_EQ(count_lines(text, text_string(" 3.50")), 1);
    EXPECT_EQ(count_lines(text, text_string(" 0.50")), 1);
}

}  // namespace
}  // namespace tavo

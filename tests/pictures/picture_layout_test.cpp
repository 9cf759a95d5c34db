// What the pictures show, before any drawing: ticks, map frames, colour
// scales, the series of a links run and the plot layout.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "pictures/axis_ticks.h"
#include "pictures/link_plots.h"
#include "map_values/map_colours.h"
#include "pictures/map_frame.h"
#include "pictures/sky_plot.h"
#include "pictures/statistics_plot.h"

namespace tavo {
namespace {

// The expected lists fit a step of 1, 2 or 5 times a power of ten, the next one at or above span /
// wanted. For 0.013 to 0.87 with 6 wanted, 0.857 / 6 is about 0.143, so the step is 0.2. The first
// tick is then 0.2 and the last 0.8, because 0 and 1 lie outside the range. The wanted number is
// thus a target and not a promise: 6 gives 4 ticks here. A range of no length, 5 to 5, gives its
// one value.
TEST(RoundTicks, RoundStepsWithinTheRange) {
    struct Case {
        double low, high;
        int wanted;
        std::vector<double> ticks;
    };
    const Case cases[] = {
        {0, 10, 6, {0, 2, 4, 6, 8, 10}},
        {0.013, 0.87, 6, {0.2, 0.4, 0.6, 0.8}},
        {-3.7, 12.2, 5, {0, 5, 10}},
        {17.75, 20.25, 9, {18, 18.5, 19, 19.5, 20}},
        {5, 5, 6, {5}},
    };
    for (const Case& c : cases) {
        const std::vector<double> ticks = round_ticks(c.low, c.high, c.wanted);
        // A fatal check, since the loop below indexes c.ticks by the size of the computed list and
        // would read past its end if that list were longer.
        ASSERT_EQ(ticks.size(), c.ticks.size()) << c.low << " " << c.high;
        // Multiples of a decimal step are not exact in binary (3 * 0.2 is not the double 0.6),
        // hence a tolerance and not equality.
        for (std::size_t k = 0; k < ticks.size(); ++k) EXPECT_NEAR(ticks[k], c.ticks[k], 1e-12) << c.low;
    }
}

// Clock axes are in hours, but their steps must be round in minutes or hours, not in decimals of
// an hour. The 0.1 h from 9.95 to 10.05 is 6 minutes, so the ticks are 2 minutes or 1/30 h apart:
// 9:58, 10:00 and 10:02. Over 48 h the step is 6 h, and the values run on past 24 without
// wrapping; turning them into a time of day is left to clock_label.
TEST(RoundTicks, ClockTicksFallOnWholeMinutes) {
    struct Case {
        double low, high;
        int wanted;
        std::vector<double> ticks;
    };
    const Case cases[] = {
        {9.95, 10.05, 4, {10.0 - 1.0 / 30, 10.0, 10.0 + 1.0 / 30}},  // 2-minute steps around 10:00
        {20.9, 23.85, 9, {21, 21.5, 22, 22.5, 23, 23.5}},
        {0, 48, 9, {0, 6, 12, 18, 24, 30, 36, 42, 48}},
        {7, 7, 9, {7}},
    };
    for (const Case& c : cases) {
        const std::vector<double> ticks = clock_ticks(c.low, c.high, c.wanted);
        ASSERT_EQ(ticks.size(), c.ticks.size()) << c.low << " " << c.high;
        // The tolerance of 1e-9 h is about 4 microseconds, far below the shortest step in the
        // table.
        for (std::size_t k = 0; k < ticks.size(); ++k) EXPECT_NEAR(ticks[k], c.ticks[k], 1e-9) << c.low;
    }
}

// A trajectory of a year, a time of 1e10 h, an axis far from zero against its
// extent: a few ticks, each on a whole multiple of its step, never one per
// 12 h of the span.
TEST(RoundTicks, LongOrFarAxesHoldFewTicks) {
    // The bound at_most is a ceiling on the number of ticks, looser for the axes far from zero,
    // where neighbouring doubles are themselves far apart: 16384 near 1e20, so the span of 1e5
    // holds about six steps between them, and 16 near 1e17, where adding 3 leaves the value as it
    // was. A tick loop that adds a step smaller than that spacing would not advance.
    struct Case {
        const char* name;
        bool clock;
        double low, high;
        std::size_t at_most;
        double step;  // ticks fall on multiples of it; 0: not checked
    };
    const Case cases[] = {
        {"a year of hours", true, 0, 8784, 12, 12},  // on 00:00 or 12:00
        {"1e10 hours", true, 0, 1e10, 12, 0},
        {"1e30 hours", true, -1e30, 1e30, 12, 0},
        {"values far from zero", false, 1e20, 1e20 + 1e5, 100, 0},
        {"a clock far from zero", true, 1e17, 1e17 + 3, 100, 0},
    };
    for (const Case& c : cases) {
        // Both functions share the table; the flag picks which one a row is for, with 9 ticks
        // wanted on a clock and 8 on a plain axis.
        const std::vector<double> ticks = c.clock ? clock_ticks(c.low, c.high, 9) : round_ticks(c.low, c.high, 8);
        EXPECT_LE(ticks.size(), c.at_most) << c.name;
        for (const double tick : ticks) {
            // The slack grows with the limit, because rounding errors do: 1e-9 of 1e10 h is 10 h.
            // For a limit of 0 it vanishes, so no tick may come before the start of the year.
            EXPECT_GE(tick, c.low - 1e-9 * std::fabs(c.low)) << c.name;
            EXPECT_LE(tick, c.high + 1e-9 * std::fabs(c.high)) << c.name;
        }
        // The guard on the step also keeps std::remainder from dividing by 0, which would give
        // NaN.
        if (c.step > 0 && !ticks.empty()) {
            // Together with at_most this holds the year to between 5 and 12 ticks, although its
            // 8784 h contain 732 steps of 12 h.
            EXPECT_GE(ticks.size(), 5u) << c.name;
            // std::remainder measures from the nearest multiple, with a sign. A tick a hair below
            // 24 gives about 0, where std::fmod would give almost 12.
            for (const double tick : ticks) EXPECT_NEAR(std::remainder(tick, c.step), 0.0, 1e-9) << c.name << " " << tick;
        }
    }
}

// The step alone decides the number of decimals, so labels along an axis agree: 0.05 gives two,
// 0.5 gives one and 10 gives none. The value -1e-17 stands for a zero reached by adding up steps
// with a rounding error; it must read 0.0, while plain formatting to one decimal would print a
// minus sign before it.
TEST(RoundTicks, LabelsHaveTheDecimalsOfTheirStep) {
    struct Case {
        double value, step;
        const char* label;
    };
    const Case cases[] = {{0.25, 0.05, "0.25"}, {30, 10, "30"}, {1.5, 0.5, "1.5"}, {-1e-17, 0.2, "0.0"}, {-20, 5, "-20"}};
    for (const Case& c : cases) EXPECT_EQ(tick_label(c.value, c.step), c.label) << c.value;
}

TEST(RoundTicks, ClockLabelsWrapIntoTheDay) {
    struct Case {
        double hours;
        const char* label;
    };
    const Case cases[] = {{18.5, "18:30"}, {25.25, "01:15"}, {23.9999, "00:00"}, {-0.5, "23:30"}, {0, "00:00"}};
    for (const Case& c : cases) EXPECT_EQ(clock_label(c.hours), c.label) << c.hours;
}

MapGrid grid_of(float latitude_start, float latitude_step, int latitudes, float longitude_start, float longitude_step,
                int longitudes) {
    // The braces fill MapGrid by position: latitude before longitude, and start, step and count
    // for both. Since the two halves have the same types, a swap would compile without complaint.
    return {latitude_start, latitude_step, latitudes, longitude_start, longitude_step, longitudes};
}

// The arguments are day, month, year. A month outside 1 to 12 has no name and is written as its
// number, so a bad date still gives a label.
TEST(PictureLabels, DatesNameTheirMonth) {
    EXPECT_EQ(date_label(19, 3, 2001), "19 March 2001");
    EXPECT_EQ(date_label(1, 12, 2020), "1 December 2020");
    EXPECT_EQ(date_label(5, 13, 2004), "5 month 13 2004");
}

// The extent reaches half a step beyond the outermost points, with three limits. Latitudes stop at
// the poles: -90 - 5 stays -90. Longitudes stop at one turn: 37 points of 10 degrees with their
// half steps would span 370, and the map keeps the 360 from its first point. A step of 0 still
// gets a width, half a degree on both sides, so 10 becomes 9.5 to 10.5. A negative step gives the
// same south and north as its mirror image, and longitudes past 180 are not wrapped: 170 to 215
// becomes 167.5 to 217.5.
TEST(MapFrame, ExtentHoldsTheCellsOfEveryPoint) {
    struct Case {
        MapGrid grid;
        MapExtent extent;
    };
    const Case cases[] = {
        {grid_of(-90, 10, 19, -180, 10, 37), {-180, 180, -90, 90}},  // the world: poles, one turn
        {grid_of(-40, 10, 9, -60, 60, 6), {-90, 270, -45, 45}},
        {grid_of(40, -10, 9, 180, 5, 73), {180, 540, -45, 45}},  // 73 points of 5: one turn
        {grid_of(-20, 10, 5, 170, 5, 10), {167.5, 217.5, -25, 25}},              // past 180 degrees
        {grid_of(10, 0, 1, 20, 4, 1), {18, 22, 9.5, 10.5}},                      // one point
        {grid_of(10, 0, 3, 0, 30, 2), {-15, 45, 9.5, 10.5}},                     // three points in one place
    };
    for (const Case& c : cases) {
        const MapExtent extent = map_extent(c.grid);
        EXPECT_DOUBLE_EQ(extent.west, c.extent.west) << c.grid.longitude_start_deg;
        EXPECT_DOUBLE_EQ(extent.east, c.extent.east) << c.grid.longitude_start_deg;
        EXPECT_DOUBLE_EQ(extent.south, c.extent.south) << c.grid.latitude_start_deg;
        EXPECT_DOUBLE_EQ(extent.north, c.extent.north) << c.grid.latitude_start_deg;
    }
}

// The indices i (longitude) and j (latitude) count from 1. Cell (2, 3) is centred on -170, -70 and
// spans 5 degrees either way. Cell (1, 1) is centred on the corner of the map, so its western and
// southern halves are cut off at the extent; (37, 19) loses the opposite halves. Without the cut,
// the cells at the rim would be drawn over the frame.
TEST(MapFrame, CellsReachHalfAStepAndStopAtTheExtent) {
    const MapGrid world = grid_of(-90, 10, 19, -180, 10, 37);
    const MapExtent extent = map_extent(world);
    struct Case {
        int i, j;
        MapExtent cell;
    };
    const Case cases[] = {{1, 1, {-180, -175, -90, -85}}, {2, 3, {-175, -165, -75, -65}}, {37, 19, {175, 180, 85, 90}}};
    for (const Case& c : cases) {
        const MapExtent cell = grid_cell(world, extent, c.i, c.j);
        EXPECT_DOUBLE_EQ(cell.west, c.cell.west) << c.i << "," << c.j;
        EXPECT_DOUBLE_EQ(cell.east, c.cell.east) << c.i << "," << c.j;
        EXPECT_DOUBLE_EQ(cell.south, c.cell.south) << c.i << "," << c.j;
        EXPECT_DOUBLE_EQ(cell.north, c.cell.north) << c.i << "," << c.j;
    }
}

TEST(MapFrame, EquirectangularOverTheExtent) {
    const MapExtent world{-180, 180, -90, 90};
    // The width is fixed at 1200 pixels and the height follows from it: 1200 / 360 is 3.33 pixels
    // per degree, times 180 degrees gives 600.
    const MapPictureLayout layout = map_picture_layout(world);
    EXPECT_GE(layout.width, 1200);
    EXPECT_DOUBLE_EQ(layout.map.width, 1200);
    EXPECT_DOUBLE_EQ(layout.map.height, 600);  // the same scale along both axes
    EXPECT_GT(layout.colour_bar.left, layout.map.right());
    EXPECT_LE(layout.colour_bar.right(), layout.width);
    EXPECT_LE(layout.map.bottom(), layout.height);

    // The frame needs the same extent and box as the layout. Pixel rows count downwards, so y
    // grows towards the south: latitude 45 lies 45 * 3.33 = 150 pixels below the top.
    const MapFrame frame(world, layout.map);
    EXPECT_DOUBLE_EQ(frame.x_of(-180), layout.map.left);
    EXPECT_DOUBLE_EQ(frame.x_of(180), layout.map.right());
    EXPECT_DOUBLE_EQ(frame.x_of(0), layout.map.left + 600);
    EXPECT_DOUBLE_EQ(frame.y_of(90), layout.map.top);  // north up
    EXPECT_DOUBLE_EQ(frame.y_of(-90), layout.map.bottom());
    EXPECT_DOUBLE_EQ(frame.y_of(45), layout.map.top + 150);

    // A thin band of latitudes keeps a readable height, a narrow window a bounded one.
    EXPECT_DOUBLE_EQ(map_picture_layout({-180, 180, 0, 10}).map.height, 300);
    // At 1200 pixels for 10 degrees, 180 degrees would need 21600 rows; the band above would have
    // only 33. The limits of 300 and 1000 give up the equal scale for such shapes.
    EXPECT_DOUBLE_EQ(map_picture_layout({0, 10, -90, 90}).map.height, 1000);
}

// Colours follow the absolute value, so -3 is the largest magnitude here and shares the last
// colour with +3. The index is floor(255 * (|v| - lowest) / (highest - lowest)): for 2.5 that is
// 255 * 1.5 / 2 = 191.25, hence 191.
TEST(MapColours, MagnitudesFromTheSmallestToTheLargest) {
    const std::vector<float> values{-3.0f, 1.0f, 2.0f, 2.5f};
    const ValueScale scale = magnitude_scale(values);
    EXPECT_EQ(scale.lowest, 1.0f);
    EXPECT_EQ(scale.highest, 3.0f);
    EXPECT_EQ(palette_index(-3.0f, scale), 255);
    EXPECT_EQ(palette_index(3.0f, scale), 255);
    EXPECT_EQ(palette_index(1.0f, scale), 0);
    EXPECT_EQ(palette_index(2.0f, scale), 127);   // floor(127.5)
    EXPECT_EQ(palette_index(2.5f, scale), 191);   // floor(191.25)
    EXPECT_EQ(palette_index(-1.5f, scale), 63);   // floor(63.75)

    // Equal values leave a scale of no width, where the formula would divide 0 by 0; the first
    // colour is expected instead.
    const std::vector<float> quiet(5, 0.0f);
    const ValueScale uniform = magnitude_scale(quiet);
    EXPECT_TRUE(uniform.uniform());
    EXPECT_EQ(palette_index(0.0f, uniform), 0);
}

// Samples arrive as a run makes them, time by time with the satellites mixed, and the series sorts
// them into curves. The order is that of the numeric key: by label, "PRN 12" would come before
// "PRN 3". A pause longer than the limit starts a new run of the same curve: from 18.5 to 20.0 is
// 1.5 h, more than 0.75, so PRN 12 has two runs, while its step of 0.5 h stays within one.
TEST(LinkPlotSeries, OneCurvePerKeyInKeyOrderBrokenWhereTheLinkWasNotSeen) {
    LinkPlotSeries series(0.75);  // 1.5 time steps of 30 minutes
    const ScintillationIndices scintillation{0.2f, 0.1f};
    for (const float ut : {18.0f, 18.5f})
        for (const int prn : {12, 3}) series.add(prn, "PRN " + std::to_string(prn), ut, 10.0f + ut, scintillation);
    series.add(12, "PRN 12", 20.0f, 30.0f, scintillation);  // set at 19.0, rose again at 20.0
    series.add(7, "PRN 7", 20.0f, 25.0f, std::nullopt);

    // Fatal, because the checks below index the curves directly.
    ASSERT_EQ(series.curves().size(), 3u);
    EXPECT_EQ(series.curves()[0].label, "PRN 3");
    EXPECT_EQ(series.curves()[1].label, "PRN 7");
    EXPECT_EQ(series.curves()[2].label, "PRN 12");
    EXPECT_EQ(series.curves()[0].runs.size(), 1u);
    ASSERT_EQ(series.curves()[2].runs.size(), 2u);
    EXPECT_EQ(series.curves()[2].runs[0].size(), 2u);
    EXPECT_DOUBLE_EQ(series.curves()[2].runs[1].front().hours, 20.0);
    EXPECT_FLOAT_EQ(series.curves()[2].runs[1].front().tec_units, 30.0f);
    // One sample with indices is enough for the whole series; PRN 7 has none and keeps an empty
    // optional instead of zeros.
    EXPECT_TRUE(series.has_scintillations());
    EXPECT_FALSE(series.curves()[1].runs[0][0].scintillation.has_value());
}

// Universal time drops back to 0 at midnight, and the curve must go on to the right: after 23.5,
// the time 0.0 becomes 24.0. A small step back is no new day: 0.25 after 0.5 stays on the second
// day as 24.25, not 48.25, and keeps its place in the order of arrival.
TEST(LinkPlotSeries, TimesGoOnPastMidnight) {
    LinkPlotSeries series(0);
    for (const float ut : {23.0f, 23.5f, 0.0f, 0.5f, 0.25f}) series.add(0, "trajectory", ut, 1.0f, std::nullopt);
    ASSERT_EQ(series.curves().size(), 1u);
    ASSERT_EQ(series.curves()[0].runs.size(), 1u);  // a gap of 0 joins everything
    std::vector<double> hours;
    for (const CurveSample& sample : series.curves()[0].runs[0]) hours.push_back(sample.hours);
    EXPECT_EQ(hours, (std::vector<double>{23.0, 23.5, 24.0, 24.5, 24.25}));
    EXPECT_FALSE(series.has_scintillations());
}

// The folder comes with its closing slash, and day and month are written without leading zeros.
TEST(LinkPlots, FileNamesFollowTheTrackFiles) {
    EXPECT_EQ(link_plot_path("../scenarios/gps/", "Toulouse", 3, 1, 2020, "_tec.png"),
              "../scenarios/gps/Toulouse_3_1_2020_tec.png");
    EXPECT_EQ(link_plot_path("p/", "Sao_Luis", 15, 12, 2004, "_scintillation.png"),
              "p/Sao_Luis_15_12_2004_scintillation.png");
}

// Colours are compared after rounding to 256 levels, as a PNG stores them; two that differ by less
// would look distinct here and be one colour in the picture. Tests that count pixels by colour
// rely on this, and on no curve having equal red, green and blue.
TEST(LinkPlots, CurveColoursAreDistinctThenRepeat) {
    std::set<std::array<int, 3>> seen;
    for (int curve = 0; curve < distinct_curve_colours; ++curve) {
        const Rgb colour = curve_colour(curve);
        const std::array<int, 3> levels{static_cast<int>(std::lround(colour.red * 255)),
                                        static_cast<int>(std::lround(colour.green * 255)),
                                        static_cast<int>(std::lround(colour.blue * 255))};
        EXPECT_FALSE(levels[0] == levels[1] && levels[1] == levels[2]) << "grey or black is the ink: " << curve;
        seen.insert(levels);
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(distinct_curve_colours));
    EXPECT_EQ(curve_colour(distinct_curve_colours).red, curve_colour(0).red);
}

// The arguments are the number of panels and of curves. Five curves fit one column; fifty must
// spread over several, so the legend widens and its rows stay below 50. The picture has to contain
// the widened legend.
TEST(LinkPlots, LegendTakesMoreColumnsForManyCurves) {
    const LinkPlotLayout few = link_plot_layout(1, 5), many = link_plot_layout(1, 50), two = link_plot_layout(2, 5);
    EXPECT_GE(few.width, 1200);
    ASSERT_EQ(few.panels.size(), 1u);
    ASSERT_EQ(two.panels.size(), 2u);
    EXPECT_GT(two.panels[1].top, two.panels[0].bottom());  // the second panel under the first
    EXPECT_GE(few.legend_rows, 5);
    EXPECT_LT(many.legend_rows, 50);
    EXPECT_GE(many.legend.width, 3 * few.legend.width - 1);  // 50 entries in three columns
    EXPECT_LE(many.legend.right(), many.width);
    EXPECT_GT(few.legend.left, few.panels[0].right());
}

// The distance from the centre is r * (90 - elevation) / 90: 60 degrees gives r / 3 and 30 degrees
// gives 2r / 3, which an azimuth of 45 splits evenly by the square root of 2. North is cy - r
// because pixel rows count downwards. At the zenith the distance is 0, so the azimuth of 123 has
// no effect. An elevation of -5 would land at 95/90 of the radius and is held at the rim.
TEST(SkyPixel, NorthIsUpEastIsRightTheZenithIsTheCentreAndTheHorizonTheRim) {
    const SkyPlotLayout layout = sky_plot_layout();
    const double r = layout.radius, cx = layout.centre_x, cy = layout.centre_y;
    struct Case {
        const char* name;
        SkyDirection direction;
        double x, y;
    };
    const std::vector<Case> cases{
        {"zenith", {123, 90}, cx, cy},
        {"north horizon", {0, 0}, cx, cy - r},
        {"east horizon", {90, 0}, cx + r, cy},
        {"south at 45 degrees", {180, 45}, cx, cy + r / 2},
        {"west at 60 degrees", {270, 60}, cx - r / 3, cy},
        {"north-east at 30 degrees", {45, 30}, cx + 2 * r / 3 / std::sqrt(2.0), cy - 2 * r / 3 / std::sqrt(2.0)},
        {"below the horizon stays on the rim", {90, -5}, cx + r, cy},
    };
    for (const Case& c : cases) {
        const SkyPixel at = sky_pixel(layout, c.direction);
        EXPECT_NEAR(at.x, c.x, 1e-6) << c.name;
        EXPECT_NEAR(at.y, c.y, 1e-6) << c.name;
    }
}

// The second argument is the local time at which the run starts. Bins before its whole hour belong
// to the next day and move up by 24, so a run from 18.4 h shows hour 3 at 27, to the right of hour
// 23. The bin 18 stays at 18 although 18 is less than 18.4, since the start lies inside it. A run
// from 0.5 h leaves hour 3 in place.
TEST(StatisticsPicture, LocalTimeBinsFollowTheRunAcrossMidnight) {
    EXPECT_EQ(local_time_position(18, 18.4f), 18.0);
    EXPECT_EQ(local_time_position(23, 18.4f), 23.0);
    EXPECT_EQ(local_time_position(0, 18.4f), 24.0);
    EXPECT_EQ(local_time_position(3, 18.4f), 27.0);
    EXPECT_EQ(local_time_position(3, 0.5f), 3.0);
}

}  // namespace
}  // namespace tavo

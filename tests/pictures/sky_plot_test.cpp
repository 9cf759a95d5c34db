// The sky plot: where its projection puts a direction, and that the drawn
// samples carry their colour there; the statistics picture's size and colours.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

#include "maps/map_scene.h"
#include "pictures/png_pixels.h"
#include "pictures/sky_plot.h"
#include "pictures/statistics_plot.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;
using testing::pixel_of;
using testing::read_png;

// The folder is made on each call, so every test can run alone and in any order. The tests pass
// different names, so no picture overwrites another's.
fs::path work_file(const std::string& name) {
    const fs::path folder = fs::path(TAVO_TEST_WORK_DIR) / "sky_plot";
    fs::create_directories(folder);
    return folder / name;
}

// A sample of S4 0 is quiet: its link crossed no irregularities.
CurveSample scintillation_sample(float s4, float azimuth, float elevation) {
    // The second index is set to half of S4. The leading 0 and 20 do not reach the plotted series,
    // because the test below hands over only the indices and the direction.
    return {0, 20, ScintillationIndices{s4, s4 / 2}, {azimuth, elevation}};
}

// Writes the picture to disk, reads it back and looks up each sample at the pixel that sky_pixel
// gives for its direction. The expected places therefore come from the projection itself, and what
// is checked is that the drawing agrees with it.
TEST(SkyPlot, EverySampleLiesWhereItsDirectionPutsItInTheColourOfItsS4) {
    LinkPlotSeries series(1.0);
    // Two tracks apart from each other and from the labels (drawn beside each
    // track's last sample, up and to the right).
    const std::vector<std::pair<int, CurveSample>> samples{
        {3, scintillation_sample(0.0f, 300, 20)},  {3, scintillation_sample(0.2f, 290, 30)},
        {3, scintillation_sample(0.6f, 280, 40)}, {3, scintillation_sample(0.9f, 270, 50)},
        {7, scintillation_sample(0.1f, 120, 15)}, {7, scintillation_sample(0.45f, 140, 35)},
        {7, scintillation_sample(0.3f, 160, 55)}};
    // The quarter-hour steps run on across both tracks, from 20 to 21.5 for the seven samples; a
    // quarter is exact in binary, so no rounding builds up.
    float hours = 20;
    for (const auto& [prn, s] : samples) {
        // The TEC is 10 for every sample, so the differences in colour checked below can come only
        // from S4.
        series.add(prn, "PRN " + std::to_string(prn), hours, 10, s.scintillation, s.direction);
        hours += 0.25f;
    }
    const ColourPalette palette = build_colour_palette();
    const fs::path path = work_file("sky.png");
    const LinkPlotTitle title{"Station", 1, 1, 2020, 1575.42e6f, false};
    // A link is named once, however many samples it has: four of PRN 3 and three of PRN 7 give two
    // names.
    EXPECT_EQ(write_sky_plot(series, title, 10, palette, path.string()), (std::vector<std::string>{"PRN 3", "PRN 7"}));

    const testing::PngPicture picture = read_png(path);
    const SkyPlotLayout layout = sky_plot_layout();
    // The size has to match before any pixel is looked up, since the places below are computed
    // from the layout and not from the picture.
    ASSERT_EQ(picture.width, layout.width);
    ASSERT_EQ(picture.height, layout.height);
    const SkyColouring colouring = sky_colouring(series);
    EXPECT_TRUE(colouring.s4);
    // The scale starts at 0 and not at 0.1, the smallest S4 among the links that crossed
    // irregularities.
    EXPECT_EQ(colouring.scale.lowest, 0.0f);
    EXPECT_EQ(colouring.scale.highest, 0.9f) << "the largest S4 of the links that crossed irregularities";
    for (const auto& [prn, s] : samples) {
        // The position may fall between pixels; the casts below drop the fraction, which selects
        // the pixel containing it.
        const SkyPixel at = sky_pixel(layout, s.direction);
        const std::string name = "PRN " + std::to_string(prn) + " at azimuth " + std::to_string(s.direction.azimuth_deg) +
                                 ", elevation " + std::to_string(s.direction.elevation_deg);
        // A quiet sample is expected in the grey of the track and takes no colour from the
        // palette, not even the lowest. Here that is the sample of S4 0 at azimuth 300.
        const testing::Pixel expected = is_quiet(*s.scintillation) ? pixel_of(sky_track_grey) : pixel_of(sky_colour(colouring, s, palette));
        // The centre pixel and its four neighbours: a dot, not a stray pixel.
        for (const auto& [dx, dy] : std::vector<std::pair<int, int>>{{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}})
            EXPECT_EQ(picture.at(static_cast<int>(at.x) + dx, static_cast<int>(at.y) + dy), expected) << name;
    }
    // The strongest and the weakest of the colour scale differ, and the
    // picture is a drawing, not a photograph: a few hundred colours at most.
    EXPECT_NE(pixel_of(palette.front()), pixel_of(palette.back()));
    std::set<testing::Pixel> colours(picture.pixels.begin(), picture.pixels.end());
    // The lower bound catches a picture that is nearly blank, or one in which the colour scale was
    // not drawn in steps.
    EXPECT_GT(colours.size(), 50u);
    EXPECT_LT(colours.size(), 3000u);
}

// With no scintillation indices in any sample, the colouring falls back to TEC and its scale runs
// from the smallest to the largest value of the series.
TEST(SkyPlot, AMeanEffectsRunIsColouredBySlantTec) {
    LinkPlotSeries series(1.0);
    series.add(1, "PRN 1", 1, 12.5f, std::nullopt, {30, 20});
    // The largest TEC is that of the middle sample, so a scale taken from the first and last
    // samples would give 25 as its top and fail.
    series.add(1, "PRN 1", 1.25f, 40.0f, std::nullopt, {40, 35});
    series.add(1, "PRN 1", 1.5f, 25.0f, std::nullopt, {50, 50});
    const ColourPalette palette = build_colour_palette();
    const fs::path path = work_file("sky_tec.png");
    write_sky_plot(series, {"Station", 1, 1, 2020, 0, false}, 5, palette, path.string());
    const testing::PngPicture picture = read_png(path);
    const SkyColouring colouring = sky_colouring(series);
    EXPECT_FALSE(colouring.s4);
    EXPECT_EQ(colouring.scale.lowest, 12.5f);
    EXPECT_EQ(colouring.scale.highest, 40.0f);
    const SkyPlotLayout layout = sky_plot_layout();
    const auto pixel_at = [&](SkyDirection d) {
        const SkyPixel at = sky_pixel(layout, d);
        return picture.at(static_cast<int>(at.x), static_cast<int>(at.y));
    };
    EXPECT_EQ(pixel_at({30, 20}), pixel_of(palette.front())) << "smallest TEC";
    EXPECT_EQ(pixel_at({40, 35}), pixel_of(palette.back())) << "largest TEC";
    // TEC 25 lies 12.5 above the lowest value on a scale 27.5 wide. 255 * 12.5 / 27.5 is 115.9,
    // which the cast cuts to entry 115; rounding would give 116.
    EXPECT_EQ(pixel_at({50, 50}), pixel_of(palette[static_cast<std::size_t>(255 * 12.5 / 27.5)])) << "TEC 25";
}

TEST(StatisticsPicture, HasItsLayoutsSizeAndTheColoursOfItsCurves) {
    // The fourth value cycles through 5, 15, up to 75, so the 100 samples fall into eight groups
    // of 12 or 13. The values after it grow with the step, which spreads each group over nearly
    // their whole range. The last value is 1 for steps 91 to 100 and 0 before.
    std::vector<ScintillationSample> samples;
    // A dozen links or more in every bin, so that the three percentiles differ.
    for (int step = 1; step <= 100; ++step)
        samples.push_back({1, "PRN 1", step, 5.0f + 10.0f * static_cast<float>((step - 1) % 8), 18.0f + 0.06f * step,
                           0.008f * step, 0.012f * step, step > 90 ? 1.0f : 0.0f});
    const std::vector<StatisticsRow> rows = scintillation_statistics(samples);
    const fs::path path = work_file("statistics.png");
    write_statistics_plot(rows, samples.front().local_time_hours, {"Station", 1, 1, 2020, 0, false}, path.string());
    const testing::PngPicture picture = read_png(path);
    const StatisticsPlotLayout layout = statistics_plot_layout();
    ASSERT_EQ(picture.width, layout.width);
    ASSERT_EQ(picture.height, layout.height);
    // Pixels are counted inside the panel's own box, so the same colour used elsewhere in the
    // picture cannot stand in for a curve that is absent.
    for (std::size_t panel = 0; panel < layout.panels.size(); ++panel) {
        const PixelBox& box = layout.panels[panel];
        for (int curve = 0; curve < 3; ++curve)
            EXPECT_GT(picture.count(pixel_of(curve_colour(curve)), static_cast<int>(box.left), static_cast<int>(box.top),
                                    static_cast<int>(box.right()), static_cast<int>(box.bottom())),
                      20)
                << "panel " << panel << ", percentile curve " << curve;
    }
    std::set<testing::Pixel> colours(picture.pixels.begin(), picture.pixels.end());
    EXPECT_GT(colours.size(), 10u);
    EXPECT_LT(colours.size(), 3000u);
}

}  // namespace
}  // namespace tavo

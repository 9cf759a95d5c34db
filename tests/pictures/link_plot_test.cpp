// Links plots drawn and read back: one curve per satellite seen.
#include <gtest/gtest.h>

#include <filesystem>

#include "pictures/link_plots.h"
#include "pictures/png_pixels.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;
using testing::pixel_of;
using testing::read_png;

fs::path work_folder() {
    const fs::path folder = fs::path(TAVO_TEST_WORK_DIR) / "pictures";
    fs::create_directories(folder);
    return folder;
}

// Pixels of the colour of curve n inside a panel.
int curve_pixels(const testing::PngPicture& picture, const PixelBox& panel, int curve) {
    // The casts cut the panel's edges down to whole pixels. A curve number beyond those drawn
    // should count 0, which is how the tests detect an extra curve.
    return picture.count(pixel_of(curve_colour(curve)), static_cast<int>(panel.left), static_cast<int>(panel.top),
                         static_cast<int>(panel.right()), static_cast<int>(panel.bottom()));
}

// Three satellites over two hours of 15-minute steps, one of them set for an hour.
LinkPlotSeries three_satellites(bool scintillations) {
    LinkPlotSeries series(0.375);
    for (int step = 0; step <= 8; ++step) {
        const float ut = 18.0f + 0.25f * static_cast<float>(step);
        // The satellites are added in the order 21, 4, 9, so a legend in ascending order cannot
        // come from the order of the calls.
        for (const int prn : {21, 4, 9}) {
            // PRN 9 has no record from 18:45 to 19:30; its neighbours at 18:30 and 19:45 are 1.25
            // h apart, against 0.25 h elsewhere.
            if (prn == 9 && step >= 3 && step <= 6) continue;
            // At equal times the three curves stay 5 and 12 units apart (4, 9 and 21 at step 0),
            // so they do not run over one another and each keeps pixels of its own colour.
            const float tec = static_cast<float>(prn) + 2.0f * static_cast<float>(step);
            std::optional<ScintillationIndices> scintillation;
            if (scintillations) scintillation = ScintillationIndices{0.02f * static_cast<float>(prn), 0.01f * static_cast<float>(step + prn)};
            series.add(prn, "PRN " + std::to_string(prn), ut, tec, scintillation);
        }
    }
    return series;
}

const LinkPlotTitle title{"Toulouse", 3, 1, 2020, 1575.42e6f};

TEST(LinkPlots, TecPlotHasOneCurvePerSatellite) {
    const fs::path path = work_folder() / "Toulouse_3_1_2020_tec.png";
    const std::vector<std::string> legend = write_tec_plot(three_satellites(false), title, path.string());
    // The order is numeric: sorted as text, PRN 21 would come before PRN 4.
    EXPECT_EQ(legend, (std::vector<std::string>{"PRN 4", "PRN 9", "PRN 21"}));
    const testing::PngPicture picture = read_png(path);
    const LinkPlotLayout layout = link_plot_layout(1, 3);
    EXPECT_EQ(picture.width, layout.width);
    EXPECT_EQ(picture.height, layout.height);
    EXPECT_GE(picture.width, 1200);
    for (int curve = 0; curve < 3; ++curve) EXPECT_GT(curve_pixels(picture, layout.panels[0], curve), 50) << curve;
    EXPECT_EQ(curve_pixels(picture, layout.panels[0], 3), 0);  // no fourth curve
}

TEST(LinkPlots, ScintillationPlotHasBothPanelsWithEveryCurve) {
    const fs::path path = work_folder() / "Toulouse_3_1_2020_scintillation.png";
    const std::vector<std::string> legend = write_scintillation_plot(three_satellites(true), title, path.string());
    EXPECT_EQ(legend.size(), 3u);
    const testing::PngPicture picture = read_png(path);
    const LinkPlotLayout layout = link_plot_layout(2, 3);
    // A height mismatch ends the test here, since the panel boxes below only fit a picture of this
    // layout.
    ASSERT_EQ(picture.height, layout.height);
    for (const PixelBox& panel : layout.panels) {
        for (int curve = 0; curve < 3; ++curve) EXPECT_GT(curve_pixels(picture, panel, curve), 50) << curve;
        EXPECT_EQ(curve_pixels(picture, panel, 3), 0);
    }
}

TEST(LinkPlots, NoSamplesNoPlot) {
    const fs::path scintillation = work_folder() / "without_scintillation.png", tec = work_folder() / "empty_tec.png";
    // A picture left by an earlier run would make the checks for absence fail.
    fs::remove(scintillation);
    fs::remove(tec);
    // These records exist but carry no indices, while the series on the next line has no records
    // at all; both must give an empty legend and no file.
    EXPECT_TRUE(write_scintillation_plot(three_satellites(false), title, scintillation.string()).empty());
    EXPECT_TRUE(write_tec_plot(LinkPlotSeries(0), title, tec.string()).empty());
    EXPECT_FALSE(fs::exists(scintillation));
    EXPECT_FALSE(fs::exists(tec));
}

TEST(LinkPlots, ManySatellitesFillTheLegendColumns) {
    LinkPlotSeries series(0);
    // Each satellite has a single record, at 12.0 h, so one sample must be enough for a legend
    // entry.
    for (int prn = 1; prn <= 30; ++prn) series.add(prn, "PRN " + std::to_string(prn), 12.0f, static_cast<float>(prn), std::nullopt);
    const fs::path path = work_folder() / "thirty.png";
    EXPECT_EQ(write_tec_plot(series, {"Kourou", 1, 6, 2021, 0}, path.string()).size(), 30u);
    EXPECT_EQ(read_png(path).width, link_plot_layout(1, 30).width);
}

}  // namespace
}  // namespace tavo

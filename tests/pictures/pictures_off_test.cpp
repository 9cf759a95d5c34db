// A program built without the Cairo headers: the same functions draw nothing
// and a run says so once.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "pictures/images.h"
#include "pictures/link_plots.h"
#include "pictures/map_image.h"
#include "pictures/sky_plot.h"
#include "pictures/statistics_plot.h"
#include "platform/text_file.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;

// The drawing functions must stay callable without Cairo, so callers need no separate path for
// such a build. Each gets real data here, so an untouched folder is not due to empty input.
TEST(ImagesOff, NothingIsDrawnAndTheRunSaysSoInOneLine) {
    EXPECT_FALSE(images_enabled());
    std::ostringstream text;
    TextOutput console(text);
    announce_images_off(console);
    EXPECT_EQ(text.str(), " images are off: this program was built without Cairo (libcairo2-dev)\n");

    const fs::path folder = fs::path(TAVO_TEST_WORK_DIR) / "pictures_off";
    // Files left by an earlier run would fail the final check, so the folder is emptied first.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::vector<float> values{1.0f, 2.0f, 3.0f, 4.0f};
    MapPicture map;
    map.grid = {0, 10, 2, 0, 10, 2};
    // Two latitudes by two longitudes, matching the four values.
    map.values = values;
    write_map_picture(map, {}, ColourPalette{}, (folder / "TEC_map.png").string());
    LinkPlotSeries series(0);
    series.add(5, "PRN 5", 18.0f, 12.0f, ScintillationIndices{0.3f, 0.2f});
    // The plot functions that return a result give back an empty one when nothing was written.
    EXPECT_TRUE(write_tec_plot(series, {}, (folder / "tec.png").string()).empty());
    EXPECT_TRUE(write_scintillation_plot(series, {}, (folder / "scintillation.png").string()).empty());
    EXPECT_TRUE(write_sky_plot(series, {}, 10, ColourPalette{}, (folder / "sky.png").string()).empty());
    const std::vector<ScintillationSample> samples{{1, "PRN 5", 1, 30, 20, 0.3f, 0.2f, 0}};
    write_statistics_plot(scintillation_statistics(samples), 20, {}, (folder / "statistics.png").string());
    // This also covers the map and the statistics plot, whose calls above are not checked
    // themselves.
    EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace
}  // namespace tavo

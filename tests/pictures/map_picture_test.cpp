// Map pictures drawn and read back: size, the colour of the grid points and
// the coastlines.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "maps/map_scene.h"
#include "pictures/map_frame.h"
#include "pictures/map_image.h"
#include "pictures/png_pixels.h"
#include "platform/text_file.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;
using testing::Pixel;
using testing::pixel_of;
using testing::read_png;

fs::path work_folder() {
    const fs::path folder = fs::path(TAVO_TEST_WORK_DIR) / "pictures";
    fs::create_directories(folder);
    return folder;
}

ScenePoint node_at(double longitude_deg, double latitude_deg) {
    return {static_cast<float>(longitude_deg * std::numbers::pi / 180), static_cast<float>(latitude_deg * std::numbers::pi / 180),
            0};
}

// Black sums to 0; the limit of 150 means an average below 50 per channel.
bool dark(const Pixel& pixel) { return pixel[0] + pixel[1] + pixel[2] < 150; }

// Points at odd multiples of 5 degrees, off every graticule line, with values
// of both signs.
class SyntheticMap : public ::testing::Test {
protected:
    void SetUp() override {
        map_.variant = MapVariant::tec;
        // There are 8 latitudes from -35 to 35 and 36 longitudes from -175 to 175, both 10 degrees
        // apart.
        map_.grid = {-35, 10, 8, -175, 10, 36};
        for (int j = 1; j <= 8; ++j)
            for (int i = 1; i <= 36; ++i) values_.push_back(static_cast<float>((i * 7 + j * 13) % 23) - 5.5f);
        map_.values = values_;
        map_.title = {0, 180, 2001, 3, 19, 4.0f};
    }

    // Rebuilds the extent, layout and frame from map_.grid, so the grid must still be the one the
    // picture was drawn with. Coordinates are in degrees, and the casts pick the pixel that
    // contains the point.
    Pixel pixel_at(const testing::PngPicture& picture, double longitude, double latitude) const {
        const MapExtent extent = map_extent(map_.grid);
        const MapFrame frame(extent, map_picture_layout(extent).map);
        return picture.at(static_cast<int>(frame.x_of(longitude)), static_cast<int>(frame.y_of(latitude)));
    }

    MapPicture map_;
    std::vector<float> values_;
    const ColourPalette palette_ = build_colour_palette();
};

TEST_F(SyntheticMap, GridPointsHaveThePaletteColourOfTheirMagnitude) {
    const fs::path path = work_folder() / "grid_points.png";
    write_map_picture(map_, {}, palette_, path.string());
    const testing::PngPicture picture = read_png(path);
    const MapPictureLayout layout = map_picture_layout(map_extent(map_.grid));
    EXPECT_GE(picture.width, 1200);
    EXPECT_EQ(picture.width, layout.width);
    EXPECT_EQ(picture.height, layout.height);

    float lowest = INFINITY, highest = 0;
    for (const float v : values_) {
        lowest = std::min(lowest, std::fabs(v));
        highest = std::max(highest, std::fabs(v));
    }
    struct Point {
        int i, j;
    };
    // The first four points are the grid's corners, whose values all differ, so a mirrored axis
    // would show.
    for (const Point p : {Point{1, 1}, Point{36, 8}, Point{1, 8}, Point{36, 1}, Point{10, 4}, Point{20, 6}, Point{27, 2}}) {
        const float value = values_[static_cast<std::size_t>((p.j - 1) * 36 + (p.i - 1))];
        // For point (1, 1): 255 * (14.5 - 0.5) / (16.5 - 0.5) = 223.1, so entry 223. Rounding down
        // leaves entry 255 to the largest magnitude alone.
        const int entry = static_cast<int>(std::floor(255.0f * (std::fabs(value) - lowest) / (highest - lowest)));
        const double longitude = -175.0 + 10.0 * (p.i - 1), latitude = -35.0 + 10.0 * (p.j - 1);
        EXPECT_EQ(pixel_at(picture, longitude, latitude), pixel_of(palette_[static_cast<std::size_t>(entry)]))
            << "point " << p.i << "," << p.j << " value " << value;
    }
}

TEST_F(SyntheticMap, CoastlinesAreDrawnWhereTheyLie) {
    const std::vector<ScenePoint> nodes{node_at(40, 12), node_at(60, 12), node_at(-100, -22), node_at(-90, -22)};
    // Segments number the nodes from 1: {3, 4} joins the two at latitude -22. Both lines run
    // between rows of grid points, the nearest being at 15 and -25.
    const std::vector<SceneSegment> segments{{1, 2}, {3, 4}};
    const fs::path path = work_folder() / "coastlines.png";
    write_map_picture(map_, {nodes, segments}, palette_, path.string());
    const testing::PngPicture picture = read_png(path);
    EXPECT_TRUE(dark(pixel_at(picture, 50, 12)));
    EXPECT_TRUE(dark(pixel_at(picture, -95, -22)));
    EXPECT_FALSE(dark(pixel_at(picture, 50, 15)));  // the grid point above the line keeps its colour
}

TEST_F(SyntheticMap, AGridPastTheAntimeridianShowsTheCoastsBeyondIt) {
    // The counts stay 8 by 36, so values_ still fits. The coast from -100 to -90 lies outside this
    // range until 360 is added, which gives 260 to 270.
    map_.grid = {-35, 10, 8, 105, 10, 36};  // 105 to 455 degrees east
    const std::vector<ScenePoint> nodes{node_at(-100, -22), node_at(-90, -22)};
    const std::vector<SceneSegment> segments{{1, 2}};
    const fs::path path = work_folder() / "antimeridian.png";
    write_map_picture(map_, {nodes, segments}, palette_, path.string());
    const testing::PngPicture picture = read_png(path);
    EXPECT_TRUE(dark(pixel_at(picture, 265, -22)));  // 95 W, one turn on
}

TEST_F(SyntheticMap, EveryVariantAndAUniformGridAreDrawn) {
    // With every magnitude 0 the lowest and highest coincide and the palette scaling has a zero
    // range; entry 0 is expected then.
    const std::vector<float> quiet(values_.size(), 0.0f);
    for (const MapVariant variant : {MapVariant::tec, MapVariant::phase_scintillation, MapVariant::s4}) {
        map_.variant = variant;
        map_.values = quiet;
        const fs::path path = work_folder() / "uniform.png";
        // The three variants share one file name, so removing it first keeps read_png from seeing
        // the previous variant's picture.
        fs::remove(path);
        write_map_picture(map_, {}, palette_, path.string());
        const testing::PngPicture picture = read_png(path);
        ASSERT_GE(picture.width, 1200);
        EXPECT_EQ(pixel_at(picture, -175, -35), pixel_of(palette_[0]));  // all values at the first entry
    }
}

TEST_F(SyntheticMap, AGridWithoutPointsDrawsNothingAndAnUnwritableFileIsAnError) {
    map_.grid.latitude_count = 0;
    const fs::path empty = work_folder() / "no_points.png";
    fs::remove(empty);
    write_map_picture(map_, {}, palette_, empty.string());
    EXPECT_FALSE(fs::exists(empty));

    // The rows are restored because a grid without points writes no file and so could not show the
    // error.
    map_.grid.latitude_count = 8;
    // The test does not create this folder, so the write has to fail. An exception other than
    // InputError would get past the catch and fail the test.
    const fs::path unwritable = work_folder() / "no such folder" / "map.png";
    try {
        write_map_picture(map_, {}, palette_, unwritable.string());
        ADD_FAILURE() << "no error";
    } catch (const InputError& error) {
        EXPECT_NE(std::string(error.what()).find(unwritable.string()), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace tavo

// Every picture in three files (PNG, PDF, SVG) from the one drawing, the
// same bytes for the same drawing; the perceptual palette; the gaps that
// quiet scintillation records leave in the link plots.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "map_values/map_colours.h"
#include "maps/map_scene.h"
#include "pictures/canvas.h"
#include "pictures/link_plots.h"
#include "pictures/map_image.h"
#include "pictures/png_pixels.h"
#include "platform/text_file.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;
using testing::pixel_of;
using testing::read_png;

fs::path work_folder(const std::string& name) {
    const fs::path folder = fs::path(TAVO_TEST_WORK_DIR) / "picture_formats" / name;
    fs::create_directories(folder);
    return folder;
}

std::string bytes_of(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Two satellites over two hours of 15-minute steps: PRN 4 scintillating but
// quiet (both indices 0) from 18:45 to 19:15, PRN 9 quiet throughout.
LinkPlotSeries partly_quiet() {
    LinkPlotSeries series(0.375);
    for (int step = 0; step <= 8; ++step) {
        const float ut = 18.0f + 0.25f * static_cast<float>(step);
        const bool quiet = step >= 3 && step <= 5;
        series.add(4, "PRN 4", ut, 20.0f + step, quiet ? ScintillationIndices{} : ScintillationIndices{0.4f, 0.3f});
        series.add(9, "PRN 9", ut, 30.0f + step, ScintillationIndices{});
    }
    return series;
}

const LinkPlotTitle title{"Toulouse", 3, 1, 2020, 1575.42e6f};

TEST(PicturePath, VectorFilesAreNamedAfterThePng) {
    struct Case {
        std::string png, pdf, svg;
    };
    for (const Case& c : {Case{"a/Toulouse_3_1_2020_tec.png", "a/Toulouse_3_1_2020_tec.pdf", "a/Toulouse_3_1_2020_tec.svg"},
                          Case{"TEC_map.png", "TEC_map.pdf", "TEC_map.svg"},
                          Case{"my.project/plot", "my.project/plot.pdf", "my.project/plot.svg"},
                          Case{"c:\\runs.1\\map", "c:\\runs.1\\map.pdf", "c:\\runs.1\\map.svg"}}) {
        EXPECT_EQ(picture_path(c.png, PictureFormat::pdf), c.pdf) << c.png;
        EXPECT_EQ(picture_path(c.png, PictureFormat::svg), c.svg) << c.png;
    }
}

// The three files open as what they are, at the plot's size, with plausible
// contents: a PDF's header and end, an SVG document of the PNG's size.
TEST(PictureFiles, APlotIsWrittenAsPngPdfAndSvg) {
    const fs::path png = work_folder("three") / "Toulouse_3_1_2020_scintillation.png";
    write_scintillation_plot(partly_quiet(), title, png.string());
    const LinkPlotLayout layout = link_plot_layout(2, 1);

    const testing::PngPicture picture = read_png(png);
    ASSERT_EQ(picture.width, layout.width);
    ASSERT_EQ(picture.height, layout.height);
    const std::set<testing::Pixel> colours(picture.pixels.begin(), picture.pixels.end());
    EXPECT_GE(colours.size(), 5u) << "white, ink, grid, a curve and their blends";
    EXPECT_LE(colours.size(), 5000u);

    const std::string pdf = bytes_of(picture_path(png.string(), PictureFormat::pdf));
    ASSERT_GT(pdf.size(), 5000u);
    EXPECT_LT(pdf.size(), 5000000u);
    EXPECT_EQ(pdf.substr(0, 7), "%PDF-1.");
    EXPECT_NE(pdf.find("%%EOF", pdf.size() - 8), std::string::npos) << "the file's end";
    EXPECT_NE(pdf.find("/MediaBox [ 0 0 " + std::to_string(layout.width) + " " + std::to_string(layout.height) + " ]"),
              std::string::npos);
    EXPECT_NE(pdf.find("/CreationDate (20000101000000Z)"), std::string::npos) << "a fixed date, not the clock's";

    const std::string svg = bytes_of(picture_path(png.string(), PictureFormat::svg));
    ASSERT_GT(svg.size(), 5000u);
    EXPECT_LT(svg.size(), 20000000u);
    EXPECT_EQ(svg.substr(0, 5), "<?xml");
    EXPECT_NE(svg.find("<svg "), std::string::npos);
    EXPECT_NE(svg.find("width=\"" + std::to_string(layout.width) + "pt\" height=\"" + std::to_string(layout.height) + "pt\""),
              std::string::npos);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
}

// Cairo names an SVG's surfaces by a count over the whole process: without
// care the second of two equal drawings would not have the first one's bytes.
TEST(PictureFiles, TheSameDrawingGivesTheSameBytesWhateverWasDrawnBefore) {
    const fs::path first = work_folder("first") / "plot.png";
    const fs::path second = work_folder("second") / "plot.png";
    write_tec_plot(partly_quiet(), title, first.string());
    write_scintillation_plot(partly_quiet(), title, (work_folder("between") / "other.png").string());
    write_tec_plot(partly_quiet(), title, second.string());
    for (const PictureFormat format : {PictureFormat::png, PictureFormat::pdf, PictureFormat::svg}) {
        const std::string a = bytes_of(picture_path(first.string(), format));
        EXPECT_FALSE(a.empty()) << picture_path(first.string(), format);
        EXPECT_TRUE(a == bytes_of(picture_path(second.string(), format))) << picture_path(second.string(), format);
    }
}

// A day of 5 s steps: the PNG draws every point; the vector files keep a
// few per point of width (their writer holds every point in memory), so
// they stay small. Every marker kept would take some 4 MB of SVG.
TEST(PictureFiles, ADenseCurveStaysSmallInTheVectorFiles) {
    LinkPlotSeries series(0.01);
    for (int step = 0; step < 17280; ++step) {
        const float s4 = 0.5f + 0.4f * static_cast<float>(std::sin(step / 500.0));
        series.add(5, "PRN 5", static_cast<float>(step) / 720.0f, 10.0f, ScintillationIndices{s4, 0.5f});
    }
    const fs::path png = work_folder("dense") / "plot.png";
    write_scintillation_plot(series, title, png.string());
    for (const PictureFormat format : {PictureFormat::pdf, PictureFormat::svg}) {
        const std::string bytes = bytes_of(picture_path(png.string(), format));
        EXPECT_GT(bytes.size(), 10000u) << picture_path(png.string(), format);
        EXPECT_LT(bytes.size(), 1500000u) << picture_path(png.string(), format) << ": every marker kept";
    }
}

TEST(PictureFiles, AnUnwritableVectorFileIsAnErrorNamingIt) {
    const fs::path folder = work_folder("unwritable");
    const fs::path png = folder / "plot.png";
    fs::create_directories(folder / "plot.svg");  // a folder where the SVG goes
    try {
        write_tec_plot(partly_quiet(), title, png.string());
        FAIL() << "no error";
    } catch (const InputError& error) {
        EXPECT_NE(std::string(error.what()).find("plot.svg"), std::string::npos) << error.what();
    }
}

// Relative luminance rises from each entry to the next, so that the map
// reads in grey: the rainbow of the scenes does not (its yellow outshines its red).
TEST(MapPalettes, PerceptualPaletteLightensMonotonicallyTheRainbowDoesNot) {
    const ColourPalette perceptual = perceptual_palette();
    for (int n = 1; n < palette_entries; ++n)
        EXPECT_GT(relative_luminance(perceptual[n]), relative_luminance(perceptual[n - 1])) << "entry " << n;
    EXPECT_LT(relative_luminance(perceptual.front()), 0.03) << "dark violet";
    EXPECT_GT(relative_luminance(perceptual.back()), 0.7) << "light yellow";
    const ColourPalette rainbow = build_colour_palette();
    int darker_steps = 0;
    for (int n = 1; n < palette_entries; ++n)
        darker_steps += relative_luminance(rainbow[n]) < relative_luminance(rainbow[n - 1]) ? 1 : 0;
    EXPECT_GT(darker_steps, 50);
    EXPECT_NEAR(relative_luminance({1, 1, 1}), 1.0, 1e-9);
    EXPECT_NEAR(relative_luminance({0, 1, 0}), 0.7152, 1e-9);
}

// Pixels of curve 0's colour in the columns of a panel between two times.
int curve_pixels_between(const testing::PngPicture& picture, const PixelBox& panel, double from_hours, double to_hours) {
    // The time axis of the fixture: 18:00 to 20:00 with 3 % margins.
    const auto x_of = [&](double hours) { return panel.left + (hours - 17.94) / 2.12 * panel.width; };
    return picture.count(pixel_of(curve_colour(0)), static_cast<int>(x_of(from_hours)), static_cast<int>(panel.top),
                         static_cast<int>(x_of(to_hours)), static_cast<int>(panel.bottom()));
}

// A quiet record is no measurement: no line at zero, no marker, and a
// satellite quiet throughout is not in the legend.
TEST(QuietRecords, LeaveGapsInTheScintillationPlot) {
    const fs::path png = work_folder("quiet") / "Toulouse_3_1_2020_scintillation.png";
    EXPECT_EQ(write_scintillation_plot(partly_quiet(), title, png.string()), std::vector<std::string>{"PRN 4"});
    const testing::PngPicture picture = read_png(png);
    const LinkPlotLayout layout = link_plot_layout(2, 1);
    ASSERT_EQ(picture.width, layout.width);
    for (std::size_t p = 0; p < layout.panels.size(); ++p) {
        EXPECT_GT(curve_pixels_between(picture, layout.panels[p], 18.0, 18.5), 50) << "panel " << p << " before";
        EXPECT_EQ(curve_pixels_between(picture, layout.panels[p], 18.8, 19.2), 0) << "panel " << p << " quiet";
        EXPECT_GT(curve_pixels_between(picture, layout.panels[p], 19.5, 20.0), 50) << "panel " << p << " after";
    }
    // PRN 9 is not drawn: no second colour.
    EXPECT_EQ(picture.count(pixel_of(curve_colour(1)), 0, 0, picture.width, picture.height), 0);
}

TEST(QuietRecords, AWhollyQuietRunStillHasItsPlotWithEmptyPanels) {
    LinkPlotSeries series(0.375);
    for (int step = 0; step <= 4; ++step) series.add(7, "PRN 7", 3.0f + 0.25f * step, 10.0f, ScintillationIndices{});
    const fs::path png = work_folder("all_quiet") / "plot.png";
    EXPECT_TRUE(write_scintillation_plot(series, title, png.string()).empty());
    const testing::PngPicture picture = read_png(png);
    ASSERT_EQ(picture.width, link_plot_layout(2, 0).width);
    EXPECT_EQ(picture.count(pixel_of(curve_colour(0)), 0, 0, picture.width, picture.height), 0);
    // The TEC of the same records is drawn.
    EXPECT_EQ(write_tec_plot(series, title, png.string()), std::vector<std::string>{"PRN 7"});
}

}  // namespace
}  // namespace tavo

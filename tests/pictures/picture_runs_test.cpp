// Pictures of runs of the staged program: the plots of links runs, read back
// with the synthesis files they go with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>
#include <set>

#include "maps/map_scene.h"
#include "pictures/link_plots.h"
#include "map_values/map_colours.h"
#include "pictures/map_frame.h"
#include "pictures/png_pixels.h"
#include "pictures/sky_plot.h"
#include "pictures/statistics_plot.h"
#include "support/staged_program.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;
using testing::make_project;
using testing::pixel_of;
using testing::read_file;
using testing::read_lines;
using testing::read_png;
using testing::run_program;

// PRNs of the constellation records of a synthesis file (PRN in columns 1-4).
std::set<int> prns_seen(const fs::path& synthesis) {
    // A set, since a satellite has one record for each time it is seen; its size is the number of
    // curves to expect.
    std::set<int> prns;
    // A record is told from headings by its shape: a whole number after at most three blanks, then
    // a decimal number, then a blank. The match covers the whole line, so a number inside a
    // sentence does not count.
    const std::regex record(R"(^ {0,3}\d{1,4} +\d{1,2}\.\d+ .*)");
    for (const std::string& line : read_lines(synthesis))
        if (std::regex_match(line, record)) prns.insert(std::stoi(line.substr(0, 4)));
    return prns;
}

// Legend entries drawn: each starts with a marker of its curve's colour.
int legend_entries(const testing::PngPicture& picture, const LinkPlotLayout& layout) {
    // The offsets repeat how the legend is drawn: markers 15 pixels in, the first 12 down and the
    // next ones 24 further each. If that drawing changes, these numbers must follow.
    int entries = 0;
    // Counting ends at the first row without the expected colour, so a missing or swapped entry
    // lowers the result. The limit of legend_rows keeps the search within the first column.
    while (entries < layout.legend_rows &&
           picture.at(static_cast<int>(layout.legend.left) + 15, static_cast<int>(layout.legend.top) + 12 + 24 * entries) ==
               pixel_of(curve_colour(entries)))
        ++entries;
    return entries;
}

// The colours must be equal to the last level, so pixels blended at the edge of a line are not
// counted.
int curve_pixels(const testing::PngPicture& picture, const PixelBox& panel, int curve) {
    return picture.count(pixel_of(curve_colour(curve)), static_cast<int>(panel.left), static_cast<int>(panel.top),
                         static_cast<int>(panel.right()), static_cast<int>(panel.bottom()));
}

// One legend entry per satellite; when the curves lie apart (not on the
// zeros of a quiet ionosphere), pixels of each curve's colour in every panel.
void expect_one_curve_per_satellite(const fs::path& plot, int panels, int satellites, bool curves_apart = true) {
    // read_png gives a size of 0 by 0 for a missing file, so the size checks below also prove that
    // the picture exists.
    const testing::PngPicture picture = read_png(plot);
    const LinkPlotLayout layout = link_plot_layout(panels, satellites);
    // Fatal, because the pixel lookups that follow do not check their bounds. This ends the helper
    // alone; the calling test goes on with its next picture.
    ASSERT_EQ(picture.width, layout.width) << plot;
    ASSERT_EQ(picture.height, layout.height) << plot;
    EXPECT_EQ(legend_entries(picture, layout), satellites) << plot;
    // Curves lying on one another hide all but the last one drawn, so the pixels of the others
    // cannot be demanded.
    if (!curves_apart) return;
    // Beyond distinct_curve_colours the colours repeat, and a pixel no longer tells which curve it
    // belongs to; the count stops there.
    for (const PixelBox& panel : layout.panels)
        for (int curve = 0; curve < std::min(satellites, distinct_curve_colours); ++curve)
            EXPECT_GT(curve_pixels(picture, panel, curve), 0) << plot << " curve " << curve;
}

// The number of curves is not written into the test but read from the synthesis file of the same
// run, so text and picture must agree. The scenario asks for no scintillations, and their plot and
// statistics must therefore be absent.
TEST(LinksRunPictures, GpsProjectPlotsTecWithOneCurvePerSatellite) {
    const fs::path project = make_project("test_pictures_gps", read_file(fs::path(TAVO_SOURCE_DIR) / "scenarios/gps/data.txt"),
                                          {"scenarios/gps/almanac.txt"});
    const testing::ProgramRun run = run_program("pictures_gps", "-d test_pictures_gps");
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    // The line a program prints when it was built without Cairo; finding it here would explain
    // missing pictures.
    EXPECT_EQ(run.standard_output.find("images are off"), std::string::npos);

    const std::set<int> prns = prns_seen(project / "mean_effects_link_budget_synthesis.txt");
    // A lower limit, so that the comparison below cannot pass on an empty or nearly empty run.
    ASSERT_GT(prns.size(), 3u);
    expect_one_curve_per_satellite(project / "Toulouse_3_1_2020_tec.png", 1, static_cast<int>(prns.size()));
    EXPECT_FALSE(fs::exists(project / "Toulouse_3_1_2020_scintillation.png")) << "no scintillations asked for";
    expect_one_curve_per_satellite(project / "Toulouse_3_1_2020_tec_local_time.png", 1, static_cast<int>(prns.size()));
    EXPECT_EQ(read_png(project / "Toulouse_3_1_2020_sky.png").width, sky_plot_layout().width) << "coloured by slant TEC";
    EXPECT_FALSE(fs::exists(project / "statistics.csv")) << "no scintillations asked for";
}

// With scintillations asked for, the run leaves plots of both kinds, against universal and local
// time, a sky plot and the statistics. The sky plot is checked dot by dot against results.csv, the
// others by size, legend and, where curves lie apart, colour.
TEST(LinksRunPictures, DemoPlotsScintillationsOfEverySatellite) {
    const fs::path project = make_project("test_pictures_demo", read_file(fs::path(TAVO_SOURCE_DIR) / "scenarios/demo/data.txt"),
                                          {"scenarios/demo/almanac_week0038_2020.txt"});
    const testing::ProgramRun run = run_program("pictures_demo", "-d test_pictures_demo");
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;

    const int satellites = static_cast<int>(prns_seen(project / "scintillations_synthesis.txt").size());
    ASSERT_GT(satellites, 3);
    // The two synthesis files must list equally many satellites, as one number serves both plots
    // below.
    EXPECT_EQ(prns_seen(project / "mean_effects_link_budget_synthesis.txt").size(), static_cast<std::size_t>(satellites));
    expect_one_curve_per_satellite(project / "Sao_Luis_1_1_2020_tec.png", 1, satellites);
    // Satellites that set before the evening onset have S4 and sigma-phi 0 throughout.
    expect_one_curve_per_satellite(project / "Sao_Luis_1_1_2020_scintillation.png", 2, satellites, false);
    // The same plots against the station's local time.
    expect_one_curve_per_satellite(project / "Sao_Luis_1_1_2020_tec_local_time.png", 1, satellites);
    expect_one_curve_per_satellite(project / "Sao_Luis_1_1_2020_scintillation_local_time.png", 2, satellites, false);

    // The sky plot: each link that crossed irregularities is a dot of its S4's
    // colour where results.csv's azimuth and elevation put it. Later dots and
    // the labels may cover a few.
    const testing::PngPicture sky = read_png(project / "Sao_Luis_1_1_2020_sky.png");
    const SkyPlotLayout layout = sky_plot_layout();
    ASSERT_EQ(sky.width, layout.width);
    ASSERT_EQ(sky.height, layout.height);
    struct SkyLink {
        float azimuth, elevation, s4;
    };
    std::vector<SkyLink> active;
    const std::vector<std::string> rows = read_lines(project / "results.csv");
    ASSERT_GT(rows.size(), 1u);
    // A plain split at commas; quoted fields are not understood.
    const auto fields_of = [](const std::string& line) {
        std::vector<std::string> fields;
        std::istringstream stream(line);
        for (std::string field; std::getline(stream, field, ',');) fields.push_back(field);
        return fields;
    };
    const std::vector<std::string> header = fields_of(rows.front());
    // Columns are found by their heading, so their order in results.csv may change without
    // touching this test.
    const auto column = [&](const char* name) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
    };
    // Row 0 is the header.
    for (std::size_t k = 1; k < rows.size(); ++k) {
        const std::vector<std::string> fields = fields_of(rows[k]);
        if (fields[column("layer_active")] == "1")
            active.push_back({std::stof(fields[column("azimuth_deg")]), std::stof(fields[column("elevation_deg")]),
                              std::stof(fields[column("s4")])});
    }
    ASSERT_GT(active.size(), 50u);
    // The colour scale runs from 0 to the largest S4 of the run, so that largest value takes the
    // last colour. It has to be known before the first dot can be judged, hence the separate pass.
    float largest = 0;
    for (const SkyLink& link : active) largest = std::max(largest, link.s4);
    const ColourPalette palette = perceptual_palette();
    std::size_t in_place = 0;
    std::string misplaced;
    for (const SkyLink& link : active) {
        // The same function that the layout test checks turns a direction into a pixel; here it
        // says where the dot's centre should be.
        const SkyPixel at = sky_pixel(layout, {link.azimuth, link.elevation});
        const Rgb colour = palette[static_cast<std::size_t>(palette_index(link.s4, {0, largest}))];
        // One pixel at the centre decides. A dot covered by a later one of another colour counts
        // as misplaced, which the share of nine tenths below allows for.
        if (sky.at(static_cast<int>(at.x), static_cast<int>(at.y)) == pixel_of(colour)) ++in_place;
        else misplaced += " (" + std::to_string(link.azimuth) + ", " + std::to_string(link.elevation) + ")";
    }
    // Whole-number division rounds the limit down: of 51 links, 45 must be in place. The list of
    // the others appears in the message on failure.
    EXPECT_GE(in_place, active.size() * 9 / 10) << "links not in their colour at azimuth, elevation:" << misplaced;

    // Only the size is compared; what the statistics picture shows is not examined here.
    const testing::PngPicture statistics = read_png(project / "statistics.png");
    EXPECT_EQ(statistics.width, statistics_plot_layout().width);
    EXPECT_EQ(statistics.height, statistics_plot_layout().height);
}

// A trajectory has no PRNs to count: the whole pass shares one curve and one legend entry.
TEST(LinksRunPictures, TrajectoryIsOneCurve) {
    const fs::path project = make_project("test_pictures_trajectory",
                                          read_file(fs::path(TAVO_SOURCE_DIR) / "scenarios/trajectory/data.txt"),
                                          {"scenarios/trajectory/leo_pass.txt"});
    const testing::ProgramRun run = run_program("pictures_trajectory", "-d test_pictures_trajectory");
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    expect_one_curve_per_satellite(project / "Toulouse_15_3_2004_tec.png", 1, 1);
}

// The values of a map table: two lines of axes, then one row per latitude.
std::vector<float> table_values(const fs::path& table) {
    // The rows are joined into one list, longitudes running fastest within a latitude;
    // cells_of_their_value indexes it in that order.
    std::vector<float> values;
    const std::vector<std::string> lines = read_lines(table);
    // Starts at 2 to skip the axes, whose numbers would otherwise be read as values.
    for (std::size_t k = 2; k < lines.size(); ++k) {
        std::istringstream row(lines[k]);
        for (float value; row >> value;) values.push_back(value);
    }
    return values;
}

// Share of the grid points whose cell, a few pixels beside the point (off the
// graticule), has the palette colour of the table's value; coastlines may
// cross a few.
double cells_of_their_value(const fs::path& picture_file, const fs::path& table, const MapGrid& grid,
                            const ColourPalette& palette = perceptual_palette()) {
    const testing::PngPicture picture = read_png(picture_file);
    const MapExtent extent = map_extent(grid);
    const MapPictureLayout layout = map_picture_layout(extent);
    // These checks are not fatal, since the ASSERT macros cannot be used in a function that
    // returns a value; the return of 0 below takes their place.
    EXPECT_EQ(picture.width, layout.width) << picture_file;
    EXPECT_EQ(picture.height, layout.height) << picture_file;
    const std::vector<float> values = table_values(table);
    EXPECT_EQ(values.size(), static_cast<std::size_t>(grid.latitude_count * grid.longitude_count)) << table;
    // A share of 0 fails the callers' lower limits. Leaving here also avoids reading pixels from a
    // picture of another size and dividing by 0 for an empty table.
    if (picture.width != layout.width || picture.height != layout.height || values.empty()) return 0;
    // The scale is rebuilt from the table, so the test holds the picture to the numbers written
    // beside it.
    const ValueScale scale = magnitude_scale(values);
    const MapFrame frame(extent, layout.map);
    int matching = 0;
    for (int j = 1; j <= grid.latitude_count; ++j)
        for (int i = 1; i <= grid.longitude_count; ++i) {
            // Indices count from 1 and the list from 0: with 6 longitudes, j = 2 and i = 3 give 1
            // * 6 + 2 = 8.
            const float value = values[static_cast<std::size_t>((j - 1) * grid.longitude_count + (i - 1))];
            // Six pixels to the right and down stay inside the cell as long as half a step is
            // wider than that. With 360 degrees on 1200 pixels, half of a 10 degree step is about
            // 16.
            const int x = static_cast<int>(frame.x_of(grid_longitude(grid, i))) + 6;
            const int y = static_cast<int>(frame.y_of(grid_latitude(grid, j))) + 6;
            matching += picture.at(x, y) == pixel_of(palette[static_cast<std::size_t>(palette_index(value, scale))]) ? 1 : 0;
        }
    return static_cast<double>(matching) / static_cast<double>(values.size());
}

// The PDF and SVG beside a PNG, as their first bytes say.
void expect_vector_twins(const fs::path& png) {
    // The first bytes tell the format, so a PNG saved under another extension would fail. The size
    // limit of 5000 bytes tells a drawn map from a nearly empty page.
    for (const auto& [extension, start] : {std::pair{".pdf", "%PDF-1."}, std::pair{".svg", "<?xml"}}) {
        fs::path twin = png;
        twin.replace_extension(extension);
        const std::string bytes = read_file(twin);
        EXPECT_GT(bytes.size(), 5000u) << twin;
        EXPECT_EQ(bytes.substr(0, std::string(start).size()), start) << twin;
    }
}

// Rows of the map's column at `longitude_deg` whose pixel is pure white: the
// dip lines' core (the palettes have no white).
std::vector<int> white_rows(const testing::PngPicture& picture, const MapFrame& frame, double longitude_deg) {
    // Rows come out from north to south, as pixels count downwards.
    std::vector<int> rows;
    const int x = static_cast<int>(std::lround(frame.x_of(longitude_deg)));
    // Two rows at both ends are left out, to stay clear of the edge of the map's box.
    for (int y = static_cast<int>(frame.box().top) + 2; y < static_cast<int>(frame.box().bottom()) - 2; ++y)
        if (picture.at(x, y) == testing::Pixel{255, 255, 255}) rows.push_back(y);
    return rows;
}

TEST(MapRunPictures, TecMapProjectDrawsTheTecMapOnly) {
    const fs::path project =
        make_project("test_pictures_tec_map", read_file(fs::path(TAVO_SOURCE_DIR) / "scenarios/tec_map/data.txt"));
    const testing::ProgramRun run = run_program("pictures_tec_map", "-d test_pictures_tec_map");
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    EXPECT_EQ(run.standard_output.find("images are off"), std::string::npos);
    // Must repeat the grid of scenarios/tec_map/data.txt: the table is expected to hold its 9 * 6
    // = 54 values, and the pixel positions follow from it.
    const MapGrid grid{-40, 10, 9, -60, 60, 6};
    // Of 54 points at least 44 must match; the rest is room for coastlines and other lines drawn
    // over the cells.
    EXPECT_GE(cells_of_their_value(project / "TEC_map.png", project / "TEC map.txt", grid), 0.8);
    expect_vector_twins(project / "TEC_map.png");
    EXPECT_FALSE(fs::exists(project / "phase_map.png"));
    EXPECT_FALSE(fs::exists(project / "S4_map.png"));
    EXPECT_FALSE(fs::exists(project / "phase_map.pdf"));

    // In March 2001 the dip equator crosses 77 deg E in south India a little
    // south of Thiruvananthapuram (8.5 deg N; the field model gives 8.0 at
    // 300 km) and 77 deg W in Peru near Jicamarca (12.0 deg S; the model gives
    // 12.5); the dashed lines of +-15 deg lie 12 deg of latitude or more
    // either side, so nothing else is white within 5 degrees.
    const testing::PngPicture picture = read_png(project / "TEC_map.png");
    // Built from the grid just as the check above does it, so latitudes can be turned into pixel
    // rows.
    const MapFrame frame(map_extent(grid), map_picture_layout(map_extent(grid)).map);
    struct Case {
        double longitude_deg, south_deg, north_deg;
    };
    // Each case gives the band of latitudes in which the line must appear, for example 7 to 11
    // degrees north at 77 east. At 3.33 pixels per degree that is about 13 rows.
    for (const Case& c : {Case{77, 7, 11}, Case{-77, -14, -10}}) {
        const std::vector<int> rows = white_rows(picture, frame, c.longitude_deg);
        // The band widened by 5 degrees on both sides, 2 to 16 for the first case. The northern
        // limit is the smaller y, which is why it is the lower bound.
        const auto near = [&](int y) {
            return y >= frame.y_of(c.north_deg + 5) && y <= frame.y_of(c.south_deg - 5);
        };
        const auto on_line = [&](int y) { return y >= frame.y_of(c.north_deg) && y <= frame.y_of(c.south_deg); };
        EXPECT_GE(std::count_if(rows.begin(), rows.end(), on_line), 1) << "dip equator at " << c.longitude_deg;
        // The narrow band lies within the wide one, so equal counts mean that no white pixel falls
        // between the two.
        EXPECT_EQ(std::count_if(rows.begin(), rows.end(), near), std::count_if(rows.begin(), rows.end(), on_line))
            << "only the dip equator near it at " << c.longitude_deg;
    }
}

// The project is written out here instead of taken from a scenario. Its three maps are each held
// to the table of the same quantity, so a picture drawn from the wrong one would fail.
TEST(MapRunPictures, ScintillationMapsAreDrawnBesideTheirScenes) {
    // Night over South America at 3 h UT.
    const fs::path project = make_project("test_pictures_night_map",
                                          "#maps_coordinates\n3\n-20 0 0 20 0 0 3\n-80 0 0 20 0 0 4\n"
                                          "#maps_frequency\n1575.42\n#maps_flux_number\n180\n"
                                          "#date\nmonday 19 3 2001 3 0 0\n");
    const testing::ProgramRun run = run_program("pictures_night_map", "-d test_pictures_night_map");
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    // The same numbers as in the text above: latitudes from -20 and longitudes from -80, both in
    // steps of 20, with 3 and 4 points. Of these 12 points at least 10 must match.
    const MapGrid grid{-20, 20, 3, -80, 20, 4};
    EXPECT_GE(cells_of_their_value(project / "TEC_map.png", project / "TEC map.txt", grid), 0.8);
    EXPECT_GE(cells_of_their_value(project / "phase_map.png", project / "phase_scint map.txt", grid), 0.8);
    EXPECT_GE(cells_of_their_value(project / "S4_map.png", project / "s4 map.txt", grid), 0.8);
    for (const char* name : {"TEC_map.png", "phase_map.png", "S4_map.png"}) expect_vector_twins(project / name);
}

// One picture is scored twice, with the palette asked for and with the default one.
TEST(MapRunPictures, TheRainbowOfTheScenesIsAnOption) {
    const fs::path project = make_project("test_pictures_rainbow_map",
                                          "#maps_coordinates\n2\n-20 0 0 20 0 0 3\n-80 0 0 20 0 0 4\n"
                                          "#maps_frequency\n1575.42\n#maps_flux_number\n180\n"
                                          "#date\nmonday 19 3 2001 15 0 0\n#map_palette\nrainbow\n");
    const testing::ProgramRun run = run_program("pictures_rainbow_map", "-d test_pictures_rainbow_map");
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    const MapGrid grid{-20, 20, 3, -80, 20, 4};
    EXPECT_GE(cells_of_their_value(project / "TEC_map.png", project / "TEC map.txt", grid, build_colour_palette()), 0.8);
    // Without this upper limit, the check above could also pass if the two palettes gave nearly
    // the same colours. At most 2 of the 12 points may match the default.
    EXPECT_LT(cells_of_their_value(project / "TEC_map.png", project / "TEC map.txt", grid), 0.2);
}

}  // namespace
}  // namespace tavo

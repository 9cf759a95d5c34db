// Time to draw and write a whole-world map picture with its coastlines, and
// a TEC plot of a day's constellation.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "maps/coastline.h"
#include "pictures/link_plots.h"
#include "pictures/map_image.h"
#include "platform/text_file.h"

namespace tavo {
namespace {

// Both benchmarks here build their data before the timed loop, so the time covers the call that
// draws and writes the PNG. The map benchmark also reads the coastline and builds the palette
// beforehand. Each writes to one fixed name in the system's temporary folder and removes it after
// the loop, so two runs at the same time would share the file.
std::string picture_path(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

void world_map_picture(benchmark::State& state) {
    TextInput file = TextInput::open(std::string(TAVO_STAGE_BIN) + "/geophysical data/world.dat");
    std::ostringstream warnings;
    TextOutput quiet(warnings);
    const std::vector<ScenePoint> nodes = read_coastline(file, quiet);
    const std::vector<SceneSegment> segments = coastline_segments(nodes);
    MapPicture map;
    // Start, step and count for latitude, then longitude: -90 + 36 * 5 = 90 and -180 + 72 * 5 =
    // 180, so both edges of the world are included. The loops below must use the same 37 and 73,
    // with longitude running fastest.
    map.grid = {-90, 5, 37, -180, 5, 73};
    std::vector<float> values;
    for (int j = 0; j < 37; ++j)
        for (int i = 0; i < 73; ++i) values.push_back(50.0f + 40.0f * std::sin(0.1f * static_cast<float>(i + 3 * j)));
    map.values = values;
    map.title = {0, 180, 2001, 3, 19, 3.0f};
    const ColourPalette palette = build_colour_palette();
    const std::string path = picture_path("tavo_bench_TEC_map.png");
    for (auto _ : state) write_map_picture(map, {nodes, segments}, palette, path);
    std::filesystem::remove(path);
}
BENCHMARK(world_map_picture)->Unit(benchmark::kMillisecond);

void constellation_tec_plot(benchmark::State& state) {
    LinkPlotSeries series(0.375);
    // The 96 steps of 0.25 run from 0 to 23.75. As step / 24 is an integer division, a PRN comes
    // and goes in blocks of 24 steps: PRN 3 is added in blocks 0 and 3 only, so its samples stop
    // at 5.75 and resume at 18.
    for (int step = 0; step < 96; ++step)
        for (int prn = 1; prn <= 31; ++prn)
            if ((step / 24 + prn) % 3 == 0)
                series.add(prn, "PRN " + std::to_string(prn), 0.25f * static_cast<float>(step),
                           20.0f + static_cast<float>(prn) + std::sin(0.2f * static_cast<float>(step)) * 10.0f,
                           ScintillationIndices{0.1f, 0.05f});
    const std::string path = picture_path("tavo_bench_tec.png");
    for (auto _ : state) write_tec_plot(series, {"Toulouse", 3, 1, 2020, 1575.42e6f}, path);
    std::filesystem::remove(path);
}
BENCHMARK(constellation_tec_plot)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavo

BENCHMARK_MAIN();

// Time to write the interchange files: results.csv of a 24 h GPS run at 30 s
// steps (about 30000 visible links) and maps.nc of a 2-degree world map
// (91 x 181 points, four grids). The bytes written are reported as counters.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <random>

#include "driver/link_results_table.h"
#include "maps/map_netcdf.h"

namespace tavo {
namespace {

// Two file writers are timed on synthetic data built before the loop. The CSV benchmark takes its
// rows from gps_links and creates, fills and flushes a whole table in each iteration; the NetCDF
// one writes a single prepared dataset repeatedly. Both take the file size after the loop, before
// the scratch file is removed.
std::string scratch_path(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

// Links with values of the magnitudes of a GPS run: every digit of a 32-bit value is written.
std::vector<std::pair<LinkRow, std::pair<MeanEffects, ScintillationEffects>>> gps_links(int count) {
    // The constant seed repeats the same draws in every run, which keeps times and byte counts
    // comparable. The braced lists below evaluate left to right, so each field also gets the same
    // draw every time.
    std::mt19937 generator(21);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<std::pair<LinkRow, std::pair<MeanEffects, ScintillationEffects>>> links(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        auto& [row, effects] = links[static_cast<std::size_t>(k)];
        row.utc_instant = "2020-01-03T18:30:30Z";
        row.station = "Toulouse";
        row.transmitter = "gps";
        row.frequency_hz = 1575.42e6f;
        row.transmitter_altitude_km = 20000 + 200 * unit(generator);
        // The first value cycles through 1 to 32: k = 31 gives 32 and k = 32 gives 1 again.
        row.sighting = {1 + k % 32, 24 * unit(generator), 24 * unit(generator), 360 * unit(generator),
                        90 * unit(generator), 110 * unit(generator) - 55, 360 * unit(generator)};
        MeanEffects& mean = effects.first;
        mean = {150 * unit(generator), 25 * unit(generator), 800 * unit(generator), 3 * unit(generator) - 1.5f,
                0.02f * unit(generator), 2e7f + 6e6f * unit(generator), 8000 * unit(generator) - 4000,
                -150 - 5 * unit(generator)};
        ScintillationEffects& scintillation = effects.second;
        scintillation.layer_active = true;
        for (float* value : {&scintillation.s4, &scintillation.sigma_phi_rad, &scintillation.angular_spread_mrad,
                             &scintillation.coherence_length_m, &scintillation.pll_jitter_deg,
                             &scintillation.dll_jitter_m, &scintillation.carrier_to_noise_db,
                             &scintillation.loss_of_lock_probability, &scintillation.range_fluctuation_m,
                             &scintillation.coherence_time_s, &scintillation.coherence_bandwidth,
                             &scintillation.arrival_angle_mrad})
            *value = unit(generator);
    }
    return links;
}

void gps_day_results_csv(benchmark::State& state) {
    // The second argument becomes the scintillation flag given to the table; the rows carry their
    // scintillation values in either case.
    const bool scintillations = state.range(1) != 0;
    auto links = gps_links(static_cast<int>(state.range(0)));
    const std::string path = scratch_path("tavo_bench_results.csv");
    for (auto _ : state) {
        LinkResultsTable table = LinkResultsTable::create(path, {true, scintillations, false, {}});
        for (auto& [row, effects] : links) {
            // Both pointers refer to the effects stored in the same element as the row, so links
            // must not be resized or moved from while the rows are in use.
            row.mean_effects = &effects.first;
            row.scintillations = &effects.second;
            table.write(row);
        }
        // The flush is part of the measured time. The table is also destroyed at the end of each
        // iteration, before file_size looks at the file.
        table.flush();
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}
BENCHMARK(gps_day_results_csv)->Args({30000, 0})->Args({30000, 1})->Unit(benchmark::kMillisecond);

void two_degree_maps_netcdf(benchmark::State& state) {
    // Without NetCDF support the benchmark reports an error and returns before the timed loop,
    // instead of giving a meaningless time.
    if (!netcdf_enabled()) {
        state.SkipWithError("NetCDF output is off in this build");
        return;
    }
    MapDataset dataset;
    // Both ends are included: -90 + 2 * 90 = 90 and -180 + 2 * 180 = 180. Each grid therefore
    // needs 91 * 181 = 16471 values.
    for (int j = 0; j < 91; ++j) dataset.latitudes_deg.push_back(-90.0f + 2.0f * static_cast<float>(j));
    for (int i = 0; i < 181; ++i) dataset.longitudes_deg.push_back(-180.0f + 2.0f * static_cast<float>(i));
    std::vector<std::vector<float>> grids(4);
    // The factor g + 1 gives each grid a sine of its own frequency, so the four layers do not hold
    // identical data.
    for (std::size_t g = 0; g < grids.size(); ++g)
        for (int k = 0; k < 91 * 181; ++k) grids[g].push_back(50.0f + 40.0f * std::sin(0.01f * static_cast<float>(k * (g + 1))));
    dataset.year = 2001;
    dataset.month = 3;
    dataset.day_of_month = 19;
    dataset.ut_hours = 3;
    dataset.flux = 180;
    dataset.frequency_hz = 1575.42e6f;
    dataset.program = "tavo";
    // The number of layers so far is the index of the next grid, read before push_back adds to it:
    // "tec" takes grid 0 and "sigma_phi" grid 3. There must be no more names than grids.
    for (const char* name : {"tec", "faraday_rotation", "s4", "sigma_phi"})
        dataset.layers.push_back({name, name, "1", grids[dataset.layers.size()]});
    const std::string path = scratch_path("tavo_bench_maps.nc");
    for (auto _ : state) write_map_netcdf(path, dataset);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}
BENCHMARK(two_degree_maps_netcdf)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavo

BENCHMARK_MAIN();

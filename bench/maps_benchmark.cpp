// Cost of one map point: the vertical link traced to 20000 km, alone and
// with the scintillation step of a point inside the night-time layer, and
// its TEC by quadrature instead of the ray.
#include <benchmark/benchmark.h>

#include <memory>

#include "maps/map_point.h"
#include "platform/text_file.h"
#include "scenario/scenario.h"
#include "utilities/text_and_statistics.h"

namespace {

using namespace tavo;

const std::string program_folder = std::string(TAVO_STAGE_BIN) + "/";

CorrectedGeomagneticTable corrected_geomagnetic_table() {
    TextInput file = TextInput::open(program_folder + "geophysical data/cglalo.dat");
    return RDCGDB(file);
}

// 19 March 2001 at 2 h UT, F10.7 = 180, GPS L1; 22 h local time at 60 W.
void map_point(benchmark::State& state, bool scintillations,
               MapIntegration integration = MapIntegration::ray) {
    const CorrectedGeomagneticTable table = corrected_geomagnetic_table();
    MapConditions conditions{2001, 3, 180.0f, 2.0f, 1.57542e9f, scintillations, &table,
                             fixed_text("", folder_text_width)};
    conditions.integration = integration;
    MapPointModels models(program_folder);
    const MapPointPlace place{-10.0f, -60.0f, 22.0f};
    for (auto _ : state) benchmark::DoNotOptimize(compute_map_point(place, conditions, models));
}

void map_point_tec(benchmark::State& state) { map_point(state, false); }
void map_point_scintillating(benchmark::State& state) { map_point(state, true); }
// The same TEC point by quadrature along the straight vertical (#maps_integration quadrature).
void map_point_tec_quadrature(benchmark::State& state) { map_point(state, false, MapIntegration::quadrature); }

BENCHMARK(map_point_tec)->Unit(benchmark::kMillisecond);
BENCHMARK(map_point_scintillating)->Unit(benchmark::kMillisecond);
BENCHMARK(map_point_tec_quadrature)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

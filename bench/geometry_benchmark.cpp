// Speed of the work of one time step of a constellation run before the rays:
// the orbits of all slots, the satellite list and the link geometries.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "link/geometry.h"
#include "orbits/satellite_list.h"
#include "platform/text_file.h"
#include "scenario/almanac.h"

namespace {

tavo::Constellation gps_constellation() {
    tavo::Constellation constellation;
    tavo::read_almanac(std::string(TAVO_SOURCE_DIR) + "/scenarios/gps/almanac.txt", constellation);
    return constellation;
}

// The positions of the 31 slots at one time step.
void satellite_positions_step(benchmark::State& state) {
    const tavo::Constellation constellation = gps_constellation();
    float t = 496800.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tavo::satellite_positions(t, constellation));
        t += 1.0f;
    }
}
BENCHMARK(satellite_positions_step);

// Orbits, satellite list and the geometry of every satellite of one step.
void constellation_step_geometry(benchmark::State& state) {
    const tavo::Constellation constellation = gps_constellation();
    const tavo::StationFrame station = tavo::station_frame(43.6f, 1.433f, 0.15f);
    const float k = tavo::wave_number(1.57542e9f);
    tavo::SatelliteList list;
    int step = 1;
    for (auto _ : state) {
        const tavo::StepTime time = tavo::step_time(step, 0.25f, 496800.0f);
        list.update(tavo::satellite_positions(time.t, constellation));
        int visible = 0;
        for (const tavo::TrackedSatellite& satellite : list.satellites()) {
            const tavo::TransmitterPlacement placement{tavo::Placement::position,
                                                       satellite.geographic.latitude_deg,
                                                       satellite.geographic.longitude_deg,
                                                       satellite.geographic.altitude_km};
            visible += tavo::link_geometry(station, placement, k, 5.0f).visible ? 1 : 0;
        }
        benchmark::DoNotOptimize(visible);
        ++step;
    }
}
BENCHMARK(constellation_step_geometry);

}  // namespace

BENCHMARK_MAIN();

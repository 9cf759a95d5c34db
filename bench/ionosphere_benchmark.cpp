// Speed of the density model and of the ray step, with the staged program
// folder's data.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "ionosphere/electron_density_model.h"
#include "ionosphere/ray.h"
#include "ionosphere/vertical_tec.h"
#include "utilities/constants.h"

namespace {

const std::string program_folder = std::string(TAVO_STAGE_BIN) + "/";

struct Position {
    double height_km, latitude_deg, longitude_deg;
};

// Positions spread over heights, latitudes and longitudes, as the points of
// many rays would be.
std::vector<Position> spread_positions() {
    std::vector<Position> positions;
    for (int k = 0; k < 4096; ++k) {
        positions.push_back({60 + std::fmod(k * 97.3, 2000.0), std::fmod(k * 7.77, 180.0) - 90,
                             std::fmod(k * 13.1, 360.0) - 180});
    }
    return positions;
}

// One query with month, flux and UT fixed: the case inside a ray.
void density_query(benchmark::State& state) {
    tavo::ElectronDensityModel model(program_folder);
    const std::vector<Position> positions = spread_positions();
    std::size_t next = 0;
    for (auto _ : state) {
        const Position& p = positions[next];
        benchmark::DoNotOptimize(model.electron_density(p.height_km, p.latitude_deg, p.longitude_deg, 3, 150, 12));
        next = (next + 1) % positions.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(density_query);

// The same queries when every one of them changes flux and UT, so that R12,
// the coefficients interpolated in R12, the time series of the maps and the
// solar declination are computed again each time.
void density_query_without_caches(benchmark::State& state) {
    tavo::ElectronDensityModel model(program_folder);
    const std::vector<Position> positions = spread_positions();
    std::size_t next = 0;
    for (auto _ : state) {
        const Position& p = positions[next];
        const bool odd = next % 2 == 1;
        benchmark::DoNotOptimize(model.electron_density(p.height_km, p.latitude_deg, p.longitude_deg, 3,
                                                        odd ? 150 : 150.5, odd ? 12 : 12.01));
        next = (next + 1) % positions.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(density_query_without_caches);

// One step of a GPS L1 ray going up from the ground at 35 N 20 E.
void ray_step(benchmark::State& state) {
    tavo::ElectronDensityModel model(program_folder);
    const tavo::RayConditions conditions{3, 150, 12, 2 * std::numbers::pi_v<float> * 1.57542e9f / 3e8f};
    const double to_radians = std::numbers::pi / 180;
    const std::array<double, 3> up{std::cos(35 * to_radians) * std::cos(20 * to_radians),
                                   std::cos(35 * to_radians) * std::sin(20 * to_radians), std::sin(35 * to_radians)};
    tavo::RayState start;
    for (std::size_t k = 0; k < 3; ++k) {
        start[k] = static_cast<float>(tavo::earth_radius_km * 1000 * up[k]);
        start[k + 3] = static_cast<float>(conditions.k0 * up[k]);
    }
    tavo::RayState ray = start;
    int steps = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tavo::ray_step(5e-5f, ray, conditions, model));
        if (++steps == 1300) {  // about 20000 km up
            ray = start;
            steps = 0;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ray_step);

// A vertical TEC as tavo-query's vtec and the module compute it, at a new
// place each time, by the adaptive quadrature of the point's profile and,
// for comparison, by the fixed 1 km / 10 km midpoint steps (about 2900
// density queries) that computed it before.
template <bool adaptive>
void vertical_tec(benchmark::State& state) {
    tavo::ElectronDensityModel model(program_folder);
    const std::vector<Position> positions = spread_positions();
    std::size_t next = 0;
    for (auto _ : state) {
        const Position& p = positions[next];
        benchmark::DoNotOptimize(
            adaptive ? tavo::vertical_tec(model, p.latitude_deg, p.longitude_deg, 3, 150, 12)
                     : tavo::vertical_tec_by_fixed_steps(model, p.latitude_deg, p.longitude_deg, 3, 150, 12));
        next = (next + 1) % positions.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(vertical_tec<true>)->Name("vertical_tec_quadrature");
BENCHMARK(vertical_tec<false>)->Name("vertical_tec_fixed_steps");

}  // namespace

BENCHMARK_MAIN();

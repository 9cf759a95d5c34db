// Cost of one screen (the fixed one, or a seed's) and of one propagation at
// the engine's 16384 samples, through the shared library as the program calls it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "phase/engine_constants.h"
#include "phase/phase.h"

namespace {

constexpr float l1_wave_number = static_cast<float>(2 * std::numbers::pi * 1575.42e6 / 3.0e8);

std::vector<float> draw_screen(float phase_variance) {
    std::vector<float> screen(tavo::screen_points);
    const int32_t seed = 0;  // the fixed screen
    PHASE(screen.data(), &phase_variance, &seed, "", 0);
    return screen;
}

void phase_screen(benchmark::State& state) {
    std::vector<float> screen(tavo::screen_points);
    const float phase_variance = 0.5f;
    const int32_t seed = 0;  // the fixed screen
    for (auto _ : state) {
        PHASE(screen.data(), &phase_variance, &seed, "", 0);
        benchmark::DoNotOptimize(screen.data());
    }
}
BENCHMARK(phase_screen)->Unit(benchmark::kMillisecond);

// A link's own screen: the noise of its seed is built in the call.
void phase_screen_of_a_seed(benchmark::State& state) {
    std::vector<float> screen(tavo::screen_points);
    const float phase_variance = 0.5f;
    int32_t seed = 1;
    for (auto _ : state) {
        PHASE(screen.data(), &phase_variance, &seed, "", 0);
        benchmark::DoNotOptimize(screen.data());
        ++seed;
    }
}
BENCHMARK(phase_screen_of_a_seed)->Unit(benchmark::kMillisecond);

void parabolic_equation(benchmark::State& state) {
    const std::vector<float> screen = draw_screen(0.5f);
    const int n = tavo::screen_points;
    const float length = tavo::screen_length, distance = 350000.0f;
    std::vector<float> x_axis(n), frequency_axis(n), phase(n), field(2 * n);
    for (auto _ : state) {
        state.PauseTiming();
        phase = screen;  // SOLVEPE replaces the screen by the received phase
        state.ResumeTiming();
        SOLVEPE(x_axis.data(), frequency_axis.data(), phase.data(), &length, &distance, field.data(), &n,
                &l1_wave_number);
        benchmark::DoNotOptimize(field.data());
    }
}
BENCHMARK(parabolic_equation)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

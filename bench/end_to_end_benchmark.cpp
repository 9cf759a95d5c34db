// Whole runs of shipped projects through the run sequence of the program, at
// one thread and at every core: a GPS constellation with scintillation at a
// night-time equatorial station (the demo), and the 10-degree world map with
// scintillation.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "driver/run.h"

namespace {

// Runs `tavo -d project --threads N` from the staged program folder, its
// console output discarded.
void run_project(benchmark::State& state, const char* project) {
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(TAVO_STAGE_BIN);
    const tavo::CommandLine command_line{"./tavo", "-d", project, static_cast<int>(state.range(0))};
    for (auto _ : state) {
        std::ostringstream console_text;
        tavo::TextOutput console(console_text);
        std::istringstream no_input;
        if (tavo::run_tavo(command_line, no_input, console, console) != 0) state.SkipWithError("the run failed");
    }
    std::filesystem::current_path(previous);
    state.counters["threads"] = static_cast<double>(state.range(0));
}

const int all_cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

void demo_constellation_with_scintillation(benchmark::State& state) { run_project(state, "demo"); }
void world_map_with_scintillation(benchmark::State& state) { run_project(state, "world_map"); }

BENCHMARK(demo_constellation_with_scintillation)
    ->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(all_cores)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(world_map_with_scintillation)
    ->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(all_cores)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

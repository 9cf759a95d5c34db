// The library's three entry points: C linkage, every argument by address.
#include "phase/phase.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <span>

#include "phase/engine_constants.h"
#include "phase/equivalent_layer.h"
#include "phase/parabolic_equation.h"
#include "phase/phase_screen.h"

namespace {

// The operations have no status to return: an argument they cannot work with,
// or work storage that cannot be obtained, ends the process with a message
// rather than corrupting the caller's memory or letting an exception cross
// the C boundary.
[[noreturn]] void stop(const char* operation, const char* reason) {
    std::fprintf(stderr, "phase library: %s: %s\n", operation, reason);
    std::abort();
}

template <class Operation>
void guarded(const char* operation, Operation&& run) {
    try {
        run();
    } catch (const std::exception& error) {
        stop(operation, error.what());
    }
}

bool is_power_of_two(int n) { return n >= 2 && (n & (n - 1)) == 0; }

// A wave number the propagation divides by.
bool usable_wave_number(float k) { return std::isfinite(k) && k > 0; }

template <class Number>
bool all_finite(std::span<const Number> values) {
    return std::all_of(values.begin(), values.end(), [](Number v) { return std::isfinite(v); });
}

// The noise of seed 0, the fixed screen, built when the library is loaded:
// constant afterwards, so the calls share it and keep no state between them.
// Other seeds build their noise in the call.
const tavo::ScreenNoise fixed_screen_noise(0);

}  // namespace

extern "C" void EQLAYER(const int* n, const float* local_time, float* screen_distance, float* phase_variance,
                        const double* path, const float* density, const float* wave_number,
                        const float* geomagnetic_table) {
    if (*n < 1) stop("EQLAYER", "the path has no points");
    if (!usable_wave_number(*wave_number)) stop("EQLAYER", "the wave number is zero, negative or not finite");
    if (!(*local_time >= 0 && *local_time <= 24)) stop("EQLAYER", "the local time is not within 0 to 24 h");
    const auto count = static_cast<std::size_t>(*n);
    if (!all_finite(std::span<const double>(path, count * tavo::path_record_values)))
        stop("EQLAYER", "a path coordinate is not finite");
    if (!all_finite(std::span<const float>(density, count))) stop("EQLAYER", "an electron density is not finite");
    const tavo::EquivalentLayer layer =
        tavo::equivalent_layer({path, count * tavo::path_record_values}, {density, count}, *local_time,
                               *wave_number, geomagnetic_table);
    *screen_distance = layer.screen_distance;
    *phase_variance = layer.phase_variance;
}

extern "C" void PHASE(float* screen, const float* phase_variance, const int32_t* seed,
                      const char* /*project_folder*/, size_t /*project_folder_length*/) {
    if (!(std::isfinite(*phase_variance) && *phase_variance >= 0))
        stop("PHASE", "the phase variance is negative or not finite");
    guarded("PHASE", [&] {
        const std::span<float> samples{screen, static_cast<std::size_t>(tavo::screen_points)};
        if (*seed == 0) fixed_screen_noise.draw(samples, *phase_variance);
        else tavo::ScreenNoise(*seed).draw(samples, *phase_variance);
    });
}

extern "C" void SOLVEPE(float* x_axis, float* frequency_axis, float* phase, const float* screen_length,
                        const float* distance, float* field, const int* n, const float* wave_number) {
    if (!is_power_of_two(*n)) stop("SOLVEPE", "the number of samples is not a power of two");
    if (!(std::isfinite(*screen_length) && *screen_length > 0))
        stop("SOLVEPE", "the screen length is zero, negative or not finite");
    if (!(std::isfinite(*distance) && *distance >= 0)) stop("SOLVEPE", "the distance is negative or not finite");
    if (!usable_wave_number(*wave_number)) stop("SOLVEPE", "the wave number is zero, negative or not finite");
    const auto count = static_cast<std::size_t>(*n);
    if (!all_finite(std::span<const float>(phase, count))) stop("SOLVEPE", "a phase sample is not finite");
    // The caller's interleaved pairs are laid out as std::complex<float>.
    auto* const complex_field = reinterpret_cast<std::complex<float>*>(field);
    guarded("SOLVEPE", [&] {
        tavo::propagate_screen({x_axis, count}, {frequency_axis, count}, {phase, count}, *screen_length, *distance,
                               {complex_field, count}, *wave_number);
    });
}

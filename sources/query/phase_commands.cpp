// Subcommands over the scintillation engine, calling the phase library as the
// links run does.
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "phase/engine_constants.h"
#include "phase/phase.h"
#include "query/query.h"
#include "utilities/constants.h"
#include "utilities/utilities.h"

namespace tavo {

namespace {

struct ScreenStatistics {
    float s4;              // standard deviation of the received intensity
    float sigma_phi;       // standard deviation of the received phase after its least-squares line (rad)
    float mean_intensity;  // mean received intensity (the screen leaves unit intensity)
};

ScreenStatistics propagate_screen_statistics(float phase_variance, float distance, float frequency) {
    const int n = screen_points;
    const float length = screen_length, reserved = 0.0f;
    const float wave_number = 2.0f * pi * frequency / speed_of_light;
    const std::string project_folder(256, ' ');
    std::vector<float> phase(n), x_axis(n), frequency_axis(n);
    std::vector<std::complex<float>> field(n);
    PHASE(phase.data(), &phase_variance, &reserved, project_folder.data(), project_folder.size());
    SOLVEPE(x_axis.data(), frequency_axis.data(), phase.data(), &length, &distance,
            reinterpret_cast<float*>(field.data()), &n, &wave_number);

    std::vector<float> intensity(n);
    for (int j = 0; j < n; ++j) intensity[j] = std::norm(field[j]);
    const SampleStatistics intensity_statistics = STAT(intensity);

    // The phase is detrended against the sample times of the screen swept at
    // the speed of light.
    const float spacing = screen_length / static_cast<float>(n - 1);
    std::vector<float> time(n);
    for (int j = 0; j < n; ++j) time[j] = static_cast<float>(j) * spacing / speed_of_light;
    const StraightLine trend = FIT(time, phase);
    for (int j = 0; j < n; ++j) phase[j] -= trend.intercept + trend.slope * time[j];
    return {std::sqrt(intensity_statistics.variance), std::sqrt(STAT(phase).variance), intensity_statistics.mean};
}

}  // namespace

// screen PHASE_VARIANCE DISTANCE_M FREQUENCY_HZ -> s4 sigma_phi mean_intensity
int query_screen(const QueryContext& context, std::span<const double> arguments) {
    const double phase_variance = arguments[0], distance = arguments[1], frequency = arguments[2];
    if (!(phase_variance >= 0.0 && std::isfinite(phase_variance))) {
        context.errors << "tavo-query: phase variance " << phase_variance << " is not a finite value >= 0\n";
        return query_bad_arguments;
    }
    if (!(distance >= 0.0 && std::isfinite(distance))) {
        context.errors << "tavo-query: distance " << distance << " is not a finite value >= 0\n";
        return query_bad_arguments;
    }
    if (!(frequency > 0.0 && std::isfinite(frequency))) {
        context.errors << "tavo-query: frequency " << frequency << " is not a finite value > 0\n";
        return query_bad_arguments;
    }
    const ScreenStatistics statistics = propagate_screen_statistics(
        static_cast<float>(phase_variance), static_cast<float>(distance), static_cast<float>(frequency));
    const double values[] = {statistics.s4, statistics.sigma_phi, statistics.mean_intensity};
    print_query_result(context, "s4 sigma_phi mean_intensity", values);
    return query_done;
}

}  // namespace tavo

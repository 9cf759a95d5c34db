// tavo-query screen as users run it from the staged program folder.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "phase/engine_constants.h"
#include "phase/phase.h"
#include "support/query_program.h"
#include "weak_scattering.h"

namespace tavo {
namespace {

testing::QueryRun query_screen(const std::string& arguments) { return testing::run_query("screen " + arguments); }

struct ScreenValues {
    double s4, sigma_phi, mean_intensity;
};

ScreenValues screen_values(double phase_variance, double distance, double frequency) {
    std::ostringstream arguments;
    arguments.precision(10);
    arguments << phase_variance << ' ' << distance << ' ' << frequency;
    const testing::QueryRun run = query_screen(arguments.str());
    EXPECT_EQ(run.status, 0) << arguments.str();
    if (run.lines.size() != 2) {
        ADD_FAILURE() << "expected a header and a values line for " << arguments.str();
        return {};
    }
    EXPECT_EQ(run.lines[0], "# s4 sigma_phi mean_intensity");
    ScreenValues values{};
    std::istringstream(run.lines[1]) >> values.s4 >> values.sigma_phi >> values.mean_intensity;
    return values;
}

constexpr double l1_frequency = 1575.42e6;

TEST(QueryScreen, WeakScatteringFollowsTheory) {
    const float variance = 0.01f;
    std::vector<float> screen(screen_points);
    const int32_t seed = 0;  // the fixed screen
    PHASE(screen.data(), &variance, &seed, "", 0);
    const WeakScatteringPrediction theory(screen, static_cast<float>(2 * std::numbers::pi * l1_frequency / 3.0e8));

    double previous_s4 = 0;
    for (const double distance : {3000.0, 30000.0, 100000.0, 350000.0}) {
        const ScreenValues values = screen_values(variance, distance, l1_frequency);
        // The propagator keeps the power of the unit field, to the float
        // summation of the mean (a few 1e-5).
        EXPECT_NEAR(values.mean_intensity, 1.0, 5e-5) << distance;
        EXPECT_NEAR(values.s4 / theory.s4(distance), 1.0, 0.05) << distance;
        EXPECT_GT(values.s4, previous_s4) << distance;
        previous_s4 = values.s4;
        EXPECT_NEAR(values.sigma_phi / theory.sigma_phi(distance), 1.0, 0.05) << distance;
    }
    EXPECT_NEAR(screen_values(variance, 3000.0, l1_frequency).sigma_phi, std::sqrt(variance), 0.03 * std::sqrt(variance));
}

TEST(QueryScreen, ZeroVarianceLeavesTheFieldUndisturbed) {
    // What remains is rounding: the float sums of the statistics over 16384
    // intensities near 1 (about 1e-4) and the phase of the origin factors.
    for (const double distance : {0.0, 350000.0}) {
        const ScreenValues values = screen_values(0.0, distance, l1_frequency);
        EXPECT_LT(values.s4, 3e-4) << distance;
        EXPECT_LT(values.sigma_phi, 3e-3) << distance;
    }
}

TEST(QueryScreen, ArgumentsOutOfRange) {
    for (const char* arguments : {"-1 1000 1.5e9", "0.1 -5 1.5e9", "0.1 1000 0", "0.1 1000", "0.1 1000 1.5e9 7"}) {
        const testing::QueryRun run = query_screen(arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_TRUE(run.lines.empty()) << arguments;
    }
}

}  // namespace
}  // namespace tavo

#include "phase/parabolic_equation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "phase/engine_constants.h"
#include "phase/phase.h"
#include "utilities/util.h"
#include "utilities/utilities.h"
#include "weak_scattering.h"

namespace tavo {
namespace {

using std::numbers::pi;

constexpr std::size_t points = screen_points;
constexpr float l1_wave_number = static_cast<float>(2 * pi * 1575.42e6 / 3.0e8);

struct Received {
    std::vector<float> x_axis, frequency_axis, phase;
    std::vector<std::complex<float>> field;
};

// SOLVEPE through the library, as the callers use it.
Received call_solvepe(std::vector<float> screen, float distance, float wave_number = l1_wave_number) {
    const std::size_t count = screen.size();
    const int n = static_cast<int>(count);
    const float length = screen_length;
    Received received{std::vector<float>(count), std::vector<float>(count), std::move(screen),
                      std::vector<std::complex<float>>(count)};
    SOLVEPE(received.x_axis.data(), received.frequency_axis.data(), received.phase.data(), &length, &distance,
            reinterpret_cast<float*>(received.field.data()), &n, &wave_number);
    return received;
}

std::vector<float> sample_numbers(std::size_t n) {
    std::vector<float> numbers(n);
    for (std::size_t j = 0; j < n; ++j) numbers[j] = static_cast<float>(j);
    return numbers;
}

TEST(Solvepe, FlatScreenGivesUniformAmplitudeAndAPhaseSlope) {
    const double n = points;
    for (const float distance : {0.0f, 1000.0f, 350000.0f}) {
        const Received received = call_solvepe(std::vector<float>(points, 0.0f), distance);
        double mean_amplitude = 0;
        for (const auto& sample : received.field) {
            EXPECT_NEAR(std::abs(sample), n / (n - 1), 2e-5) << distance;
            mean_amplitude += std::abs(sample) / n;
        }
        EXPECT_NEAR(mean_amplitude, n / (n - 1), 5e-6) << distance;

        // The slope is the small difference of pi per sample and the origin
        // factor's pi (n - 1) / n per sample: 32-bit rounding of the latter
        // (a few 1e-8) comes back multiplied by n.
        const StraightLine line = FIT(sample_numbers(points), received.phase);
        EXPECT_NEAR(line.slope, -pi / n, 5e-3 * pi / n) << distance;
        float largest_residual = 0;
        for (std::size_t j = 0; j < points; ++j) {
            largest_residual = std::max(largest_residual, std::abs(received.phase[j] - (line.intercept + line.slope * j)));
        }
        EXPECT_LT(largest_residual, 0.01f) << distance;
    }
}

TEST(Solvepe, Axes) {
    const Received received = call_solvepe(std::vector<float>(points, 0.0f), 1000.0f);
    EXPECT_NEAR(received.frequency_axis.front(), -16383.0 / 5000.0, 1e-6);
    // The frequency axis is a running float sum: it drifts by up to half a
    // unit in the last place (about 1.2e-7 near 3) per step.
    const double frequency_step = 16383.0 / (16384.0 * 2500.0);
    for (std::size_t j = 0; j < points; ++j) {
        EXPECT_NEAR(received.frequency_axis[j], -16383.0 / 5000.0 + j * frequency_step, j * 1.2e-7 + 1e-6) << j;
    }
    for (std::size_t j = 0; j < points; ++j) {
        EXPECT_EQ(received.x_axis[j], -1250.0f + static_cast<float>(j) * (2500.0f / 16384.0f)) << j;
    }
}

TEST(Solvepe, LengthThatIsNotAPowerOfTwoStops) {
    EXPECT_DEATH(call_solvepe(std::vector<float>(1000, 0.0f), 1000.0f), "power of two");
}

std::vector<std::complex<float>> unit_field(const std::vector<float>& angles) {
    std::vector<std::complex<float>> field;
    for (const float angle : angles) field.push_back(std::polar(1.0f, angle));
    return field;
}

TEST(UnwrapPhase, Cases) {
    const double jump = 2 * pi - 6.0;  // about 0.283
    struct Case {
        const char* name;
        std::vector<std::complex<float>> field;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"up across pi", unit_field({3.0f, -3.0f}), {3.0, 3.0 + jump}},
        {"down across pi", unit_field({-3.0f, 3.0f}), {-3.0, -3.0 - jump}},
        {"small steps are kept", unit_field({0.5f, -0.5f, 1.0f, 3.1f}), {0.5, -0.5, 1.0, 3.1}},
        {"zero amplitude reads as 0", {{0.0f, 0.0f}, {0.0f, 1.0f}}, {0.0, pi / 2}},
        {"steady rise through several turns",
         unit_field({0.0f, 1.5f, 3.0f, 4.5f, 6.0f, 7.5f, 9.0f, 10.5f}),
         {0.0, 1.5, 3.0, 4.5, 6.0, 7.5, 9.0, 10.5}},
        {"steady fall through several turns",
         unit_field({0.0f, -2.0f, -4.0f, -6.0f, -8.0f}),
         {0.0, -2.0, -4.0, -6.0, -8.0}},
    };
    for (const Case& c : cases) {
        std::vector<float> phase(c.field.size());
        unwrap_phase(c.field, phase);
        for (std::size_t j = 0; j < phase.size(); ++j) EXPECT_NEAR(phase[j], c.expected[j], 1e-5) << c.name << " " << j;
    }
}

// Weak scattering: for a small phase variance the received field follows
// first-order theory applied to the screen's own Fourier components.
class WeakScattering : public ::testing::Test {
protected:
    static constexpr float variance = 0.01f;

    static std::vector<float> draw_screen() {
        std::vector<float> screen(points);
        const float reserved = 0.0f;
        PHASE(screen.data(), &variance, &reserved, "", 0);
        return screen;
    }

    static double s4(const Received& received) {
        double mean = 0, squares = 0;
        for (const auto& sample : received.field) {
            const double intensity = std::norm(sample);
            mean += intensity / points;
            squares += intensity * intensity / points;
        }
        return std::sqrt(squares - mean * mean) / mean;
    }

    const std::vector<float> screen = draw_screen();
    const WeakScatteringPrediction theory{screen, l1_wave_number};
};

TEST_F(WeakScattering, S4GrowsWithDistanceAsTheFresnelFilterPredicts) {
    double previous = 0;
    for (const float distance : {3000.0f, 30000.0f, 100000.0f, 350000.0f}) {
        const double measured = s4(call_solvepe(screen, distance));
        EXPECT_NEAR(measured / theory.s4(distance), 1.0, 0.05) << distance;
        EXPECT_GT(measured, previous) << distance;
        previous = measured;
    }
}

TEST_F(WeakScattering, PhaseDeviationFollowsTheScreen) {
    for (const float distance : {3000.0f, 30000.0f, 100000.0f, 350000.0f}) {
        const double measured = detrended_deviation(call_solvepe(screen, distance).phase);
        EXPECT_NEAR(measured / theory.sigma_phi(distance), 1.0, 0.05) << distance;
    }
    // Close to the screen, sigma-phi is the screen's own deviation after the
    // line, a little below the square root of its variance.
    const double near = detrended_deviation(call_solvepe(screen, 3000.0f).phase);
    EXPECT_NEAR(near / detrended_deviation(screen), 1.0, 0.01);
    EXPECT_LT(near, std::sqrt(variance));
    EXPECT_GT(near, 0.9 * std::sqrt(variance));
}

}  // namespace
}  // namespace tavo

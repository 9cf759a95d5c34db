#include "phase/parabolic_equation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "phase/engine_constants.h"
#include "phase/phase.h"
#include "utilities/numerical.h"
#include "utilities/text_and_statistics.h"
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

// Magnitude of the largest difference between two fields.
double largest_difference(std::span<const std::complex<float>> a, std::span<const std::complex<double>> b) {
    double largest = 0;
    for (std::size_t j = 0; j < a.size(); ++j)
        largest = std::max(largest, std::abs(std::complex<double>(a[j]) - b[j]));
    return largest;
}

TEST(Solvepe, FlatScreenGivesTheUndisturbedWave) {
    // No irregularity, no change across the field: unit amplitude and one
    // phase at every sample. A tilt would show as a phase slope (a slope of
    // pi / n per sample once gave pi in all); a noise of the transforms'
    // phase factors as a spread of the phase (32-bit origin factors of
    // thousands of turns once left 4e-4 rad r.m.s., white, which the
    // angular spread weights by the wave number squared).
    for (const float distance : {0.0f, 1000.0f, 350000.0f, 2.0e6f}) {
        const Received received = call_solvepe(std::vector<float>(points, 0.0f), distance);
        for (const auto& sample : received.field) ASSERT_NEAR(std::abs(sample), 1.0, 2e-6) << distance;
        const StraightLine line = FIT(sample_numbers(points), received.phase);
        EXPECT_LT(std::abs(line.slope) * points, 0.01) << distance;
        const auto [lowest, highest] = std::minmax_element(received.phase.begin(), received.phase.end());
        EXPECT_LT(*highest - *lowest, 0.01) << distance;
        // The residual about a least-squares line fitted in 64 bits.
        double mean_j = 0, mean_phase = 0;
        for (std::size_t j = 0; j < points; ++j) {
            mean_j += double(j) / points;
            mean_phase += double(received.phase[j]) / points;
        }
        double covariance = 0, spread_j = 0;
        for (std::size_t j = 0; j < points; ++j) {
            covariance += (double(j) - mean_j) * (received.phase[j] - mean_phase);
            spread_j += (double(j) - mean_j) * (double(j) - mean_j);
        }
        double residual_square = 0;
        for (std::size_t j = 0; j < points; ++j) {
            const double residual =
                received.phase[j] - mean_phase - covariance / spread_j * (double(j) - mean_j);
            residual_square += residual * residual / points;
        }
        EXPECT_LT(std::sqrt(residual_square), 1e-5) << distance;
    }
}

// A screen of whole periods over its length at the points of its samples
// (-L/2 + j L/n): amplitude (rad) times cos(2 pi periods x / L + offset).
struct Harmonic {
    double amplitude_rad;
    int periods;
    double offset_rad;
};
std::vector<float> harmonic_screen(std::span<const Harmonic> harmonics) {
    std::vector<float> screen(points);
    for (std::size_t j = 0; j < points; ++j) {
        const double x = -screen_length / 2.0 + j * (screen_length / double(points));
        double value = 0;
        for (const Harmonic& h : harmonics) value += h.amplitude_rad * std::cos(2 * pi * h.periods * x / screen_length + h.offset_rad);
        screen[j] = static_cast<float>(value);
    }
    return screen;
}

TEST(Solvepe, NoDistanceReturnsTheScreenFieldOnItsOwnPoints) {
    // The transform pair is the identity: sample j of the field received at
    // distance 0 is exp(-i screen(j)), up to the phase that the float
    // frequency axis gives every transform alike (that of a flat screen).
    const Harmonic harmonics[] = {{1.5, 3, 0.4}, {0.8, 41, 0.0}, {0.3, 97, -1.1}};
    const std::vector<float> screen = harmonic_screen(harmonics);
    const std::complex<double> common = call_solvepe(std::vector<float>(points, 0.0f), 0.0f).field[0];
    std::vector<std::complex<double>> expected(points);
    for (std::size_t j = 0; j < points; ++j) expected[j] = common * std::polar(1.0, -double(screen[j]));
    const Received received = call_solvepe(screen, 0.0f);
    EXPECT_LT(largest_difference(received.field, expected), 0.01);
}

// (1/n) sum u(i) conj(u(i + lag)), circular.
std::complex<double> autocorrelation(std::span<const std::complex<float>> u, std::size_t lag) {
    std::complex<double> sum = 0;
    for (std::size_t i = 0; i < u.size(); ++i)
        sum += std::complex<double>(u[i]) * std::conj(std::complex<double>(u[(i + lag) % u.size()]));
    return sum / double(u.size());
}

TEST(Solvepe, SinusoidalScreenFollowsTheFresnelSeries) {
    // exp(-i a cos(K x)) = sum_m (-i)^m J_m(a) exp(i m K x); each order m
    // travels with the propagator's phase (m K)^2 z / 2k. The field is
    // compared with the undisturbed wave received at the same distance (the
    // carrier): pointwise, and through two values that a lateral shift of
    // the pattern leaves alone, the intensity's spread and the field's
    // autocorrelation, |R(l)| = |J_0(2 a sin(K l / 2))| at every distance.
    struct Case {
        double amplitude_rad;
        int periods;
        float distance_m;
    };
    for (const Case c : {Case{1.0, 5, 350000.0f}, Case{0.3, 37, 100000.0f}, Case{2.5, 2, 30000.0f}}) {
        const double big_k = 2 * pi * c.periods / screen_length;
        const Harmonic harmonic[] = {{c.amplitude_rad, c.periods, 0.0}};
        const std::complex<double> carrier =
            call_solvepe(std::vector<float>(points, 0.0f), c.distance_m).field[points / 2];
        std::vector<std::complex<double>> expected(points);
        for (int m = -30; m <= 30; ++m) {
            const double bessel = std::cyl_bessel_j(std::abs(m), c.amplitude_rad) * (m < 0 && m % 2 ? -1.0 : 1.0);
            const std::complex<double> order =
                std::pow(std::complex<double>(0, -1), m) * bessel *
                std::polar(1.0, (m * big_k) * (m * big_k) * c.distance_m / (2.0 * l1_wave_number));
            for (std::size_t j = 0; j < points; ++j) {
                const double x = -screen_length / 2.0 + j * (screen_length / double(points));
                expected[j] += carrier * order * std::polar(1.0, m * big_k * x);
            }
        }
        const Received received = call_solvepe(harmonic_screen(harmonic), c.distance_m);
        // The frequency axis is a running float sum, off the exact bins by a
        // fraction of a bin: the pattern moves sideways by a few metres at
        // hundreds of kilometres, which the pointwise comparison allows.
        EXPECT_LT(largest_difference(received.field, expected), 0.1) << c.periods << " periods";

        const auto intensity_spread = [](const auto& field) {
            double mean = 0, squares = 0;
            for (const auto& u : field) {
                mean += std::norm(std::complex<double>(u)) / points;
                squares += std::pow(std::norm(std::complex<double>(u)), 2) / points;
            }
            return std::sqrt(squares - mean * mean);
        };
        EXPECT_NEAR(intensity_spread(received.field), intensity_spread(expected), 2e-3) << c.periods << " periods";
        for (const std::size_t lag : {1u, 50u, 1000u, 4096u, 8192u, 12000u}) {
            const double dx = screen_length / double(points);
            const double theory = std::abs(std::cyl_bessel_j(0, std::abs(2 * c.amplitude_rad * std::sin(big_k * lag * dx / 2))));
            EXPECT_NEAR(std::abs(autocorrelation(received.field, lag)), theory, 1e-3)
                << c.periods << " periods, lag " << lag;
        }
    }
}

TEST(Solvepe, Axes) {
    // Sample spacing dx = 2500 / 16384 m; frequencies from -0.5 / dx in steps of 1 / 2500 m.
    const Received received = call_solvepe(std::vector<float>(points, 0.0f), 1000.0f);
    EXPECT_NEAR(received.frequency_axis.front(), -16384.0 / 5000.0, 1e-6);
    // The frequency axis is a running float sum: it drifts by up to half a
    // unit in the last place (about 1.2e-7 near 3) per step.
    const double frequency_step = 1.0 / 2500.0;
    for (std::size_t j = 0; j < points; ++j) {
        EXPECT_NEAR(received.frequency_axis[j], -16384.0 / 5000.0 + j * frequency_step, j * 1.2e-7 + 1e-6) << j;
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
        const int32_t seed = 0;  // the fixed screen
        PHASE(screen.data(), &variance, &seed, "", 0);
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

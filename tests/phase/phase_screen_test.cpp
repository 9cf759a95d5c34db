#include "phase/phase_screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <thread>
#include <vector>

#include "phase/engine_constants.h"
#include "phase/phase.h"
#include "utilities/numerical.h"
#include "utilities/text_and_statistics.h"

namespace tavo {
namespace {

constexpr std::size_t points = screen_points;

std::vector<float> call_phase(float phase_variance) {
    std::vector<float> screen(points, -99.0f);
    const int32_t seed = 0;  // the fixed screen
    const char folder[] = "unused";
    PHASE(screen.data(), &phase_variance, &seed, folder, sizeof folder - 1);
    return screen;
}

TEST(PhaseScreen, SpectrumEnds) {
    const float variance = 2.0f;
    const auto spectrum = screen_spectrum(variance);
    ASSERT_EQ(spectrum.size(), points / 2 + 1);
    EXPECT_EQ(spectrum.front(), variance);
    const double nyquist = 8192 * (2 * std::numbers::pi / 2500) / (2 * std::numbers::pi / 500);
    EXPECT_NEAR(spectrum.back(), variance / std::pow(1 + nyquist * nyquist, 1.5), 1e-6 * spectrum.back());
}

TEST(PhaseScreen, FilterIsHermitian) {
    const auto spectrum = screen_spectrum(1.0f);
    const auto filter = screen_filter(spectrum);
    ASSERT_EQ(filter.size(), points);
    const double dk = 2 * std::numbers::pi / 2500;
    for (std::size_t j = 0; j <= points / 2; ++j) {
        EXPECT_NEAR(filter[j].real(), std::sqrt(spectrum[j] / (2 * std::numbers::pi * dk)), 1e-6 * filter[0].real());
        EXPECT_EQ(filter[j].imag(), 0.0f);
    }
    for (std::size_t j = 1; j < points / 2; ++j) {
        EXPECT_EQ(filter[points / 2 + j], std::conj(filter[points / 2 - j])) << j;
        EXPECT_EQ(filter[points - j], filter[j]) << j;  // negative wavenumbers mirror the positive ones
    }
}

TEST(PhaseScreen, SampleVarianceIsTheRequestedOne) {
    for (const float variance : {1e-4f, 0.01f, 1.0f, 25.0f}) {
        const auto screen = call_phase(variance);
        const SampleStatistics statistics = STAT(screen);
        EXPECT_NEAR(statistics.variance, variance, 1e-5 * variance) << variance;
        EXPECT_NEAR(statistics.mean, 0.0, 1e-4 * std::sqrt(variance)) << variance;
    }
}

TEST(PhaseScreen, EqualVariancesGiveIdenticalScreens) {
    EXPECT_EQ(call_phase(0.3f), call_phase(0.3f));
    // Noise built afresh for one screen, or kept and used for others first.
    const ScreenNoise kept;
    std::vector<float> screen(points);
    for (const float variance : {0.3f, 1e-4f, 0.3f, 25.0f, 1.0f}) {
        std::vector<float> fresh(points);
        ScreenNoise().draw(fresh, variance);
        kept.draw(screen, variance);
        EXPECT_EQ(screen, fresh) << variance;
        EXPECT_EQ(screen, call_phase(variance)) << variance;
    }
}

TEST(PhaseScreen, OtherVariancesScaleTheScreen) {
    const auto unit = call_phase(1.0f);
    const auto doubled = call_phase(2.0f);
    const auto small = call_phase(0.04f);
    for (std::size_t j = 0; j < points; ++j) {
        EXPECT_NEAR(doubled[j], std::sqrt(2.0f) * unit[j], 2e-5f) << j;
        EXPECT_NEAR(small[j], 0.2f * unit[j], 2e-6f) << j;
    }
}

TEST(PhaseScreen, ZeroVarianceIsFlat) { EXPECT_EQ(call_phase(0.0f), std::vector<float>(points, 0.0f)); }

// Periodogram of the screen, |DFT|^2 per wavenumber bin.
std::vector<double> periodogram(const std::vector<float>& screen) {
    std::vector<float> data(2 * points, 0.0f);
    for (std::size_t j = 0; j < points; ++j) data[2 * j] = screen[j];
    FOUR1(data, -1);
    std::vector<double> power(points);
    for (std::size_t j = 0; j < points; ++j) power[j] = double(data[2 * j]) * data[2 * j] + double(data[2 * j + 1]) * data[2 * j + 1];
    return power;
}

TEST(PhaseScreen, PowerFollowsTheSpectrum) {
    // Per bin the periodogram over S scatters like an exponential variable;
    // averaged over a band of at least 100 bins it is the same constant in
    // every band to about 10 %.
    const auto power = periodogram(call_phase(1.0f));
    const auto spectrum = screen_spectrum(1.0f);
    const auto band_mean = [&](std::size_t first, std::size_t last) {
        double sum = 0;
        for (std::size_t j = first; j <= last; ++j) sum += power[j] / spectrum[j];
        return sum / static_cast<double>(last - first + 1);
    };
    const double reference = band_mean(1, 100);
    for (const auto& [first, last] : {std::pair{101, 600}, std::pair{1000, 3000}, std::pair{4000, 8000}}) {
        EXPECT_NEAR(band_mean(first, last) / reference, 1.0, 0.35) << first << ".." << last;
    }
}

std::vector<float> screen_of_seed(std::int32_t seed, float phase_variance) {
    std::vector<float> screen(points, -99.0f);
    PHASE(screen.data(), &phase_variance, &seed, "", 0);
    return screen;
}

TEST(PhaseScreenSeeds, SeedZeroIsTheFixedScreenOfTheGenerator) {
    // Samples of the unit-variance screen the library drew at every call
    // before it read a seed (its generator started from -4), as that build
    // printed them. Its transform's 32-bit twiddle recurrence has since
    // given way to exact factors, which moves the samples by up to 2e-5;
    // another seed's screen differs by the screen's own spread.
    const auto screen = screen_of_seed(0, 1.0f);
    struct Sample {
        std::size_t index;
        double value;
    };
    for (const Sample s : {Sample{0, -0.307529986}, Sample{1, -0.312262326}, Sample{2, -0.317041099},
                           Sample{1000, -0.301576257}, Sample{8191, -0.454112172}, Sample{16383, -0.302748471}})
        EXPECT_NEAR(screen[s.index], s.value, 5e-5) << s.index;
    EXPECT_EQ(screen, call_phase(1.0f));
}

TEST(PhaseScreenSeeds, GeneratorStartsAreTheSeedsModuloTheGeneratorStates) {
    // 1 + ((seed + 3) mod 2147483646): no overflow at the ends of the
    // integers, never the generator's fixed point 0, and a seed and its
    // negative apart (a sign rule would merge them) but for the one pair
    // 2147483646 apart.
    struct Case {
        std::int32_t seed, start;
    };
    const std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    const std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    for (const Case c : {Case{0, 4}, Case{1, 5}, Case{-1, 3}, Case{2, 6}, Case{-2, 2},
                         Case{2147483642, 2147483646}, Case{2147483643, 1}, Case{2147483645, 3},
                         Case{2147483646, 4}, Case{highest, 5}, Case{lowest, 2}, Case{lowest + 1, 3},
                         Case{1073741823, 1073741827}, Case{-1073741823, 1073741827}})
        EXPECT_EQ(generator_start(c.seed), c.start) << c.seed;
}

TEST(PhaseScreenSeeds, EachSeedItsOwnScreenOfTheRequestedVariance) {
    const std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    const std::vector<std::int32_t> seeds{0, 1, -1, 2, 7, 123456789, -123456789, lowest};
    std::vector<std::vector<float>> screens;
    for (const std::int32_t seed : seeds) {
        screens.push_back(screen_of_seed(seed, 0.5f));
        const SampleStatistics statistics = STAT(screens.back());
        EXPECT_NEAR(statistics.variance, 0.5, 1e-5) << seed;
        EXPECT_EQ(screens.back(), screen_of_seed(seed, 0.5f)) << seed;  // drawn again, the same
    }
    for (std::size_t a = 0; a < seeds.size(); ++a)
        for (std::size_t b = a + 1; b < seeds.size(); ++b) {
            double largest_difference = 0;
            for (std::size_t j = 0; j < points; ++j)
                largest_difference = std::max(largest_difference, double(std::fabs(screens[a][j] - screens[b][j])));
            EXPECT_GT(largest_difference, 0.1) << seeds[a] << " and " << seeds[b];
        }
    // Seeds 2147483646 apart share their screen, as documented.
    EXPECT_EQ(screen_of_seed(std::numeric_limits<std::int32_t>::max(), 0.5f), screens[1]);
    EXPECT_EQ(screen_of_seed(2147483645, 0.5f), screens[2]);
    EXPECT_EQ(screen_of_seed(-2, 0.5f), screens[7]);
}

TEST(PhaseScreenSeeds, ScreensDrawnOnManyThreadsAtOnceAreThoseOfOne) {
    const int seeds = 12;
    std::vector<std::vector<float>> alone;
    for (int seed = 0; seed < seeds; ++seed) alone.push_back(screen_of_seed(seed, 0.3f));
    std::vector<std::vector<std::vector<float>>> together(4, std::vector<std::vector<float>>(seeds));
    {
        std::vector<std::jthread> threads;
        for (std::size_t t = 0; t < together.size(); ++t)
            threads.emplace_back([&, t] {
                for (int seed = seeds - 1; seed >= 0; --seed) together[t][seed] = screen_of_seed(seed, 0.3f);
            });
    }
    for (std::size_t t = 0; t < together.size(); ++t)
        for (int seed = 0; seed < seeds; ++seed) EXPECT_EQ(together[t][seed], alone[seed]) << t << " " << seed;
}

}  // namespace
}  // namespace tavo

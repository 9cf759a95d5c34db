// The dual-frequency combinations of a link's group delays.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "link/carrier_combinations.h"
#include "link/mean_effects.h"

namespace tavo {
namespace {

TEST(CarrierCombinations, TheDelayConstantIsTheElectronsOneFromFirstPrinciples) {
    // K = e^2 / (8 pi^2 eps0 m_e) with the CODATA 2018 values, worked by hand:
    // e^2 = 2.566970e-38 C^2, 8 pi^2 eps0 m_e = 6.368358e-40: K = 40.3082 m^3/s^2,
    // which the literature rounds to 40.3.
    EXPECT_NEAR(group_delay_constant, 40.3082, 1e-4);
    EXPECT_NEAR(group_delay_constant / 40.3, 1.0, 3e-4);
}

// First-order delays along one ray: the geometry-free TEC is that TEC
// whatever the pair, and the ionosphere-free combination leaves nothing.
TEST(CarrierCombinations, FirstOrderDelaysGiveTheirTecAndNoResidual) {
    struct Case {
        const char* pair;
        double f1_hz, f2_hz, tec_units;
    };
    const std::vector<Case> cases{
        {"L1 L2, quiet", 1.57542e9, 1.2276e9, 5.0},
        {"L1 L5, storm", 1.57542e9, 1.17645e9, 250.0},
        {"E5a E1 (lower first)", 1.17645e9, 1.57542e9, 60.0},
        {"B1I B3I", 1.561098e9, 1.26852e9, 30.0},
        {"Other 400 MHz and 150 MHz", 400e6, 150e6, 12.0},
    };
    for (const Case& c : cases) {
        const double tec = c.tec_units * 1e16;
        const CarrierDelay first{c.f1_hz, group_delay_constant * tec / (c.f1_hz * c.f1_hz)};
        const CarrierDelay second{c.f2_hz, group_delay_constant * tec / (c.f2_hz * c.f2_hz)};
        const CarrierCombination combination = carrier_combination(first, second);
        EXPECT_NEAR(combination.geometry_free_tec_units, c.tec_units, 1e-9 * c.tec_units) << c.pair;
        EXPECT_NEAR(combination.ionosphere_free_residual_m, 0.0, 1e-9 * first.group_delay_m) << c.pair;
        // The pair in the other order gives the same combinations.
        const CarrierCombination swapped = carrier_combination(second, first);
        EXPECT_NEAR(swapped.geometry_free_tec_units, combination.geometry_free_tec_units, 1e-9 * c.tec_units) << c.pair;
        EXPECT_NEAR(swapped.ionosphere_free_residual_m, combination.ionosphere_free_residual_m, 1e-12) << c.pair;
    }
}

// A term beyond the first order, q / f^3 as the second-order term goes:
// the ionosphere-free combination keeps -q / (f1 f2 (f1 + f2)) (worked out
// by hand: (f1^2 q/f1^3 - f2^2 q/f2^3) / (f1^2 - f2^2) = q (1/f1 - 1/f2) /
// ((f1 - f2)(f1 + f2)), and 1/f1 - 1/f2 = -(f1 - f2)/(f1 f2)), -1.8 cm for a
// 1e26 m/s^3 coefficient at L1 L2 (a second-order term of 2.6 cm at L1: the combination
// removes most of it), and the geometry-free TEC moves by it.
TEST(CarrierCombinations, ATermOfTheCubeOfTheFrequencyIsWhatTheIonosphereFreeCombinationKeeps) {
    const double f1 = 1.57542e9, f2 = 1.2276e9, tec = 40e16, q = 1e26;
    const CarrierDelay first{f1, group_delay_constant * tec / (f1 * f1) + q / (f1 * f1 * f1)};
    const CarrierDelay second{f2, group_delay_constant * tec / (f2 * f2) + q / (f2 * f2 * f2)};
    const CarrierCombination combination = carrier_combination(first, second);
    const double kept = -q / (f1 * f2 * (f1 + f2));
    EXPECT_NEAR(combination.ionosphere_free_residual_m, kept, 1e-9);
    EXPECT_NEAR(kept, -0.01845, 1e-4);
    // The geometry-free TEC takes the term as TEC: (1/f2^3 - 1/f1^3) q f1^2 f2^2 / (K (f1^2 - f2^2)).
    const double moved = (q / (f2 * f2 * f2) - q / (f1 * f1 * f1)) * f1 * f1 * f2 * f2 /
                         (group_delay_constant * (f1 * f1 - f2 * f2)) / 1e16;
    EXPECT_NEAR(combination.geometry_free_tec_units, 40.0 + moved, 1e-9);
}

}  // namespace
}  // namespace tavo

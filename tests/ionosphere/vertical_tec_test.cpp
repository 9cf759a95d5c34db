// The adaptive vertical quadrature against a fine fixed-step integral of the
// same model, and the breaks it starts from.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "ionosphere/vertical_tec.h"
#include "ionosphere_fixture.h"

namespace tavo {
namespace {

struct Case {
    double latitude, longitude;
    int month;
    double flux, ut;
};

// Day and night, both hemispheres, the crests and trough of the equatorial
// anomaly, low and high flux, summer and winter months.
constexpr Case cases[] = {{0, 0, 3, 193, 14},   {15, 0, 3, 193, 14},   {-15, 100, 9, 193, 6}, {45, 10, 1, 70, 2},
                          {60, -100, 6, 120, 20}, {-70, 30, 12, 65, 12}, {85, 0, 7, 150, 0},  {35, 20, 4, 100, 10},
                          {-35, -60, 11, 180, 23}, {10, 170, 8, 65, 18}};

std::string name_of(const Case& c) {
    std::ostringstream text;
    text << "lat " << c.latitude << " lon " << c.longitude << " month " << c.month << " flux " << c.flux << " UT "
         << c.ut;
    return text.str();
}

TEST(VerticalTec, TheAdaptiveQuadratureEqualsAFineFixedStepIntegralOfTheSameProfile) {
    ElectronDensityModel model(testing::make_program_folder("vertical_tec_quadrature"));
    for (const Case& c : cases) {
        const double adaptive = vertical_tec(model, c.latitude, c.longitude, c.month, c.flux, c.ut);
        const double fixed = vertical_tec_by_fixed_steps(model, c.latitude, c.longitude, c.month, c.flux, c.ut);
        // The fixed steps themselves are good to a few 1e-6 (1 km steps where
        // the layers are, 10 km in the topside's thousands of km of scale).
        EXPECT_NEAR(adaptive, fixed, 2e-5 * fixed) << name_of(c);
        EXPECT_GT(adaptive, 1) << name_of(c);
    }
}

TEST(VerticalTec, TheQuadratureNeedsATenthOfTheFixedStepsEvaluationsAndStopsWithinItsTolerance) {
    ElectronDensityModel model(testing::make_program_folder("vertical_tec_evaluations"));
    for (const Case& c : cases) {
        const PeakedProfile profile(model.point_ionosphere(c.latitude, c.longitude, c.month, c.flux, c.ut).profile);
        const VerticalIntegrals integrals = integrate_vertical(profile, vertical_tec_top_km);
        // 2900 fixed steps; the splitting did not run into its cap of intervals.
        EXPECT_LT(integrals.evaluations, 290) << name_of(c);
        EXPECT_LT(integrals.evaluations, 15 * vertical_quadrature_max_intervals) << name_of(c);
        // A weight of 1 gives the density integral again; a weight of the
        // height the first moment, whose value by fixed steps is checked here.
        const VerticalIntegrals weighted =
            integrate_vertical(profile, vertical_tec_top_km, [](double height_km) { return height_km; });
        EXPECT_EQ(weighted.electrons_per_m2, integrals.electrons_per_m2) << name_of(c);
        double moment = 0;
        for (int k = 0; k < 1000; ++k) moment += (k + 0.5) * profile_density(profile, k + 0.5) * 1000;
        for (int k = 0; k < 1900; ++k) {
            const double h = 1000 + (k + 0.5) * 10;
            moment += h * profile_density(profile, h) * 10000;
        }
        EXPECT_NEAR(weighted.weighted, moment, 1e-4 * moment) << name_of(c);
    }
}

TEST(VerticalTec, TheBreaksAreThePeaksAndTheTailJoinInsideTheColumn) {
    DensityProfile profile;
    profile.hm_e = 120;
    profile.hm_f1 = 180;
    profile.hm_f2 = 300;
    profile.h0 = 40;
    const std::vector<double> all = profile_breaks(profile, 20000);
    const std::vector<double> expected{100, 120, 180, 300, 340, 460, 1000, 2000, 5000};
    EXPECT_EQ(all, expected);
    // A lower top keeps the breaks below it only; equal peaks count once.
    profile.hm_f1 = 120;
    const std::vector<double> low = profile_breaks(profile, 400);
    const std::vector<double> expected_low{100, 120, 300, 340};
    EXPECT_EQ(low, expected_low);
}

}  // namespace
}  // namespace tavo

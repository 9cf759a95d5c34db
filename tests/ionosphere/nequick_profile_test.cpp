#include "ionosphere/nequick_profile.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavo {
namespace {

TEST(ClippedExp, FollowsTheExponentialInsideItsRangeAndIsBoundedOutside) {
    struct Case {
        double x, expected;
    };
    for (const Case c : {Case{0, 1}, Case{-80, std::exp(-80.0)}, Case{80, std::exp(80.0)}, Case{80.5, 5.5406e34},
                         Case{1e308, 5.5406e34}, Case{-80.5, 1.8049e-35}, Case{-1e308, 1.8049e-35}}) {
        EXPECT_DOUBLE_EQ(clipped_exp(c.x), c.expected) << "x = " << c.x;
    }
}

TEST(SmoothJoin, TendsToTheFirstValueForLargeXAndTheSecondForSmallX) {
    EXPECT_NEAR(smooth_join(3, 7, 10, 5), 3, 1e-12);
    EXPECT_NEAR(smooth_join(3, 7, 10, -5), 7, 1e-12);
    EXPECT_DOUBLE_EQ(smooth_join(3, 7, 10, 0), 5);
}

TEST(PeakHeightF2, FollowsTheM3000Relation) {
    // By hand for M = 3 without an E layer: MF = 3 sqrt(1.1764 / 10.6703) = 0.996117,
    // hmF2 = 1490 MF / (3 - 0.012) - 176.
    EXPECT_NEAR(peak_height_f2(0, 8, 3), 320.72, 0.01);
    // A strong E layer (foF2/foE near 1.75) lowers the peak through the correction term.
    EXPECT_LT(peak_height_f2(4, 7, 3), peak_height_f2(0, 7, 3));
}

TEST(ELayerFrequencies, DaytimeLayersAppearWithTheSunAndVanishAtNight) {
    const ELayerFrequencies noon = e_layer_frequencies(40, 6, 150, 20);
    const ELayerFrequencies night = e_layer_frequencies(40, 6, 150, 150);
    EXPECT_GT(noon.fo_e, 3.0);
    EXPECT_NEAR(noon.fo_f1, 1.4 * noon.fo_e, 1e-9);
    // At night only the constant 0.49 MHz^2 of foE remains and F1 has gone.
    EXPECT_NEAR(night.fo_e, 0.7, 1e-3);
    EXPECT_LT(night.fo_f1, 1e-10);
}

TEST(ELayerFrequencies, SeasonsChangeTheFluxFactorAwayFromTheEquatorOnly) {
    // At the same zenith angle, foE^2 - 0.49 scales with (1.112 - 0.019 s')^2,
    // s' = season x tanh(0.15 latitude): +1 for months 5-8, 0 for 3, 4, 9, 10,
    // -1 for the others (and months outside 1..12).
    const auto squared = [](int month, double latitude) {
        const double fo_e = e_layer_frequencies(latitude, month, 100, 50).fo_e;
        return fo_e * fo_e - 0.49;
    };
    const double t = std::tanh(0.15 * 60);
    const double summer = squared(6, 60), equinox = squared(3, 60), winter = squared(12, 60);
    EXPECT_NEAR(summer / equinox, std::pow((1.112 - 0.019 * t) / 1.112, 2), 1e-12);
    EXPECT_NEAR(winter / equinox, std::pow((1.112 + 0.019 * t) / 1.112, 2), 1e-12);
    for (const int month : {1, 2, 11, 13, 0}) EXPECT_DOUBLE_EQ(squared(month, 60), winter) << month;
    for (const int month : {4, 9, 10}) EXPECT_DOUBLE_EQ(squared(month, 60), equinox) << month;
    for (const int month : {5, 7, 8}) EXPECT_DOUBLE_EQ(squared(month, 60), summer) << month;
    EXPECT_DOUBLE_EQ(squared(6, 0), squared(12, 0));
    // In the southern hemisphere the same months swap their roles.
    EXPECT_NEAR(squared(6, -60) / equinox, winter / equinox, 1e-12);
}

// A daytime mid-latitude profile: foF2 9 MHz, foF1 5 MHz, foE 3.5 MHz, M(3000)F2 3.2.
DensityProfile daytime_profile() { return profile_parameters(6, 80, 9, 5, 3.5, 3.2, 60); }

TEST(ProfileParameters, PeaksAreOrderedAndThicknessesPositive) {
    const DensityProfile p = daytime_profile();
    EXPECT_DOUBLE_EQ(p.hm_e, 120);
    EXPECT_GT(p.hm_f1, p.hm_e);
    EXPECT_GT(p.hm_f2, p.hm_f1);
    EXPECT_DOUBLE_EQ(p.nm_f2, 0.124 * 81);
    EXPECT_DOUBLE_EQ(p.a1, 4 * p.nm_f2);
    EXPECT_DOUBLE_EQ(p.b1_bot, 0.7 * p.b1_top);
    EXPECT_DOUBLE_EQ(p.be_bot, 5);
    EXPECT_GE(p.be_top, 7);
    for (const double thickness : {p.b2_bot, p.b1_top, p.h0}) EXPECT_GT(thickness, 0);
}

TEST(ProfileParameters, TheTopsideThicknessFollowsSolarActivityFromAprilToSeptemberOnly) {
    // The topside's two seasons: April to September take H0 from R12 and hmF2,
    // the other months from NmF2 and hmF2 / B2bot (the same in both
    // hemispheres). So R12 moves H0 in the first half only.
    for (int month = 1; month <= 12; ++month) {
        const bool summer_half = month >= 4 && month <= 9;
        const double quiet = profile_parameters(month, 10, 9, 5, 3.5, 3.2, 60).h0;
        const double active = profile_parameters(month, 150, 9, 5, 3.5, 3.2, 60).h0;
        if (summer_half)
            EXPECT_GT(quiet, active * 1.05) << "month " << month << " is in the April-September half";
        else
            EXPECT_EQ(quiet, active) << "month " << month << " is in the October-March half";
        EXPECT_GT(active, 0) << "month " << month;
    }
}

// The thickness H (km) of the topside's Epstein layer at dh km above the F2
// peak, read back from the density: N / (4 N0) = e / (1 + e)^2, e = exp(dh / H).
double topside_thickness(const DensityProfile& p, double dh) {
    const double peak = 1e11;
    const double ratio = topside_density(p, peak, p.hm_f2 + dh) / (4 * peak);
    const double e = ((1 - 2 * ratio) + std::sqrt(1 - 4 * ratio)) / (2 * ratio);
    return dh / std::log(e);
}

TEST(ProfileDensity, TheTopsideThicknessGrowsFromH0WithGradientOneEighthTowards101H0) {
    // H = H0 (1 + r g dh / (r H0 + g dh)), g = 0.125, r = 100: H grows by g per
    // km at the peak and tends to (1 + r) H0 far above, reaching half of that
    // growth, 51 H0, at dh = r H0 / g.
    for (const DensityProfile& p : {daytime_profile(), profile_parameters(1, 10, 3, 1e-20, 0.7, 3.0, -30)}) {
        const double h0 = p.h0;
        EXPECT_NEAR(topside_thickness(p, 1e-3), h0, 1e-3 * h0) << "H0 " << h0;
        EXPECT_NEAR((topside_thickness(p, 20) - topside_thickness(p, 10)) / 10, 0.125, 0.002) << "H0 " << h0;
        EXPECT_NEAR(topside_thickness(p, 100 * h0 / 0.125), 51 * h0, 1e-6 * h0) << "H0 " << h0;
    }
}

TEST(ProfileDensity, BottomsideAndTopsideMeetAtTheF2Peak) {
    const DensityProfile p = daytime_profile();
    const PeakedProfile peaked(p);
    const double peak = bottomside_density(p, p.hm_f2);
    EXPECT_EQ(peaked.peak_density, peak);
    EXPECT_DOUBLE_EQ(topside_density(p, peak, p.hm_f2), peak);
    EXPECT_DOUBLE_EQ(profile_density(peaked, p.hm_f2), peak);
    EXPECT_NEAR(profile_density(peaked, p.hm_f2 + 1e-6), peak, peak * 1e-9);
    // The peak density is the F2 amplitude's share plus what the lower layers add there.
    EXPECT_NEAR(peak, 1e11 * p.nm_f2, 0.05 * 1e11 * p.nm_f2);
    EXPECT_LT(profile_density(peaked, p.hm_f2 + 50), peak);
    EXPECT_LT(profile_density(peaked, p.hm_f2 - 50), peak);
}

TEST(ProfileDensity, TheTailBelow100KmContinuesValueAndSlopeAndStaysPositive) {
    for (const DensityProfile& p : {daytime_profile(), profile_parameters(1, 10, 3, 1e-20, 0.7, 3.0, -30)}) {
        const double at_100 = bottomside_density(p, 100);
        EXPECT_NEAR(bottomside_density(p, 100 - 1e-9), at_100, at_100 * 1e-9);
        // The slope matches that of the layers at 100 km, up to the sharpening
        // factor of the E and F1 terms, which the tail leaves out.
        const double slope_below = (at_100 - bottomside_density(p, 99.999)) / 0.001;
        const double slope_above = (bottomside_density(p, 100.001) - at_100) / 0.001;
        EXPECT_NEAR(slope_below, slope_above, 0.05 * slope_above);
        double previous = at_100;
        for (double h = 99; h >= 60; h -= 1) {
            const double density = bottomside_density(p, h);
            EXPECT_GT(density, 0) << h;
            EXPECT_LT(density, previous) << h;
            previous = density;
        }
    }
}

}  // namespace
}  // namespace tavo

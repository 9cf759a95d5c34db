#include "phase/equivalent_layer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "magnetic_field/util_mag.h"
#include "phase/phase.h"

namespace tavo {
namespace {

using std::numbers::pi;

constexpr double earth_radius_m = 6371200.0;

TEST(FluctuationRatio, BandsEdgesAndTapers) {
    struct Case {
        float corrected_latitude, height_from_peak, local_time;
        double expected;
    };
    const double quarter = 0.25;
    const Case cases[] = {
        {0.0f, 0.0f, 23.5f, quarter},                                    // peak of the equatorial band
        {72.5f, 0.0f, 23.5f, quarter},                                   // peak of the northern band
        {-72.5f, 0.0f, 23.5f, quarter},                                  // peak of the southern band
        {10.0f, 0.0f, 23.5f, quarter * std::cos(pi / 4)},                // halfway into the equatorial band
        {-10.0f, 0.0f, 23.5f, quarter * std::cos(pi / 4)},
        {20.0f, 0.0f, 23.5f, 0.01},                                      // the edge belongs to mid latitudes
        {-20.0f, 0.0f, 23.5f, 0.01},
        {19.99f, 0.0f, 23.5f, quarter * std::cos(pi / 2 * 19.99 / 20)},  // nearly 0 just inside
        {55.0f, 0.0f, 23.5f, 0.01},
        {-55.0f, 0.0f, 23.5f, 0.01},
        {55.01f, 0.0f, 23.5f, quarter * std::cos(pi / 2 * (55.01 - 72.5) / 17.5)},
        {40.0f, 0.0f, 23.5f, 0.01},
        {0.0f, 50000.0f, 23.5f, quarter * std::cos(pi / 4)},             // height taper
        {0.0f, -50000.0f, 23.5f, quarter * std::cos(pi / 4)},
        {0.0f, 0.0f, 1.0f, quarter * std::cos(pi / 2 * 1.5 / 4.5)},      // after midnight
        {0.0f, 0.0f, 21.0f, quarter * std::cos(pi / 2 * 2.5 / 4.5)},     // before midnight
        {40.0f, 0.0f, 3.99f, 0.01 * std::cos(pi / 2 * 4.49 / 4.5)},      // fading at 4 h
        {40.0f, 0.0f, 19.01f, 0.01 * std::cos(pi / 2 * 4.49 / 4.5)},     // and at 19 h
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(fluctuation_ratio(c.corrected_latitude, c.height_from_peak, c.local_time), c.expected,
                    1e-6 * quarter)
            << "c " << c.corrected_latitude << " dh " << c.height_from_peak << " t " << c.local_time;
    }
}

TEST(FluctuationRatio, NightOnly) {
    for (const float t : {4.0f, 4.5f, 12.0f, 19.0f}) EXPECT_FALSE(irregularities_active(t)) << t;
    for (const float t : {0.0f, 3.99f, 19.01f, 23.5f}) EXPECT_TRUE(irregularities_active(t)) << t;
}

// A table whose corrected latitude is the same everywhere away from the poles.
CorrectedGeomagneticTable uniform_table(float corrected_latitude) {
    CorrectedGeomagneticTable table;
    for (std::size_t i = 0; i < table.size(); i += 2) {
        table[i] = corrected_latitude;
        table[i + 1] = 100.0f;
    }
    return table;
}

// Points above (latitude 0, longitude 0) at the given heights (m).
std::vector<double> vertical_path(const std::vector<double>& heights) {
    std::vector<double> path;
    for (const double height : heights) {
        for (const double value : {earth_radius_m + height, 0.0, 0.0, 9.0, 9.0, 9.0}) path.push_back(value);
    }
    return path;
}

struct LayerResult {
    float screen_distance, phase_variance;
};

LayerResult call_eqlayer(const std::vector<double>& path, const std::vector<float>& density, float local_time,
                         float wave_number, const CorrectedGeomagneticTable& table) {
    const int n = static_cast<int>(density.size());
    LayerResult result{-1.0f, -1.0f};
    EQLAYER(&n, &local_time, &result.screen_distance, &result.phase_variance, path.data(), density.data(),
            &wave_number, table.data());
    return result;
}

constexpr float l1_wave_number = static_cast<float>(2 * pi * 1575.42e6 / 3.0e8);

TEST(Eqlayer, VarianceFollowsTheLayerModel) {
    // Receiver on the ground, the peak at 300 km, one point 50 km above it.
    const auto table = uniform_table(0.0f);
    const std::vector<float> density = {1e9f, 1e12f, 5e11f};
    const auto path = vertical_path({0.0, 300000.0, 350000.0});
    const LayerResult layer = call_eqlayer(path, density, 23.5f, l1_wave_number, table);

    const double wavelength = 2 * pi / l1_wave_number;
    const double scattering = 2.82e-15 * wavelength;
    const double peak_term = 300000.0 * std::pow(0.25 * 1e12, 2);
    const double upper_term = 50000.0 * std::pow(0.25 * std::cos(pi / 4) * 5e11, 2);
    const double expected = scattering * scattering * 500.0 * (peak_term + upper_term) * 2 / pi;
    EXPECT_NEAR(layer.phase_variance, expected, 1e-5 * expected);
    EXPECT_FLOAT_EQ(layer.screen_distance, 300000.0f);
}

TEST(Eqlayer, DaytimeGivesNoVarianceButTheDistance) {
    const auto table = uniform_table(0.0f);
    const std::vector<float> density = {1e9f, 1e12f, 5e11f};
    const auto path = vertical_path({0.0, 300000.0, 350000.0});
    for (const float t : {4.0f, 8.0f, 12.0f, 19.0f}) {
        const LayerResult layer = call_eqlayer(path, density, t, l1_wave_number, table);
        EXPECT_EQ(layer.phase_variance, 0.0f) << t;
        EXPECT_FLOAT_EQ(layer.screen_distance, 300000.0f) << t;
    }
    for (const float t : {3.99f, 19.01f}) {
        EXPECT_GT(call_eqlayer(path, density, t, l1_wave_number, table).phase_variance, 0.0f) << t;
    }
}

TEST(Eqlayer, EqualPeaksKeepTheEarlierPoint) {
    const auto table = uniform_table(0.0f);
    const std::vector<float> density = {1e9f, 1e12f, 1e12f, 1e10f};
    const auto path = vertical_path({0.0, 250000.0, 320000.0, 400000.0});
    EXPECT_FLOAT_EQ(call_eqlayer(path, density, 23.0f, l1_wave_number, table).screen_distance, 250000.0f);
}

TEST(Eqlayer, PeakAtTheReceiverCentresTheLayerThere) {
    // Receiver at 300 km with the largest density: the screen sits at the
    // receiver; a point 60 km above contributes, one 150 km above does not.
    const auto table = uniform_table(0.0f);
    const std::vector<float> density = {1e12f, 5e11f, 5e11f};
    const LayerResult near = call_eqlayer(vertical_path({300000.0, 360000.0, 450000.0}), density, 23.5f,
                                          l1_wave_number, table);
    EXPECT_EQ(near.screen_distance, 0.0f);
    const LayerResult alone = call_eqlayer(vertical_path({300000.0, 360000.0}), {1e12f, 5e11f}, 23.5f,
                                           l1_wave_number, table);
    EXPECT_GT(near.phase_variance, 0.0f);
    // The point above the layer adds nothing, although its step is counted.
    EXPECT_EQ(near.phase_variance, alone.phase_variance);
}

TEST(Eqlayer, LayerBoundariesAreOutside) {
    // Points exactly 100 km above and below the peak would add a tiny but
    // non-zero amount (the taper is cos(pi/2) in floats) if they counted.
    const auto table = uniform_table(0.0f);
    for (const double offset : {100000.0, -100000.0}) {
        const LayerResult layer = call_eqlayer(vertical_path({300000.0, 300000.0 + offset}), {1e12f, 1e11f}, 23.5f,
                                               l1_wave_number, table);
        EXPECT_EQ(layer.phase_variance, 0.0f) << offset;
    }
}

TEST(Eqlayer, MidLatitudesAreWeakerThanTheBands) {
    const std::vector<float> density = {1e9f, 1e12f, 5e11f};
    const auto path = vertical_path({0.0, 300000.0, 350000.0});
    const float equatorial = call_eqlayer(path, density, 23.5f, l1_wave_number, uniform_table(0.0f)).phase_variance;
    const float middle = call_eqlayer(path, density, 23.5f, l1_wave_number, uniform_table(40.0f)).phase_variance;
    // The variance goes with the square of the fluctuation ratio: (0.01 / 0.25)^2.
    EXPECT_NEAR(middle / equatorial, 0.0016, 1e-8);
}

// A straight path from the ground at (latitude 0, longitude 0) rising at
// `elevation_deg` towards the east along the equator, sampled every `step`
// metres of length on both sides of the point at height `peak_height` (m),
// where the density is a little higher than the uniform density elsewhere.
struct StraightPath {
    std::vector<double> path;
    std::vector<float> density;
};

StraightPath straight_path_through_layer(double elevation_deg, double peak_height, double step) {
    const double e = elevation_deg * pi / 180;
    const double r = earth_radius_m;
    const double peak_length = std::sqrt(std::pow(r + peak_height, 2) - std::pow(r * std::cos(e), 2)) - r * std::sin(e);
    // Far enough either side to cross the whole layer, 100 km above and below the peak.
    const int half = static_cast<int>(160000.0 / std::sin(e) / step);
    StraightPath straight;
    const auto add = [&](double length, float density) {
        for (const double value : {r + length * std::sin(e), length * std::cos(e), 0.0, 9.0, 9.0, 9.0})
            straight.path.push_back(value);
        straight.density.push_back(density);
    };
    add(0.0, 1e9f);
    for (int j = -half; j <= half; ++j) add(peak_length + j * step, j == 0 ? 1.001e12f : 1e12f);
    return straight;
}

TEST(Eqlayer, SlantPathsCountTheirLengthThroughTheLayer) {
    // Through a layer of uniform strength the variance grows with the length
    // of path inside it: on a spherical Earth the chord between the heights
    // 250 and 450 km, against 200 km straight up (about sec(chi) at the
    // 350 km peak, chi the zenith angle there: 2.48 at 15 degrees).
    const auto table = uniform_table(0.0f);
    const double peak_height = 350000.0, step = 500.0;
    const StraightPath vertical = straight_path_through_layer(90.0, peak_height, step);
    const float vertical_variance =
        call_eqlayer(vertical.path, vertical.density, 23.5f, l1_wave_number, table).phase_variance;
    ASSERT_GT(vertical_variance, 0.0f);
    const double r = earth_radius_m;
    for (const double elevation_deg : {15.0, 30.0, 60.0}) {
        const double e = elevation_deg * pi / 180;
        const auto length_to = [&](double height) {
            return std::sqrt(std::pow(r + height, 2) - std::pow(r * std::cos(e), 2)) - r * std::sin(e);
        };
        const double expected = (length_to(peak_height + 100000.0) - length_to(peak_height - 100000.0)) / 200000.0;
        const StraightPath slant = straight_path_through_layer(elevation_deg, peak_height, step);
        const LayerResult layer = call_eqlayer(slant.path, slant.density, 23.5f, l1_wave_number, table);
        EXPECT_NEAR(layer.phase_variance / vertical_variance / expected, 1.0, 0.05)
            << "elevation " << elevation_deg << ": ratio " << layer.phase_variance / vertical_variance
            << ", path-length ratio " << expected;
        EXPECT_NEAR(layer.screen_distance, length_to(peak_height), 1.0) << "elevation " << elevation_deg;
    }
}

}  // namespace
}  // namespace tavo

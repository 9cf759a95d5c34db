// Mean effects along a link: the ray loop and its end test, the Faraday
// increment, the antenna gains, the link budget and the Doppler shift.
#include <gtest/gtest.h>

#include <cmath>

#include "link/mean_effects.h"
#include "magnetic_field/magnetic_field.h"
#include "scenario/scenario.h"

namespace tavo {
namespace {

// A uniform ionosphere: the ray goes straight and the TEC is N times the path.
class UniformIonosphere final : public ElectronDensitySource {
public:
    explicit UniformIonosphere(double density) : density_(density) {}
    double electron_density(double, double, double, int, double, double) override { return density_; }

private:
    double density_;
};

constexpr float l1_hz = 1.57542e9f;

LinkGeometry vertical_link(float transmitter_altitude_km) {
    const StationFrame station = station_frame(10.0f, 20.0f, 0.0f);
    return link_geometry(station, {transmitter_position_given, 10.0f, 20.0f, transmitter_altitude_km, 0, 0},
                         wave_number(l1_hz), 5.0f);
}

MeanEffects trace(const LinkGeometry& geometry, double density, RayPath& path) {
    UniformIonosphere ionosphere(density);
    GeomagneticField no_field;
    const LinkConditions conditions{{1, 150.0f, 12.0f, wave_number(l1_hz)}, l1_hz, 2004.0f};
    return trace_mean_effects(geometry, conditions, ionosphere, no_field, path);
}

TEST(MeanEffects, UniformIonosphereGivesStraightRayAndTecOfThePath) {
    const LinkGeometry geometry = vertical_link(20000.0f);
    RayPath path;
    const double density = 1e11;
    const MeanEffects effects = trace(geometry, density, path);
    // 20000 km in steps of 15 km: 1334 steps, the last one cut at the plane.
    EXPECT_EQ(path.point_count, 1 + 1334);
    EXPECT_NEAR(effects.pseudo_range_m, geometry.distance_m, 1.0);
    // Only the rounding of the 32-bit ray state bends it (metres over 20000 km).
    EXPECT_NEAR(effects.angular_deviation_mrad, 0.0f, 1e-2);
    const double tec_integral = density * geometry.distance_m;
    EXPECT_NEAR(effects.tec_units, tec_integral / 1e16, 1e-4 * tec_integral / 1e16);
    // Delay and phase follow from the TEC integral exactly as printed.
    const float integral = effects.tec_units * 1e16f;
    EXPECT_NEAR(effects.range_delay_m, 40.0f * integral / (l1_hz * l1_hz), 1e-4 * effects.range_delay_m);
    EXPECT_NEAR(effects.phase_rad, 8.46e-7f * integral / l1_hz, 1e-4 * effects.phase_rad);
    EXPECT_EQ(effects.faraday_rotation_deg, 0.0f);  // no field
    EXPECT_EQ(path.density[0], 0.0f);
    EXPECT_FLOAT_EQ(path.density[1], static_cast<float>(density));
}

TEST(MeanEffects, TransmitterBelowTheCeilingEndsAtItsPlane) {
    const LinkGeometry geometry = vertical_link(400.0f);
    RayPath path;
    const MeanEffects effects = trace(geometry, 0.0, path);
    EXPECT_EQ(path.point_count, 1 + 27);  // 400 km / 15 km, rounded up
    EXPECT_NEAR(effects.pseudo_range_m, 400e3, 1.0);
    // The last column is the crossing of the plane, not a full step.
    const double* end = path.column(path.point_count - 1);
    EXPECT_NEAR(std::sqrt(end[0] * end[0] + end[1] * end[1] + end[2] * end[2]), (6371.2 + 400.0) * 1e3, 1.0);
    EXPECT_EQ(effects.tec_units, 0.0f);
}

TEST(MeanEffects, ThePathIsClearedBetweenLinks) {
    RayPath path;
    trace(vertical_link(20000.0f), 1e11, path);
    trace(vertical_link(400.0f), 1e11, path);
    EXPECT_EQ(path.point_count, 28);
    for (int point = 28; point < 1335; ++point) {
        ASSERT_EQ(path.column(point)[0], 0.0) << point;
        ASSERT_EQ(path.density[static_cast<std::size_t>(point)], 0.0f) << point;
    }
}

TEST(MeanEffects, TooLongARayStopsTheRun) {
    RayPath path;
    EXPECT_THROW(trace(vertical_link(200000.0f), 0.0, path), RayPathOverflow);
}

TEST(MeanEffects, FaradayIncrementOfTheLastChord) {
    RayPath path;
    // A chord of 15 km along x, from point 0 to point 1.
    path.columns[0] = 7e6;
    path.columns[6] = 7e6 + 15e3;
    path.density[1] = 1e12f;
    const float f = 1e9f;
    const float increment = faraday_increment(40000.0f, 60.0f, 1, 5e-5f, f, path);
    const double expected = 1e12 * 1.81e12 * 40000 * 1e-9 * (-std::cos(60.0 * M_PI / 180)) * 5e-5 / (1e9 * 1e9);
    EXPECT_NEAR(increment, expected, 1e-5 * std::fabs(expected));
    // Along z the sine of the inclination projects instead.
    path.columns[6] = 7e6;
    path.columns[8] = 15e3;
    const double along_z = 1e12 * 1.81e12 * 40000 * 1e-9 * (-std::sin(60.0 * M_PI / 180)) * 5e-5 / (1e9 * 1e9);
    EXPECT_NEAR(faraday_increment(40000.0f, 60.0f, 1, 5e-5f, f, path), along_z, 1e-5 * std::fabs(along_z));
}

TEST(MeanEffects, TransmitAntennaGains) {
    struct Case {
        float angle_deg;
        bool galileo;
        float gain_db;
    };
    const Case cases[] = {
        {0.0f, false, 12.7f},  {1.0f, false, 12.85f}, {2.0f, false, 13.0f}, {21.0f, false, 3.6f},
        {22.0f, false, 0.7f},  {22.5f, false, 0.0f},  {-1.0f, false, 0.0f}, {0.5f, true, 13.7f},
        {2.5f, true, 13.9f},   {15.0f, true, 13.5f},  {15.5f, true, 0.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(transmit_antenna_gain(c.angle_deg, c.galileo), c.gain_db, 1e-5) << c.angle_deg;
}

TEST(MeanEffects, ReceivedPowerOfAZenithLink) {
    const LinkGeometry geometry = vertical_link(20000.0f);
    const StationFrame station = station_frame(10.0f, 20.0f, 0.0f);
    const LinkBudget budget{20.0f, 0.5f, true, true, false};
    const double wavelength = 3e8 / l1_hz;
    const double free_space = 20 * std::log10(wavelength / (4 * M_PI * geometry.distance_m));
    // Both angles are 0: the boresight gain counts twice.
    EXPECT_NEAR(received_power(geometry, station.up, l1_hz, budget), 12.7 + 20.0 + 12.7 + free_space - 0.5, 1e-3);
    const LinkBudget no_patterns{20.0f, 0.5f, false, false, false};
    EXPECT_NEAR(received_power(geometry, station.up, l1_hz, no_patterns), 20.0 + free_space - 0.5, 1e-3);
}

TEST(MeanEffects, DopplerShiftOfAnApproachingTransmitter) {
    // Moving towards the station at 1 km/s: f v / c above the carrier.
    EXPECT_NEAR(doppler_shift({1, 0, 0}, {-1000, 0, 0}, wave_number(l1_hz)), 1000.0 * l1_hz / 3e8, 0.05);
    EXPECT_EQ(doppler_shift({1, 0, 0}, {0, 1000, 0}, wave_number(l1_hz)), 0.0f);
}

}  // namespace
}  // namespace tavo

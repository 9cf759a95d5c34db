// The delay terms beyond the first order, the bending of the ray and the
// pierce point of a link, against integrals and geometry of their own.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "ionosphere/electron_density_model.h"
#include "ionosphere/vertical_tec.h"
#include "link/link_effects.h"
#include "link/mean_effects.h"
#include "link/pierce_point.h"
#include "magnetic_field/magnetic_field.h"
#include "utilities/constants.h"
#include "utilities/ellipsoid.h"

namespace tavo {
namespace {

constexpr double pi = std::numbers::pi;
constexpr float l1_hz = 1.57542e9f, l2_hz = 1.2276e9f, l5_hz = 1.17645e9f;

// The constants of X = C_X N / f^2 and Y = C_Y B / f, from CODATA 2018 (SI):
// C_X = e^2 / (4 pi^2 eps0 m_e) = 2.5670e-38 / (39.478 * 8.8542e-12 * 9.1094e-31) = 80.616 m^3 s^-2,
// C_Y = e / (2 pi m_e) = 1.6022e-19 / (6.2832 * 9.1094e-31) = 2.7992e10 Hz/T.
constexpr double e_charge = 1.602176634e-19, m_electron = 9.1093837015e-31, eps0 = 8.8541878128e-12;
constexpr double c_x = e_charge * e_charge / (4 * pi * pi * eps0 * m_electron);
constexpr double c_y = e_charge / (2 * pi * m_electron);

std::string folder() { return std::string(TAVO_STAGE_BIN) + "/"; }

LinkSetup setup_at(float frequency_hz, int month, float flux, float ut_hours) {
    LinkSetup setup;
    setup.year = 2014;
    setup.month = month;
    setup.flux = flux;
    setup.ut_hours = ut_hours;
    setup.local_time_hours = ut_hours;
    setup.frequency_hz = frequency_hz;
    setup.transmitter_altitude_km = 20200;
    return setup;
}

LinkGeometry link_towards(const StationFrame& station, float elevation_deg, float azimuth_deg, float frequency_hz) {
    return link_geometry(station, {Placement::direction, 0, 0, 20200.0f, elevation_deg, azimuth_deg},
                         wave_number(frequency_hz), 0.0f);
}

class HigherOrder : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        coefficients_ = new IgrfCoefficientFile(IgrfCoefficientFile::read_program_folder(folder()));
    }
    static void TearDownTestSuite() {
        delete coefficients_;
        coefficients_ = nullptr;
    }
    LinkEffects effects_of(const LinkGeometry& geometry, const LinkSetup& setup) {
        return link_effects(geometry, setup, worker_);
    }

    static IgrfCoefficientFile* coefficients_;
    LinkWorker worker_{folder(), *coefficients_, 2014};
};
IgrfCoefficientFile* HigherOrder::coefficients_ = nullptr;

// The integrals of N B.u ds (u the upward unit of the line), of N^2 ds and of
// N B^2 (1 + cos^2 theta) ds straight up the line from `station` along `up`,
// with 1 km midpoints to 2000 km and 20 km above, to 20000 km.
struct StraightIntegrals {
    double field_along = 0, density_squared = 0, field_squared = 0;
};
StraightIntegrals straight_integrals(const Vector3& station, const Vector3& up, const LinkSetup& setup,
                                     ElectronDensitySource& ionosphere, GeomagneticField& field) {
    StraightIntegrals sums;
    double s = 0;
    while (s < 20000e3) {
        const double ds = s < 2000e3 ? 1e3 : 20e3;
        const double mid = s + ds / 2;
        s += ds;
        const double p[3] = {station[0] + mid * up[0], station[1] + mid * up[1], station[2] + mid * up[2]};
        const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        const double lat = std::asin(p[2] / r), lon = std::atan2(p[1], p[0]);
        const double n = ionosphere.electron_density(r / 1000 - earth_radius_km, lat * 180 / pi, lon * 180 / pi,
                                                     setup.month, setup.flux, setup.ut_hours);
        if (n == 0) continue;
        const SphericalFieldComponents b = field.spherical_field(static_cast<float>(r / 1000),
                                                                 static_cast<float>(lat * 180 / pi),
                                                                 static_cast<float>(lon * 180 / pi), 2014.0f);
        // East, north and outward units of the point.
        const double east[3] = {-std::sin(lon), std::cos(lon), 0};
        const double north[3] = {-std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon), std::cos(lat)};
        const double out[3] = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
        double along = 0;
        for (int k = 0; k < 3; ++k) along += (b.radial_nt * out[k] - b.theta_nt * north[k] + b.phi_nt * east[k]) * up[k];
        along *= 1e-9;
        const double magnitude2 =
            1e-18 * (double(b.radial_nt) * b.radial_nt + double(b.theta_nt) * b.theta_nt + double(b.phi_nt) * b.phi_nt);
        sums.field_along += n * along * ds;
        sums.density_squared += n * n * ds;
        sums.field_squared += n * (magnitude2 + along * along) * ds;
    }
    return sums;
}

TEST_F(HigherOrder, TheTermsOfAVerticalRayAreTheIntegralsOfTheModelsDensityAndField) {
    // The wave travels down: the group delay's field term X Y cos(theta) is
    // positive where the field points down (north of the dip equator).
    struct Case {
        const char* what;
        float latitude_deg, longitude_deg;
        int month;
        float ut_hours;
    };
    const Case cases[] = {{"45 N by day", 45.0f, 10.0f, 6, 12.0f},
                          {"35 S in the afternoon", -35.0f, 150.0f, 12, 5.0f},
                          {"65 N at noon", 65.0f, 20.0f, 3, 11.0f},
                          {"20 N in the evening", 20.0f, 280.0f, 9, 23.0f}};
    ElectronDensityModel ionosphere(folder());
    GeomagneticField field;
    field.init_geomagnetic_field(*coefficients_, 2014.0f);
    for (const Case& c : cases) {
        const StationFrame station = station_frame(c.latitude_deg, c.longitude_deg, 0.0f);
        const LinkSetup setup = setup_at(l1_hz, c.month, 150.0f, c.ut_hours);
        const LinkEffects effects = effects_of(link_towards(station, 90.0f, 0.0f, l1_hz), setup);
        const StraightIntegrals sums = straight_integrals(station.position_m, station.up, setup, ionosphere, field);
        const double f = l1_hz;
        const double second = c_x * c_y * -sums.field_along / (f * f * f);
        EXPECT_NEAR(effects.higher_order.second_order_delay_m, second, 0.02 * std::abs(second)) << c.what;
        EXPECT_EQ(effects.higher_order.second_order_delay_m > 0, c.latitude_deg > 0) << c.what;
        const double third =
            (3.0 / 8 * c_x * c_x * sums.density_squared + 3.0 / 4 * c_x * c_y * c_y * sums.field_squared) /
            (f * f * f * f);
        EXPECT_NEAR(effects.higher_order.third_order_delay_m, third, 0.02 * third) << c.what;
        // A vertical ray does not bend.
        EXPECT_LT(std::abs(effects.higher_order.bending_excess_m), 1e-5) << c.what;
    }
}

TEST_F(HigherOrder, TheTermsScaleWithTheCarrierAsTheirPowers) {
    // A low link at the equatorial anomaly: the ray bends a little
    // differently at each carrier, well within a percent of the terms.
    const StationFrame station = station_frame(-5.8f, 324.8f, 0.0f);
    const LinkEffects l1 = effects_of(link_towards(station, 15.0f, 0.0f, l1_hz), setup_at(l1_hz, 3, 190.0f, 17.0f));
    for (const float f : {l2_hz, l5_hz}) {
        const LinkEffects other = effects_of(link_towards(station, 15.0f, 0.0f, f), setup_at(f, 3, 190.0f, 17.0f));
        const double ratio = l1_hz / static_cast<double>(f);
        EXPECT_NEAR(other.higher_order.second_order_delay_m / l1.higher_order.second_order_delay_m,
                    std::pow(ratio, 3), 0.01 * std::pow(ratio, 3)) << f;
        EXPECT_NEAR(other.higher_order.third_order_delay_m / l1.higher_order.third_order_delay_m,
                    std::pow(ratio, 4), 0.01 * std::pow(ratio, 4)) << f;
        // The bending is of the second order in the first-order term: 1/f^4.
        EXPECT_NEAR(other.higher_order.bending_excess_m / l1.higher_order.bending_excess_m, std::pow(ratio, 4),
                    0.05 * std::pow(ratio, 4)) << f;
    }
    // Of the size the literature gives at L-band for such a link: the
    // second-order term centimetres, the third-order term millimetres.
    EXPECT_GT(std::abs(l1.higher_order.second_order_delay_m), 0.005);
    EXPECT_LT(std::abs(l1.higher_order.second_order_delay_m), 0.1);
    EXPECT_GT(l1.higher_order.third_order_delay_m, 0.0003);
    EXPECT_LT(l1.higher_order.third_order_delay_m, 0.01);
}

TEST_F(HigherOrder, TheBendingGrowsTowardsTheHorizon) {
    const StationFrame station = station_frame(-5.8f, 324.8f, 0.0f);
    double previous_excess = 0, previous_change = 0;
    for (const float elevation : {60.0f, 30.0f, 15.0f, 5.0f}) {
        const LinkEffects e = effects_of(link_towards(station, elevation, 0.0f, l1_hz), setup_at(l1_hz, 3, 190.0f, 17.0f));
        EXPECT_GT(e.higher_order.bending_excess_m, previous_excess) << elevation;
        EXPECT_GT(e.higher_order.bending_delay_change_m, previous_change) << elevation;
        previous_excess = e.higher_order.bending_excess_m;
        previous_change = e.higher_order.bending_delay_change_m;
    }
    // Millimetres to centimetres at L1 near the horizon.
    EXPECT_GT(previous_excess, 5e-4);
    EXPECT_LT(previous_excess, 0.1);
}

// Plasma without gradients does not bend the ray: what is left is the
// 32-bit state's rounding, metres on each point, which must not add up.
class UniformIonosphere final : public ElectronDensitySource {
public:
    double electron_density(double, double, double, int, double, double) override { return 1e12; }
};

TEST(Bending, AStraightRayHasNone) {
    const StationFrame station = station_frame(30.0f, 40.0f, 0.0f);
    for (const float elevation : {10.0f, 45.0f}) {
        const LinkGeometry geometry = link_towards(station, elevation, 120.0f, l1_hz);
        UniformIonosphere ionosphere;
        GeomagneticField no_field;
        RayPath path;
        HigherOrderEffects higher_order;
        trace_mean_effects(geometry, {{1, 150.0f, 12.0f, wave_number(l1_hz)}, l1_hz, 2014.0f}, ionosphere, no_field,
                           path, &higher_order);
        EXPECT_LT(std::abs(higher_order.bending_excess_m), 1e-5) << elevation;
        EXPECT_LT(std::abs(higher_order.bending_delay_change_m), 1e-5) << elevation;
        // Without field only the N^2 term: 3/8 C_X^2 N^2 L / f^4.
        const double f = l1_hz;
        const double expected = 3.0 / 8 * c_x * c_x * 1e24 * geometry.distance_m / (f * f * f * f);
        EXPECT_NEAR(higher_order.third_order_delay_m, expected, 1e-3 * expected) << elevation;
        EXPECT_EQ(higher_order.second_order_delay_m, 0.0) << elevation;
    }
}

TEST(PiercePoint, LiesOnTheStraightLineAtTheShellHeight) {
    struct Case {
        const char* what;
        float latitude_deg, longitude_deg, altitude_km, elevation_deg, azimuth_deg, shell_km;
    };
    const Case cases[] = {{"zenith", 45.0f, 10.0f, 0.0f, 90.0f, 0.0f, 350.0f},
                          {"low towards the east", -5.8f, 324.8f, 0.0f, 10.0f, 90.0f, 350.0f},
                          {"a mountain station, low shell", 30.0f, 80.0f, 4.5f, 25.0f, 200.0f, 250.0f},
                          {"polar, high shell", 78.0f, 15.0f, 0.0f, 5.0f, 330.0f, 450.0f}};
    UniformIonosphere ionosphere;
    for (const Case& c : cases) {
        const StationFrame station = station_frame(c.latitude_deg, c.longitude_deg, c.altitude_km);
        const LinkGeometry geometry = link_towards(station, c.elevation_deg, c.azimuth_deg, l1_hz);
        const Vector3d s{station.position_m[0], station.position_m[1], station.position_m[2]};
        const Vector3 t_m = geometry.transmitter_position_m;
        const Vector3d t{t_m[0], t_m[1], t_m[2]};
        const PiercePoint point = pierce_point(s, t, c.shell_km, {3, 150.0f, 12.0f, 0.0f}, ionosphere);
        // The test's own crossing, by bisection along the line.
        const Vector3d u = normalised(difference(t, s));
        const double shell_m = (earth_radius_km + c.shell_km) * 1000.0;
        double low = 0, high = length(difference(t, s));
        for (int k = 0; k < 100; ++k) {
            const double mid = (low + high) / 2;
            (length(Vector3d{s[0] + mid * u[0], s[1] + mid * u[1], s[2] + mid * u[2]}) < shell_m ? low : high) = mid;
        }
        const Vector3d p{s[0] + low * u[0], s[1] + low * u[1], s[2] + low * u[2]};
        const GeodeticPosition geodetic =
            geodetic_position({static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])});
        EXPECT_NEAR(point.latitude_deg, geodetic.latitude_deg, 1e-4) << c.what;
        EXPECT_NEAR(point.longitude_deg, geodetic.longitude_deg, 1e-4) << c.what;
        EXPECT_EQ(point.shell_height_km, c.shell_km) << c.what;
        // Thin-shell mapping: sin z' = |S| sin z / (R + h), z the zenith angle at the station's radius.
        const double cos_z = dot(normalised(s), u);
        const double sin_shell = length(s) * std::sqrt(1 - cos_z * cos_z) / shell_m;
        EXPECT_NEAR(point.mapping_factor, 1 / std::sqrt(1 - sin_shell * sin_shell), 1e-6) << c.what;
        // The uniform plasma's vertical TEC, above the point's spherical latitude.
        EXPECT_DOUBLE_EQ(point.vertical_tec_units,
                         vertical_tec(ionosphere, std::asin(p[2] / length(p)) * 180 / pi, geodetic.longitude_deg, 3,
                                      150.0, 12.0)) << c.what;
    }
    // A station above the shell sees no pierce point.
    const StationFrame high = station_frame(0.0f, 0.0f, 400.0f);
    const Vector3d s{high.position_m[0], high.position_m[1], high.position_m[2]};
    const Vector3 t_m = link_towards(high, 40.0f, 0.0f, l1_hz).transmitter_position_m;
    const PiercePoint none = pierce_point(s, {t_m[0], t_m[1], t_m[2]}, 350.0, {3, 150.0f, 12.0f, 0.0f}, ionosphere);
    EXPECT_TRUE(std::isnan(none.latitude_deg) && std::isnan(none.mapping_factor) && std::isnan(none.vertical_tec_units));
}

}  // namespace
}  // namespace tavo

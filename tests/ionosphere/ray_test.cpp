/*
 * Checks the ray equations first on density fields whose gradients are known by formula, then on
 * the real model. state_at turns a place and a direction into a RayState, three positions in
 * metres followed by three wave-vector components; ray_derivative gives its rate of change and
 * ray_step advances it in place and returns a density. FormulaDensity logs its queries in call
 * order, so the tests can check where the differences are taken as well as what comes out. The
 * last test sums the densities returned along a vertical ray and compares the sum with
 * vertical_tec.
 */
#include "ionosphere/ray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "ionosphere/ionosphere_fixture.h"
#include "ionosphere/vertical_tec.h"
#include "utilities/constants.h"
#include "utilities/text_and_statistics.h"

namespace tavo {
namespace {

constexpr double to_radians = std::numbers::pi / 180;
constexpr float ground_radius_m = earth_radius_km * 1000;

// A density field given by a formula of height (km), latitude and longitude
// (degrees), remembering where it was asked.
class FormulaDensity final : public ElectronDensitySource {
public:
    struct Point {
        double height_km, latitude_deg, longitude_deg;
    };
    explicit FormulaDensity(std::function<double(const Point&)> formula) : formula_(std::move(formula)) {}

    // Month, flux and time are ignored, so the field depends on position alone and its gradient is
    // exactly that of the formula.
    double electron_density(double height_km, double latitude_deg, double longitude_deg, int, double,
                            double) override {
        const Point point{height_km, latitude_deg, longitude_deg};
        queries.push_back(point);
        return formula_(point);
    }

    // In call order. One ray_derivative asks six times: north, south, east, west, then the upper
    // and the lower height.
    std::vector<Point> queries;

private:
    std::function<double(const Point&)> formula_;
};

// Month, flux, universal time and k0 = 2 pi f / c for GPS L1, about 33.0 rad/m. The speed is
// rounded to 3e8 here as in the expected values below, so that the two agree.
const RayConditions conditions{3, 150, 12, 2 * std::numbers::pi_v<float> * 1.57542e9f / 3e8f};

// A state at a height (km), latitude and longitude (degrees) with the wave
// vector k0 along a unit direction.
RayState state_at(double height_km, double latitude_deg, double longitude_deg, std::array<double, 3> direction) {
    // theta is the angle from the north pole: latitude 90 gives theta = 0 and puts the point on
    // the z axis.
    const double r = (earth_radius_km + height_km) * 1000, theta = (90 - latitude_deg) * to_radians,
                 lambda = longitude_deg * to_radians;
    // Near 6.7e6 m neighbouring 32-bit floats lie 0.5 m apart, which is why the position checks
    // below allow metres or small angles.
    return {static_cast<float>(r * std::sin(theta) * std::cos(lambda)),
            static_cast<float>(r * std::sin(theta) * std::sin(lambda)), static_cast<float>(r * std::cos(theta)),
            static_cast<float>(conditions.k0 * direction[0]), static_cast<float>(conditions.k0 * direction[1]),
            static_cast<float>(conditions.k0 * direction[2])};
}

TEST(RayStep, AConstantDensityGivesAStraightRay) {
    FormulaDensity constant([](const FormulaDensity::Point&) { return 4e11; });
    // Three components of this size give a unit vector, 3 s^2 = 1. A step of 5e-5 s covers 15 km,
    // so each coordinate changes by about 8.66 km.
    const double s = std::sqrt(1.0 / 3);
    RayState state = state_at(350, 30, 40, {s, -s, s});
    const RayState start = state;
    const float step = 5e-5f;
    EXPECT_FLOAT_EQ(ray_step(step, state, conditions, constant), 4e11f);
    // 25 = 4 x 6 + 1: four derivatives of six queries each, and one density at the new point.
    EXPECT_EQ(constant.queries.size(), 25u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(state[k] - start[k], 3e8 * step * start[k + 3] / conditions.k0, 2.0) << k;
        // Differences of a constant field are exactly 0, so the wave vector must come back bit for
        // bit.
        EXPECT_EQ(state[k + 3], start[k + 3]) << k;
    }
}

// d(k)/dt of a gradient (electrons/m^3 per metre) in the ray equations.
double wave_vector_rate(double gradient) {
    // From omega^2 = c^2 k^2 + 4 pi^2 81 N follows dk/dt = -grad(omega) = -162 pi^2 grad(N) /
    // omega, with omega = k0 x 3e8. The minus sign turns the ray away from denser plasma. A
    // gradient of 1e6 electrons/m^3 per metre gives about -0.16 rad/m per second.
    return -(162 * pi * pi / (conditions.k0 * 3e8)) * gradient;
}

TEST(RayDerivative, PositionMovesAlongTheWaveVectorAtTheSpeedOfLight) {
    FormulaDensity constant([](const FormulaDensity::Point&) { return 1e12; });
    const RayState state = state_at(100, -20, 200, {0.6, 0, 0.8});
    const RayState derivative = ray_derivative(state, conditions, constant);
    for (std::size_t k = 0; k < 3; ++k) {
        // The direction (0.6, 0, 0.8) has length 1, so the expected velocity is (1.8e8, 0, 2.4e8)
        // m/s.
        EXPECT_NEAR(derivative[k], 3e8 * state[k + 3] / conditions.k0, 1e-3 * 3e8) << k;
        EXPECT_EQ(derivative[k + 3], 0) << k;
    }
}

TEST(RayDerivative, GradientsPointUpNorthAndEastOfThePoint) {
    // Fields growing by 1e9 electrons/m^3 per km up, per degree north and per degree east.
    const double rate = 1e9;
    struct Case {
        const char* direction;
        std::function<double(const FormulaDensity::Point&)> formula;
        std::array<double, 3> unit;  // the direction at latitude 30, longitude 60
        // A degree north is r x pi / 180, about 118 km at this height; a degree east is shorter by
        // cos(30), about 102 km, so the same rate per degree is a steeper gradient.
        double gradient;             // electrons/m^3 per metre
    };
    const double lat = 30 * to_radians, lon = 60 * to_radians, height = 400;
    const double r = (earth_radius_km + height) * 1000;
    const Case cases[] = {
        {"up", [&](const FormulaDensity::Point& p) { return rate * p.height_km; },
         {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)}, rate / 1000},
        {"north", [&](const FormulaDensity::Point& p) { return rate * p.latitude_deg; },
         {-std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon), std::cos(lat)}, rate / (r * to_radians)},
        {"east", [&](const FormulaDensity::Point& p) { return rate * p.longitude_deg; },
         {-std::sin(lon), std::cos(lon), 0}, rate / (r * std::cos(lat) * to_radians)},
    };
    for (const Case& c : cases) {
        FormulaDensity field(c.formula);
        const RayState derivative = ray_derivative(state_at(height, 30, 60, {0, 0, 1}), conditions, field);
        for (std::size_t k = 0; k < 3; ++k) {
            const double expected = wave_vector_rate(c.gradient * c.unit[k]);
            // The tolerance is a share of the whole gradient, not of the component, because some
            // components are 0, such as z for east.
            EXPECT_NEAR(derivative[k + 3], expected, 2e-3 * std::fabs(wave_vector_rate(c.gradient)) + 1e-12)
                << c.direction << " component " << k;
        }
    }
}

TEST(RayDerivative, DifferencePointsStopAtThePoleAndTheDateLineAndTheSpanShrinks) {
    struct Case {
        const char* where;
        double latitude, longitude;
        double south, north, west, east;  // where the differences are taken (degrees)
        double longitude_tolerance;       // a 32-bit position fixes the meridian only roughly near a pole
    };
    // The points lie one degree to each side unless that passes a limit: 89.5 + 1 is cut to 89.99,
    // -89.5 - 1 to -90, and 179.5 + 1 to 180. The other side stays put, so the span becomes about
    // 1.5 degrees.
    const Case cases[] = {
        {"near the north pole", 89.5, 30, 88.5, 89.99, 29, 31, 0.03},
        {"near the south pole", -89.5, 30, -90, -88.5, 29, 31, 0.03},
        {"east of the date line", 20, 179.5, 19, 21, 178.5, 180, 2e-3},
        {"west of the date line", 20, -179.5, 19, 21, -180, -178.5, 2e-3},
    };
    for (const Case& c : cases) {
        // Latitude and longitude gradients of 1e9 per degree: the spans used must be the clamped ones.
        FormulaDensity field([](const FormulaDensity::Point& p) { return 1e9 * (p.latitude_deg + p.longitude_deg); });
        const RayState state = state_at(300, c.latitude, c.longitude, {0, 0, 1});
        const RayState derivative = ray_derivative(state, conditions, field);
        // Must stop the test here, since q[0] to q[5] are read below.
        ASSERT_EQ(field.queries.size(), 6u);
        const auto& q = field.queries;
        EXPECT_NEAR(q[0].latitude_deg, c.north, 2e-3) << c.where;
        EXPECT_NEAR(q[1].latitude_deg, c.south, 2e-3) << c.where;
        EXPECT_NEAR(q[2].longitude_deg, c.east, c.longitude_tolerance) << c.where;
        EXPECT_NEAR(q[3].longitude_deg, c.west, c.longitude_tolerance) << c.where;
        EXPECT_NEAR(q[4].height_km - q[5].height_km, 10, 1e-3) << c.where;
        // North and east gradients then both equal 1e9 per degree of arc.
        const double r = (earth_radius_km + 300) * 1000, theta = (90 - c.latitude) * to_radians,
                     lambda = c.longitude * to_radians;
        // The division must use the shortened span. With a fixed 2 degrees, the case at longitude
        // 179.5 would give 1.5 / 2 = 0.75 of the east gradient, far outside the 0.5 % allowed.
        const double g_north = 1e9 / (r * to_radians), g_east = 1e9 / (r * std::sin(theta) * to_radians);
        // The local north vector times g_north plus the local east vector times g_east. The field
        // does not vary with height, so there is no upward part.
        const std::array<double, 3> expected{
            -std::cos(theta) * std::cos(lambda) * g_north - std::sin(lambda) * g_east,
            -std::cos(theta) * std::sin(lambda) * g_north + std::cos(lambda) * g_east, std::sin(theta) * g_north};
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(derivative[k + 3], wave_vector_rate(expected[k]), 5e-3 * std::fabs(wave_vector_rate(g_east)))
                << c.where << " component " << k;
    }
}

TEST(RayStep, OnThePolarAxisTheStepStillAdvances) {
    FormulaDensity field([](const FormulaDensity::Point& p) { return 1e11 * (1 + p.longitude_deg / 360 + p.height_km / 1000); });
    // With x = y = 0 the meridian is undefined and sin(theta) is 0, so an east gradient divided by
    // r sin(theta) would not be finite and would spoil the whole state.
    RayState state{0, 0, ground_radius_m + 300e3f, conditions.k0, 0, 0};
    const float density = ray_step(5e-5f, state, conditions, field);
    EXPECT_TRUE(std::isfinite(density));
    // The first derivative sees meridian 90 on the axis and no east gradient.
    EXPECT_NEAR(field.queries[2].longitude_deg, 91, 1e-4);
    EXPECT_NEAR(field.queries[3].longitude_deg, 89, 1e-4);
    for (const float value : state) EXPECT_TRUE(std::isfinite(value));
    // 15 km along x, bent by no more than centimetres.
    EXPECT_NEAR(state[0], 3e8 * 5e-5, 1.0);
    EXPECT_NEAR(state[1], 0, 0.05);
}

TEST(RayStep, WesternPointsAreSeenAsLongitudesAbove180AndBelow0OfTheSameMeridian) {
    FormulaDensity field([](const FormulaDensity::Point&) { return 1e11; });
    RayState state = state_at(500, 10, -30, {0, 0, 1});
    // The step is only 30 m. The first query belongs to a derivative, which uses longitudes from
    // -180 to 180; the last is the density at the new point, given as 330 = -30 + 360. A density
    // source must accept both forms.
    ray_step(1e-7f, state, conditions, field);
    EXPECT_NEAR(field.queries.front().longitude_deg, -30, 1e-3);
    EXPECT_NEAR(field.queries.back().longitude_deg, 330, 1e-3);
}

TEST(RayStep, AVerticalRayThroughTheModelCollectsItsVerticalTec) {
    ElectronDensityModel model(testing::make_program_folder("vertical_ray"));
    const double latitude = 35, longitude = 20;
    // Starts on the ground with the wave vector along the local vertical, the unit vector from the
    // Earth's centre through the point.
    RayState state = state_at(0, latitude, longitude,
                              {std::cos(latitude * to_radians) * std::cos(longitude * to_radians),
                               std::cos(latitude * to_radians) * std::sin(longitude * to_radians),
                               std::sin(latitude * to_radians)});
    const float step = 5e-5f;
    double tec = 0;
    while (std::sqrt(state[0] * state[0] + state[1] * state[1] + state[2] * state[2]) / 1000 - earth_radius_km <
           vertical_tec_top_km) {
        const float density = ray_step(step, state, conditions, model);
        // Density at the end of the step times its length, 3e8 x 5e-5 = 15 km: 1e12 electrons/m^3
        // adds 1.5e16 electrons/m^2.
        tec += density * 3e8 * step;
        // The returned density is the model's at the new point.
        const SphericalPosition p = CONVERT(state.data());
        EXPECT_NEAR(density, model.electron_density(p.height_km, p.latitude_deg, p.longitude_deg, conditions.month,
                                                    conditions.flux, conditions.universal_time_hours),
                    1e-4 * density + 1);
    }
    const double expected = vertical_tec(model, latitude, longitude, conditions.month, conditions.flux,
                                         conditions.universal_time_hours);
    // One TEC unit is 1e16 electrons/m^2. The 5 % allows for the coarse 15 km sum.
    EXPECT_NEAR(tec / 1e16, expected, 0.05 * expected);
    // The ray stays on its vertical: the bending of a GPS L1 ray is tiny.
    const SphericalPosition end = CONVERT(state.data());
    EXPECT_NEAR(end.latitude_deg, latitude, 0.01);
    EXPECT_NEAR(end.longitude_deg, longitude, 0.01);
}

}  // namespace
}  // namespace tavo

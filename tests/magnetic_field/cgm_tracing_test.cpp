// The corrected geomagnetic coordinates of the generator and of the shipped
// tables against a separate evaluation of the same definition: the potential
// of the field model summed in double precision, the field as its numerical
// gradient, the field line followed in fixed fractions of the radius to
// the centred dipole's equatorial plane, then the dipole line back to the
// sphere of 6371.2 km.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "corrected_geomagnetic_tracer.h"
#include "magnetic_field/magnetic_field.h"
#include "magnetic_field/util_mag.h"
#include "platform/text_file.h"

namespace tavo {
namespace {

const std::string data_folder = std::string(TAVO_SOURCE_DIR) + "/data/geophysical data/";
constexpr double pi = 3.14159265358979323846;
constexpr double reference_radius_km = 6371.2;

struct Vec {
    double x, y, z;
    Vec operator+(const Vec& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec operator-(const Vec& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec operator*(double s) const { return {x * s, y * s, z * s}; }
    double dot(const Vec& o) const { return x * o.x + y * o.y + z * o.z; }
    double length() const { return std::sqrt(dot(*this)); }
    Vec cross(const Vec& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
};

// The model of one epoch as plain Gauss coefficients (nT) at that time.
class ReferenceModel {
public:
    ReferenceModel(const IgrfCoefficientFile& file, double time) {
        const IgrfBlock& block = *file.block_for(static_cast<float>(time));
        for (int n = 1; n <= 10; ++n)
            for (int m = 0; m <= n; ++m)
                schmidt_[n][m] = m == 0 ? 1.0 : std::sqrt(2.0 * std::tgamma(n - m + 1.0) / std::tgamma(n + m + 1.0));
        for (const IgrfCoefficientLine& line : block.lines) {
            g_[line.degree][line.order] = line.g + (time - block.epoch) * line.g_rate;
            h_[line.degree][line.order] = line.h + (time - block.epoch) * line.h_rate;
        }
        north_axis_ = Vec{-g_[1][1], -h_[1][1], -g_[1][0]} * (1.0 / Vec{g_[1][1], h_[1][1], g_[1][0]}.length());
        // Dipole longitude 0 on the half meridian of the geographic south pole.
        const Vec south{0, 0, -1};
        const Vec towards_south = south - north_axis_ * south.dot(north_axis_);
        x_axis_ = towards_south * (1.0 / towards_south.length());
        y_axis_ = north_axis_.cross(x_axis_);
    }

    // Magnetic potential (nT km) at an Earth-fixed point (km).
    double potential(const Vec& p) const {
        const double r = p.length();
        const double cos_theta = p.z / r, sin_theta = std::sqrt(p.x * p.x + p.y * p.y) / r;
        const double phi = std::atan2(p.y, p.x);
        double sum = 0;
        for (int m = 0; m <= 10; ++m) {
            const double c = std::cos(m * phi), s = std::sin(m * phi);
            // Unnormalised P(n, m) by the recursion in n, from P(m, m).
            double p_mm = 1;
            for (int k = 1; k <= m; ++k) p_mm *= (2.0 * k - 1) * sin_theta;
            double previous = 0, current = p_mm;
            for (int n = m; n <= 10; ++n) {
                if (n > m) {
                    const double next = ((2.0 * n - 1) * cos_theta * current - (n + m - 1.0) * previous) / (n - m);
                    previous = current;
                    current = next;
                }
                if (n >= 1)
                    sum += std::pow(reference_radius_km / r, n + 1) * schmidt_[n][m] * current *
                           (g_[n][m] * c + h_[n][m] * s);
            }
        }
        return reference_radius_km * sum;
    }

    // B = -grad V by central differences.
    Vec field(const Vec& p) const {
        constexpr double h = 1e-3;
        const auto d = [&](const Vec& e) { return -(potential(p + e * h) - potential(p - e * h)) / (2 * h); };
        return {d({1, 0, 0}), d({0, 1, 0}), d({0, 0, 1})};
    }

    const Vec& north_axis() const { return north_axis_; }
    const Vec& x_axis() const { return x_axis_; }
    const Vec& y_axis() const { return y_axis_; }

private:
    double g_[11][11] = {};
    double schmidt_[11][11] = {};  // Schmidt semi-normalisation of P(n, m)
    double h_[11][11] = {};
    Vec north_axis_{}, x_axis_{}, y_axis_{};
};

Vec ellipsoid_point(double latitude_deg, double longitude_deg) {
    const double a = 6378.137, b = 6356.7523142;
    const double lat = latitude_deg * pi / 180, lon = longitude_deg * pi / 180;
    const double e2 = 1 - b * b / (a * a);
    const double n = a / std::sqrt(1 - e2 * std::sin(lat) * std::sin(lat));
    return {n * std::cos(lat) * std::cos(lon), n * std::cos(lat) * std::sin(lon), n * (1 - e2) * std::sin(lat)};
}

// Corrected latitude and longitude (degrees) of a ground point outside the
// belt of the dip equator.
CorrectedGeomagnetic reference_corrected(const ReferenceModel& model, double latitude_deg, double longitude_deg) {
    Vec p = ellipsoid_point(latitude_deg, longitude_deg);
    const double side = p.dot(model.north_axis()) > 0 ? 1 : -1;
    const double upward = model.field(p).dot(p) < 0 ? -1 : 1;
    const auto slope = [&](const Vec& q) {
        const Vec b = model.field(q);
        return b * (upward / b.length());
    };
    for (int step = 0; step < 200000; ++step) {
        const double h = 0.005 * p.length();
        const Vec k1 = slope(p), k2 = slope(p + k1 * (h / 2)), k3 = slope(p + k2 * (h / 2)), k4 = slope(p + k3 * h);
        const Vec next = p + (k1 + k2 * 2 + k3 * 2 + k4) * (h / 6);
        const double before = p.dot(model.north_axis()) * side, after = next.dot(model.north_axis()) * side;
        if (after <= 0) {
            const Vec crossing = p + (next - p) * (before / (before - after));
            const double latitude = std::acos(std::sqrt(reference_radius_km / crossing.length())) * 180 / pi;
            double longitude =
                std::atan2(crossing.dot(model.y_axis()), crossing.dot(model.x_axis())) * 180 / pi;
            if (longitude < 0) longitude += 360;
            return {static_cast<float>(side * latitude), static_cast<float>(longitude)};
        }
        p = next;
    }
    ADD_FAILURE() << "the line from " << latitude_deg << " " << longitude_deg << " never crossed";
    return {};
}

double longitude_difference(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::fmin(d, 360.0 - d);
}

class CorrectedGeomagneticTracing : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        TextInput file = TextInput::open(data_folder + "igrf");
        coefficients_ = IgrfCoefficientFile::read(file);
    }
    static inline IgrfCoefficientFile coefficients_;
};

// Between 25 and 80 degrees from the magnetic equator, on both hemispheres.
struct Place {
    const char* name;
    double latitude, longitude;
};
const Place places[] = {
    {"Tromso", 69.66, 18.94},       {"Boulder", 40.0, 254.8},   {"60 N 270 E", 60.0, 270.0},
    {"40 S 0 E", -40.0, 0.0},       {"80 S 180 E", -80.0, 180.0}, {"Canberra", -35.3, 149.1},
    {"Hokkaido", 43.0, 141.3},      {"Moscow", 55.75, 37.6},    {"Antarctic Peninsula", -64.8, 296.0},
};
const int epochs[] = {1965, 1985, 2000, 2020, 2025};

TEST_F(CorrectedGeomagneticTracing, GeneratorAgreesWithTheSeparateTracer) {
    for (const int epoch : epochs) {
        const ReferenceModel model(coefficients_, epoch);
        CorrectedGeomagneticTracer tracer(coefficients_, static_cast<float>(epoch));
        for (const Place& place : places) {
            const CorrectedGeomagnetic expected = reference_corrected(model, place.latitude, place.longitude);
            const std::optional<CorrectedGeomagnetic> traced = tracer.traced(place.latitude, place.longitude);
            ASSERT_TRUE(traced.has_value()) << place.name << " " << epoch;
            EXPECT_NEAR(traced->latitude_deg, expected.latitude_deg, 0.2) << place.name << " " << epoch;
            EXPECT_LT(longitude_difference(traced->longitude_deg, expected.longitude_deg), 0.2)
                << place.name << " " << epoch << ": " << traced->longitude_deg << " against " << expected.longitude_deg;
        }
    }
}

TEST_F(CorrectedGeomagneticTracing, ShippedTablesAgreeWithTheSeparateTracerAtTheirNodes) {
    // Nodes next to the places above; at a node the interpolation gives the node.
    const Place nodes[] = {{"70 N 20 E", 70, 20},   {"40 N 250 E", 40, 250}, {"60 N 270 E", 60, 270},
                           {"40 S 0 E", -40, 0},    {"80 S 180 E", -80, 180}, {"34 S 150 E", -34, 150},
                           {"56 N 40 E", 56, 40},  {"64 S 300 E", -64, 300}};
    for (const int epoch : epochs) {
        TextInput file = TextInput::open(data_folder + "cglalo_" + std::to_string(epoch) + ".dat");
        const CorrectedGeomagneticTable table = RDCGDB(file);
        const ReferenceModel model(coefficients_, epoch);
        for (const Place& node : nodes) {
            const CorrectedGeomagnetic expected = reference_corrected(model, node.latitude, node.longitude);
            const CorrectedGeomagnetic shipped = CGLAL1(static_cast<float>(node.latitude),
                                                        static_cast<float>(node.longitude), table.data());
            EXPECT_NEAR(shipped.latitude_deg, expected.latitude_deg, 0.2) << node.name << " " << epoch;
            EXPECT_LT(longitude_difference(shipped.longitude_deg, expected.longitude_deg), 0.2)
                << node.name << " " << epoch;
        }
        // The polar caps end on the epoch's own poles.
        for (const double pole : {90.0, -90.0}) {
            const CorrectedGeomagnetic expected = reference_corrected(model, pole, 0.0);
            const CorrectedGeomagnetic shipped = CGLAL1(static_cast<float>(pole), 0.0f, table.data());
            EXPECT_NEAR(shipped.latitude_deg, expected.latitude_deg, 0.1) << pole << " " << epoch;
            EXPECT_LT(longitude_difference(shipped.longitude_deg, expected.longitude_deg), 0.2) << pole << " " << epoch;
        }
    }
}

TEST_F(CorrectedGeomagneticTracing, BeltOfTheDipEquatorIsLeftToTheTable) {
    // On the dip equator the field is horizontal: the line never reaches the
    // dipole's plane above the ground. Jicamarca (12 S 77 W) lies on it.
    CorrectedGeomagneticTracer tracer(coefficients_, 2000.0f);
    EXPECT_FALSE(tracer.traced(-12.0, 283.1).has_value());
    const double dip_equator = tracer.dip_equator_latitude(283.1, -30.0, 10.0);
    EXPECT_NEAR(dip_equator, -12.0, 1.5);
    EXPECT_FALSE(tracer.traced(dip_equator, 283.1).has_value());
}

TEST_F(CorrectedGeomagneticTracing, TableDoesNotDependOnTheNumberOfThreads) {
    const CorrectedGeomagneticTable one = CorrectedGeomagneticTracer::table(coefficients_, 1990.0f, 1);
    const CorrectedGeomagneticTable several = CorrectedGeomagneticTracer::table(coefficients_, 1990.0f, 5);
    EXPECT_TRUE(one == several);
}

}  // namespace
}  // namespace tavo

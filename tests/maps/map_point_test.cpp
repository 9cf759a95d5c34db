// One point of a map: the vertical link, its traced ray and its results.
#include "maps/map_point.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "link/geometry.h"
#include "link/geophysical_data.h"
#include "ionosphere/recent_profiles.h"
#include "ionosphere/vertical_tec.h"
#include "platform/text_file.h"
#include "scenario/scenario.h"
#include "utilities/constants.h"
#include "utilities/text_and_statistics.h"

namespace tavo {
namespace {

const std::string program_folder = std::string(TAVO_STAGE_BIN) + "/";
constexpr float l1_hz = 1.57542e9f;

MapConditions march_2001(float ut_hours, bool scintillations, const CorrectedGeomagneticTable* table = nullptr) {
    return {2001, 3, 180.0f, ut_hours, l1_hz, scintillations, table, fixed_text("", folder_text_width)};
}

double length(const Vector3& v) { return std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]); }

TEST(VerticalLink, GroundPointAndEndPointOnTheSameRadius) {
    struct Case {
        float latitude, longitude;
        Vector3 up;
    };
    const Case cases[] = {{0, 0, {1, 0, 0}},     {0, 90, {0, 1, 0}},      {0, -90, {0, -1, 0}},
                          {90, 40, {0, 0, 1}},   {-90, 0, {0, 0, -1}},   {45, 180, {-0.70710678f, 0, 0.70710678f}}};
    for (const Case& c : cases) {
        const VerticalLink link = vertical_link(c.latitude, c.longitude);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(link.ground_m[k], 6371.2e3 * c.up[k], 2.0) << c.latitude << " " << c.longitude;
            EXPECT_NEAR(link.end_m[k], 26371.2e3 * c.up[k], 8.0) << c.latitude << " " << c.longitude;
        }
    }
    // A negative longitude is the same place as its positive turn.
    const VerticalLink west = vertical_link(20, -75), east = vertical_link(20, 285);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(west.ground_m[k], east.ground_m[k]);
}

TEST(MapWaveNumber, OfTheCarrierAndOneForNoCarrier) {
    EXPECT_NEAR(map_wave_number(l1_hz), 2 * M_PI * 1.57542e9 / 3e8, 1e-4);
    EXPECT_EQ(map_wave_number(0.0f), 1.0f);
}

// A density given by height alone (electrons/m^3).
class LayeredIonosphere final : public ElectronDensitySource {
public:
    LayeredIonosphere(double bottom_km, double top_km, double density) : bottom_(bottom_km), top_(top_km), density_(density) {}
    double electron_density(double height_km, double, double, int, double, double) override {
        return height_km >= bottom_ && height_km < top_ ? density_ : 0.0;
    }

private:
    double bottom_, top_, density_;
};

class VerticalRayTest : public ::testing::Test {
protected:
    void SetUp() override {
        coefficients_ = std::make_unique<IgrfCoefficientFile>(IgrfCoefficientFile::read_program_folder(program_folder));
        field_.init_geomagnetic_field(*coefficients_, 2001.0f);
    }

    VerticalRay trace(ElectronDensitySource& ionosphere, float latitude, float longitude) {
        return trace_vertical_ray(latitude, longitude, march_2001(3.0f, false), ionosphere, field_, path_);
    }

    std::unique_ptr<IgrfCoefficientFile> coefficients_;
    GeomagneticField field_;
    RayPath path_;
};

TEST_F(VerticalRayTest, UniformPlasmaGivesDensityTimesLengthAndEndsOnTheEndPlane) {
    LayeredIonosphere uniform(-1.0, 1e9, 1e10);
    const VerticalRay ray = trace(uniform, 30, -60);
    // 20000 km of 1e10 electrons/m^3: 2e17 electrons/m^2, the last step cut at the end plane.
    EXPECT_NEAR(ray.tec_integral, 2e17, 2e17 * 1e-4);
    EXPECT_NEAR(path_.point_count, 20000.0 / 15.0 + 1.0, 1.0);
    const double* last = path_.column(path_.point_count - 1);
    const Vector3 end{static_cast<float>(last[0]), static_cast<float>(last[1]), static_cast<float>(last[2])};
    EXPECT_NEAR(length(end), 26371.2e3, 50.0);
    EXPECT_NEAR(length(end), length(vertical_link(30, -60).end_m), 50.0);
}

TEST_F(VerticalRayTest, FaradayRotationFromPlasmaAtEveryHeight) {
    // A slab of 1e12 electrons/m^3 at any height of the vertical path turns
    // the polarisation by K / f^2 N times the integral of B_up over the slab
    // (K = 2.365e4 SI, summed here on 1 km steps from the field model), to
    // within the 15 km steps of the ray at the slab's edges. No plasma, no
    // rotation.
    struct Case {
        double bottom_km, top_km;
    };
    for (const Case& c : {Case{200, 400}, Case{700, 900}, Case{3000, 3300}, Case{15000, 16000}}) {
        LayeredIonosphere slab(c.bottom_km, c.top_km, 1e12);
        const VerticalRay ray = trace(slab, 45, 10);
        EXPECT_NEAR(ray.tec_integral, 1e12 * (c.top_km - c.bottom_km) * 1e3, 1.6e16) << c.bottom_km;
        double integral = 0;
        for (double h = c.bottom_km + 0.5; h < c.top_km; h += 1.0)
            integral += 1e12 * field_.spherical_field(static_cast<float>(earth_radius_km + h), 45, 10, 2001.0f).radial_nt *
                        1e-9 * 1e3;
        const double expected = 2.3648e4 / (double(l1_hz) * l1_hz) * integral;
        EXPECT_NEAR(ray.faraday_rad, expected, (15.0 / (c.top_km - c.bottom_km)) * std::abs(expected)) << c.bottom_km;
    }
    LayeredIonosphere vacuum(0, 0, 0);
    EXPECT_EQ(trace(vacuum, 45, 10).faraday_rad, 0.0f);
}

TEST_F(VerticalRayTest, FaradayRotationFallsWithTheSquareOfTheFrequency) {
    LayeredIonosphere low(200.0, 400.0, 1e12);
    MapConditions conditions = march_2001(3.0f, false);
    const float at_l1 = trace_vertical_ray(45, 10, conditions, low, field_, path_).faraday_rad;
    conditions.frequency_hz = 2 * l1_hz;
    const float at_twice = trace_vertical_ray(45, 10, conditions, low, field_, path_).faraday_rad;
    EXPECT_NEAR(at_l1 / at_twice, 4.0, 1e-3);
}

// The model's densities, with the places every query asked about.
class RecordingIonosphere final : public ElectronDensitySource {
public:
    double electron_density(double height_km, double latitude_deg, double longitude_deg, int month, double flux,
                            double universal_time_hours) override {
        places.emplace_back(latitude_deg, longitude_deg);
        return model.electron_density(height_km, latitude_deg, longitude_deg, month, flux, universal_time_hours);
    }

    ElectronDensityModel model{program_folder};
    std::vector<std::pair<double, double>> places;
};

TEST_F(VerticalRayTest, TheProfilesOfAMapPointsRayAreBuiltAboutOncePerPlace) {
    // The places of real rays, asked again of the profiles a model keeps:
    // the hashed table behind the recent points must find nearly every
    // place asked before, however closely a ray's places lie together.
    for (const auto& [latitude, longitude] : {std::pair{-12.0f, -30.0f}, std::pair{46.0f, 8.0f}, std::pair{0.0f, 179.0f}}) {
        RecordingIonosphere recording;
        trace(recording, latitude, longitude);
        std::set<std::pair<std::uint64_t, std::uint64_t>> distinct;
        RecentProfiles profiles(default_recent_profiles);
        int builds = 0;
        const PeakedProfile any(DensityProfile{});
        for (const auto& [lat, lon] : recording.places) {
            distinct.emplace(std::bit_cast<std::uint64_t>(lat), std::bit_cast<std::uint64_t>(lon));
            profiles.point(lat, lon, 3, 180, 3, [&] {
                ++builds;
                return any;
            });
        }
        ASSERT_GT(distinct.size(), 50u) << latitude << " " << longitude;
        EXPECT_LE(builds, static_cast<int>(distinct.size() * 21 / 20))
            << "the ray over " << latitude << " " << longitude << " asked about " << recording.places.size()
            << " places, " << distinct.size() << " distinct, and " << builds << " profiles were built";
    }
}

class MapPointTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        TextInput file = TextInput::open(program_folder + "geophysical data/cglalo.dat");
        table_ = std::make_unique<CorrectedGeomagneticTable>(RDCGDB(file));
    }

    static inline std::unique_ptr<CorrectedGeomagneticTable> table_;
};

TEST_F(MapPointTest, TracedTecIsTheVerticalIntegralOfTheModel) {
    MapPointModels models(program_folder);
    struct Case {
        float latitude, longitude;
    };
    // At 4 h UT: local midnight over South America, noon over Asia, pre-dawn over Europe.
    for (const Case& c : {Case{-20, -60}, Case{10, 120}, Case{45, 0}, Case{-70, 150}}) {
        const MapPointPlace place{c.latitude, c.longitude, local_time_hours(4.0f, c.longitude)};
        const MapPointResult result = compute_map_point(place, march_2001(4.0f, false), models);
        const double expected = vertical_tec(models.ionosphere, c.latitude, c.longitude, 3, 180.0, 4.0);
        EXPECT_NEAR(result.tec_units, expected, 1e-3 * expected) << c.latitude << " " << c.longitude;
        EXPECT_EQ(result.s4, 0.0f);
        EXPECT_FALSE(result.layer_active);
    }
}

TEST_F(MapPointTest, ScintillationAtEquatorialNightNoneByDay) {
    MapPointModels models(program_folder);
    const MapConditions conditions = march_2001(2.0f, true, table_.get());
    const MapPointResult night = compute_map_point({-10, -60, 22.0f}, conditions, models);
    EXPECT_TRUE(night.layer_active);
    EXPECT_GT(night.s4, 0.1f);
    EXPECT_GT(night.sigma_phi_rad, 0.1f);
    const MapPointResult day = compute_map_point({-10, 120, 10.0f}, conditions, models);
    EXPECT_FALSE(day.layer_active);
    EXPECT_EQ(day.s4, 0.0f);
    EXPECT_EQ(day.sigma_phi_rad, 0.0f);
    EXPECT_GT(day.tec_units, 0.0f);
}

TEST_F(MapPointTest, EachPointDayAndCarrierItsOwnScreenAndRealisationsAveraged) {
    // The night point above: its screen follows from the point and the map's
    // instant and carrier, so another day of the month (the same ray
    // otherwise: the ionosphere takes the month) gives another S4, the same
    // map again the same one, and several realisations another mean.
    MapPointModels models(program_folder);
    const MapPointPlace place{-10, -60, 22.0f};
    MapConditions conditions = march_2001(2.0f, true, table_.get());
    conditions.day_of_month = 19;
    const MapPointResult first = compute_map_point(place, conditions, models);
    ASSERT_TRUE(first.layer_active);
    EXPECT_EQ(compute_map_point(place, conditions, models).s4, first.s4);
    MapConditions next_day = conditions;
    next_day.day_of_month = 20;
    const MapPointResult other = compute_map_point(place, next_day, models);
    EXPECT_EQ(other.tec_units, first.tec_units);
    EXPECT_NE(other.s4, first.s4);
    EXPECT_NE(other.sigma_phi_rad, first.sigma_phi_rad);
    EXPECT_NE(map_screen_identity(place, next_day), map_screen_identity(place, conditions));
    MapConditions averaged = conditions;
    averaged.screen_realisations = 4;
    const MapPointResult mean = compute_map_point(place, averaged, models);
    EXPECT_EQ(mean.tec_units, first.tec_units);
    EXPECT_NE(mean.s4, first.s4);
    EXPECT_GT(mean.s4, 0.1f);
}

TEST_F(MapPointTest, FaradayRotationIsTheIntegralOfDensityTimesTheVerticalField) {
    // 21 March 2014, 2 h UT, F10.7 180, L1: K / f^2 times the integral of
    // N B_up dh along the whole vertical path, from the ground to 20000 km
    // (K = 2.365e4 SI), summed here from the models' own density and field at
    // the points of the vertical line (on the sphere of radius 6371.2 km), on
    // a 0.25 km grid to 1000 km and a 2 km one above. The upward ray sees
    // B.ds = B_up ds: negative under a downward field (north of the dip
    // equator), positive under an upward one. The magnitudes of the path
    // below 600 km alone (3.85, 2.26, 0.72, 2.43 deg) were first found with
    // the field taken at the same latitudes and heights in its geodetic
    // frame, some km away: within 3 %; the whole path's, from this sum, are
    // 1.27, 1.19, 1.68 and 1.32 times those: the topside above 600 km adds
    // most where the night has emptied the F layer (30 S at 2 h local time).
    // The density model takes the dip latitudes of the map's date, blended
    // between 2010 and 2015.
    MapPointModels models(program_folder, default_recent_profiles, dip_latitude_files(table_epochs_around(2014.2)));
    const MapConditions conditions{2014, 3, 180.0f, 2.0f, l1_hz, false, nullptr, fixed_text("", folder_text_width)};
    struct Case {
        float latitude, longitude;
        double magnitude_deg;
    };
    for (const Case& c : {Case{30, -90, 4.91}, Case{0, 0, 2.68}, Case{-30, 0, 1.21}, Case{15, -30, 3.22}}) {
        models.field.init_geomagnetic_field(models.field_coefficients, 2014.0f);
        const auto sum = [&](double from_km, double to_km, double dh_km) {
            double part = 0;
            for (double h = from_km + dh_km / 2; h < to_km; h += dh_km) {
                const SphericalFieldComponents b = models.field.spherical_field(
                    static_cast<float>(earth_radius_km + h), c.latitude, c.longitude, 2014.0f);
                part += models.ionosphere.electron_density(h, c.latitude, c.longitude, 3, 180.0, 2.0) * b.radial_nt *
                        1e-9 * dh_km * 1e3;
            }
            return part;
        };
        const double integral = sum(0, 1000, 0.25) + sum(1000, map_end_altitude_km, 2.0);
        const double expected_deg = 2.3648e4 / (double(l1_hz) * l1_hz) * integral * 180 / M_PI;
        const MapPointPlace place{c.latitude, c.longitude, local_time_hours(2.0f, c.longitude)};
        const double traced = compute_map_point(place, conditions, models).faraday_rotation_deg;
        // The ray sums the density of its 15 km steps at their ends (2 %).
        EXPECT_NEAR(traced, expected_deg, 0.025 * std::abs(expected_deg)) << c.latitude << " " << c.longitude;
        EXPECT_NEAR(std::abs(traced), c.magnitude_deg, 0.035 * c.magnitude_deg) << c.latitude << " " << c.longitude;
    }
}

void expect_same(const MapPointResult& a, const MapPointResult& b) {
    EXPECT_EQ(a.tec_units, b.tec_units);
    EXPECT_EQ(a.faraday_rotation_deg, b.faraday_rotation_deg);
    EXPECT_EQ(a.layer_active, b.layer_active);
    EXPECT_EQ(a.s4, b.s4);
    EXPECT_EQ(a.sigma_phi_rad, b.sigma_phi_rad);
}

TEST_F(MapPointTest, ResultDoesNotDependOnThePointsComputedBefore) {
    const MapConditions conditions = march_2001(2.0f, true, table_.get());
    const MapPointPlace first{0, -30, 0.0f}, other{50, 100, 8.67f};
    MapPointModels fresh(program_folder);
    const MapPointResult alone = compute_map_point(first, conditions, fresh);
    MapPointModels used(program_folder);
    compute_map_point(other, conditions, used);
    const MapPointResult after_other = compute_map_point(first, conditions, used);
    const MapPointResult again = compute_map_point(first, conditions, used);
    expect_same(alone, after_other);
    expect_same(alone, again);
    EXPECT_GT(alone.s4, 0.0f);
    EXPECT_NE(alone.faraday_rotation_deg, 0.0f);
}

// The quadrature of a TEC map point against its traced ray, on a coarse
// world grid under a few months, fluxes and times, at L-band (GPS L1) and at
// 1.2 GHz (Galileo E5b). The ray bends too little to leave the vertical, so
// the two integrate the same column; what separates them is the ray's own
// sum over its 15 km steps (the density at each step's end), which the
// quadrature, good to 1e-6 of the column, does not share (a double sum at
// the ray's steps along the exact vertical gives the ray's TEC to 1e-5).
// That sum is off by medians of 0.004 % (high flux) to 0.017 % (low flux)
// of the column on these points, and by up to 0.07 % in the thin polar
// ionosphere of a low-flux month: the bound is 0.1 % at every point and
// 0.03 % for the median.
TEST(MapIntegration, TheQuadratureGivesTheRaysTecWithinATenthOfAPercentAtEveryPoint) {
    MapPointModels models(program_folder);
    struct Case {
        int month;
        float flux, ut_hours, frequency_hz;
    };
    const Case cases[] = {{3, 180.0f, 2.0f, l1_hz}, {6, 70.0f, 14.0f, l1_hz}, {12, 120.0f, 20.0f, 1.207e9f}};
    for (const Case& c : cases) {
        MapConditions conditions{2014, c.month, c.flux, c.ut_hours, c.frequency_hz, false, nullptr,
                                 fixed_text("", folder_text_width)};
        const std::string conditions_text = "month " + std::to_string(c.month) + " flux " + std::to_string(c.flux) +
                                            " UT " + std::to_string(c.ut_hours);
        std::vector<double> differences;
        for (float latitude = -80; latitude <= 80; latitude += 32)
            for (float longitude = -180; longitude < 180; longitude += 45) {
                const MapPointPlace place{latitude, longitude, local_time_hours(c.ut_hours, longitude)};
                conditions.integration = MapIntegration::ray;
                const MapPointResult ray = compute_map_point(place, conditions, models);
                conditions.integration = MapIntegration::quadrature;
                const MapPointResult quadrature = compute_map_point(place, conditions, models);
                const std::string where =
                    conditions_text + " at " + std::to_string(latitude) + " " + std::to_string(longitude);
                EXPECT_NEAR(quadrature.tec_units, ray.tec_units, 1e-3 * ray.tec_units) << where;
                // The ray's rotation is the same sum of N B.ds at its steps' ends.
                EXPECT_NEAR(quadrature.faraday_rotation_deg, ray.faraday_rotation_deg,
                            2e-3 * std::abs(ray.faraday_rotation_deg) + 1e-4)
                    << where;
                differences.push_back(std::abs(double(quadrature.tec_units) / ray.tec_units - 1));
            }
        std::nth_element(differences.begin(), differences.begin() + differences.size() / 2, differences.end());
        EXPECT_LT(differences[differences.size() / 2], 3e-4) << conditions_text << ": the median difference";
    }
}

TEST(MapIntegration, TheQuadraturesRotationIsTheFineSumOfNTimesTheRadialField) {
    // As the ray's rotation is checked above, but without its 15 km steps:
    // the quadrature gives the fine sum to its tolerance.
    MapPointModels models(program_folder, default_recent_profiles, dip_latitude_files(table_epochs_around(2014.2)));
    MapConditions conditions{2014, 3, 180.0f, 2.0f, l1_hz, false, nullptr, fixed_text("", folder_text_width)};
    conditions.integration = MapIntegration::quadrature;
    for (const auto& [latitude, longitude] : {std::pair{30.0f, -90.0f}, {0.0f, 0.0f}, {-30.0f, 0.0f}, {15.0f, -30.0f}}) {
        models.field.init_geomagnetic_field(models.field_coefficients, 2014.0f);
        double integral = 0, tec = 0;
        const auto sum = [&](double from_km, double to_km, double dh_km) {
            for (double h = from_km + dh_km / 2; h < to_km; h += dh_km) {
                const SphericalFieldComponents b = models.field.spherical_field(
                    static_cast<float>(earth_radius_km + h), latitude, longitude, 2014.0f);
                const double density = models.ionosphere.electron_density(h, latitude, longitude, 3, 180.0, 2.0);
                integral += density * b.radial_nt * 1e-9 * dh_km * 1e3;
                tec += density * dh_km * 1e3 / 1e16;
            }
        };
        sum(0, 1000, 0.25);
        sum(1000, map_end_altitude_km, 2.0);
        const double expected_deg = 2.3648e4 / (double(l1_hz) * l1_hz) * integral * 180 / M_PI;
        const MapPointPlace place{latitude, longitude, local_time_hours(2.0f, longitude)};
        const MapPointResult result = compute_map_point(place, conditions, models);
        EXPECT_NEAR(result.faraday_rotation_deg, expected_deg, 2e-4 * std::abs(expected_deg)) << latitude << " " << longitude;
        EXPECT_NEAR(result.tec_units, tec, 2e-5 * tec) << latitude << " " << longitude;
    }
}

TEST_F(MapPointTest, APointWithScintillationsTracesItsRayWhateverTheIntegration) {
    MapConditions conditions = march_2001(2.0f, true, table_.get());
    const MapPointPlace place{0, -30, 0.0f};
    MapPointModels models(program_folder);
    const MapPointResult ray = compute_map_point(place, conditions, models);
    conditions.integration = MapIntegration::quadrature;
    const MapPointResult asked = compute_map_point(place, conditions, models);
    expect_same(ray, asked);
}

}  // namespace
}  // namespace tavo

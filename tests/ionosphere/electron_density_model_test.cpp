#include "ionosphere/electron_density_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <tuple>
#include <numbers>
#include <filesystem>
#include <string>

#include "ionosphere/ionosphere_fixture.h"
#include "ionosphere/vertical_tec.h"
#include "platform/text_file.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;

struct Query {
    double height_km, latitude_deg, longitude_deg;
    int month;
    double flux, ut;
};

double density(ElectronDensityModel& model, const Query& q) {
    return model.electron_density(q.height_km, q.latitude_deg, q.longitude_deg, q.month, q.flux, q.ut);
}

class ElectronDensityModelTest : public ::testing::Test {
protected:
    ElectronDensityModelTest()
        : folder_(testing::make_program_folder(::testing::UnitTest::GetInstance()->current_test_info()->name())) {}

    const std::string folder_;
};

TEST_F(ElectronDensityModelTest, InputsOutsideTheirRangesActAsTheirEquivalents) {
    ElectronDensityModel model(folder_);
    struct Case {
        const char* rule;
        Query query, equivalent;
    };
    const Case cases[] = {
        {"flux above 193 is 193", {300, 10, 20, 3, 250, 14}, {300, 10, 20, 3, 193, 14}},
        {"UT -1 is 23", {250, -30, 100, 7, 120, -1}, {250, -30, 100, 7, 120, 23}},
        {"UT 24 is 0", {250, -30, 100, 7, 120, 24}, {250, -30, 100, 7, 120, 0}},
        {"longitude -90 is 270", {400, 45, -90, 10, 90, 6}, {400, 45, 270, 10, 90, 6}},
        {"longitude 370 is 10", {400, 45, 370, 10, 90, 6}, {400, 45, 10, 10, 90, 6}},
        {"longitude -450 is 270", {400, 45, -450, 10, 90, 6}, {400, 45, 270, 10, 90, 6}},
    };
    for (const Case& c : cases) {
        const double value = density(model, c.query);
        EXPECT_EQ(value, density(model, c.equivalent)) << c.rule;
        EXPECT_GT(value, 0) << c.rule;
    }
}

TEST_F(ElectronDensityModelTest, FluxOf63Point7IsTheQuietSunOfTheMaps) {
    ElectronDensityModel model(folder_);
    const PointIonosphere point = model.point_ionosphere(20, 30, 4, 63.7, 10);
    // R12 = sqrt(167273) - 408.99 = 0.00022: the foF2 of the R12 = 0 maps.
    const CcirValues quiet = model.ccir_maps(point.modip_deg, 20, 30, 4, 0, 10);
    EXPECT_NEAR(point.ccir.fo_f2, quiet.fo_f2, 1e-5);
    EXPECT_NEAR(point.ccir.m3000_f2, quiet.m3000_f2, 1e-5);
    const CcirValues exact = model.ccir_maps(point.modip_deg, 20, 30, 4, std::sqrt(167273.0) - 408.99, 10);
    EXPECT_EQ(point.ccir.fo_f2, exact.fo_f2);
    EXPECT_EQ(point.ccir.m3000_f2, exact.m3000_f2);
}

// Numbers of remembered profiles: the last one only, the default, and more
// than any sequence below visits.
const int profile_capacities[] = {1, 2, default_recent_profiles, 64};

TEST_F(ElectronDensityModelTest, RememberedConditionsNeverLeakIntoAnotherQuery) {
    // Whatever the model computed before, a query gives what a fresh model gives.
    const Query queries[] = {
        {300, 10, 20, 3, 150, 14},  {300, 10, 20, 3, 151, 14}, {300, 10, 20, 3, 151, 15},
        {300, 10, 20, 4, 151, 15},  {800, 10, 20, 4, 151, 15}, {90, -60, 200, 4, 80, 2},
        {90, -60, 201, 4, 80, 2},   {90, -61, 201, 4, 80, 2},  {300, 10, 20, 3, 150, 14},
        {1200, 80, -10, 12, 193, 0}, {300, 10, 20, 3, 150, 14},
    };
    for (const int capacity : profile_capacities) {
        ElectronDensityModel model(folder_, capacity);
        for (const Query& q : queries) {
            ElectronDensityModel fresh(folder_);
            EXPECT_EQ(density(model, q), density(fresh, q))
                << capacity << ": " << q.month << " " << q.flux << " " << q.ut;
        }
    }
}

TEST_F(ElectronDensityModelTest, RevisitedPointsGiveTheDensitiesOfTheirOwnProfiles) {
    // The points of two ray steps as a ray asks them: the four neighbours and
    // the point itself, below and above the F2 peak, then the same points
    // again, the points of the next stage, and the first ones once more.
    // Points that differ in the last bit of a coordinate are other points.
    const double near_10 = std::nextafter(10.0, 11.0);
    const double points[][2] = {{11, 20}, {9, 20}, {10, 21}, {10, 19}, {10, 20},
                                {11, 20}, {9, 20}, {10, 21}, {10, 19}, {10, 20},
                                {near_10, 20}, {10, std::nextafter(20.0, 21.0)}, {10, 20},
                                {12, 22}, {8, 22}, {10, 23}, {10, 21}, {10, 22},
                                {11, 20}, {-0.0, 20}, {0.0, 20}, {10, 19}, {10, 20}};
    for (const int capacity : profile_capacities) {
        ElectronDensityModel model(folder_, capacity);
        for (const auto& [latitude, longitude] : points) {
            for (const double height : {150.0, 1500.0}) {
                const Query q{height, latitude, longitude, 3, 150, 14};
                ElectronDensityModel fresh(folder_);
                EXPECT_EQ(density(model, q), density(fresh, q)) << capacity << ": " << latitude << " " << longitude;
            }
        }
    }
}

TEST_F(ElectronDensityModelTest, PlacesAskedTogetherGiveTheDensitiesOfSingleQueries) {
    // A ray stage's six places, twice, then under other conditions: the
    // conditions compared once must still be those of each query.
    const DensityPlace places[] = {{350, 11, 20}, {350, 9, 20}, {350, 10, 21}, {350, 10, 19}, {355, 10, 20},
                                   {345, 10, 20}, {350, 11, 20}, {90, -60, 200}, {1500, 80, -10}};
    const std::tuple<int, double, double> conditions[] = {{3, 150, 14}, {3, 150, 14}, {3, 151, 14}, {4, 151, 2}};
    for (const int capacity : profile_capacities) {
        ElectronDensityModel model(folder_, capacity);
        for (const auto& [month, flux, ut] : conditions) {
            double densities[std::size(places)];
            model.electron_densities(places, month, flux, ut, densities);
            for (std::size_t k = 0; k < std::size(places); ++k) {
                ElectronDensityModel fresh(folder_);
                const DensityPlace& p = places[k];
                EXPECT_EQ(densities[k], density(fresh, {p.height_km, p.latitude_deg, p.longitude_deg, month, flux, ut}))
                    << capacity << ": place " << k << ", month " << month << ", flux " << flux << ", UT " << ut;
            }
        }
    }
}

class CoefficientFileReads : public ElectronDensityModelTest, public ::testing::WithParamInterface<int> {};

INSTANTIATE_TEST_SUITE_P(ProfileCapacities, CoefficientFileReads, ::testing::ValuesIn(profile_capacities));

TEST_P(CoefficientFileReads, ACoefficientFileIsReadWhenTheMonthChangesAndOnlyThen) {
    // However many profiles the model keeps, one of another month is not used.
    ElectronDensityModel model(folder_, GetParam());
    const fs::path ccir = fs::path(folder_) / "CCIR";
    const Query january{300, 10, 20, 1, 150, 14}, february{300, 10, 20, 2, 150, 14};
    const double first = density(model, january);
    fs::remove(ccir / "ccir11.asc");
    // Same month at another place and time: nothing is read.
    EXPECT_GT(density(model, {500, -40, 300, 1, 100, 3}), 0);
    // February reads ccir12.asc, then needs it no more.
    EXPECT_GT(density(model, february), 0);
    fs::remove(ccir / "ccir12.asc");
    EXPECT_GT(density(model, {200, 60, 10, 2, 70, 22}), 0);
    // Back to January: its file is read again, and it is gone.
    try {
        density(model, january);
        FAIL() << "January was not read again";
    } catch (const InputError& error) {
        EXPECT_NE(std::string(error.what()).find("ccir11.asc"), std::string::npos) << error.what();
    }
    fs::copy(fs::path(TAVO_SOURCE_DIR) / "data" / "CCIR" / "ccir11.asc", ccir / "ccir11.asc");
    EXPECT_EQ(density(model, january), first);
}

TEST_F(ElectronDensityModelTest, TheDipLatitudeFileIsReadAtTheFirstQueryOnly) {
    const fs::path grid = fs::path(folder_) / "geophysical data" / "diplats.asc";
    ElectronDensityModel model(folder_);  // reads nothing yet
    const Query query{300, 10, 20, 3, 150, 14};
    const double first = density(model, query);
    fs::remove(grid);
    EXPECT_EQ(density(model, query), first);
    EXPECT_GT(density(model, {300, -70, 200, 3, 150, 14}), 0);
    ElectronDensityModel without_grid(folder_);
    try {
        density(without_grid, query);
        FAIL() << "a model without its dip-latitude file gave a density";
    } catch (const InputError& error) {
        EXPECT_NE(std::string(error.what()).find("diplats.asc"), std::string::npos) << error.what();
    }
}

TEST_F(ElectronDensityModelTest, AMonthOutsideTheYearNamesAFileThatDoesNotExist) {
    ElectronDensityModel model(folder_);
    try {
        density(model, {300, 10, 20, 13, 150, 14});
        FAIL() << "month 13 gave a density";
    } catch (const InputError& error) {
        EXPECT_NE(std::string(error.what()).find("ccir23.asc"), std::string::npos) << error.what();
    }
}

TEST_F(ElectronDensityModelTest, AShortCoefficientFileEndsTheQueryWithAReadError) {
    const fs::path file = fs::path(folder_) / "CCIR" / "ccir13.asc";
    testing::write_file(file, "  0.52396593E+01 -0.56523629E-01\n");
    ElectronDensityModel model(folder_);
    EXPECT_THROW(density(model, {300, 10, 20, 3, 150, 14}), InputError);
}

TEST_F(ElectronDensityModelTest, TheProfileUsesTheMapsOfItsOwnModip) {
    ElectronDensityModel model(folder_);
    const double flux = 120;
    const PointIonosphere point = model.point_ionosphere(-25, 310, 9, flux, 16);
    const double r12 = std::sqrt(167273 + (flux - 63.7) * 1123.6) - 408.99;
    const CcirValues maps = model.ccir_maps(point.modip_deg, -25, 310, 9, r12, 16);
    EXPECT_EQ(point.ccir.fo_f2, maps.fo_f2);
    EXPECT_EQ(point.ccir.m3000_f2, maps.m3000_f2);
    EXPECT_NEAR(point.profile.nm_f2, 0.124 * maps.fo_f2 * maps.fo_f2, 1e-12);
    // Modip follows the dip (radians) of the grid: atan(dip / sqrt(cos(latitude))).
    const double to_radians = std::numbers::pi / 180;
    EXPECT_NEAR(std::tan(point.modip_deg * to_radians),
                point.dip_deg * to_radians / std::sqrt(std::cos(25 * to_radians)), 1e-9);
    const double dip_latitude = model.dip_latitude(-25, 310);
    EXPECT_NEAR(std::tan(point.dip_deg * to_radians), 2 * std::tan(dip_latitude * to_radians), 1e-9);
}

TEST_F(ElectronDensityModelTest, DensityIsPositiveFrom60To20000KmEverywhere) {
    ElectronDensityModel model(folder_);
    for (const int month : {1, 6, 10}) {
        for (const double ut : {0.0, 12.0}) {
            for (double latitude = -90; latitude <= 90; latitude += 30) {
                for (double longitude = 0; longitude < 360; longitude += 60) {
                    for (const double height : {60.0, 80.0, 100.0, 150.0, 300.0, 1000.0, 20000.0}) {
                        const double value = density(model, {height, latitude, longitude, month, 193, ut});
                        EXPECT_GT(value, 0) << height << " " << latitude << " " << longitude;
                        EXPECT_LT(value, 1e13) << height << " " << latitude << " " << longitude;
                    }
                }
            }
        }
    }
}

TEST_F(ElectronDensityModelTest, VerticalTecIsTensOfUnitsAtTheAnomalyCrestsAndAFewAtMidLatitudeNight) {
    ElectronDensityModel model(folder_);
    // Equinox, high flux, early afternoon local time near the crests of the
    // equatorial anomaly (about 15 degrees either side of the dip equator).
    for (const double latitude : {15.0, -15.0}) {
        const double tec = vertical_tec(model, latitude, 0, 3, 193, 14);
        EXPECT_GT(tec, 50) << latitude;
        EXPECT_LT(tec, 200) << latitude;
    }
    // Winter night at 45 N, low flux.
    const double night = vertical_tec(model, 45, 10, 1, 70, 2);
    EXPECT_GT(night, 1);
    EXPECT_LT(night, 10);
    // The crests stand above the dip equator between them (near 2 S at
    // longitude 0 for the test dipole).
    const double trough = vertical_tec(model, -2, 0, 3, 193, 14);
    EXPECT_GT(vertical_tec(model, 15, 0, 3, 193, 14), trough);
    EXPECT_GT(vertical_tec(model, -15, 0, 3, 193, 14), trough);
}

// Solar declination (degrees) from the low-precision solar coordinates of the
// astronomical almanac (mean longitude, mean anomaly, equation of centre,
// obliquity of the ecliptic) on day `day` of 2001 (day 1.0 = 1 January 0 h UT).
double almanac_declination_deg(double day) {
    const double radians = std::numbers::pi / 180;
    const double d = 2451909.5 + day - 2451545.0;  // days from J2000.0
    const double anomaly = (357.529 + 0.98560028 * d) * radians;
    const double longitude =
        (280.459 + 0.98564736 * d + 1.915 * std::sin(anomaly) + 0.020 * std::sin(2 * anomaly)) * radians;
    const double obliquity = (23.439 - 3.6e-7 * d) * radians;
    return std::asin(std::sin(obliquity) * std::sin(longitude)) / radians;
}

TEST_F(ElectronDensityModelTest, SolarZenithAngleIsThatOfTheSunOfTheMonthAtTheLocalHour) {
    // The model takes the sun of the middle of the month, day 30.5 m - 15 of the
    // year, (18 - UT) / 24 of a day on, and the hour angle of the local time
    // UT + longitude / 15. Its fitted declination stays within 0.16 degrees of
    // the almanac's there; a month's shift moves it by 2 to 12 degrees, a sign
    // of the UT term by up to 0.6 degrees.
    ElectronDensityModel model(folder_);
    struct Place {
        double latitude, longitude, ut;
    };
    const Place places[] = {{40, 0, 12}, {40, 120, 4}, {-35, -60, 16}, {10, 30, 6}, {60, -150, 2}, {-70, 200, 21.5}};
    const double radians = std::numbers::pi / 180;
    for (int month = 1; month <= 12; ++month) {
        const double declination = almanac_declination_deg(30.5 * month - 15);
        for (const Place& p : places) {
            const double day = 30.5 * month - 15 + (18 - p.ut) / 24;
            const double sun = almanac_declination_deg(day) * radians;
            const double hour_angle = (p.ut + p.longitude / 15 - 12) * 15 * radians;
            const double latitude = p.latitude * radians;
            const double expected =
                std::acos(std::sin(latitude) * std::sin(sun) + std::cos(latitude) * std::cos(sun) * std::cos(hour_angle)) /
                radians;
            const PointIonosphere point = model.point_ionosphere(p.latitude, p.longitude, month, 150, p.ut);
            EXPECT_NEAR(point.solar_zenith_deg, expected, 0.25)
                << "month " << month << " (declination " << declination << "), latitude " << p.latitude
                << ", longitude " << p.longitude << ", UT " << p.ut;
            // The E and F1 layers see that sun.
            const ELayerFrequencies e_layers = e_layer_frequencies(p.latitude, month, 150, point.solar_zenith_deg);
            EXPECT_EQ(point.e_layers.fo_e, e_layers.fo_e) << "month " << month << ", UT " << p.ut;
            EXPECT_EQ(point.e_layers.fo_f1, e_layers.fo_f1) << "month " << month << ", UT " << p.ut;
        }
    }
}

TEST_F(ElectronDensityModelTest, FoF2HasItsDailyCycleAndGrowsWithSolarActivity) {
    ElectronDensityModel model(folder_);
    const double noon = model.point_ionosphere(40, 15, 3, 150, 11).ccir.fo_f2;
    const double night = model.point_ionosphere(40, 15, 3, 150, 2).ccir.fo_f2;
    const double quiet_noon = model.point_ionosphere(40, 15, 3, 70, 11).ccir.fo_f2;
    EXPECT_GT(noon, night);
    EXPECT_GT(noon, quiet_noon);
    for (const double f : {noon, night, quiet_noon}) {
        EXPECT_GT(f, 2);
        EXPECT_LT(f, 16);
    }
}

}  // namespace
}  // namespace tavo

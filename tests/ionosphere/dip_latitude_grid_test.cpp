#include "ionosphere/dip_latitude_grid.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ionosphere/ionosphere_fixture.h"
#include "platform/text_file.h"

namespace tavo {
namespace {

// A grid whose every node is told apart: latitude and longitude coded together.
double coded(double latitude_deg, double longitude_deg) { return 1000 * latitude_deg + longitude_deg; }

DipLatitudeGrid read_grid(const std::string& text) {
    TextInput input = TextInput::from_text("diplats.asc", text);
    return DipLatitudeGrid::read_dip_latitudes(input);
}

TEST(Interpolate4, ReturnsTheInnerValuesAtTheEndsAndFollowsACubic) {
    EXPECT_EQ(interpolate4(1.5, 2.25, -7.0, 4.0, 0.0), 2.25);
    EXPECT_DOUBLE_EQ(interpolate4(1.5, 2.25, -7.0, 4.0, 1.0), -7.0);
    // Samples of a cubic at -1, 0, 1, 2 give back the cubic anywhere.
    const auto cubic = [](double x) { return 0.5 * x * x * x - 2 * x * x + 0.25 * x + 3; };
    for (const double x : {0.1, 0.5, 0.77, 1.5, -0.5})
        EXPECT_NEAR(interpolate4(cubic(-1), cubic(0), cubic(1), cubic(2), x), cubic(x), 1e-12) << x;
}

TEST(DipLatitudeGrid, FileGroupsFillTheInnerRowsAndTheWrapsContinueBeyondPolesAndDateLine) {
    const DipLatitudeGrid grid = read_grid(testing::dip_latitude_file_text(coded));
    // File group r, value c at row r + 1, column c + 1.
    EXPECT_EQ(grid.at(2, 2), coded(-90, -180));
    EXPECT_EQ(grid.at(38, 38), coded(90, 180));
    EXPECT_EQ(grid.at(20, 20), coded(0, 0));
    // Beyond the south pole: 5 degrees up the meridian half a turn away.
    EXPECT_EQ(grid.at(1, 2), coded(-85, 0));
    EXPECT_EQ(grid.at(1, 20), coded(-85, -180));
    EXPECT_EQ(grid.at(1, 38), coded(-85, 0));
    // Beyond the north pole the wrap row takes row 36 (latitude 80), as the
    // model has always done; its weight at the pole itself is zero.
    EXPECT_EQ(grid.at(39, 2), coded(80, 0));
    EXPECT_EQ(grid.at(39, 21), coded(80, -170));
    // Wrap columns, on every row including the wrap rows.
    for (int row = 1; row <= DipLatitudeGrid::rows; ++row) {
        EXPECT_EQ(grid.at(row, 1), grid.at(row, 37)) << row;
        EXPECT_EQ(grid.at(row, 39), grid.at(row, 3)) << row;
    }
}

TEST(DipLatitudeGrid, InterpolationGivesTheNodesBackFromPoleToPoleAndAcrossTheDateLine) {
    const DipLatitudeGrid grid = read_grid(testing::dip_latitude_file_text(coded));
    for (double latitude = -90; latitude <= 90; latitude += 5) {
        for (double longitude = 0; longitude < 360; longitude += 10) {
            const double file_longitude = longitude >= 180 ? longitude - 360 : longitude;
            EXPECT_NEAR(grid.interpolate_dip_latitude(latitude, longitude), coded(latitude, file_longitude), 1e-6)
                << latitude << " " << longitude;
        }
    }
}

TEST(DipLatitudeGrid, InterpolationBetweenNodesIsSmoothAcrossTheDateLine) {
    // A field smooth on the sphere: the interpolation error stays small,
    // also in the cells that use the wrap column.
    const DipLatitudeGrid grid = read_grid(testing::dip_latitude_file_text(testing::dipole_dip_latitude));
    for (const double longitude : {0.5, 175.0, 179.9, 180.0, 185.0, 355.0, 359.99}) {
        for (const double latitude : {-62.5, -7.3, 0.0, 33.3, 61.0}) {
            EXPECT_NEAR(grid.interpolate_dip_latitude(latitude, longitude),
                        testing::dipole_dip_latitude(latitude, longitude), 0.05)
                << latitude << " " << longitude;
        }
    }
}

TEST(DipLatitudeGrid, APositionThatIsNotANumberHasNoDipLatitude) {
    // A ray gone wrong (a carrier of 0 Hz) once indexed far outside the grid.
    const DipLatitudeGrid grid = read_grid(testing::dip_latitude_file_text(coded));
    const double nan = std::nan("");
    const double infinity = HUGE_VAL;
    for (const auto& [latitude, longitude] :
         {std::pair{nan, 10.0}, std::pair{10.0, nan}, std::pair{infinity, 10.0}, std::pair{10.0, -infinity}})
        EXPECT_TRUE(std::isnan(grid.interpolate_dip_latitude(latitude, longitude))) << latitude << " " << longitude;
    // Latitudes beyond the poles keep to the last rows of the grid.
    EXPECT_TRUE(std::isfinite(grid.interpolate_dip_latitude(1e30, 10.0)));
    EXPECT_TRUE(std::isfinite(grid.interpolate_dip_latitude(-1e30, 10.0)));
}

TEST(DipLatitudeGrid, AShortFileIsAReadErrorNamingIt) {
    const std::string text = testing::dip_latitude_file_text(coded);
    const std::string short_text = text.substr(0, text.rfind('\n', text.size() - 2) + 1);
    try {
        read_grid(short_text);
        FAIL() << "a grid of 36 groups was accepted";
    } catch (const InputError& error) {
        EXPECT_NE(std::string(error.what()).find("diplats.asc"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace tavo

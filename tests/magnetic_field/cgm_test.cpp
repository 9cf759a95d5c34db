// Corrected geomagnetic coordinates: interpolation in a synthetic table whose
// values are known everywhere, and the reader of "cglalo.dat".
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "magnetic_field/util_mag.h"
#include "platform/text_file.h"

namespace tavo {
namespace {

// Node latitude: the geographic row latitude plus a tenth of the column number;
// node longitude: 10 (j - 1) + 5, so that columns 36 and 1 hold 355 and 5.
float node_latitude(int column, int row) { return 90.0f - 2.0f * row + 0.1f * column; }
float node_longitude(int column) { return 10.0f * (column - 1) + 5.0f; }

CorrectedGeomagneticTable synthetic_table() {
    CorrectedGeomagneticTable table{};
    for (int row = 1; row <= cgm_rows; ++row)
        for (int column = 1; column <= cgm_columns; ++column) {
            const int index = 2 * ((column - 1) + cgm_columns * (row - 1));
            table[index] = node_latitude(column, row);
            table[index + 1] = node_longitude(column);
        }
    return table;
}

class CorrectedGeomagneticInterpolation : public ::testing::Test {
protected:
    CorrectedGeomagnetic at(float latitude, float longitude) const {
        return CGLAL1(latitude, longitude, table_.data());
    }
    CorrectedGeomagneticTable table_ = synthetic_table();
};

TEST_F(CorrectedGeomagneticInterpolation, NodesAndCellCentres) {
    struct Case {
        float latitude, longitude, expected_latitude, expected_longitude;
    };
    const Case cases[] = {
        {88.0f, 0.0f, node_latitude(1, 1), node_longitude(1)},
        {40.0f, 120.0f, node_latitude(13, 25), node_longitude(13)},
        {-88.0f, 350.0f, node_latitude(36, 89), node_longitude(36)},
        // Centre of the cell between rows at 42 and 40, columns at 120 and 130.
        {41.0f, 125.0f, (node_latitude(13, 24) + node_latitude(14, 25)) / 2, 130.0f},
        // Three quarters of the way east, one quarter of the way north.
        {40.5f, 127.5f, 40.5f + 0.1f * 13.75f, 132.5f},
    };
    for (const Case& c : cases) {
        const CorrectedGeomagnetic result = at(c.latitude, c.longitude);
        EXPECT_NEAR(result.latitude_deg, c.expected_latitude, 1e-4) << c.latitude << " " << c.longitude;
        EXPECT_NEAR(result.longitude_deg, c.expected_longitude, 1e-4) << c.latitude << " " << c.longitude;
    }
}

// A table whose corrected coordinates are the geographic ones turned about
// the y axis by `tilt` degrees and then about the z axis by `turn` degrees: a
// tilted dipole, for which the image of each geographic pole is known exactly.
struct Rotation {
    double tilt_deg, turn_deg;
    CorrectedGeomagnetic operator()(double latitude_deg, double longitude_deg) const {
        const double r = std::acos(-1.0) / 180.0;
        const double x = std::cos(latitude_deg * r) * std::cos(longitude_deg * r);
        const double y = std::cos(latitude_deg * r) * std::sin(longitude_deg * r);
        const double z = std::sin(latitude_deg * r);
        const double tilted_x = x * std::cos(tilt_deg * r) + z * std::sin(tilt_deg * r);
        const double tilted_z = -x * std::sin(tilt_deg * r) + z * std::cos(tilt_deg * r);
        double longitude = std::atan2(y, tilted_x) / r + turn_deg;
        longitude = std::fmod(longitude + 720.0, 360.0);
        return {static_cast<float>(std::asin(tilted_z) / r), static_cast<float>(longitude)};
    }
};

CorrectedGeomagneticTable rotated_table(const Rotation& rotation) {
    CorrectedGeomagneticTable table{};
    for (int row = 1; row <= cgm_rows; ++row)
        for (int column = 1; column <= cgm_columns; ++column) {
            const CorrectedGeomagnetic node = rotation(90.0 - 2.0 * row, 10.0 * (column - 1));
            const int index = 2 * ((column - 1) + cgm_columns * (row - 1));
            table[index] = node.latitude_deg;
            table[index + 1] = node.longitude_deg;
        }
    return table;
}

TEST(CorrectedGeomagneticPolarCaps, PolesAreThoseOfTheTable) {
    // Poles of two tilts (the 1965 and the 2025 field are about 8 and 5 degrees
    // from the geographic poles) and of a strongly tilted table.
    for (const Rotation rotation : {Rotation{8.2, 170.4}, Rotation{5.4, 170.0}, Rotation{30.0, 20.0}}) {
        const CorrectedGeomagneticTable table = rotated_table(rotation);
        for (const double latitude : {90.0, -90.0}) {
            const CorrectedGeomagnetic expected = rotation(latitude, 0.0);
            for (const float longitude : {0.0f, 37.0f, 181.0f, 359.0f}) {
                const CorrectedGeomagnetic pole = CGLAL1(static_cast<float>(latitude), longitude, table.data());
                EXPECT_NEAR(pole.latitude_deg, expected.latitude_deg, 1e-3) << rotation.tilt_deg << " " << latitude;
                EXPECT_NEAR(pole.longitude_deg, expected.longitude_deg, 1e-3) << rotation.tilt_deg << " " << latitude;
            }
        }
    }
}

TEST_F(CorrectedGeomagneticInterpolation, PolarCapsJoinTheRowNextToThePole) {
    // The row at 88 N of the synthetic table holds latitudes 86.1 .. 89.6 and
    // longitudes 5 .. 355 all round: its mean direction is close to the pole.
    for (const float longitude : {0.0f, 37.0f, 181.0f, 359.0f}) {
        EXPECT_GT(at(90.0f, longitude).latitude_deg, 89.0f) << longitude;
        EXPECT_LT(at(-90.0f, longitude).latitude_deg, -89.0f) << longitude;
    }
    // Halfway between row 1 (88 N) and the pole, on a meridian of the table.
    const CorrectedGeomagnetic pole_north = at(90.0f, 0.0f);
    const CorrectedGeomagnetic north = at(89.0f, 20.0f);
    EXPECT_NEAR(north.latitude_deg, (node_latitude(3, 1) + pole_north.latitude_deg) / 2, 1e-4);
    const CorrectedGeomagnetic pole_south = at(-90.0f, 0.0f);
    const CorrectedGeomagnetic south = at(-89.0f, 20.0f);
    EXPECT_NEAR(south.latitude_deg, (node_latitude(3, 89) + pole_south.latitude_deg) / 2, 1e-4);
}

TEST_F(CorrectedGeomagneticInterpolation, LongitudesAreFoldedOntoTheTable) {
    struct Case {
        float latitude, longitude, same_latitude, same_longitude;
    };
    const Case cases[] = {
        {30.0f, -10.0f, 30.0f, 350.0f},
        {30.0f, -5.0f, 30.0f, 355.0f},
        {30.0f, 725.0f, 30.0f, 5.0f},
        {100.0f, 0.0f, 80.0f, 180.0f},
        {-100.0f, 10.0f, -80.0f, 190.0f},
        {250.0f, 40.0f, -70.0f, 220.0f},
        // A hair west of the meridian 0 is the meridian 0 itself.
        {30.0f, -1e-8f, 30.0f, 0.0f},
        {-3.0f, -720.0f - 1e-5f, -3.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const CorrectedGeomagnetic folded = at(c.latitude, c.longitude);
        const CorrectedGeomagnetic direct = at(c.same_latitude, c.same_longitude);
        EXPECT_NEAR(folded.latitude_deg, direct.latitude_deg, 1e-3) << c.latitude << " " << c.longitude;
        EXPECT_NEAR(folded.longitude_deg, direct.longitude_deg, 1e-3) << c.latitude << " " << c.longitude;
    }
}

TEST_F(CorrectedGeomagneticInterpolation, ResultStaysInsideTheCellNearMeridianZero) {
    // Longitudes just west of 0 lie between column 36 (355) and column 1 (5 -> 365).
    for (const float longitude : {-1e-8f, -1e-6f, -0.01f}) {
        const CorrectedGeomagnetic result = at(30.0f, longitude);
        const bool near_meridian = result.longitude_deg >= 355.0f || result.longitude_deg <= 5.0f;
        EXPECT_TRUE(near_meridian) << longitude << " gives " << result.longitude_deg;
        EXPECT_GT(result.latitude_deg, node_latitude(1, 30) - 1e-3f);
        EXPECT_LT(result.latitude_deg, node_latitude(36, 30) + 1e-3f);
    }
}

TEST_F(CorrectedGeomagneticInterpolation, CornersAcrossCorrectedMeridianZero) {
    // Between the corner longitudes 355 and 5 the 5 counts as 365; results above
    // 360 come back below it.
    EXPECT_NEAR(at(30.0f, 352.5f).longitude_deg, 357.5f, 1e-3);
    EXPECT_NEAR(at(30.0f, 357.5f).longitude_deg, 2.5f, 1e-3);
}

TEST_F(CorrectedGeomagneticInterpolation, NonFiniteCoordinatesGiveNoValue) {
    const float infinity = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const auto& [latitude, longitude] : {std::pair{30.0f, infinity}, std::pair{nan, 10.0f},
                                              std::pair{10.0f, nan}}) {
        const CorrectedGeomagnetic result = at(latitude, longitude);
        EXPECT_TRUE(std::isnan(result.latitude_deg));
        EXPECT_TRUE(std::isnan(result.longitude_deg));
    }
}

std::string table_text(int values) {
    std::string text;
    for (int k = 0; k < values; ++k) {
        char field[8];
        std::snprintf(field, sizeof field, "%6.1f", static_cast<float>(k % 1000) / 10.0f - 50.0f);
        text += field;
        if (k % 8 == 7 || k == values - 1) text += '\n';
    }
    return text;
}

TEST(CorrectedGeomagneticTableReader, ReadsAllValuesInFileOrder) {
    TextInput file = TextInput::from_text("cglalo.dat", table_text(6408));
    const CorrectedGeomagneticTable table = RDCGDB(file);
    for (const int k : {0, 1, 7, 8, 999, 1000, 6407})
        EXPECT_NEAR(table[k], static_cast<float>(k % 1000) / 10.0f - 50.0f, 1e-4) << k;
    EXPECT_EQ(file.line_number(), 801);
}

TEST(CorrectedGeomagneticTableReader, ShortOrMalformedFilesAreReadErrors) {
    TextInput short_file = TextInput::from_text("cglalo.dat", table_text(6400));
    EXPECT_THROW(RDCGDB(short_file), InputError);
    std::string text = table_text(6408);
    text.replace(6 * 8 + 7 * 1, 6, "  x1.0");
    TextInput malformed = TextInput::from_text("cglalo.dat", text);
    try {
        RDCGDB(malformed);
        FAIL() << "a malformed value was read";
    } catch (const InputError& error) {
        EXPECT_NE(std::string(error.what()).find("cglalo.dat"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace tavo

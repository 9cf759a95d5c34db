// Shapes of the shipped geomagnetic data files, the values they must give at
// known stations, and the rebuild of the generated tables from "igrf".
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "magnetic_field/util_mag.h"
#include "platform/free_format.h"
#include "platform/text_file.h"

namespace tavo {
namespace {

const std::string data_folder = std::string(TAVO_SOURCE_DIR) + "/data/geophysical data/";

std::string contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(CorrectedGeomagneticDataFile, ShapeAndRanges) {
    TextInput file = TextInput::open(data_folder + "cglalo.dat");
    const CorrectedGeomagneticTable table = RDCGDB(file);
    EXPECT_EQ(file.line_number(), 801);
    EXPECT_TRUE(file.at_end());
    for (std::size_t k = 0; k < table.size(); k += 2) {
        EXPECT_LE(std::fabs(table[k]), 90.0f) << k;
        EXPECT_GE(table[k + 1], 0.0f) << k;
        EXPECT_LT(table[k + 1], 360.0f) << k;
    }
    // Neighbouring nodes 2 degrees of latitude apart never differ by more than a
    // few degrees of corrected latitude: no jump across the dip equator.
    for (int row = 1; row < cgm_rows; ++row)
        for (int column = 0; column < cgm_columns; ++column) {
            const std::size_t here = 2 * (column + cgm_columns * (row - 1));
            const std::size_t below = here + 2 * cgm_columns;
            EXPECT_LT(std::fabs(table[here] - table[below]), 4.0f) << "row " << row << " column " << column;
        }
}

TEST(CorrectedGeomagneticDataFile, KnownStations) {
    TextInput file = TextInput::open(data_folder + "cglalo.dat");
    const CorrectedGeomagneticTable table = RDCGDB(file);
    struct Case {
        float latitude, longitude, low, high;
    };
    // Published corrected geomagnetic latitudes: Tromso about 66.6, Boulder about
    // 48.6-49; Jicamarca lies on the dip equator.
    for (const Case c : {Case{69.7f, 18.9f, 65.0f, 68.0f}, Case{40.0f, 254.8f, 47.0f, 50.5f},
                         Case{-12.0f, -77.0f, -2.0f, 2.0f}}) {
        const float latitude = CGLAL1(c.latitude, c.longitude, table.data()).latitude_deg;
        EXPECT_GE(latitude, c.low) << c.latitude << " " << c.longitude;
        EXPECT_LE(latitude, c.high) << c.latitude << " " << c.longitude;
    }
    // The polar caps join the table without a step.
    for (const float longitude : {0.0f, 90.0f, 200.0f}) {
        const CorrectedGeomagnetic edge = CGLAL1(88.0f, longitude, table.data());
        const CorrectedGeomagnetic cap = CGLAL1(88.01f, longitude, table.data());
        EXPECT_NEAR(edge.latitude_deg, cap.latitude_deg, 0.05f) << longitude;
    }
}

TEST(DipLatitudeDataFile, ShapeAndDipEquator) {
    TextInput file = TextInput::open(data_folder + "diplats.asc");
    std::vector<std::vector<double>> groups;
    for (int row = 0; row < 37; ++row) groups.push_back(read_reals(file, 37, "a group of 37 dip latitudes"));
    EXPECT_TRUE(file.at_end());
    for (int row = 0; row < 37; ++row) {
        EXPECT_EQ(groups[row].front(), groups[row].back()) << "longitudes -180 and 180, row " << row;
        for (const double value : groups[row]) EXPECT_LE(std::fabs(value), 90.0);
    }
    for (const int pole : {0, 36})
        for (const double value : groups[pole]) EXPECT_NEAR(value, groups[pole][0], 0.01);
    // Every meridian crosses the dip equator once, within 20 degrees of the equator.
    for (int column = 0; column < 37; ++column) {
        int crossings = 0;
        for (int row = 1; row < 37; ++row)
            if ((groups[row][column] > 0) != (groups[row - 1][column] > 0)) {
                ++crossings;
                EXPECT_LE(std::fabs(-90.0 + 5.0 * row), 20.0) << "column " << column;
            }
        EXPECT_EQ(crossings, 1) << column;
    }
}

TEST(CoastlineDataFile, PolylinesBreakWhereTheSceneRuleBreaks) {
    TextInput file = TextInput::open(data_folder + "world.dat");
    std::vector<std::vector<double>> records;
    while (!file.at_end()) records.push_back(read_reals(file, 4, "a coastline record"));
    ASSERT_GT(records.size(), 8000u);
    auto joined = [](const std::vector<double>& a, const std::vector<double>& b) {
        const double d_lat = std::fabs(a[2] - b[2]) / 1e4, d_lon = std::fabs(a[3] - b[3]) / 1e4;
        return std::acos(std::cos(d_lat) * std::cos(d_lon)) * 6371.2 < 300.0 && d_lon < std::acos(-1.0) / 3;
    };
    int polylines = 0;
    for (std::size_t k = 0; k < records.size(); ++k) {
        EXPECT_LE(std::fabs(records[k][2]), 15708.0) << k;
        EXPECT_LE(std::fabs(records[k][3]), 31416.0) << k;
        if (records[k][1] == 1) ++polylines;
        if (k > 0 && records[k][0] != records[k - 1][0]) {
            EXPECT_FALSE(joined(records[k - 1], records[k])) << "records " << k << " and " << k + 1;
        }
    }
    EXPECT_GT(polylines, 1000);
}

TEST(GeneratedTables, RebuildFromTheShippedCoefficientsIsByteForByte) {
    const std::filesystem::path work = std::filesystem::path(TAVO_TEST_WORK_DIR) / "geomagnetic_rebuild";
    std::filesystem::create_directories(work);
    const std::string igrf = "\"" + data_folder + "igrf\"";
    struct Case {
        std::string tool, epoch, file;
    };
    for (const Case& c : {Case{"make_diplats", "2010.0", "diplats.asc"}, Case{"make_cglalo", "1935.0", "cglalo.dat"}}) {
        const std::string output = (work / c.file).string();
        const std::string command =
            std::string(TAVO_TOOLS_BIN) + "/" + c.tool + " " + igrf + " " + c.epoch + " \"" + output + "\"";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_TRUE(contents(output) == contents(data_folder + c.file)) << c.file << " differs when rebuilt";
    }
}

}  // namespace
}  // namespace tavo

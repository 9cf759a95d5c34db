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

// The tabulated epochs and the names of their tables (2030: from the secular
// variation of the 2025 field).
std::vector<int> table_epochs() {
    std::vector<int> epochs;
    for (int epoch = 1965; epoch <= 2030; epoch += 5) epochs.push_back(epoch);
    return epochs;
}
std::string cgm_file(int epoch) { return data_folder + "cglalo_" + std::to_string(epoch) + ".dat"; }
std::string dip_file(int epoch) { return data_folder + "diplats_" + std::to_string(epoch) + ".asc"; }

CorrectedGeomagneticTable read_cgm_table(const std::string& path) {
    TextInput file = TextInput::open(path);
    const CorrectedGeomagneticTable table = RDCGDB(file);
    EXPECT_EQ(file.line_number(), 801) << path;
    EXPECT_TRUE(file.at_end()) << path;
    return table;
}

// 37 groups of 37 dip latitudes: latitudes -90, -85, .., 90; longitudes -180, -170, .., 180.
std::vector<std::vector<double>> read_dip_groups(const std::string& path) {
    TextInput file = TextInput::open(path);
    std::vector<std::vector<double>> groups;
    for (int row = 0; row < 37; ++row) groups.push_back(read_reals(file, 37, "a group of 37 dip latitudes"));
    EXPECT_TRUE(file.at_end()) << path;
    return groups;
}

// Geographic latitude where a sequence of values at latitudes first, first + step,
// ... changes sign, linearly between the two values around it; every such place.
std::vector<double> zero_crossings(const std::vector<double>& values, double first, double step) {
    std::vector<double> crossings;
    for (std::size_t k = 1; k < values.size(); ++k)
        if ((values[k - 1] > 0) != (values[k] > 0))
            crossings.push_back(first + step * (static_cast<double>(k) - 1 + values[k - 1] / (values[k - 1] - values[k])));
    return crossings;
}

TEST(CorrectedGeomagneticDataFile, ShapeAndRangesOfEveryEpoch) {
    for (const int epoch : table_epochs()) {
        const CorrectedGeomagneticTable table = read_cgm_table(cgm_file(epoch));
        for (std::size_t k = 0; k < table.size(); k += 2) {
            EXPECT_LE(std::fabs(table[k]), 90.0f) << epoch << " " << k;
            EXPECT_GE(table[k + 1], 0.0f) << epoch << " " << k;
            EXPECT_LT(table[k + 1], 360.0f) << epoch << " " << k;
        }
    }
    // The latest epoch's tables are the plain ones.
    EXPECT_TRUE(contents(data_folder + "cglalo.dat") == contents(cgm_file(2025)));
    EXPECT_TRUE(contents(data_folder + "diplats.asc") == contents(dip_file(2025)));
}

TEST(CorrectedGeomagneticDataFile, LatitudeRunsThroughZeroOnTheDipEquatorOfItsEpoch) {
    // From 50 N to 50 S every meridian's corrected latitude falls without a
    // break and changes sign once, where the dip-latitude grid of the same epoch
    // (at 300 km) has its dip equator. Next to the belt of the dip equator the
    // corrected latitude rises like the square root of the field line's height
    // there, up to about 8 degrees from one row to the next; never more than 10.
    for (const int epoch : table_epochs()) {
        const CorrectedGeomagneticTable table = read_cgm_table(cgm_file(epoch));
        const std::vector<std::vector<double>> dip = read_dip_groups(dip_file(epoch));
        for (int column = 0; column < cgm_columns; ++column) {
            std::vector<double> meridian;
            for (int row = 21; row <= 69; ++row) meridian.push_back(table[2 * (column + cgm_columns * (row - 1))]);
            for (std::size_t k = 1; k < meridian.size(); ++k) {
                EXPECT_LE(meridian[k], meridian[k - 1]) << epoch << " column " << column << " row " << k + 21;
                EXPECT_LT(meridian[k - 1] - meridian[k], 10.0) << epoch << " column " << column << " row " << k + 21;
            }
            const std::vector<double> corrected_equator = zero_crossings(meridian, 48.0, -2.0);
            const int longitude = 10 * column <= 180 ? 10 * column : 10 * column - 360;
            std::vector<double> dip_meridian;
            for (int row = 0; row < 37; ++row) dip_meridian.push_back(dip[row][(longitude + 180) / 10]);
            const std::vector<double> dip_equator = zero_crossings(dip_meridian, -90.0, 5.0);
            ASSERT_EQ(corrected_equator.size(), 1u) << epoch << " column " << column;
            ASSERT_EQ(dip_equator.size(), 1u) << epoch << " column " << column;
            EXPECT_NEAR(corrected_equator[0], dip_equator[0], 2.0) << epoch << " longitude " << longitude;
        }
    }
}

TEST(CorrectedGeomagneticDataFile, KnownStationsAt2000) {
    // A standard implementation of corrected geomagnetic coordinates gives, at
    // 2000.0: Tromso (66.5, 102.8), 60 N 270 E 70.2, 40 S 0 E -43.5.
    const CorrectedGeomagneticTable table = read_cgm_table(cgm_file(2000));
    struct Case {
        float latitude, longitude, corrected_latitude, corrected_longitude;
    };
    for (const Case c : {Case{69.66f, 18.94f, 66.5f, 102.8f}, Case{60.0f, 270.0f, 70.2f, NAN},
                         Case{-40.0f, 0.0f, -43.5f, NAN}}) {
        const CorrectedGeomagnetic corrected = CGLAL1(c.latitude, c.longitude, table.data());
        EXPECT_NEAR(corrected.latitude_deg, c.corrected_latitude, 0.3) << c.latitude << " " << c.longitude;
        if (!std::isnan(c.corrected_longitude)) {
            EXPECT_NEAR(corrected.longitude_deg, c.corrected_longitude, 0.3) << c.latitude << " " << c.longitude;
        }
    }
    // The polar caps join the table without a step.
    for (const float longitude : {0.0f, 90.0f, 200.0f}) {
        const CorrectedGeomagnetic edge = CGLAL1(88.0f, longitude, table.data());
        const CorrectedGeomagnetic cap = CGLAL1(88.01f, longitude, table.data());
        EXPECT_NEAR(edge.latitude_deg, cap.latitude_deg, 0.05f) << longitude;
    }
}

TEST(DipLatitudeDataFile, ShapeAndDipEquatorOfEveryEpoch) {
    for (const int epoch : table_epochs()) {
        const std::vector<std::vector<double>> groups = read_dip_groups(dip_file(epoch));
        for (int row = 0; row < 37; ++row) {
            EXPECT_EQ(groups[row].front(), groups[row].back()) << epoch << " longitudes -180 and 180, row " << row;
            for (const double value : groups[row]) EXPECT_LE(std::fabs(value), 90.0);
        }
        for (const int pole : {0, 36})
            for (const double value : groups[pole]) EXPECT_NEAR(value, groups[pole][0], 0.01) << epoch;
        // Every meridian crosses the dip equator once, within 20 degrees of the equator.
        for (int column = 0; column < 37; ++column) {
            std::vector<double> meridian;
            for (int row = 0; row < 37; ++row) meridian.push_back(groups[row][column]);
            const std::vector<double> crossings = zero_crossings(meridian, -90.0, 5.0);
            ASSERT_EQ(crossings.size(), 1u) << epoch << " column " << column;
            EXPECT_LE(std::fabs(crossings[0]), 20.0) << epoch << " column " << column;
        }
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
    for (const Case& c : {Case{"make_diplats", "2000.0", "diplats_2000.asc"},
                          Case{"make_cglalo", "2000.0", "cglalo_2000.dat"}}) {
        const std::string output = (work / c.file).string();
        const std::string command =
            std::string(TAVO_TOOLS_BIN) + "/" + c.tool + " " + igrf + " " + c.epoch + " \"" + output + "\"";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_TRUE(contents(output) == contents(data_folder + c.file)) << c.file << " differs when rebuilt";
    }
}

}  // namespace
}  // namespace tavo

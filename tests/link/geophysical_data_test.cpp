// Which epochs' geomagnetic tables a run takes, reading them and blending
// them for a date between two epochs.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "ionosphere/electron_density_model.h"
#include "link/geophysical_data.h"
#include "platform/text_file.h"

namespace tavo {
namespace {

// The fraction is the number of whole days since 1 January over the length of that year, so 1
// January is the bare year and 31 December stays below the next one.
TEST(GeophysicalEpoch, DecimalYearOfADate) {
    struct Case {
        int year, month, day;
        double expected;
    };
    // 19 March 2001 has 31 + 28 + 18 = 77 days before it; 15 March 2004 has 31 + 29 + 14 = 74 in a
    // year of 366. Month 13, day 40 becomes 31 December, and 30 February becomes the 28th, with 31
    // + 27 = 58 days before it.
    for (const Case c : {Case{2001, 1, 1, 2001.0}, Case{2001, 3, 19, 2001.0 + 77.0 / 365},
                         Case{2004, 3, 15, 2004.0 + 74.0 / 366}, Case{2020, 12, 31, 2020.0 + 365.0 / 366},
                         // Out-of-range months and days are brought into range.
                         Case{2010, 0, 0, 2010.0}, Case{2010, 13, 40, 2010.0 + 364.0 / 365},
                         Case{2001, 2, 30, 2001.0 + 58.0 / 365}}) {
        EXPECT_NEAR(decimal_year(c.year, c.month, c.day), c.expected, 1e-12) << c.year << "-" << c.month << "-" << c.day;
    }
}

TEST(GeophysicalEpoch, FileNamesOfAnEpoch) {
    EXPECT_EQ(corrected_geomagnetic_file_name(2000), "cglalo_2000.dat");
    EXPECT_EQ(dip_latitude_file_name(1965), "diplats_1965.asc");
}

TEST(GeophysicalData, ReadsTheTablesOfTheEpochFromTheProgramFolder) {
    // The blanks after the folder name are deliberate: the tables must be found as if they were
    // not there. The year 2020 is itself an epoch, so a single table is taken and nothing is
    // blended.
    const GeophysicalData data = read_geophysical_data(std::string(TAVO_STAGE_BIN) + "/   ", 2020);
    EXPECT_EQ(data.epochs.earlier, 2020);
    EXPECT_TRUE(data.epochs.single());
    // The dip latitudes are carried as file names and a weight, not as grid values.
    EXPECT_EQ(data.dip_latitudes.earlier, "diplats_2020.asc");
    EXPECT_FALSE(data.dip_latitudes.blended());
    TextInput file = TextInput::open(std::string(TAVO_STAGE_BIN) + "/geophysical data/cglalo_2020.dat");
    // Exact equality holds because a single epoch's table must come through without any
    // arithmetic.
    EXPECT_TRUE(data.corrected_geomagnetic == RDCGDB(file));
}

TEST(GeophysicalEpoch, EpochsAroundADateAndTheWeightOfTheLater) {
    struct Case {
        double year;
        int earlier, later;
        double weight;
    };
    // Epochs are five years apart and the weight is (year - earlier) / 5: 2001.25 gives 0.25 and
    // 2027 gives 0.4. On an epoch both ends are the same year with weight 0. A NaN compares false
    // with any bound and must still end at the first epoch.
    for (const Case c : {Case{2000.0, 2000, 2000, 0}, Case{2001.25, 2000, 2005, 0.25}, Case{2002.5, 2000, 2005, 0.5},
                         Case{2004.999, 2000, 2005, 0.9998}, Case{2005.0, 2005, 2005, 0},
                         Case{1966.0, 1965, 1970, 0.2}, Case{2024.0, 2020, 2025, 0.8},
                         // After the last epoch towards the tables of its secular variation's end.
                         Case{2025.0, 2025, 2025, 0}, Case{2027.0, 2025, 2030, 0.4}, Case{2029.5, 2025, 2030, 0.9},
                         // Outside the tables the end epoch is held.
                         Case{2030.0, 2030, 2030, 0}, Case{2100.0, 2030, 2030, 0}, Case{1900.0, 1965, 1965, 0},
                         Case{std::nan(""), 1965, 1965, 0}}) {
        const TableEpochs epochs = table_epochs_around(c.year);
        EXPECT_EQ(epochs.earlier, c.earlier) << c.year;
        EXPECT_EQ(epochs.later, c.later) << c.year;
        EXPECT_NEAR(epochs.later_weight, c.weight, 1e-9) << c.year;
    }
}

// Reads one epoch's table directly, without read_geophysical_data, so that the blend is checked
// against its unblended inputs.
CorrectedGeomagneticTable staged_table(int epoch) {
    TextInput file =
        TextInput::open(std::string(TAVO_STAGE_BIN) + "/geophysical data/" + corrected_geomagnetic_file_name(epoch));
    return RDCGDB(file);
}

// Between two epochs every node of the corrected geomagnetic table moves
// linearly from the one table's value to the other's; a longitude that
// crosses the meridian 0 moves the short way round.
TEST(GeophysicalData, TablesOfADateBetweenEpochsAreTheWeightedMeanOfTheirs) {
    const std::string folder = std::string(TAVO_STAGE_BIN) + "/";
    const CorrectedGeomagneticTable tA = staged_table(2020), tB = staged_table(2025);
    // Both weights are exact in binary, as are the years 2022.5 and 2021.25 made from them, so the
    // weight read back can be compared to the last digits.
    for (const double weight : {0.5, 0.25}) {
        const GeophysicalData data = read_geophysical_data(folder, 2020 + 5 * weight);
        ASSERT_EQ(data.epochs.later, 2025) << weight;
        EXPECT_EQ(data.dip_latitudes.earlier, "diplats_2020.asc");
        EXPECT_EQ(data.dip_latitudes.later, "diplats_2025.asc");
        EXPECT_DOUBLE_EQ(data.dip_latitudes.later_weight, weight);
        int wrapped = 0;
        // The table holds pairs, latitude at even and longitude at odd indices, so node k / 2
        // takes two entries.
        for (std::size_t k = 0; k < tA.size(); k += 2) {
            const double latitude = tA[k] + weight * (tB[k] - tA[k]);
            EXPECT_NEAR(data.corrected_geomagnetic[k], latitude, 1e-4) << "node " << k / 2 << " weight " << weight;
            double longitude = tA[k + 1] + weight * (tB[k + 1] - tA[k + 1]);
            // A jump of more than 180 degrees means the short way crosses the meridian 0. From 359
            // to 1 the raw difference is -358; adding 360 makes it 2, and half-way gives 360,
            // which folds to 0. The plain mean would be 180, on the other side of the Earth.
            if (std::fabs(tB[k + 1] - tA[k + 1]) > 180) {
                ++wrapped;
                longitude = tA[k + 1] + weight * (tB[k + 1] - tA[k + 1] + (tB[k + 1] > tA[k + 1] ? -360 : 360));
                // fmod keeps the sign of its first argument, so 360 is added first to bring a
                // slightly negative longitude into 0 to 360.
                longitude = std::fmod(longitude + 360, 360);
            }
            EXPECT_NEAR(data.corrected_geomagnetic[k + 1], longitude, 1e-3) << "node " << k / 2 << " weight " << weight;
        }
        // Makes sure the branch above was really exercised; tables without a crossing would
        // otherwise pass without testing it.
        EXPECT_GT(wrapped, 0) << "no node crosses the meridian 0 between 2020 and 2025";
    }
}

// The dip latitude of a date half-way between two epochs at a grid node is
// the mean of the two grids' values there, to the grid's three decimals.
TEST(GeophysicalData, DipLatitudeHalfWayBetweenEpochsIsTheMeanAtANode) {
    const std::string folder = std::string(TAVO_STAGE_BIN) + "/";
    ElectronDensityModel early(folder, 1, "diplats_2000.asc"), late(folder, 1, "diplats_2005.asc");
    // 2002.5 lies half-way from 2000 to 2005, so the third model gets both file names with weight
    // 0.5, while the first two each use one grid.
    ElectronDensityModel between(folder, 1, read_geophysical_data(folder, 2002.5).dip_latitudes);
    struct Node {
        double latitude, longitude;
    };
    for (const Node n : {Node{-15, 330}, Node{10, 30}, Node{0, 280}, Node{-20, 310}, Node{60, 100}}) {
        const double mean = (early.dip_latitude(n.latitude, n.longitude) + late.dip_latitude(n.latitude, n.longitude)) / 2;
        // Half a unit of the third decimal, the most that rounding to the grid's precision can
        // add.
        EXPECT_NEAR(between.dip_latitude(n.latitude, n.longitude), mean, 5e-4) << n.latitude << " " << n.longitude;
    }
}

// The folder exists but holds no tables, so the failure is about the file and not the path. FAIL
// returns from the test instead of throwing an InputError, so the handler below cannot mistake it
// for the expected error.
TEST(GeophysicalData, MissingTableIsAnInputErrorNamingIt) {
    const std::filesystem::path empty = std::filesystem::path(TAVO_TEST_WORK_DIR) / "no_geophysical_data";
    std::filesystem::create_directories(empty);
    try {
        read_geophysical_data(empty.string() + "/", 2000);
        FAIL() << "a missing table was read";
    } catch (const InputError& error) {
        // The message has to name the corrected geomagnetic table of the epoch asked for, so a
        // user can tell which file to supply.
        EXPECT_NE(std::string(error.what()).find("cglalo_2000.dat"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace tavo

// Which epoch's geomagnetic tables a run takes, and reading them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "link/geophysical_data.h"
#include "platform/text_file.h"

namespace tavo {
namespace {

TEST(GeophysicalEpoch, DecimalYearOfADate) {
    struct Case {
        int year, month, day;
        double expected;
    };
    for (const Case c : {Case{2001, 1, 1, 2001.0}, Case{2001, 3, 19, 2001.0 + 77.0 / 365},
                         Case{2004, 3, 15, 2004.0 + 74.0 / 366}, Case{2020, 12, 31, 2020.0 + 365.0 / 366},
                         // Out-of-range months and days are brought into range.
                         Case{2010, 0, 0, 2010.0}, Case{2010, 13, 40, 2010.0 + 364.0 / 365},
                         Case{2001, 2, 30, 2001.0 + 58.0 / 365}}) {
        EXPECT_NEAR(decimal_year(c.year, c.month, c.day), c.expected, 1e-12) << c.year << "-" << c.month << "-" << c.day;
    }
}

TEST(GeophysicalEpoch, NearestTabulatedEpoch) {
    struct Case {
        double year;
        int epoch;
    };
    for (const Case c : {Case{2001.2, 2000}, Case{2002.49, 2000}, Case{2002.5, 2005}, Case{2004.2, 2005},
                         Case{2016.65, 2015}, Case{2020.0, 2020}, Case{1965.0, 1965}, Case{1900.0, 1965},
                         Case{2026.0, 2025}, Case{2100.0, 2025}, Case{-1e300, 1965}, Case{1e300, 2025},
                         Case{std::nan(""), 1965}}) {
        EXPECT_EQ(nearest_table_epoch(c.year), c.epoch) << c.year;
    }
}

TEST(GeophysicalEpoch, FileNamesOfAnEpoch) {
    EXPECT_EQ(corrected_geomagnetic_file_name(2000), "cglalo_2000.dat");
    EXPECT_EQ(dip_latitude_file_name(1965), "diplats_1965.asc");
}

TEST(GeophysicalData, ReadsTheTablesOfTheEpochFromTheProgramFolder) {
    const GeophysicalData data = read_geophysical_data(std::string(TAVO_STAGE_BIN) + "/   ", 2020);
    EXPECT_EQ(data.epoch, 2020);
    EXPECT_EQ(data.dip_latitude_file, "diplats_2020.asc");
    TextInput file = TextInput::open(std::string(TAVO_STAGE_BIN) + "/geophysical data/cglalo_2020.dat");
    EXPECT_TRUE(data.corrected_geomagnetic == RDCGDB(file));
}

TEST(GeophysicalData, MissingTableIsAnInputErrorNamingIt) {
    const std::filesystem::path empty = std::filesystem::path(TAVO_TEST_WORK_DIR) / "no_geophysical_data";
    std::filesystem::create_directories(empty);
    try {
        read_geophysical_data(empty.string() + "/", 2000);
        FAIL() << "a missing table was read";
    } catch (const InputError& error) {
        EXPECT_NE(std::string(error.what()).find("cglalo_2000.dat"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace tavo

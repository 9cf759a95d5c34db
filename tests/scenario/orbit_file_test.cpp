// The kind of an orbit file told by its content, and the instants of UTC
// users write.
#include "scenario/orbit_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/text_file.h"

namespace tavo {
namespace {

// The cast to std::string lets the cases below join paths with +, which two plain string literals
// could not do.
const std::string source_dir = TAVO_SOURCE_DIR;

// The names cannot settle the kind: the Yuma and the SEM almanac both end in .txt, and one
// navigation file is gzipped, so its text shows after unpacking. The cases read data kept in the
// source tree, and moving one of those files breaks this test.
TEST(OrbitFile, KindToldByTheContent) {
    struct Case {
        std::string path;
        OrbitFileKind kind;
    };
    const std::string orbits = source_dir + "/tests/orbits/data/";
    const std::vector<Case> cases = {
        {orbits + "brdc1820.10n", OrbitFileKind::navigation},
        {orbits + "brdc0910.09g", OrbitFileKind::navigation},
        {orbits + "VILL00ESP_R_20181700000_01D_MN.rnx.gz", OrbitFileKind::navigation},
        {orbits + "igs15904.sp3", OrbitFileKind::precise},
        {orbits + "three_satellites.tle", OrbitFileKind::two_line_elements},
        // Comment lines before the first set, and sets without name lines.
        {orbits + "SGP4-VER.TLE", OrbitFileKind::two_line_elements},
        {source_dir + "/scenarios/gps/almanac.txt", OrbitFileKind::yuma_almanac},
        {source_dir + "/tests/scenario/sem_week0377_2006.txt", OrbitFileKind::sem_almanac},
    };
    for (const Case& c : cases) EXPECT_EQ(orbit_file_kind(c.path), c.kind) << c.path;
}

TEST(OrbitFile, OtherFilesRefusedNamingThem) {
    const std::filesystem::path folder = std::filesystem::path(TAVO_TEST_WORK_DIR) / "orbit_file";
    std::filesystem::create_directories(folder);
    struct Case {
        std::string name, text, expected;
    };
    const std::vector<Case> cases = {
        {"observations.rnx",
         "     3.03           OBSERVATION DATA    M                   RINEX VERSION / TYPE\n",
         "observations.rnx, line 1: a RINEX file of type \"O\", not a navigation file"},
        {"notes.txt", "a text\nof two lines\n", "notes.txt: not an orbit file the program reads"},
        {"empty.txt", "", "empty.txt: not an orbit file the program reads"},
    };
    // The temporary stream is closed at the end of its statement, so the file is complete on disk
    // before orbit_file_kind opens it. ADD_FAILURE records the missing refusal and lets the other
    // cases run.
    for (const Case& c : cases) {
        const std::string path = (folder / c.name).string();
        std::ofstream(path, std::ios::binary) << c.text;
        try {
            orbit_file_kind(path);
            ADD_FAILURE() << c.name << ": not refused";
        } catch (const InputError& error) {
            // The message is searched, not compared whole, because the folder stands before the
            // file name and changes with the build.
            EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos) << c.name << ": " << error.what();
        }
    }
}

TEST(OrbitFile, InstantsOfUtc) {
    struct Case {
        const char* text;
        CalendarTime utc;
    };
    const std::vector<Case> cases = {
        {"2010-07-01T12:00:00Z", {2010, 7, 1, 12, 0, 0.0}},
        {"2010-07-01T12:00:00", {2010, 7, 1, 12, 0, 0.0}},
        {"2010-07-01 12:00", {2010, 7, 1, 12, 0, 0.0}},
        {"2009-04-01T06:10:30.25Z", {2009, 4, 1, 6, 10, 30.25}},
        {"2024-02-29T23:59:59.999999999", {2024, 2, 29, 23, 59, 59.999999999}},
        {"2016-12-31T23:59:60Z", {2016, 12, 31, 23, 59, 60.0}},  // the leap second
        {"1980-01-06T00:00:00Z", {1980, 1, 6, 0, 0, 0.0}},
    };
    for (const Case& c : cases) {
        const std::optional<GpsTime> time = gps_time_from_utc_text(c.text);
        // ASSERT and not EXPECT: the next line dereferences the optional, which is undefined when
        // it is empty.
        ASSERT_TRUE(time.has_value()) << c.text;
        EXPECT_EQ(*time, gps_time_from_calendar(c.utc, TimeScale::utc)) << c.text;
    }
    // GPS - UTC: 15 s in 2010, and the leap second between 23:59:59 and midnight.
    EXPECT_EQ(*gps_time_from_utc_text("2010-07-01T12:00:00Z"),
              gps_time_from_calendar({2010, 7, 1, 12, 0, 15.0}, TimeScale::gps));
    // The day ends with 23:59:60, so 23:59:59 to midnight is two seconds. A conversion that left
    // the leap second out would give 1.0.
    EXPECT_EQ(seconds_between(*gps_time_from_utc_text("2017-01-01T00:00:00Z"),
                              *gps_time_from_utc_text("2016-12-31T23:59:59Z")),
              2.0);
    // Near misses of the accepted forms: a date alone, month 13, 31 June, 29 February of a common
    // year, hour 24, minute 60, a second 60 on a day without a leap second, an offset, a point
    // without digits, one-digit fields, a time before GPS time begins on 1980-01-06, a doubled Z
    // and no text.
    for (const char* wrong : {"2010-07-01", "2010-13-01T00:00:00Z", "2010-06-31T00:00:00Z", "2011-02-29T00:00Z",
                              "2010-07-01T24:00:00Z", "2010-07-01T12:60Z", "2010-07-01T12:00:60Z",
                              "2010-07-01T12:00:00+02:00", "2010-07-01T12:00:00.Z", "2010-7-1T12:00Z",
                              "1979-12-31T23:59:59Z", "2010-07-01T12:00:00ZZ", ""}) {
        EXPECT_FALSE(gps_time_from_utc_text(wrong).has_value()) << wrong;
    }
}

}  // namespace
}  // namespace tavo

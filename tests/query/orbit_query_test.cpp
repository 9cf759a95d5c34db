// tavo-query orbit SOURCE TIME on the shipped orbit files, against the orbit
// sources it prints (the command must add nothing wrong: the instant of UTC
// turned to GPS time, every satellite once, in order, at the printed
// precision), and its refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "orbits/orbit_source.h"
#include "platform/free_format.h"
#include "scenario/orbit_file.h"
#include "support/staged_program.h"

namespace tavo {
namespace {

const std::string source_dir = TAVO_SOURCE_DIR;
// Ends with a slash, so file names are appended directly.
const std::string orbit_data = source_dir + "/tests/orbits/data/";

// getline yields no extra empty line after a final end of line, so the size is the number of lines
// printed; the counts below depend on that.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// The tests here reach the command through this call alone, as a separate process judged by its
// exit status and its two output streams.
testing::ProgramRun query(const std::string& arguments) {
    return testing::run_program("query_orbit_source", arguments, "", TAVO_TEST_STAGE_BIN, "./tavo-query");
}

struct Case {
    std::string source;  // as given to tavo-query
    std::string time;    // as given
    // Written out by hand instead of parsed from `time`, so a mistake in how the command reads
    // TIME cannot cancel out.
    CalendarTime utc;    // the same instant, for the expected positions
};

TEST(TavoQueryOrbit, EverySatelliteOfEveryKindOfSourceAtAnInstantOfUtc) {
    // The times also vary the accepted spellings: with and without the final Z, without seconds,
    // and with a fraction of a second.
    const std::vector<Case> cases = {
        {orbit_data + "brdc1820.10n", "2010-07-01T12:00:00Z", {2010, 7, 1, 12, 0, 0.0}},
        {orbit_data + "brdc0910.09g", "2009-04-01T06:10:30.25Z", {2009, 4, 1, 6, 10, 30.25}},
        {orbit_data + "VILL00ESP_R_20181700000_01D_MN.rnx.gz", "2018-06-19T09:15", {2018, 6, 19, 9, 15, 0.0}},
        {orbit_data + "igs15904.sp3", "2010-07-01T03:07:30Z", {2010, 7, 1, 3, 7, 30.0}},
        {orbit_data + "three_satellites.tle", "2006-06-26T00:00:00Z", {2006, 6, 26, 0, 0, 0.0}},
        {"galileo", "2010-07-01T12:00:00Z", {2010, 7, 1, 12, 0, 0.0}},
        {source_dir + "/scenarios/gps/almanac.txt", "2020-01-05T12:00:00Z", {2020, 1, 5, 12, 0, 0.0}},
        {source_dir + "/scenarios/glonass/almanac.txt", "2020-01-05T12:00:00Z", {2020, 1, 5, 12, 0, 0.0}},
        {source_dir + "/tests/scenario/sem_week0377_2006.txt", "2007-03-20T01:00:00Z", {2007, 3, 20, 1, 0, 0.0}},
    };
    for (const Case& c : cases) {
        // For "galileo" rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
        const std::string where = c.source.substr(c.source.rfind('/') + 1) + " " + c.time;
        const testing::ProgramRun run = query("orbit " + c.source + " " + c.time);
        ASSERT_EQ(run.exit_status, 0) << where << ": " << run.standard_error;
        const std::vector<std::string> lines = lines_of(run.standard_output);
        ASSERT_FALSE(lines.empty()) << where;
        EXPECT_EQ(lines[0], "# satellite x_m y_m z_m vx_m_s vy_m_s vz_m_s latitude longitude altitude_km") << where;
        // The expected values come from the library directly. The conversion from UTC adds the
        // leap seconds of the date: 15 in July 2010, so 12:00:00 UTC is 12:00:15 GPS time.
        const std::vector<SatelliteFix> fixes =
            orbit_source_named(c.source)->fixes_at(gps_time_from_calendar(c.utc, TimeScale::utc));
        // One header line and one line per satellite. This must stop the test on a mismatch, since
        // the loop reads lines[k + 1] for each fix.
        ASSERT_EQ(lines.size(), fixes.size() + 1) << where;
        // Keeps the comparison from passing on a source that gives next to nothing.
        ASSERT_GT(fixes.size(), 2u) << where;
        for (std::size_t k = 0; k < fixes.size(); ++k) {
            const SatelliteFix& fix = fixes[k];
            const std::vector<std::string> words = split_words(lines[k + 1]);
            // Name, three coordinates, three velocities, latitude, longitude and altitude; checked
            // before words up to index 9 are read.
            ASSERT_EQ(words.size(), 10u) << where << ": " << lines[k + 1];
            char name[16];
            // Satellites of system 'T' are printed by number, padded with zeros to five digits, so
            // 5 becomes 00005; the others go by name(). The buffer holds any int in this format.
            std::snprintf(name, sizeof name, "%05d", fix.satellite.number);
            EXPECT_EQ(words[0], fix.satellite.system == 'T' ? std::string(name) : fix.satellite.name()) << where;
            for (int axis = 0; axis < 3; ++axis) {
                // Rounding to three decimals moves a value by at most 0.0005, and to six decimals
                // by at most 5e-7; the tolerances add only a little to that.
                EXPECT_NEAR(std::stod(words[1 + axis]), fix.position_m[axis], 0.00051) << where << ", " << words[0];
                EXPECT_NEAR(std::stod(words[4 + axis]), fix.velocity_m_s[axis], 5.1e-7) << where << ", " << words[0];
            }
            // The geodetic height agrees with the distance from the centre
            // (between the polar and the equatorial radius below it).
            const double radius_km = length(fix.position_m) / 1000.0;
            const double altitude_km = std::stod(words[9]);
            // The Earth's polar radius is about 6356.75 km and its equatorial one about 6378.14
            // km; the two bounds lie just outside them. An altitude printed in metres would fail
            // at once.
            EXPECT_GT(radius_km - altitude_km, 6356.0) << where << ", " << words[0];
            EXPECT_LT(radius_km - altitude_km, 6378.2) << where << ", " << words[0];
        }
    }
}

TEST(TavoQueryOrbit, GlonassAlmanacNamedAsGlonass) {
    const testing::ProgramRun run = query("orbit " + source_dir + "/scenarios/glonass/almanac.txt 2020-01-05T12:00:00Z");
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    const std::vector<std::string> lines = lines_of(run.standard_output);
    ASSERT_GT(lines.size(), 1u);
    // The comparison above takes its names from the same library as the command, so a wrong system
    // letter would agree with itself there; here the letter is fixed. lines[0] is the header.
    EXPECT_TRUE(lines[1].starts_with("R")) << lines[1];
}

TEST(TavoQueryOrbit, WhatTheSourceLeavesOutIsSaidOnStandardError) {
    const testing::ProgramRun run =
        query("orbit " + orbit_data + "VILL00ESP_R_20181700000_01D_MN.rnx.gz 2018-06-19T09:15:00Z");
    // Leaving satellites out is not a failure: the status stays 0 and the notice goes to standard
    // error, apart from the table.
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    EXPECT_NE(run.standard_error.find("tavo-query: left out: "), std::string::npos) << run.standard_error;
    EXPECT_NE(run.standard_error.find("SBAS records (S)"), std::string::npos) << run.standard_error;
    // C27 is marked unhealthy at that time: named, and not printed.
    EXPECT_NE(run.standard_error.find("C27 (records marked unhealthy)"), std::string::npos) << run.standard_error;
    // The line break before the name ties the search to the start of a line, which works for the
    // first satellite too because the header precedes it.
    EXPECT_EQ(run.standard_output.find("\nC27 "), std::string::npos);
}

TEST(TavoQueryOrbit, RefusalsNameWhatIsWrong) {
    struct Refusal {
        std::string arguments;
        // 2 when the TIME argument itself is refused, 1 when the arguments are well formed but the
        // source cannot answer.
        int status;
        std::vector<std::string> in_error;
    };
    // The refused times are a thirteenth month, an offset other than Z, and a second 60 at noon,
    // where no leap second can fall. The refusal for brdc1820.10n gives the instant in GPS time,
    // hence 12:00:15 for 12:00:00Z.
    const std::vector<Refusal> cases = {
        {"orbit galileo 2010-13-01T00:00:00Z", 2, {"tavo-query: TIME \"2010-13-01T00:00:00Z\" is not an instant of UTC"}},
        {"orbit galileo 2010-07-01T12:00:00+02:00", 2, {"TIME \"2010-07-01T12:00:00+02:00\""}},
        {"orbit galileo 2010-07-01T12:00:60Z", 2, {"TIME \"2010-07-01T12:00:60Z\""}},
        {"orbit " + orbit_data + "brdc1820.10n 2010-07-03T12:00:00Z", 1,
         {"brdc1820.10n: no broadcast record is valid at 2010-07-03 12:00:15.000 GPST", "nothing is extrapolated"}},
        {"orbit " + orbit_data + "igs15904.sp3 2010-07-02T00:00:00Z", 1, {"igs15904.sp3", "outside the epochs"}},
        {"orbit " + orbit_data + "PROVENANCE.md 2010-07-02T00:00:00Z", 1,
         {"PROVENANCE.md: not an orbit file the program reads"}},
    };
    for (const Refusal& c : cases) {
        const testing::ProgramRun run = query(c.arguments);
        EXPECT_EQ(run.exit_status, c.status) << c.arguments;
        // A refusal must not leave even the header line on standard output.
        EXPECT_EQ(run.standard_output, "") << c.arguments;
        for (const std::string& part : c.in_error) {
            EXPECT_NE(run.standard_error.find(part), std::string::npos) << c.arguments << ": " << run.standard_error;
        }
    }
}

TEST(TavoQueryOrbit, LeapSecondIsAnInstantOfItsOwn) {
    // 2016-12-31T23:59:60Z is the leap second before GPS - UTC became 18 s:
    // one second after 23:59:59 and one before the next day's midnight.
    auto first_x = [](const std::string& time) {
        // Returns all the words of the first satellite's line, the x coordinate being word 1.
        // Without such a line the result is empty, and the size checks below stop the test before
        // it is indexed. EXPECT is used here because ASSERT needs a function returning void.
        const testing::ProgramRun run = query("orbit galileo " + time);
        EXPECT_EQ(run.exit_status, 0) << time << ": " << run.standard_error;
        const std::vector<std::string> lines = lines_of(run.standard_output);
        return lines.size() > 1 ? split_words(lines[1]) : std::vector<std::string>{};
    };
    const std::vector<std::string> leap = first_x("2016-12-31T23:59:60Z");
    const std::vector<std::string> before = first_x("2016-12-31T23:59:59Z");
    ASSERT_EQ(leap.size(), 10u);
    ASSERT_EQ(before.size(), 10u);
    // Equal values would mean that second 60 had been taken as second 59.
    EXPECT_NE(leap[1], before[1]);
    // Reached backwards from the next midnight, so the expected value does not rest on converting
    // a second 60: midnight is 00:00:18 GPS time, the leap second 00:00:17, and 23:59:59 is
    // 00:00:16.
    const std::vector<SatelliteFix> fixes =
        orbit_source_named("galileo")->fixes_at(gps_time_from_calendar({2017, 1, 1, 0, 0, 0.0}, TimeScale::utc).plus(-1.0));
    EXPECT_NEAR(std::stod(leap[1]), fixes[0].position_m[0], 0.00051);
}

TEST(TavoQueryOrbit, HelpNamesBothFormsAndEverySource) {
    for (const char* help : {"-h", "--help"}) {
        const testing::ProgramRun run = query(std::string("orbit ") + help);
        EXPECT_EQ(run.exit_status, 0) << help;
        EXPECT_TRUE(run.standard_output.starts_with("usage: tavo-query orbit ALMANAC_FILE|galileo WEEK_SECONDS\n"
                                                    "       tavo-query orbit SOURCE TIME\n"))
            << run.standard_output;
        for (const char* kind : {"YUMA or SEM almanac", "RINEX navigation", "SP3", "two-line element", "galileo"}) {
            EXPECT_NE(run.standard_output.find(kind), std::string::npos) << help << ": " << kind;
        }
        // Help that was asked for is ordinary output, so standard error stays empty.
        EXPECT_EQ(run.standard_error, "");
    }
    // The general help lists the same two forms among its other text, indented by two spaces,
    // hence a search instead of a comparison of the start.
    const testing::ProgramRun usage = query("--help");
    EXPECT_NE(usage.standard_output.find("  tavo-query orbit ALMANAC_FILE|galileo WEEK_SECONDS\n"
                                         "  tavo-query orbit SOURCE TIME\n"),
              std::string::npos)
        << usage.standard_output;
}

}  // namespace
}  // namespace tavo

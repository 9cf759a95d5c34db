// tavo-query as users run it from the staged program folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "magnetic_field/magnetic_field.h"
#include "magnetic_field/util_mag.h"
#include "platform/text_file.h"
#include "support/query_program.h"
#include "support/staged_program.h"

namespace tavo {
namespace {

using testing::run_query;

// Folder from which the tests below load tables and coefficients themselves to work out expected
// values in process. It is joined as stage + "/", so it is written here without relying on a
// trailing slash.
const std::string stage = TAVO_STAGE_BIN;

// Binary mode keeps line endings as they are in the file. A file that cannot be opened gives an
// empty string and no error, so the caller has to check that it found what it was looking for.
std::string read_file_text(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(TavoQuery, FieldPrintsTheModelValues) {
    // The arguments are altitude in km, latitude, longitude and year, the same four that go to
    // geomagnetic_field below. Both sides therefore evaluate one point with one coefficient file.
    const testing::QueryRun run = run_query("field 120 -20.5 310 2007.25");
    ASSERT_EQ(run.status, 0);
    // ASSERT rather than EXPECT, since the lines are indexed next and a short output would be read
    // out of bounds.
    ASSERT_EQ(run.lines.size(), 2u);
    EXPECT_EQ(run.lines[0], "# D I F grid_variation");
    const std::vector<double> values = run.values();
    ASSERT_EQ(values.size(), 4u);
    const IgrfCoefficientFile file = IgrfCoefficientFile::read_program_folder(stage + "/");
    GeomagneticField field;
    field.init_geomagnetic_field(file, 2007.25f);
    const GeomagneticElements e = field.geomagnetic_field(120, -20.5f, 310, 2007.25f);
    EXPECT_NEAR(values[0], e.declination_deg, 1e-4);
    EXPECT_NEAR(values[1], e.inclination_deg, 1e-4);
    // The intensity gets a wider bound than the angles because it is a float in the tens of
    // thousands of nT, where neighbouring values already lie about 0.002 apart.
    EXPECT_NEAR(values[2], e.total_intensity_nt, 0.01);
    // Checked exactly, and not against the model: for this point the program prints -999 in the
    // grid_variation column.
    EXPECT_EQ(values[3], -999);
}

TEST(TavoQuery, CgmInterpolatesTheTablesOfTheEpochsAroundTheDate) {
    // The weight is (year - earlier epoch) / 5. For 2001.2 that is 1.2 / 5 = 0.24, and for 2027.5
    // it is 2.5 / 5 = 0.5. Where a single table applies, both names are the same and the weight is
    // 0, so the interpolation below gives back that table's value.
    struct Case {
        const char* year;  // "" for none
        const char* earlier;
        const char* later;
        double later_weight;
    };
    // Without a year the plain table (that of the latest epoch); with one the
    // two epochs around it, weighted linearly in time; the first and last
    // epochs beyond them.
    for (const Case c : {Case{"", "cglalo.dat", "cglalo.dat", 0}, Case{" 2001.2", "cglalo_2000.dat", "cglalo_2005.dat", 0.24},
                         Case{" 2002.6", "cglalo_2000.dat", "cglalo_2005.dat", 0.52},
                         Case{" 2010", "cglalo_2010.dat", "cglalo_2010.dat", 0},
                         Case{" 1950", "cglalo_1965.dat", "cglalo_1965.dat", 0},
                         Case{" 2027.5", "cglalo_2025.dat", "cglalo_2030.dat", 0.5},
                         Case{" 2031", "cglalo_2030.dat", "cglalo_2030.dat", 0}}) {
        // A year in the cases starts with its own blank, so it can be appended directly, and ""
        // leaves a query of just two arguments.
        const testing::QueryRun run = run_query(std::string("cgm 69.7 18.9") + c.year);
        ASSERT_EQ(run.status, 0) << c.year;
        ASSERT_EQ(run.lines.size(), 2u);
        EXPECT_EQ(run.lines[0], "# cgm_latitude cgm_longitude");
        // Reads one table from the file and looks up the same point as the query, using the
        // library functions directly. The blending in time is left to the expectations below, so
        // it is checked apart from the lookup.
        const auto at = [](const char* name) {
            TextInput file = TextInput::open(stage + "/geophysical data/" + name);
            const CorrectedGeomagneticTable table = RDCGDB(file);
            return CGLAL1(69.7f, 18.9f, table.data());
        };
        const CorrectedGeomagnetic early = at(c.earlier), late = at(c.later);
        const std::vector<double> values = run.values();
        ASSERT_EQ(values.size(), 2u);
        EXPECT_NEAR(values[0], early.latitude_deg + c.later_weight * (late.latitude_deg - early.latitude_deg), 1e-4)
            << c.year;
        // The longitude is weighted as a plain number as well. That holds only while both epochs'
        // longitudes lie on the same side of the step from 360 to 0, which another test point
        // would also have to respect.
        EXPECT_NEAR(values[1], early.longitude_deg + c.later_weight * (late.longitude_deg - early.longitude_deg), 1e-4)
            << c.year;
    }
    // The epochs differ at Tromso by more than the print precision.
    EXPECT_NE(run_query("cgm 69.7 18.9 1965").values(), run_query("cgm 69.7 18.9 2025").values());
}

// The expected dip latitude comes from the field coefficients alone and never from a grid file, so
// the test ties the program's interpolated output to the field model it is meant to represent.
TEST(TavoQuery, DipAtGridNodesIsTheDipLatitudeOfTheFieldModelOfTheEpochs) {
    // The grid of an epoch holds tan(psi) = tan(I) / 2 of that epoch's field at
    // 300 km; at a node the interpolation returns the node, and a date between
    // two epochs weights their psi linearly in time. Modip is
    // atan(I / sqrt(cos(latitude))). Without a year: the latest epoch.
    const IgrfCoefficientFile file = IgrfCoefficientFile::read_program_folder(stage + "/");
    // Radians per degree, with acos(-1) as pi: multiply to get radians, divide to get back to
    // degrees.
    const double radians = std::acos(-1.0) / 180.0;
    struct Case {
        float latitude, longitude;
        const char* year;
        // The earlier of the two epochs; the later one is always taken as epoch + 5. The weight
        // follows as (year - epoch) / 5, so 2012.6 gives 2.6 / 5 = 0.52 and 1967 gives 0.4.
        float epoch;
        double later_weight;  // of the epoch five years on
    };
    for (const Case c : {Case{50, 10, " 2001.2", 2000, 0.24}, Case{-45, 150, " 2012.6", 2010, 0.52},
                         Case{5, 280, "", 2025, 0}, Case{-10, 320, " 1967", 1965, 0.4},
                         Case{-10, 320, " 2010", 2010, 0}, Case{-15, 330, " 2002.5", 2000, 0.5}}) {
        // Dip latitude in degrees at exactly one epoch, so that the only weighting in time is the
        // one done below. An inclination of 60 degrees has a tangent of 1.732; half of it is
        // 0.866, and psi is about 40.9 degrees. The sign of the inclination carries over.
        const auto psi = [&](float epoch) {
            GeomagneticField field;
            field.init_geomagnetic_field(file, epoch);
            const double inclination =
                field.geomagnetic_field(300, c.latitude, c.longitude, epoch).inclination_deg * radians;
            return std::atan(std::tan(inclination) / 2) / radians;
        };
        // With weight 0 the model is evaluated once, at the epoch itself, and never five years on,
        // which would be 2030 for the case without a year. For 2001.2 the expected value is 0.76
        // psi(2000) + 0.24 psi(2005).
        const double expected = c.later_weight == 0 ? psi(c.epoch)
                                                    : (1 - c.later_weight) * psi(c.epoch) + c.later_weight * psi(c.epoch + 5);
        // std::to_string writes the coordinates with six decimals, such as 50.000000, and the year
        // brings its own leading blank.
        const testing::QueryRun run =
            run_query("dip " + std::to_string(c.latitude) + " " + std::to_string(c.longitude) + c.year);
        ASSERT_EQ(run.status, 0) << c.latitude;
        ASSERT_EQ(run.lines.size(), 2u);
        EXPECT_EQ(run.lines[0], "# dip_latitude modip");
        const std::vector<double> values = run.values();
        ASSERT_EQ(values.size(), 2u);
        EXPECT_NEAR(values[0], expected, 2e-3) << c.latitude << c.year;
        // Undoes the halving of the tangent: the inclination I, in radians, from tan(I) = 2
        // tan(psi). It starts from the printed dip latitude and not from the expected one, so the
        // second column is tested for agreement with the first and does not inherit its error.
        const double dip = std::atan2(2 * std::sin(values[0] * radians), std::cos(values[0] * radians));
        EXPECT_NEAR(values[1], std::atan2(dip, std::sqrt(std::cos(c.latitude * radians))) / radians, 1e-3)
            << c.latitude;
    }
}

// The cases cover no subcommand, an unknown one, too few and too many arguments, words that are
// not numbers, coordinates out of range, and years the field coefficients do not cover.
TEST(TavoQuery, BadArgumentsGiveStatusTwo) {
    for (const char* arguments : {"", "bogus 1 2", "field 0 40 10", "field 0 40 10 2020 5", "cgm 40 x", "cgm 95 10",
                                  "dip -91 0", "cgm 40 10 2000 1", "dip 40 10 x", "field 0 40 10 2035",
                                  "field 0 40 10 1850"}) {
        const testing::QueryRun run = run_query(arguments);
        // Status 2 stands for a fault in the arguments. Data or files that cannot be used give 1,
        // as the almanac and data folder tests below expect.
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_TRUE(run.lines.empty()) << arguments;
    }
}

// Every argument is checked against the range the models take it in, as
// tavo applies them; the one at fault is named, nothing is computed.
TEST(TavoQuery, ArgumentsOutsideTheirRangeAreNamed) {
    struct Case {
        std::string arguments;
        std::string message;
    };
    // The FREQUENCY_HZ cases show a change of unit: the argument is in Hz but its range is in MHz,
    // so 1e3 is echoed as 1000 and judged as 0.001. 1e999, which overflows a double, and nan are
    // refused as not being numbers, before any range is considered.
    const std::vector<Case> cases{
        {"density -5 10 0 3 150 12", "tavo-query: HEIGHT_KM: height -5 is outside 0 to 20000 (km)"},
        {"density 25000 10 0 3 150 12", "tavo-query: HEIGHT_KM: height 25000 is outside 0 to 20000 (km)"},
        {"field -1 40 10 2020", "tavo-query: ALT_KM: altitude -1 is outside 0 to 20000 (km)"},
        {"vtec 10 0 3 150 24.5", "tavo-query: UT: universal time 24.5 is outside 0 to 24 (hours)"},
        {"profile 10 0 3 150 -1", "tavo-query: UT: universal time -1 is outside 0 to 24 (hours)"},
        {"vtec 10 0 3 0 12", "tavo-query: FLUX: solar flux F10.7 0 is outside 1 to 1000 (solar flux units)"},
        {"density 300 10 0 3 -5 12", "tavo-query: FLUX: solar flux F10.7 -5 is outside 1 to 1000 (solar flux units)"},
        {"ccir 20 15 30 4 200 12", "tavo-query: R12: sunspot number R12 200 is outside 0 to 150.1 (12-month mean)"},
        {"vtec 10 0 2.5 150 12", "tavo-query: MONTH: month 2.5 is not a whole number from 1 to 12"},
        {"cgm 95 10", "tavo-query: LAT: latitude 95 is outside -90 to 90 (degrees)"},
        {"dip 10 400", "tavo-query: LON: longitude 400 is outside -360 to 360 (degrees)"},
        {"density 300 10 0 3 1e999 12", "tavo-query: FLUX \"1e999\" is not a number"},
        {"vtec 10 0 3 nan 12", "tavo-query: FLUX \"nan\" is not a number"},
        {"screen 0.1 1000 0", "tavo-query: FREQUENCY_HZ 0: carrier frequency 0 is outside 100 to 100000 (MHz)"},
        {"screen 0.1 1000 1e3", "tavo-query: FREQUENCY_HZ 1000: carrier frequency 0.001 is outside 100 to 100000 (MHz)"},
        {"screen -1 1000 1.5e9", "tavo-query: PHASE_VARIANCE: phase variance -1 is outside 0 to 10000 (rad^2)"},
        {"orbit galileo -5", "tavo-query: WEEK_SECONDS: time of the GPS week -5 is outside 0 to 604800 (s)"},
    };
    for (const Case& c : cases) {
        // The empty third argument is the standard input; the stream tests further down pass their
        // lines there.
        const testing::ProgramRun run = testing::run_program("query_range", c.arguments, "", TAVO_TEST_STAGE_BIN,
                                                             "./tavo-query");
        EXPECT_EQ(run.exit_status, 2) << c.arguments;
        EXPECT_EQ(run.standard_output, "") << c.arguments;
        // The line break is part of the prefix, so the message has to be the whole first line with
        // nothing trailing it. The usage text after it is only searched for its beginning.
        EXPECT_TRUE(run.standard_error.starts_with(c.message + "\n")) << c.arguments << ": " << run.standard_error;
        EXPECT_NE(run.standard_error.find("usage: tavo-query"), std::string::npos);
    }
}

// A flux outside the span of the ionosphere maps is computed at its nearer
// bound, as a run computes it, and the warning says so.
TEST(TavoQuery, FluxOutsideTheMapsIsUsedAtTheirBoundWithAWarning) {
    struct Case {
        std::string arguments, at_the_bound, warning;
    };
    // Fluxes of 50 and 250 lie inside the 1 to 1000 accepted as an argument but outside the 65 to
    // 193 of the maps, so they lead to a warning with status 0 and not to a refusal.
    const std::vector<Case> cases{
        {"vtec 10 0 3 50 12", "vtec 10 0 3 65 12",
         "tavo-query: warning: FLUX: solar flux F10.7 50 is outside 65 to 193 (solar flux units), the span the models "
         "take: used as 65\n"},
        {"density 300 10 0 3 250 12", "density 300 10 0 3 193 12",
         "tavo-query: warning: FLUX: solar flux F10.7 250 is outside 65 to 193 (solar flux units), the span the "
         "models take: used as 193\n"},
    };
    for (const Case& c : cases) {
        const testing::ProgramRun run = testing::run_program("query_flux", c.arguments, "", TAVO_TEST_STAGE_BIN,
                                                             "./tavo-query");
        // The reference is a second run with the flux set to the bound itself, so no model values
        // need to be written down here. That run must stay silent, which makes the bounds 65 and
        // 193 part of the allowed span.
        const testing::ProgramRun bound = testing::run_program("query_flux", c.at_the_bound, "", TAVO_TEST_STAGE_BIN,
                                                               "./tavo-query");
        EXPECT_EQ(run.exit_status, 0) << c.arguments;
        EXPECT_EQ(run.standard_error, c.warning) << c.arguments;
        EXPECT_EQ(bound.standard_error, "") << c.at_the_bound;
        EXPECT_EQ(run.standard_output, bound.standard_output) << c.arguments;
    }
}

// An orbit inside the Earth printed an altitude of inf: the almanac is
// refused naming its line, and nothing is printed.
TEST(TavoQuery, OrbitOfAnAlmanacWithAnOrbitInsideTheEarthIsRefused) {
    const std::filesystem::path folder = std::filesystem::path(TAVO_TEST_WORK_DIR) / "query_orbit";
    std::filesystem::create_directories(folder);
    std::string almanac = read_file_text(std::string(TAVO_SOURCE_DIR) + "/scenarios/gps/almanac.txt");
    // The search for the value starts at its label, so an equal run of digits earlier in the file
    // is left alone. If the label or the value is absent, or the file could not be read, the
    // result is npos and the assertion stops the test.
    const std::size_t at = almanac.find("5153.", almanac.find("SQRT(A)"));
    ASSERT_NE(at, std::string::npos);
    // Replaces the rest of the line but keeps its line ending, whether CR LF or LF, so the line
    // number in the expected message stays valid. The file holds the square root of the semi-major
    // axis: 44.72136 squared is 2000.
    almanac.replace(at, almanac.find_first_of("\r\n", at) - at, "44.72136");  // a = 2000 m
    const std::string path = (folder / "inside.txt").string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the program opens it.
    std::ofstream(path, std::ios::binary) << almanac;
    const testing::ProgramRun run =
        testing::run_program("query_orbit_inside", "orbit " + path + " 43200", "", TAVO_TEST_STAGE_BIN, "./tavo-query");
    // Status 1 and not 2: the arguments are well formed, and it is the content of the file that is
    // refused.
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.standard_output, "");
    EXPECT_TRUE(run.standard_error.starts_with("tavo-query: " + path + ", line 8: expected the square root of a "
                                               "semi-major axis"))
        << run.standard_error;
}

// "SUBCOMMAND -": a query a line of standard input, with the models kept from
// line to line. Each line gives the values its single call prints (the header
// once, before the first result), or an error line naming it in its place;
// the lines after a bad one go on, and the status tells at the end.
TEST(TavoQuery, StandardInputGivesALineForEachLineWithTheValuesOfSingleCalls) {
    struct Line {
        // Sent to the program exactly as written, including commas, a trailing carriage return or
        // nothing at all.
        std::string arguments;
        std::string error;  // after "ERROR: line N: "; empty for a line that gives values
    };
    struct Stream {
        std::string subcommand;
        std::vector<Line> lines;
    };
    // Each stream holds at least one failing line, and the check of standard error below depends
    // on that, since it always expects the summary of failures. Good lines follow the bad ones to
    // show that the stream goes on, and years change between lines to show that kept models are
    // not used for the wrong date.
    const std::vector<Stream> streams{
        {"density",
         {{"HEIGHT_KM LAT LON MONTH FLUX UT", "HEIGHT_KM \"HEIGHT_KM\" is not a number"},  // before any result: the header follows it
          {"300 10 20 3 150 14", ""},
          {"300 10 20 3 0 14", "FLUX: solar flux F10.7 0 is outside 1 to 1000 (solar flux units)"},
          {"450 -35.5 200 7 90 2.5", ""},
          {"", "expected HEIGHT_KM LAT LON MONTH FLUX UT [YEAR], found an empty line"},
          {"300 10 20 3 150", "expected HEIGHT_KM LAT LON MONTH FLUX UT [YEAR], found 5 words"},
          {"300", "expected HEIGHT_KM LAT LON MONTH FLUX UT [YEAR], found 1 word"},
          {"300 10 20 3 150 14 2010 1", "expected HEIGHT_KM LAT LON MONTH FLUX UT [YEAR], found 8 words"},
          // Other tables for another year, and back.
          {"300 10 20 3 150 14 2001.2", ""},
          {"300, 10, 20, 3, 150, 14\r", ""},
          {"300 95 20 3 150 14", "LAT: latitude 95 is outside -90 to 90 (degrees)"},
          {"300 10 20 3 150 14 2001.2", ""}}},
        {"field",
         {{"120 -20.5 310 2007.25", ""}, {"0 40 10 1850", "no coefficient block in ./geophysical data/igrf covers the year 1850"}, {"0 40 10 2020", ""}}},
        {"cgm", {{"69.7 18.9", ""}, {"69.7 18.9 2002.6", ""}, {"69.7 x", "LON \"x\" is not a number"}, {"-60 100", ""}}},
        {"dip", {{"40 10 2000", ""}, {"-91 0", "LAT: latitude -91 is outside -90 to 90 (degrees)"}, {"40 10", ""}}},
        {"profile", {{"10 0 3 150 12", ""}, {"10 0 3 150 24.5", "UT: universal time 24.5 is outside 0 to 24 (hours)"}, {"-40 120 11 80 3", ""}}},
        {"vtec", {{"10 0 3 150 12", ""}, {"10 0 2.5 150 12", "MONTH: month 2.5 is not a whole number from 1 to 12"},
                  {"-40 120 11 80 3 2015", ""}}},
        {"ccir", {{"20 15 30 4 100 12", ""}, {"20 15 30 4 200 12", "R12: sunspot number R12 200 is outside 0 to 150.1 (12-month mean)"}, {"-5 0 10 9 0 0", ""}}},
        {"screen", {{"0.1 1000 1.5e9", ""}, {"0.1 1000 0", "FREQUENCY_HZ 0: carrier frequency 0 is outside 100 to 100000 (MHz)"}, {"2 50000 1.2e9", ""}}},
    };
    for (const Stream& stream : streams) {
        std::string input;
        // The expected output, built in input order: an error line where a query fails, otherwise
        // the values of a separate single call.
        std::vector<std::string> expected;
        int failed = 0, first_failed = 0;
        for (std::size_t k = 0; k < stream.lines.size(); ++k) {
            const Line& line = stream.lines[k];
            input += line.arguments + "\n";
            if (!line.error.empty()) {
                expected.push_back("ERROR: line " + std::to_string(k + 1) + ": " + line.error);
                if (failed++ == 0) first_failed = static_cast<int>(k + 1);
                continue;
            }
            // A single call takes its arguments as separate words, so commas become blanks and a
            // final carriage return is dropped; "300, 10, 20, 3, 150, 14\r" is run as the same six
            // numbers. The stream itself must cope with the original form.
            std::string words = line.arguments;
            std::replace(words.begin(), words.end(), ',', ' ');
            if (!words.empty() && words.back() == '\r') words.pop_back();
            const testing::QueryRun single = run_query(stream.subcommand + " " + words);
            ASSERT_EQ(single.status, 0) << stream.subcommand << " " << words;
            ASSERT_EQ(single.lines.size(), 2u) << stream.subcommand << " " << words;
            if (std::find(expected.begin(), expected.end(), single.lines[0]) == expected.end())
                expected.push_back(single.lines[0]);
            expected.push_back(single.lines[1]);
        }
        const testing::ProgramRun run = testing::run_program("query_stream_" + stream.subcommand,
                                                             stream.subcommand + " -", input, TAVO_TEST_STAGE_BIN,
                                                             "./tavo-query");
        std::vector<std::string> printed;
        std::istringstream lines(run.standard_output);
        for (std::string line; std::getline(lines, line);) printed.push_back(line);
        // The sizes must agree before the loop indexes both lists; the whole output is shown on
        // failure because a missing line shifts all that follow.
        ASSERT_EQ(printed.size(), expected.size()) << stream.subcommand << ":\n" << run.standard_output;
        for (std::size_t k = 0; k < expected.size(); ++k)
            EXPECT_EQ(printed[k], expected[k]) << stream.subcommand << " output line " << k + 1;
        // One bad line is enough for status 2, even though the other lines were answered.
        EXPECT_EQ(run.exit_status, failed > 0 ? 2 : 0) << stream.subcommand;
        EXPECT_EQ(run.standard_error, "tavo-query: " + std::to_string(failed) + " of " +
                                          std::to_string(stream.lines.size()) + " input lines failed (the first: line " +
                                          std::to_string(first_failed) + ")\n")
            << stream.subcommand;
    }
    // A clean stream: status 0, nothing on standard error; orbit (a line per satellite) has no stream.
    const testing::ProgramRun clean =
        testing::run_program("query_stream_clean", "dip -", "40 10\n-10 300 2012\n", TAVO_TEST_STAGE_BIN, "./tavo-query");
    EXPECT_EQ(clean.exit_status, 0);
    EXPECT_EQ(clean.standard_error, "");
    // One header and one line of values for each of the two queries.
    EXPECT_EQ(std::count(clean.standard_output.begin(), clean.standard_output.end(), '\n'), 3);
    // Here the "-" stands where the seconds of the week belong, so it is refused as an argument
    // and the line on standard input yields no output.
    const testing::ProgramRun orbit =
        testing::run_program("query_stream_orbit", "orbit galileo -", "43200\n", TAVO_TEST_STAGE_BIN, "./tavo-query");
    EXPECT_EQ(orbit.exit_status, 2);
    EXPECT_EQ(orbit.standard_output, "");
}

// A model that cannot be loaded is no fault of the line: the stream ends there,
// naming the line and the file, with the status of a failed run.
TEST(TavoQuery, AStreamWhoseModelsCannotBeLoadedStopsAtItsFirstLine) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(TAVO_TEST_WORK_DIR) / "query_without_data";
    // Clears what an earlier run left behind; a leftover data file would let the model load and
    // defeat the test.
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Only the program and its library, under both names, are linked into the folder. The data
    // stays behind, so the lookup in the program's own folder finds what this test puts there.
    for (const char* entry : {"tavo-query", "libphase.so", TAVO_PHASE_SONAME})
        fs::create_symlink(fs::path(TAVO_STAGE_BIN) / entry, folder / entry);
    // The data folders are there, the files of the first model are not.
    fs::create_directories(folder / "CCIR");
    // Without these two folders the program would stop earlier, with the message that no
    // geophysical data was found, and would never reach the first input line.
    fs::create_directories(folder / "geophysical data");
    const testing::ProgramRun run =
        testing::run_program("query_stream_without_data", "dip -", "40 10\n40 11\n", folder, "./tavo-query");
    EXPECT_EQ(run.exit_status, 1);
    // Not even the header is printed, as it comes only with a first result.
    EXPECT_EQ(run.standard_output, "");
    EXPECT_EQ(run.standard_error, "tavo-query: line 1: ./geophysical data/diplats.asc: cannot open the file for reading "
                                  "(no such readable file)\n");
}

// The data folder of tavo-query: --data-dir, else TAVO_DATA, else the installed
// share/tavo, else its own folder; a missing data set names every place looked.
TEST(TavoQuery, FindsItsDataByTheOptionTheEnvironmentOrItsFolder) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(TAVO_TEST_WORK_DIR) / "query_data_lookup";
    fs::remove_all(root);
    // The program is placed in bin without data beside it, and no share/tavo is created next to
    // bin, so neither default place can succeed. The folder named empty exists but holds no data.
    fs::create_directories(root / "bin");
    fs::create_directories(root / "empty");
    for (const char* entry : {"tavo-query", "libphase.so", TAVO_PHASE_SONAME})
        fs::create_symlink(fs::path(TAVO_STAGE_BIN) / entry, root / "bin" / entry);
    const std::string data = TAVO_STAGE_BIN, empty = (root / "empty").string();
    struct Case {
        // The environment is a whole NAME=value word for env, or "" to leave the variable unset.
        std::string environment, options;
        int exit_status;
        std::string standard_error;  // "" : a TEC is printed
    };
    // The option wins over the environment whichever of the two is good. A folder that was named
    // explicitly but lacks the data is an error and is not passed over for the next place: the
    // last case fails although TAVO_DATA points to good data.
    const std::vector<Case> cases{
        {"", "", 1,
         "tavo-query: no geophysical data (the folders CCIR/ and geophysical data/) found; looked in ../share/tavo/, ./ "
         "(give the folder with --data-dir or the TAVO_DATA environment variable)\n"},
        {"TAVO_DATA=" + data, "", 0, ""},
        {"", "--data-dir " + data, 0, ""},
        {"TAVO_DATA=" + empty, "--data-dir " + data, 0, ""},
        {"TAVO_DATA=" + empty, "", 1,
         "tavo-query: " + empty + "/ (TAVO_DATA): expected the geophysical data (the folders CCIR/ and geophysical "
         "data/) in it\n"},
        {"TAVO_DATA=" + data, "--data-dir " + empty, 1,
         "tavo-query: " + empty + "/ (--data-dir): expected the geophysical data (the folders CCIR/ and geophysical "
         "data/) in it\n"},
    };
    for (const Case& c : cases) {
        const std::string label = c.environment + " " + c.options;
        // The env -u drops a TAVO_DATA inherited from whoever runs the tests before the case sets
        // its own, so the outcome does not depend on their shell. The options stand before the
        // subcommand.
        const testing::ProgramRun run = testing::run_program_as_typed(
            "query_data_lookup", c.options + " vtec 0 0 3 150 12", "", root / "bin", "env -u TAVO_DATA " + c.environment + " ./tavo-query");
        EXPECT_EQ(run.exit_status, c.exit_status) << label << ": " << run.standard_error;
        EXPECT_EQ(run.standard_error, c.standard_error) << label;
        // The cases that succeed must print the same text to the last digit, whichever way the
        // folder was found.
        if (c.standard_error.empty()) {
            // The column's integral, which a 0.1 km midpoint sum of the same
            // model gives to 1e-7 (a 1 km one gave 68.72885).
            EXPECT_EQ(run.standard_output, "# vertical_tec\n68.72897\n") << label;
        }
    }
}

// Asked for, the usage is a normal result: standard output and status 0. After a bad argument it
// goes to standard error with status 2.
TEST(TavoQuery, HelpPrintsTheUsageOnStandardOutput) {
    for (const char* help : {"--help", "-h"}) {
        const testing::ProgramRun run = testing::run_program("query_help", help, "", TAVO_TEST_STAGE_BIN, "./tavo-query");
        EXPECT_EQ(run.exit_status, 0) << help;
        EXPECT_TRUE(run.standard_output.starts_with("usage: tavo-query SUBCOMMAND ARGUMENTS")) << run.standard_output;
        EXPECT_NE(run.standard_output.find("  tavo-query orbit ALMANAC_FILE|galileo WEEK_SECONDS\n"), std::string::npos);
        EXPECT_EQ(run.standard_error, "");
    }
}

}  // namespace
}  // namespace tavo

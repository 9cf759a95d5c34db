// The RINEX navigation reader on the shipped files of versions 2 and 3, on a
// version 4 text, and on the faults a file can have (each named by its file,
// line and field).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "orbits/rinex_navigation.h"

namespace tavo {
namespace {

// Checks the navigation reader by comparing parsed records with numbers copied from the text they
// came from. Input arrives by two routes, read_navigation_file for files on disk and read_text for
// strings assembled here, and both give a NavigationFile or throw InputError. The header and
// record constants in the middle are shared by the later tests, which copy a record before
// altering it, so one test's edit can't reach another. Tests of faults put ADD_FAILURE after the
// read, so that a fault accepted silently fails as well as one with the wrong message.
const std::string data = std::string(TAVO_SOURCE_DIR) + "/tests/orbits/data/";

// Expected epochs in this file are all given on the default GPS scale, with the leap seconds or
// BeiDou offset already added by hand. A wrong offset in the reader therefore can't cancel against
// the same offset in the expectation.
GpsTime gps(int year, int month, int day, int hour, int minute, double second, TimeScale scale = TimeScale::gps) {
    return gps_time_from_calendar({year, month, day, hour, minute, second}, scale);
}

// Tallies both record lists into one map by system letter. A letter enters the map when its first
// record is met, starting from 0, so a system without records has no key and comparing whole maps
// also catches a system that shouldn't be there.
std::map<char, int> counts(const NavigationFile& file) {
    std::map<char, int> counts;
    for (const KeplerEphemeris& record : file.kepler) ++counts[record.satellite.system];
    for (const GlonassEphemeris& record : file.glonass) ++counts[record.satellite.system];
    return counts;
}

// The first record of brdc1820.10n as its lines write it, 'D' exponents and all.
TEST(RinexNavigation, Version2GpsFile) {
    const NavigationFile file = read_navigation_file(data + "brdc1820.10n");
    EXPECT_DOUBLE_EQ(file.version, 2.0);
    EXPECT_EQ(file.system, 'G');
    EXPECT_EQ(file.leap_seconds, 15);
    ASSERT_EQ(file.time_corrections.size(), 1u);
    // EXPECT_DOUBLE_EQ allows four units in the last place, enough for rounding in the conversion
    // from decimal text but not for a lost digit.
    EXPECT_DOUBLE_EQ(file.time_corrections[0].a0, -0.838190317154e-08);
    // The header's week stays as written: 566 is 1590 - 1024, one rollover of the ten-bit GPS week
    // below the record's own week checked further down.
    EXPECT_EQ(file.time_corrections[0].reference_week, 566);
    // 421 records of 8 lines and 8 header lines make 3376 lines, so a record dropped or split
    // anywhere in the file changes this count.
    EXPECT_EQ(file.kepler.size(), 421u);  // (lines - 8 of header) / 8
    EXPECT_TRUE(file.glonass.empty());
    const KeplerEphemeris& first = file.kepler.front();
    EXPECT_EQ(first.satellite.name(), "G01");
    EXPECT_EQ(first.line, 9);
    EXPECT_EQ(first.clock_time, gps(2010, 7, 1, 0, 0, 0.0));
    EXPECT_DOUBLE_EQ(first.clock_bias, -0.136290676892e-03);
    EXPECT_DOUBLE_EQ(first.issue_of_data, 63.0);
    EXPECT_DOUBLE_EQ(first.m0, -0.307674634178e+01);
    EXPECT_DOUBLE_EQ(first.sqrt_a, 0.515480139732e+04);
    // Seconds count from the start of the GPS week on Sunday: 345600 / 86400 = 4 days, a Thursday.
    // Together with week 1590 this must give the toe expected below, 1 July 2010.
    EXPECT_DOUBLE_EQ(first.toe_seconds, 345600.0);
    EXPECT_DOUBLE_EQ(first.omega_dot, -0.813998192006e-08);
    EXPECT_DOUBLE_EQ(first.idot, -0.171792870148e-09);
    EXPECT_EQ(first.week, 1590);
    EXPECT_EQ(first.toe, gps(2010, 7, 1, 0, 0, 0.0));
    EXPECT_DOUBLE_EQ(first.health, 63.0);  // PRN 1 (SVN 49) was set unhealthy then
    EXPECT_DOUBLE_EQ(first.fit_interval, 0.0);
    EXPECT_TRUE(file.skipped.empty());
}

// Glonass epochs are UTC: the first record, 00:15:00 UTC, is 00:15:15 GPS.
TEST(RinexNavigation, Version2GlonassFile) {
    const NavigationFile file = read_navigation_file(data + "brdc0910.09g");
    EXPECT_EQ(file.system, 'R');
    EXPECT_EQ(file.leap_seconds, 15);
    ASSERT_EQ(file.time_corrections.size(), 1u);
    EXPECT_DOUBLE_EQ(file.time_corrections[0].a0, 0.158790498972e-06);
    EXPECT_EQ(file.glonass.size(), 912u);  // (lines - 7 of header) / 4
    const GlonassEphemeris& first = file.glonass.front();
    EXPECT_EQ(first.satellite.name(), "R02");
    EXPECT_EQ(first.reference_time, gps(2009, 4, 1, 0, 15, 15.0));
    EXPECT_DOUBLE_EQ(first.clock_bias, 0.206762924790e-04);
    // The file holds kilometres and the record metres: 9364.73925781 km becomes 9364739.25781 m.
    // Velocity and acceleration take the same factor of 1000, so one component of each is enough
    // to show a missed conversion.
    EXPECT_DOUBLE_EQ(first.position[0], 0.936473925781e+04 * 1000.0);
    EXPECT_DOUBLE_EQ(first.velocity[1], 0.239853191376e+01 * 1000.0);
    EXPECT_DOUBLE_EQ(first.acceleration[2], 0.186264514923e-08 * 1000.0);
    EXPECT_DOUBLE_EQ(first.acceleration[0], 0.0);
    EXPECT_DOUBLE_EQ(first.acceleration[1], 0.186264514923e-08 * 1000.0);
    EXPECT_EQ(first.frequency_channel, 1);
    EXPECT_DOUBLE_EQ(first.health, 0.0);
}

// The mixed RINEX 3.03 file, read from its gzip form: each system's
// records, the time corrections, and SBAS skipped and named once.
TEST(RinexNavigation, Version3MixedFileCompressed) {
    const NavigationFile file = read_navigation_file(data + "VILL00ESP_R_20181700000_01D_MN.rnx.gz");
    EXPECT_DOUBLE_EQ(file.version, 3.03);
    EXPECT_EQ(file.system, 'M');
    EXPECT_EQ(file.leap_seconds, 18);
    // ASSERT stops the test here if the size is wrong, because the lines below index the vector.
    ASSERT_EQ(file.time_corrections.size(), 3u);
    EXPECT_EQ(file.time_corrections[0].kind, "GPUT");
    EXPECT_DOUBLE_EQ(file.time_corrections[0].a0, -9.3132257462e-10);
    EXPECT_DOUBLE_EQ(file.time_corrections[0].a1, -3.552713679e-15);
    EXPECT_EQ(file.time_corrections[0].reference_seconds, 405504);
    EXPECT_EQ(file.time_corrections[2].kind, "GPGA");
    const std::map<char, int> expected = {{'C', 160}, {'E', 961}, {'G', 263}, {'R', 476}};
    // The four systems add up to 1860 records. SBAS has no key here, since its records are counted
    // in skipped instead.
    EXPECT_EQ(counts(file), expected);
    ASSERT_EQ(file.skipped.size(), 1u);
    EXPECT_EQ(file.skipped[0], "SBAS records (S): 1631");

    // BeiDou toc and toe are BDT: 23:00:00 BDT is 23:00:14 GPS, BDT week 650.
    const auto beidou = std::find_if(file.kepler.begin(), file.kepler.end(),
                                     [](const KeplerEphemeris& r) { return r.satellite.name() == "C05"; });
    // find_if returns end() when no record matches, and dereferencing that is undefined, so the
    // test must stop here rather than go on.
    ASSERT_NE(beidou, file.kepler.end());
    // The week keeps BeiDou's own count, 1356 behind the GPS one (650 + 1356 = 2006), while toe is
    // already on the GPS scale. Code that combines week with GPS seconds must not mix the two.
    EXPECT_EQ(beidou->week, 650);
    EXPECT_EQ(beidou->clock_time, gps(2018, 6, 18, 23, 0, 14.0));
    EXPECT_EQ(beidou->toe, gps(2018, 6, 18, 23, 0, 14.0));
    // A Galileo record whose last line holds one field of four.
    const auto galileo = std::find_if(file.kepler.begin(), file.kepler.end(),
                                      [](const KeplerEphemeris& r) { return r.satellite.name() == "E01"; });
    ASSERT_NE(galileo, file.kepler.end());
    EXPECT_DOUBLE_EQ(galileo->data_sources, 517.0);
    EXPECT_DOUBLE_EQ(galileo->sqrt_a, 5.440610132217e+03);
    // Galileo's epoch needs no shift in whole seconds, unlike the 14 s of BeiDou above.
    EXPECT_EQ(galileo->toe, gps(2018, 6, 18, 15, 40, 0.0));
    // Glonass: UTC epochs, 18 leap seconds.
    EXPECT_EQ(file.glonass.front().satellite.name(), "R01");
    EXPECT_EQ(file.glonass.front().reference_time, gps(2018, 6, 18, 18, 15, 18.0));
    EXPECT_EQ(file.glonass.front().frequency_channel, 1);
}

const std::string version3_header =
    "     3.03           N: GNSS NAV DATA    M: MIXED            RINEX VERSION / TYPE\n"
    "    18                                                      LEAP SECONDS        \n"
    "                                                            END OF HEADER       \n";

// Fields are 19 characters wide after a 4-column indent, and a negative value touches the one
// before it, so columns separate them and not spaces. Any edit must keep the widths. The last line
// holds two fields of four, which the reader accepts. The toe of 172800 s is 2 days into week
// 2006, the same instant as the epoch on the first line.
const std::string g01_lines =
    "G01 2018 06 19 00 00 00-5.758972838521E-05-3.524291969370E-12 0.000000000000E+00\n"
    "     9.000000000000E+01-7.156250000000E+01 4.524474176796E-09-2.657888864334E+00\n"
    "    -3.848224878311E-06 7.913668872789E-03 4.895031452179E-06 5.153671504974E+03\n"
    "     1.728000000000E+05 7.078051567078E-08-3.123503769555E+00-2.309679985046E-07\n"
    "     9.718659910566E-01 2.913125000000E+02 6.424360696638E-01-8.149268021152E-09\n"
    "    -5.000208278745E-12 1.000000000000E+00 2.006000000000E+03 0.000000000000E+00\n"
    "     2.800000000000E+00 0.000000000000E+00 5.587935447693E-09 9.000000000000E+01\n"
    "     1.656180000000E+05 4.000000000000E+00\n";

// The position is the first field of lines two to four, in kilometres: about 1578, 11011 and
// 22964, a radius near 25500 km. The epoch is UTC.
const std::string r01_lines =
    "R01 2018 06 18 18 15 00 2.783164381981E-05 0.000000000000E+00 1.512000000000E+05\n"
    "     1.577503906250E+03-3.095803260803E+00-0.000000000000E+00 0.000000000000E+00\n"
    "     1.101077050781E+04 5.281057357788E-01-9.313225746155E-10 1.000000000000E+00\n"
    "     2.296375000000E+04-3.903770446777E-02-2.793967723846E-09 0.000000000000E+00\n";

// Runs the reader on text in memory. The name stands where the path of a file would in error
// messages, which is why the fault tests expect "bad.n" in front.
NavigationFile read_text(const std::string& name, const std::string& text) {
    TextInput input = TextInput::from_text(name, text);
    return read_navigation(input);
}

// Version 4 writes the same messages behind "> EPH" lines (a Glonass FDMA
// record with a fifth line of status flags), and other records between them.
TEST(RinexNavigation, Version4RecordsOfTheSameMessages) {
    const std::string header =
        "     4.00           N: GNSS NAV DATA    M: MIXED            RINEX VERSION / TYPE\n"
        "    18                                                      LEAP SECONDS        \n"
        "                                                            END OF HEADER       \n";
    // The two records to be read sit between ones to be skipped, so the reader must find the next
    // ">" line after a skipped body. The last body holds words where numbers would be, which shows
    // that a skipped record isn't parsed.
    const std::string text = header + "> EPH G01 LNAV\n" + g01_lines +
                             "> STO GP SBAS UTCGPS\n    2018 06 19 00 00 00 GPUT\n     1.0 2.0 3.0\n" +
                             "> EPH R01 FDMA\n" + r01_lines +
                             "     1.790000000000E+02 0.000000000000E+00 0.000000000000E+00 0.000000000000E+00\n" +
                             "> EPH G05 CNAV\nG05 2018 06 19 00 00 00 1.0 2.0 3.0\n     more lines\n";
    const NavigationFile version4 = read_text("v4.rnx", text);
    // The same record lines without the markers serve as the reference, so the comparisons below
    // can ask for exact equality: identical text must give identical doubles.
    const NavigationFile version3 = read_text("v3.rnx", version3_header + g01_lines + r01_lines);
    ASSERT_EQ(version4.kepler.size(), 1u);
    ASSERT_EQ(version4.glonass.size(), 1u);
    // Three header lines and the "> EPH" line come first, so the record's line is that of its
    // satellite and epoch, 5, and not that of its marker.
    EXPECT_EQ(version4.kepler[0].line, 5);
    const KeplerEphemeris& a = version4.kepler[0];
    const KeplerEphemeris& b = version3.kepler[0];
    EXPECT_EQ(a.toe, b.toe);
    EXPECT_EQ(a.sqrt_a, b.sqrt_a);
    EXPECT_EQ(a.omega, b.omega);
    EXPECT_EQ(a.fit_interval, 4.0);
    EXPECT_EQ(version4.glonass[0].position, version3.glonass[0].position);
    EXPECT_EQ(version4.glonass[0].reference_time, version3.glonass[0].reference_time);
    // Skipped records are counted by record and not by line, and comparing vectors fixes the order
    // of the entries too.
    const std::vector<std::string> skipped = {"STO records: 1", "EPH CNAV records (G): 1"};
    EXPECT_EQ(version4.skipped, skipped);
}

// A QZSS record is read as GPS's (its fit interval a flag), an NavIC one skipped.
TEST(RinexNavigation, QzssReadNavicSkipped) {
    std::string qzss = g01_lines;
    // The new name has the same three characters' length, so the columns behind it stay in place.
    qzss.replace(0, 3, "J02");
    std::string navic = g01_lines;
    navic.replace(0, 3, "I05");
    const NavigationFile file = read_text("j.rnx", version3_header + qzss + navic);
    ASSERT_EQ(file.kepler.size(), 1u);
    EXPECT_EQ(file.kepler[0].satellite.name(), "J02");
    EXPECT_EQ(file.kepler[0].toe, gps(2018, 6, 19, 0, 0, 0.0));
    EXPECT_DOUBLE_EQ(file.kepler[0].fit_interval, 4.0);
    EXPECT_EQ(file.skipped, std::vector<std::string>{"NavIC records (I): 1"});
}

// Each fault of a file, and the file, line and field its message names.
TEST(RinexNavigation, FaultsNameFileLineAndField) {
    const std::string v2_header =
        "     2              NAVIGATION DATA                         RINEX VERSION / TYPE\n"
        "                                                            END OF HEADER       \n";
    // Version 2 indents by 3 columns, one less than version 3, so the four fields lie in columns
    // 4-22, 23-41, 42-60 and 61-79. The ranges in the expected messages follow from this.
    const std::string v2_record =
        " 1 10  7  1  0  0  0.0-0.136290676892D-03-0.397903932026D-11 0.000000000000D+00\n"
        "    0.630000000000D+02-0.897500000000D+02 0.468055210664D-08-0.307674634178D+01\n"
        "   -0.476092100143D-05 0.483528291807D-02 0.545941293240D-05 0.515480139732D+04\n"
        "    0.345600000000D+06 0.558793544769D-08 0.292603518708D+01-0.931322574615D-07\n"
        "    0.965451250348D+00 0.278437500000D+03 0.884778937154D+00-0.813998192006D-08\n"
        "   -0.171792870148D-09 0.100000000000D+01 0.159000000000D+04 0.000000000000D+00\n"
        "    0.200000000000D+01 0.630000000000D+02-0.190921127796D-07 0.630000000000D+02\n"
        "    0.341670000000D+06 0.000000000000D+00\n";
    // Replaces the first match in a copy of the text. A pattern that isn't there is reported by
    // its own text and leaves the copy unchanged, since std::string::replace throws when given
    // npos as its position.
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    };
    // The name labels a failure in the test's output, while the message is compared as a whole,
    // punctuation included.
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"a record cut off by the end of the file", v2_header + v2_record.substr(0, v2_record.find("   -0.171")),
         "bad.n, after line 7: end of file, expected broadcast orbit 5 of the G01 record"},
        {"a letter inside a number", v2_header + replaced(v2_record, "0.884778937154D+00", "0.88477893x154D+00"),
         "bad.n, line 7: expected omega of G01 (a number in columns 42-60), found '0.88477893x154D+00'"},
        {"a line cut short before a field the orbit needs",
         v2_header + replaced(v2_record, " 0.278437500000D+03 0.884778937154D+00-0.813998192006D-08", ""),
         "bad.n, line 7: expected Crc of G01 in columns 23-41, found the record cut short"},
        {"a week that is not whole", v2_header + replaced(v2_record, "0.159000000000D+04", "0.159050000000D+04"),
         "bad.n, line 8: expected the GPS week (a whole number)"},
        {"an epoch of month 13", v2_header + replaced(v2_record, " 1 10  7  1", " 1 10 13  1"),
         "bad.n, line 3: expected an epoch of year, month, day, hour, minute and second"},
        {"a satellite number that is not one", v2_header + replaced(v2_record, " 1 10  7", " x 10  7"),
         "bad.n, line 3: expected a satellite number (an integer in columns 1-2), found 'x'"},
        {"no RINEX VERSION / TYPE", "     2              NAVIGATION DATA\n",
         "bad.n, line 1: expected RINEX VERSION / TYPE in columns 61-80"},
        {"an observation file", replaced(v2_header, "NAVIGATION DATA", "OBSERVATION DATA"),
         "bad.n, line 1: expected a navigation file: N (GPS), G (Glonass) or H (SBAS) in column 21"},
        {"a header without its end", v2_header.substr(0, v2_header.find('\n') + 1),
         "bad.n, after line 1: end of file, expected END OF HEADER"},
        {"a record of an unknown system", version3_header + replaced(g01_lines, "G01 2018", "X01 2018"),
         "bad.n, line 4: expected a record of a satellite: G, R, E, C, J, S or I in column 1, found 'X'"},
        {"a record without sqrt(A)", version3_header + replaced(g01_lines, " 5.153671504974E+03", " 0.000000000000E+00"),
         "bad.n, line 4: expected an orbit of the G01 record (sqrt(A) above 0, eccentricity in [0, 1))"},
    };
    // The try block is inside the loop and the checks are non-fatal, so one failing case doesn't
    // hide those after it.
    for (const Case& c : cases) {
        try {
            read_text("bad.n", c.text);
            ADD_FAILURE() << c.name << ": read without an error";
        } catch (const InputError& error) {
            EXPECT_EQ(std::string(error.what()), c.message) << c.name;
        }
    }
}

// A Glonass position of kilometres read as metres (a unit slip) is refused.
TEST(RinexNavigation, GlonassPositionInsideTheEarthRefused) {
    std::string lines = r01_lines;
    // All three components must shrink. With y or z left alone the radius would still exceed 11000
    // km, well outside the Earth; with all three divided by 1000 it is about 25.5 km.
    lines.replace(lines.find(" 1.577503906250E+03"), 19, " 1.577503906250E+00");
    lines.replace(lines.find(" 1.101077050781E+04"), 19, " 1.101077050781E+00");
    lines.replace(lines.find(" 2.296375000000E+04"), 19, " 2.296375000000E+00");
    try {
        read_text("bad.n", version3_header + lines);
        ADD_FAILURE() << "read without an error";
    } catch (const InputError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "bad.n, line 4: expected a position of the R01 record (km from the Earth's centre), found one inside the Earth");
    }
}

// A compressed file cut short is an error, not a shorter file.
TEST(RinexNavigation, TruncatedCompressedFileRefused) {
    std::ifstream source(data + "VILL00ESP_R_20181700000_01D_MN.rnx.gz", std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as the
    // declaration of a function.
    const std::string bytes((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
    const std::string cut = std::string(TAVO_TEST_WORK_DIR) + "/cut_navigation.rnx.gz";
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before it is read below. Half of the bytes keeps the gzip header at the front but
    // loses the checksum and length at the end.
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    try {
        read_navigation_file(cut);
        ADD_FAILURE() << "read without an error";
    } catch (const InputError& error) {
        // Looks for the path and the start of the message, leaving room for further detail after
        // them.
        EXPECT_NE(std::string(error.what()).find(cut + ": cannot be decompressed"), std::string::npos) << error.what();
    }
    try {
        read_navigation_file(data + "no_such_file.rnx");
        ADD_FAILURE() << "read without an error";
    } catch (const InputError& error) {
        // Matches from the file name on, because the directory in front of it depends on where the
        // sources are.
        EXPECT_NE(std::string(error.what()).find("no_such_file.rnx: cannot open the file for reading"), std::string::npos);
    }
}

}  // namespace
}  // namespace tavo

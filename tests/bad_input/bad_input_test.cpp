// Broken projects run through the staged program: each ends with one message
// on standard error naming the file and the line, exit status 1, and the
// result files written before the error keep what they hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/run_results.h"
#include "support/staged_program.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;
using testing::make_project;
using testing::read_file;
using testing::run_program;

// The sections of a good fixed-point scenario; a case replaces one of them.
struct Sections {
    // The number of rows in each default matters as much as its values: the expected messages
    // count rows from the top of data.txt, and a row added here moves every section below it.
    std::string transmitter = "#fixed_point\n 0.0  15.5  35786.0\n";
    std::string frequency = "#frequency\nL1\n";
    std::string power = "#power_transmitted\n 270.00\n";
    // Eleven rows, the 7th to the 17th of the scenario. The station name is on the 10th and the
    // PLL bandwidth is the second value of the 17th, which is where the receiver cases expect
    // their errors.
    std::string receiver =
        "#receiver\n1\n1\nToulouse\nstatic\n43  36   0    1  26   0  0.150000E+03\n"
        "Standard Isotropic Pattern assumed\n 5.0\n20.0 0.122 0.0 1.91 2.5\n293.0523 10.0 0.1\n0.01 10.0 3.0\n";
    std::string flux = "#flux_number\n150.00\n";
    // The time step is the 23rd row of the scenario. The date in March also decides which CCIR map
    // a run needs, and the cut coefficient file test depends on that.
    std::string time = "#time\nmonday  15  03  2004  10   0   0\nmonday  15  03  2004  12   0   0\n 0  30   0\n#UT\n";

    // The order of the sections fixes the row numbers in the expected messages: 2 + 2 + 2 + 11
    // rows come before #flux_number, so its value is on row 19.
    std::string text() const { return transmitter + frequency + power + receiver + flux + time; }
};

// One case of the table. The name also becomes the project folder, with "bad_input_" in front, and
// some expected messages contain that folder, so renaming a case can mean changing its message.
struct BrokenProject {
    std::string name;
    std::string data;
    std::string message;  // expected on standard error, after the file name
    // The empty default lets a case that needs only data.txt stop after its message.
    std::vector<std::pair<std::string, std::string>> files = {};  // extra project files: name, contents
};

// Each call starts from fresh defaults, so no case sees the change of another. The parameter is a
// plain function pointer, which a lambda converts to only while it captures nothing.
Sections with(void (*change)(Sections&)) {
    Sections sections;
    change(sections);
    return sections;
}

// An almanac record as the YUMA files hold it, with its ID and its 14th line.
std::string yuma_record(const std::string& id, const std::string& last_line = "") {
    // A record takes 15 rows, heading included: the ID is on the 2nd, SQRT(A) on the 8th and
    // last_line on the 15th, which stays blank by default. Records can be joined end to end, so
    // the ID of a third record is on row 2 * 15 + 2 = 32, as the repeated ID case expects. Values
    // must stay within the columns that the messages quote.
    return "******** Week 887 almanac for slot " + id + " ********\nID:                         " + id +
           "\nHealth:                     000\nEccentricity:                 0.4215240000E-03\n"
           "Time of Applicability(s):     0.3500771875E+06\nOrbital Inclination(rad):     0.1120263173E+01\n"
           "Rate of Right Ascen(r/s):    -0.6851672303E-08\nSQRT(A)  (m 1/2):             0.5050537978E+04\n"
           "Right Ascen at Week(rad):    -0.2373110591E+01\nArgument of Perigee(rad):    -0.5654637440E+00\n"
           "Mean Anom(rad):               0.5650121532E+00\nAf0(s):                      -0.1373291020E-03\n"
           "Af1(s/s):                     0.0000000000E+00\nweek:                        887\n" +
           last_line + "\n";
}

// Each case breaks one thing and leaves the rows before it good, so that the message has to point
// at the broken row. In the oversized map, 648001 latitudes are still within the limit of 1000000
// and the error belongs to the longitudes on the next row. The ID 2147483647 fits a 32-bit
// integer, but a 32-bit real would round it to 2147483648. The repeated ID has another record
// between its two holders, so comparing neighbours would not find it.
std::vector<BrokenProject> broken_projects() {
    const std::string folder = "../scenarios/";
    return {
        {"zero_step",
         with([](Sections& s) { s.time = "#time\nmonday 15 03 2004 10 0 0\nmonday 15 03 2004 12 0 0\n0 0 0\n"; }).text(),
         "data.txt, line 23: expected a time step above zero"},
        {"end_before_start",
         with([](Sections& s) { s.time = "#time\nmonday 15 03 2004 12 0 0\nmonday 15 03 2004 10 0 0\n0 30 0\n"; }).text(),
         "data.txt, line 23: expected an end of the time span not before its start (start 15 3 2004 12 h, end 15 3 "
         "2004 10 h)"},
        {"map_without_latitudes",
         "#maps_coordinates\n2\n-90 0 0 5 0 0 0\n-180 0 0 5 0 0 73\n#maps_frequency\n1575.42\n",
         "data.txt, line 3: map grid 0 is outside 1 to 1000000 (points)"},
        {"map_negative_longitudes",
         "#maps_coordinates\n2\n-90 0 0 5 0 0 37\n-180 0 0 5 0 0 -73\n#maps_frequency\n1575.42\n",
         "data.txt, line 4: map grid -73 is outside 1 to 1000000 (points)"},
        {"map_too_large",
         "#maps_coordinates\n2\n-90 0 0 0 0 1 648001\n-180 0 0 0 0 1 1296001\n#maps_frequency\n1575.42\n",
         "data.txt, line 4: map grid 1296001 is outside 1 to 1000000 (points)"},
        {"zero_power", with([](Sections& s) { s.power = "#power_transmitted\n0\n"; }).text(),
         "data.txt, line 6: transmitted power 0 is outside 0.001 to 1e+09 (W)"},
        {"negative_power", with([](Sections& s) { s.power = "#power_transmitted\n-270\n"; }).text(),
         "data.txt, line 6: transmitted power -270 is outside 0.001 to 1e+09 (W)"},
        {"zero_frequency", with([](Sections& s) { s.frequency = "#frequency\nOther\n0.0\n"; }).text(),
         "data.txt, line 5: carrier frequency 0 is outside 100 to 100000 (MHz)"},
        {"flux_beyond_reals", with([](Sections& s) { s.flux = "#flux_number\n1.0E39\n"; }).text(),
         "data.txt, line 19: expected the solar flux F10.7, a number within the range of a 32-bit real, found 1e+39"},
        {"zero_pll_bandwidth",
         with([](Sections& s) {
             // The section keeps its eleven rows, so the zero bandwidth is still on row 17 of
             // data.txt.
             s.receiver = "#receiver\n1\n1\nToulouse\nstatic\n43 36 0 1 26 0 150\npattern\n5.0\n"
                          "20.0 0.122 0.0 1.91 2.5\n293.0523 10.0 0.1\n0.01 0.0 3.0\n";
         }).text(),
         "data.txt, line 17: PLL bandwidth 0 is outside 0.01 to 1000 (Hz)"},
        {"no_frequency", with([](Sections& s) { s.frequency.clear(); }).text(),
         "data.txt: no carrier frequency for the rays (keyword #frequency with a known band)"},
        {"unknown_band", with([](Sections& s) { s.frequency = "#frequency\nS9\n"; }).text(),
         "data.txt, line 4: expected a frequency band L1, L2, L5, L3, E1, E5a, E5b, E5, E6, B1I, B1C, B2a, B2b, B3I, E2 "
         "or Other, found \"S9\""},
        {"trajectory_folder",
         with([](Sections& s) { s.transmitter = "#orbit_trajectory\n" + std::string("../scenarios/\n2\n"); }).text(),
         "data.txt, line 2: expected a trajectory file that can be read (../scenarios/: cannot open the file for "
         "reading (it is a folder))"},
        {"trajectory_missing",
         with([](Sections& s) {
             // The case lists no extra files, so leo.txt does not exist in the project. The
             // message gives the path as the program resolved it, inside the project's own folder.
             s.transmitter = "#orbit_trajectory\nleo.txt\n2\n";
         }).text(),
         "data.txt, line 2: expected a trajectory file that can be read "
         "(../scenarios/bad_input_trajectory_missing/leo.txt: cannot open the file for reading (no such readable "
         "file))"},
        {"trajectory_bad_point",
         with([](Sections& s) {
             // Here leo.txt is supplied. Its first point is good and the second has the letter O
             // in place of zeros, so the message must name row 2 of leo.txt and not a row of
             // data.txt.
             s.transmitter = "#orbit_trajectory\nleo.txt\n2\n";
         }).text(),
         "leo.txt, line 2: expected numbers of a trajectory point, found \"4OO.0\"",
         {{"leo.txt", "22.7 -11.8 400.0 9.90\n24.4 -10.7 4OO.0 9.91\n"}}},
        // A constellation and a later transmitter keyword: the per-link lists would be sized for the wrong run.
        {"galileo_then_fixed_point",
         with([](Sections& s) { s.transmitter = "#galileo\n" + Sections().transmitter; }).text(),
         "data.txt, line 2: expected one kind of transmitter per scenario, found #fixed_point here and #galileo on "
         "line 1"},
        {"gps_then_fixed_point",
         with([](Sections& s) { s.transmitter = "#gps\n../scenarios/gps/almanac.txt\n" + Sections().transmitter; })
             .text(),
         "data.txt, line 3: expected one kind of transmitter per scenario, found #fixed_point here and #gps on line 1"},
        {"gps_then_trajectory",
         with([](Sections& s) {
             // The first keyword and its almanac take rows 1 and 2, so the clash is reported on
             // row 3, where the second transmitter keyword stands, with the row of the first one
             // quoted as well.
             s.transmitter = "#gps\n../scenarios/gps/almanac.txt\n#orbit_trajectory\n../scenarios/trajectory/"
                             "leo_pass.txt\n2\n";
         }).text(),
         "data.txt, line 3: expected one kind of transmitter per scenario, found #orbit_trajectory here and #gps on "
         "line 1"},
        // The station name starts the result file names: this one would put a picture into the program folder.
        {"station_name_leaves_the_project",
         with([](Sections& s) { s.receiver.replace(s.receiver.find("Toulouse"), 8, "../../bin/x"); }).text(),
         "data.txt, line 10: expected a station name that can start a file name, found \"../../bin/x\" holds a "
         "folder separator"},
        // Integers held as reals must come back as the same integers; one satellite, one record.
        {"glonass_channel_beyond_an_integer",
         with([](Sections& s) {
             // The value 1e30 is within the range of a 32-bit real but far beyond any integer
             // type, so it has to be refused before it is converted to a channel number.
             s.transmitter = "#glonass\nalmanac.txt\n";
         }).text(),
         "almanac.txt, line 15: expected a frequency channel, a whole number from -7 to 24 in columns 28 to 46 for "
         "the label \"frequency channel\", found \"1e30\"",
         {{"almanac.txt", yuma_record("01", "frequency channel:          1e30")}}},
        {"prn_beyond_a_real",
         with([](Sections& s) { s.transmitter = "#gps\nalmanac.txt\n"; })
             .text(),
         "almanac.txt, line 2: expected an integer that a 32-bit real holds exactly (at most 16777216 in magnitude) "
         "in columns 10 to 40 for the label \"ID\", found \"2147483647\"", {{"almanac.txt", yuma_record("2147483647")}}},
        {"repeated_prn",
         with([](Sections& s) { s.transmitter = "#gps\nalmanac.txt\n"; }).text(),
         "almanac.txt, line 32: expected an ID that no other record holds (record 3 repeats the ID 7 of record 1)", {{"almanac.txt", yuma_record("07") + yuma_record("08") + yuma_record("07")}}},
        // Almanacs that ran with exit status 0 and no satellite, or with satellites dropped.
        {"almanac_misspelt_label",
         with([](Sections& s) { s.transmitter = "#gps\nyuma.txt\n"; })
             .text(),
         "yuma.txt, line 8: expected a labelled line of an almanac record",
         {{"yuma.txt", [] {
               // The lambda is called on the spot, so the table holds the finished text of the
               // altered record.
               std::string record = yuma_record("01");
               // Only the case of one letter changes, and the label must still be refused. The
               // length stays the same, so the value keeps its columns and the label is the only
               // error.
               record.replace(record.find("SQRT(A)"), 7, "SQRT(a)");
               return record;
           }()}}},
        {"almanac_headers_only",
         with([](Sections& s) { s.transmitter = "#gps\nyuma.txt\n"; })
             .text(),
         "yuma.txt, line 1: expected a line \"ID\" in record 1, which holds none",
         {{"yuma.txt", "**\n**\n**\n"}}},
        {"almanac_orbit_inside_the_earth",
         with([](Sections& s) {
             // The orbit is wrong only in size: the value is a well-formed number in the right
             // columns, so the range check has to catch it.
             s.transmitter = "#gps\nyuma.txt\n";
         }).text(),
         "yuma.txt, line 8: expected the square root of a semi-major axis from 6371.2 km (the Earth's surface) to 1e6 "
         "km in columns 28 to 46 for the label \"SQRT(A)\", found \"0.4472136E+02\"", {{"yuma.txt", [] {
             std::string record = yuma_record("01");
             // The field holds the square root in metres: 44.72136 squared is about 2000 m, or 2
             // km, far below the 6371.2 km limit, while the good value 5050.537978 gives about
             // 25508 km. The count of 16 is the length of the text replaced.
             record.replace(record.find("0.5050537978E+04"), 16, "0.4472136E+02");
             return record;
         }()}}},
        {"almanac_missing",
         with([](Sections& s) { s.transmitter = "#gps\nyuma.txt\n"; }).text(),
         "../scenarios/bad_input_almanac_missing/yuma.txt: cannot open the file for reading (no such readable file)"},
        {"almanac_folder", with([](Sections& s) { s.transmitter = "#gps\n../\n"; }).text(),
         "../scenarios/bad_input_almanac_folder/../: cannot open the file for reading (it is a folder)"},
        {"almanac_bad_value",
         with([](Sections& s) { s.transmitter = "#gps\nyuma.txt\n"; }).text(),
         "yuma.txt, line 4: expected a number in columns 28 to 46 for the label \"Eccentricity\", found \"0.5E-O2\"",
         {{"yuma.txt", "******** Week 38 almanac for PRN-01 ********\nID:                         01\n"
                       "Health:                     000\nEccentricity:               0.5E-O2\n"}}},
    };
}

// The files under a folder, at any depth.
std::set<fs::path> files_under(const fs::path& folder) {
    // A set makes the comparison independent of the order in which the folder is walked. It holds
    // paths only, so it shows files added or removed but not files rewritten in place.
    std::set<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) files.insert(entry.path());
    return files;
}

// A broken project leaves the files of its run before as they were: it
// stops before a result file is touched.
TEST(BrokenProjects, EndWithOneMessageNamingFileAndLineAndKeepTheEarlierResults) {
    for (const BrokenProject& broken : broken_projects()) {
        // Adds the case name to every failure below, which would otherwise show only the shared
        // source position. The checks are EXPECT and not ASSERT, so one failing case does not stop
        // those after it.
        SCOPED_TRACE(broken.name);
        const std::string name = "bad_input_" + broken.name;
        const fs::path project = make_project(name, broken.data);
        // The temporary stream closes at the end of the statement, so the contents are on disk
        // before the program starts. Binary mode keeps the line ends as written.
        for (const auto& [file, contents] : broken.files) std::ofstream(project / file, std::ios::binary) << contents;
        // The earlier results must be in place before the snapshot, or the final comparison would
        // report them as changes made by the run.
        testing::plant_earlier_results(project);
        const std::map<std::string, std::string> before = testing::folder_snapshot(project);
        // Listed afresh for each case, so a stray file is blamed on the case that wrote it. The
        // station name "../../bin/x" is the case aimed at this folder.
        const std::set<fs::path> program_files = files_under(TAVO_STAGE_BIN);
        const testing::ProgramRun run = run_program(name, "-d " + name);
        EXPECT_EQ(files_under(TAVO_STAGE_BIN), program_files) << "a broken project wrote into the program folder";
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_TRUE(run.standard_error.starts_with("tavo: ")) << run.standard_error;
        // A search and not an equality, because other text such as the "tavo: " prefix comes
        // before the expected part.
        EXPECT_NE(run.standard_error.find(broken.message), std::string::npos) << run.standard_error;
        // Exactly one line end means one message on one line: a second message or a wrapped one
        // would raise the count.
        EXPECT_EQ(std::count(run.standard_error.begin(), run.standard_error.end(), '\n'), 1) << run.standard_error;
        // The console said what it had to before the error: the banner and the scenario file.
        EXPECT_EQ(run.standard_output.rfind(std::string(30, ' ') + "code  TAVO v5.1\n", 0), 0u);
        EXPECT_NE(run.standard_output.find(" ../scenarios/" + name + "/data.txt\n"), std::string::npos);
        // Comparing inside EXPECT_TRUE makes a failure print the short text here and not the
        // contents of both snapshots.
        EXPECT_TRUE(testing::folder_snapshot(project) == before) << "the earlier results changed";
    }
}

// A program folder whose CCIR map of March is cut short: the error comes up
// in the middle of the run, at the first ray, from whichever thread traces
// it, once the run's files are open; the earlier ones are put back.
TEST(BrokenProgramFolder, ACutCoefficientFileEndsTheRunAtItsFirstRayAndPutsTheEarlierResultsBack) {
    // This test needs a damaged program folder, so it builds its own tree, with bin and scenarios
    // side by side, and leaves the staged folder whole for the other tests.
    const fs::path root = fs::path(TAVO_TEST_WORK_DIR) / "bad_input";
    const fs::path bin = root / "bin";
    // Clears what an earlier execution left: without an overwrite option, fs::copy fails on files
    // that already exist. A missing folder is no error here.
    fs::remove_all(root);
    fs::create_directories(bin);
    const fs::path stage = TAVO_STAGE_BIN;
    // The program, its library under both names and its two data folders are copied. fs::copy
    // follows symbolic links by default, so a linked library arrives as a regular file.
    for (const char* entry : {"tavo", "libphase.so", TAVO_PHASE_SONAME, "CCIR", "geophysical data"})
        fs::copy(stage / entry, bin / entry, fs::copy_options::recursive);
    const std::string map = read_file(stage / "CCIR" / "ccir13.asc");
    // The map is read whole from the staged folder and its first half replaces the copy in bin, so
    // the file opens normally and runs out only while its records are being read.
    std::ofstream(bin / "CCIR" / "ccir13.asc", std::ios::binary | std::ios::trunc) << map.substr(0, map.size() / 2);
    // "-d NAME" finds the project beside the program folder.
    const fs::path project = root / "scenarios" / "cut_ccir";
    fs::create_directories(project);
    // The scenario itself is good and its date is in March, so the cut map is the only thing that
    // can stop the run. Another default month in Sections would leave the cut file unread.
    std::ofstream(project / "data.txt", std::ios::binary) << Sections().text();
    testing::plant_earlier_results(project);
    const std::map<std::string, std::string> before = testing::folder_snapshot(project);

    // The last argument selects the copied program folder in place of the staged one.
    const testing::ProgramRun run = run_program("bad_input_cut_ccir", "-d cut_ccir", "", bin);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_TRUE(run.standard_error.starts_with("tavo: ")) << run.standard_error;
    // The row number is left out of the expected text because it depends on where half the length
    // of the map falls.
    EXPECT_NE(run.standard_error.find("CCIR/ccir13.asc, after line"), std::string::npos) << run.standard_error;
    EXPECT_NE(run.standard_error.find("end of file, expected a record of layout 4E16.8"), std::string::npos)
        << run.standard_error;
    // Unlike in the cases above, the result files are already open when the error comes, so
    // equality here shows that the earlier contents were restored and no partial result stayed
    // behind.
    EXPECT_TRUE(testing::folder_snapshot(project) == before) << "the earlier results changed";
}

}  // namespace
}  // namespace tavo

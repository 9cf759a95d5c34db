// The rules of the scenario file through whole runs of the staged program: a
// run computes what the scenario asks, or stops with one message naming the
// file, the line and the cause; lines read leniently are warned about.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/staged_program.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;
using testing::make_project;
using testing::read_file;
using testing::read_lines;
using testing::run_program;

// The sections of a good fixed-point scenario; a case replaces some of them.
struct Sections {
    std::string transmitter = "#fixed_point\n0.0 15.5 35786.0\n";
    std::string frequency = "#frequency\nL1\n";
    std::string station = "43 36 0 1 26 0 150.0";
    std::string loop = "20.0 0.122 0.0 1.91 2.5";
    std::string code = "293.0523 10.0 0.1";
    std::string carrier = "0.01 10.0 3.0";
    std::string flux = "#flux_number\n150\n";
    std::string time = "#time\nmonday 15 03 2004 10 0 0\nmonday 15 03 2004 11 0 0\n0 30 0\n";
    std::string reference = "#UT\n";
    std::string extra;

    // Kept apart from text() so that the no_receiver case can cut exactly this block out of a
    // default scenario.
    std::string receiver() const {
        return "#receiver\n1\n1\nToulouse\nstatic\n" + station + "\npattern\n5.0\n" + loop + "\n" + code + "\n" +
               carrier + "\n";
    }
    // The expected line numbers depend on this order. A section that gets longer or shorter moves
    // the lines of those after it, so a case that changes a section's length has to count the
    // later lines anew.
    std::string text() const { return transmitter + frequency + receiver() + flux + time + reference + extra; }
};

// Each call starts from fresh defaults, so cases cannot affect each other. The change is called
// before this returns, which lets a lambda capture locals by reference.
template <typename Change>
std::string with(Change change) {
    Sections sections;
    change(sections);
    return sections.text();
}

// Ten lines: map kind on 2, latitudes on 3, longitudes on 4, carrier on 6, flux on 8, date on 10.
// An axis is its start and its step in degrees, minutes and seconds, then the number of points:
// -10 by 10 with 3 points gives -10, 0 and 10.
const std::string map_scenario =
    "#maps_coordinates\n2\n-10 0 0 10 0 0 3\n0 0 0 20 0 0 3\n#maps_frequency\n1575.42\n#maps_flux_number\n150\n"
    "#date\nmonday 15 3 2004 21 0 0\n";

// Changes the first occurrence alone. A part that is not in the text causes no failure here, so a
// part that falls out of step with the defaults yields an unchanged scenario.
std::string replaced(std::string text, const std::string& part, const std::string& by) {
    const std::size_t at = text.find(part);
    if (at != std::string::npos) text.replace(at, part.size(), by);
    return text;
}
std::string without(const std::string& text, const std::string& part) { return replaced(text, part, ""); }

struct RefusedScenario {
    std::string name, data;
    // Searched for as a piece of standard error, so it may stop before the end of the sentence or
    // leave out its beginning.
    std::string message;  // on standard error, after "tavo: " and the project folder
    std::vector<std::pair<std::string, std::string>> files = {};  // project files: name, contents
};

std::vector<RefusedScenario> refused_scenarios() {
    const std::string trajectory = "#orbit_trajectory\nleo.txt\n";
    // Some expected numbers are derived. From 15 March 2004 to 15 March 2005 are 365 days, and 35
    // more to 19 April make 400. A map axis of 60 by 10 with 5 points ends at 60 + 4 * 10 = 100,
    // and one of 0 by 200 with 3 points at 400. 1e-38 lies below the normal range of single
    // precision and prints as 9.999999e-39. The binary case gives its length, 14, because the text
    // would otherwise end at the first NUL.
    return {
        // Dates and times.
        {"unknown_weekday", with([](Sections& s) { s.time = "#time\nmondai 15 03 2004 10 0 0\nmonday 15 03 2004 11 0 0\n0 30 0\n"; }),
         "data.txt, line 19: expected the start line of #time: a weekday name (sunday .. saturday) first, found "
         "\"mondai 15 03 2004 10 0 0\""},
        {"five_integers", with([](Sections& s) { s.time = "#time\nmonday 15 03 2004 10 0 0\nmonday 15 03 2004 11 0\n0 30 0\n"; }),
         "data.txt, line 20: expected the end line of #time: six integers after the weekday"},
        {"february_30", with([](Sections& s) { s.time = "#time\nmonday 30 02 2004 10 0 0\nmonday 30 02 2004 11 0 0\n0 30 0\n"; }),
         "data.txt, line 19: expected the start line of #time: a date that exists (day month year), found 30 2 2004"},
        {"month_13", with([](Sections& s) { s.time = "#time\nmonday 15 03 2004 10 0 0\nmonday 15 13 2004 11 0 0\n0 30 0\n"; }),
         "data.txt, line 20: expected the end line of #time: a date that exists (day month year), found 15 13 2004"},
        {"hour_25", with([](Sections& s) { s.time = "#time\nmonday 15 03 2004 25 0 0\nmonday 16 03 2004 11 0 0\n0 30 0\n"; }),
         "data.txt, line 19: expected the start line of #time: a clock time from 0 to 24 h (minutes and seconds 0 to "
         "59), found 25 0 0"},
        {"minute_75", with([](Sections& s) { s.time = "#time\nmonday 15 03 2004 10 75 0\nmonday 15 03 2004 11 0 0\n0 30 0\n"; }),
         "found 10 75 0"},
        {"span_of_400_days", with([](Sections& s) { s.time = "#time\nmonday 15 03 2004 10 0 0\nsaturday 19 04 2005 10 0 0\n6 0 0\n"; }),
         "data.txt, line 21: expected a time span of at most 366 days, found 400 days"},
        {"map_date_31_april", without(map_scenario, "monday 15 3 2004 21 0 0\n") + "friday 31 4 2004 21 0 0\n",
         "data.txt, line 10: expected the map date line of #date: a date that exists (day month year), found 31 4 2004"},
        // What a run cannot do without.
        {"no_time_reference", with([](Sections& s) { s.reference.clear(); }),
         "data.txt: no time reference (#UT, #SLT or #tgps)"},
        {"no_flux", with([](Sections& s) { s.flux.clear(); }), "data.txt: no #flux_number: the ionosphere needs the solar flux"},
        {"no_time", with([](Sections& s) { s.time.clear(); }), "data.txt: no #time: a links run needs its date"},
        {"no_receiver", without(Sections().text(), Sections().receiver()), "data.txt: no #receiver"},
        {"no_transmitter", with([](Sections& s) { s.transmitter.clear(); }), "data.txt: no transmitter"},
        {"map_without_flux", without(map_scenario, "#maps_flux_number\n150\n"), "data.txt: no #maps_flux_number"},
        {"map_without_date", without(map_scenario, "#date\nmonday 15 3 2004 21 0 0\n"), "data.txt: no #date: a map needs"},
        {"empty", "", "data.txt: no keyword line: the scenario is empty"},
        {"comments_only", "a scenario to write\nsome day\n", "data.txt: no keyword line"},
        {"binary", std::string("\x7f" "ELF\x02\x01\x01\x00\x00\x00#gps\n", 14),
         "data.txt, line 1: expected a text file (this line holds a NUL byte"},
        {"year_without_field", with([](Sections& s) { s.time = "#time\nmonday 15 03 1880 10 0 0\nmonday 15 03 1880 11 0 0\n0 30 0\n"; }),
         "covers the year 1880 of the scenario"},
        // Values outside their physical range.
        {"fixed_point_latitude", with([](Sections& s) { s.transmitter = "#fixed_point\n95.0 15.5 35786.0\n"; }),
         "data.txt, line 2: latitude 95 is outside -90 to 90 (degrees)"},
        {"fixed_point_longitude", with([](Sections& s) { s.transmitter = "#fixed_point\n0 400 35786.0\n"; }),
         "data.txt, line 2: longitude 400 is outside -360 to 360 (degrees)"},
        {"fixed_point_underground", with([](Sections& s) { s.transmitter = "#fixed_point\n0 15.5 -20\n"; }),
         "data.txt, line 2: transmitter altitude -20 is outside 0 to 100000 (km)"},
        {"station_latitude", with([](Sections& s) { s.station = "91 0 0 1 26 0 150.0"; }),
         "data.txt, line 10: latitude 91 is outside -90 to 90 (degrees)"},
        {"station_longitude", with([](Sections& s) { s.station = "43 36 0 361 0 0 150.0"; }),
         "data.txt, line 10: longitude 361 is outside -360 to 360 (degrees)"},
        {"trajectory_form_4", with([&](Sections& s) { s.transmitter = trajectory + "4\n"; }),
         "data.txt, line 3: expected a trajectory file form of 1, 2 or 3, found 4", {{"leo.txt", "10 20 400 10.0\n"}}},
        {"trajectory_three_numbers", with([&](Sections& s) { s.transmitter = trajectory + "2\n"; }),
         "leo.txt, line 2: expected four numbers on each line of a trajectory file",
         {{"leo.txt", "10 20 400 10.0\n11 21 400\n12 22 400 10.2\n"}}},
        {"trajectory_latitude", with([&](Sections& s) { s.transmitter = trajectory + "2\n"; }),
         "leo.txt, line 1: latitude 100 is outside -90 to 90 (degrees)",
         {{"leo.txt", "100 20 400 10.0\n"}}},
        {"direction_below_horizon", with([&](Sections& s) { s.transmitter = trajectory + "3\n"; }),
         "leo.txt, line 2: elevation above the horizon -5 is outside 0 to 90 (degrees)",
         {{"leo.txt", "180 30 400 10.0\n180 -5 400 10.1\n"}}},
        {"direction_under_ground", with([&](Sections& s) { s.transmitter = trajectory + "3\n"; }),
         "leo.txt, line 1: transmitter altitude -10 is outside 0 to 100000 (km)",
         {{"leo.txt", "180 30 -10 10.0\n"}}},
        {"map_kind_4", "#maps_coordinates\n4\n-10 0 0 10 0 0 3\n0 0 0 20 0 0 3\n",
         "data.txt, line 2: expected a map kind of 1, 2 or 3, found 4"},
        {"map_beyond_the_pole", "#maps_coordinates\n2\n60 0 0 10 0 0 5\n0 0 0 20 0 0 3\n",
         "data.txt, line 4: latitude 100 is outside -90 to 90 (degrees)"},
        {"carrier_1_mhz", with([](Sections& s) { s.frequency = "#frequency\nOther\n1.0\n"; }),
         "data.txt, line 5: carrier frequency 1 is outside 100 to 100000 (MHz)"},
        {"map_carrier_10_mhz", replaced(map_scenario, "1575.42", "10.0"),
         "data.txt, line 6: carrier frequency 10 is outside 100 to 100000 (MHz)"},
        {"loop_order_1", with([](Sections& s) { s.carrier = "0.01 10.0 1.0"; }),
         "data.txt, line 15: PLL order 1 is outside 2 to 9 (whole number)"},
        {"loop_order_2_5", with([](Sections& s) { s.carrier = "0.01 10.0 2.5"; }), "PLL order 2.5 is not a whole number from 2 to 9"},
        {"negative_dll_bandwidth", with([](Sections& s) { s.code = "293.0523 -10.0 0.1"; }),
         "data.txt, line 14: DLL bandwidth -10 is outside 0.01 to 1000 (Hz)"},
        {"negative_spacing", with([](Sections& s) { s.code = "293.0523 10.0 -0.1"; }),
         "data.txt, line 14: correlator spacing -0.1 is outside 0.001 to 2 (chips)"},
        {"insertion_loss_200_db", with([](Sections& s) { s.loop = "20.0 0.122 0.0 1.91 200"; }),
         "data.txt, line 13: insertion loss 200 is outside 0 to 100 (dB)"},
        {"atmospheric_loss_negative", with([](Sections& s) { s.extra = "#atmospheric_losses\n-3\n"; }),
         "data.txt, line 24: atmospheric losses -3 is outside 0 to 100 (dB)"},
        // Receiver values that gave infinite altitudes, NaN TEC or NaN jitters with exit status 0.
        {"station_altitude_1e300", with([](Sections& s) { s.station = "43 36 0 1 26 0 1e300"; }),
         "data.txt, line 10: station altitude 1e+300 is outside -1000 to 50000 (m)"},
        {"station_at_the_earth_centre", with([](Sections& s) { s.station = "43 36 0 1 26 0 -6371200"; }),
         "data.txt, line 10: station altitude -6371200 is outside -1000 to 50000 (m)"},
        {"temperature_1e38", with([](Sections& s) { s.loop = "1e38 0.122 0.0 1.91 2.5"; }),
         "data.txt, line 13: receiver temperature 1e+38 is outside -273 to 1000 (degrees Celsius)"},
        {"temperature_below_absolute_zero", with([](Sections& s) { s.loop = "-300 0.122 0.0 1.91 2.5"; }),
         "data.txt, line 13: receiver temperature -300 is outside -273 to 1000 (degrees Celsius)"},
        {"natural_frequency_1e-38", with([](Sections& s) { s.loop = "20.0 0.122 0.0 1e-38 2.5"; }),
         "data.txt, line 13: loop natural frequency 9.999999e-39 is outside 0.01 to 100 (Hz)"},
        {"oscillator_noise_negative", with([](Sections& s) { s.loop = "20.0 -0.1 0.0 1.91 2.5"; }),
         "data.txt, line 13: oscillator phase noise -0.1 is outside 0 to 6.2832 (rad)"},
        {"chip_length_a_light_year", with([](Sections& s) { s.code = "9.46e15 10.0 0.1"; }),
         "data.txt, line 14: chip length 9.46e+15 is outside 1 to 10000 (m)"},
        {"dll_bandwidth_1e30", with([](Sections& s) { s.code = "293.0523 1e30 0.1"; }),
         "data.txt, line 14: DLL bandwidth 1e+30 is outside 0.01 to 1000 (Hz)"},
        {"pll_bandwidth_1e-38", with([](Sections& s) { s.carrier = "0.01 1e-38 3.0"; }),
         "data.txt, line 15: PLL bandwidth 9.999999e-39 is outside 0.01 to 1000 (Hz)"},
        {"integration_time_an_hour", with([](Sections& s) { s.carrier = "3600 10.0 3.0"; }),
         "data.txt, line 15: integration time 3600 is outside 0.001 to 1 (s)"},
        {"empty_station_name", replaced(Sections().text(), "Toulouse\n", "\n"),
         "data.txt, line 8: expected a station name that can start a file name, found \"\" is empty"},
        // A keyword line is the keyword alone: with letters after it, it was read as the keyword.
        {"scintillations_off", with([](Sections& s) { s.extra = "#scintillations_off\n"; }),
         "data.txt, line 23: expected a keyword alone on its line (blanks or a comment after a blank may follow it), "
         "found \"#scintillations_off\", which goes on after #scintillations"},
        {"utc_offset_hours", with([](Sections& s) { s.extra = "#UTC_offset_hours\n2\n"; }),
         "data.txt, line 23: expected a keyword alone on its line (blanks or a comment after a blank may follow it), "
         "found \"#UTC_offset_hours\", which goes on after #UT"},
        // A band is a whole word, and the carriers of a #frequency are on its band line.
        {"band_l1xyz", with([](Sections& s) { s.frequency = "#frequency\nL1XYZ\n"; }),
         "data.txt, line 4: expected a frequency band L1, L2, L5, L3, E1, E5a, E5b, E5, E6, B1I, B1C, B2a, B2b, B3I, E2 or Other, found \"L1XYZ\""},
        {"second_frequency_line", with([](Sections& s) { s.frequency = "#frequency\nOther\n1575.42\n1227.60\n"; }),
         "data.txt, line 6: expected the carriers of a #frequency on its one band line (a second #frequency replaces "
         "the first), found a second value line \"1227.60\""},
        // A trajectory time sizes the plots' time axis: 1e10 h took all memory.
        {"trajectory_time_1e10_hours", with([&](Sections& s) { s.transmitter = trajectory + "2\n"; }),
         "leo.txt, line 2: trajectory point time 1e+10 is outside -8784 to 8784 (hours)",
         {{"leo.txt", "10 20 400 10.0\n11 21 400 1e10\n"}}},
        {"trajectory_time_1e30_hours", with([&](Sections& s) { s.transmitter = trajectory + "2\n"; }),
         "leo.txt, line 1: trajectory point time 1e+30 is outside -8784 to 8784 (hours)",
         {{"leo.txt", "10 20 400 1e30\n"}}},
        {"trajectory_five_numbers", with([&](Sections& s) { s.transmitter = trajectory + "2\n"; }),
         "leo.txt, line 2: expected four numbers on each line of a trajectory file, found a fifth one, \"10.1\"",
         {{"leo.txt", "10 20 400 10.0\n11 21 400 10.1 10.1\n"}}},
        {"map_longitudes_beyond_a_turn", "#maps_coordinates\n2\n-10 0 0 10 0 0 3\n-1000000 0 0 20 0 0 3\n",
         "data.txt, line 4: longitude -1000000 is outside -360 to 360 (degrees)"},
        {"map_longitudes_ending_beyond_a_turn", "#maps_coordinates\n2\n-10 0 0 10 0 0 3\n0 0 0 200 0 0 3\n",
         "data.txt, line 4: longitude 400 is outside -360 to 360 (degrees)"},
        {"power_a_microwatt", with([](Sections& s) { s.extra = "#power_transmitted\n1e-6\n"; }),
         "data.txt, line 24: transmitted power 1e-06 is outside 0.001 to 1e+09 (W)"},
    };
}

// Lines of standard error that are not warnings.
int error_lines(const std::string& standard_error) {
    int lines = 0;
    std::size_t start = 0;
    // Walks from one line feed to the next; text after the last one is not counted. The 14 is the
    // length of "tavo: warning:".
    for (std::size_t end; (end = standard_error.find('\n', start)) != std::string::npos; start = end + 1)
        if (standard_error.compare(start, 14, "tavo: warning:") != 0) ++lines;
    return lines;
}

TEST(ScenarioRules, RefusedScenariosStopWithTheFileTheLineAndTheCause) {
    for (const RefusedScenario& refused : refused_scenarios()) {
        SCOPED_TRACE(refused.name);
        // The refused and the lenient cases share this prefix for their project folders, so a case
        // name must not appear in both lists.
        const std::string name = "rules_" + refused.name;
        const fs::path project = make_project(name, refused.data);
        for (const auto& [file, contents] : refused.files) std::ofstream(project / file, std::ios::binary) << contents;
        const testing::ProgramRun run = run_program(name, "-d " + name);
        EXPECT_EQ(run.exit_status, 1);
        const std::string expected = "tavo: ";
        // Warnings begin with "tavo: " as well, so one may come before the error without failing
        // this check.
        EXPECT_TRUE(run.standard_error.starts_with(expected)) << run.standard_error;
        EXPECT_NE(run.standard_error.find(refused.message), std::string::npos) << run.standard_error;
        // A refusal is one line: a second message, or a stray line without the warning prefix,
        // fails here.
        EXPECT_EQ(error_lines(run.standard_error), 1) << run.standard_error;
        // The phrase is looked for, not the file: a synthesis file may exist as long as no ground
        // station was written into it.
        EXPECT_EQ(read_file(project / "mean_effects_link_budget_synthesis.txt").find("ground station coordinates"),
                  std::string::npos)
            << "no link was written";
    }
}

// Scenarios that run, with the warning a lenient line deserves (none for a
// clean one); the warning names the file and the line and reaches the history.
TEST(ScenarioRules, LenientLinesRunWithAWarning) {
    struct Case {
        std::string name, data;
        std::string warning;  // after "tavo: warning: " and the project folder; empty for none
    };
    // A warning is given up to the end of its line, because it is compared for equality. The flux
    // cases show both ends of the span, 250 used as 193 and 50 as 65. The case with a comment
    // repeats #UT with blanks behind it, and the last one puts a UTF-8 byte order mark before the
    // first keyword; neither may warn.
    const std::vector<Case> cases{
        {"weekday_of_another_date",
         with([](Sections& s) { s.time = "#time\nthursday 15 03 2004 10 0 0\nmonday 15 03 2004 11 0 0\n0 30 0\n"; }),
         "data.txt, line 19: thursday is not the weekday of 15 3 2004 (a monday); the weekday is used, it sets the "
         "time of the GPS week"},
        {"misspelt_keyword", with([](Sections& s) { s.extra = "#scintilations\n"; }),
         "data.txt, line 23: \"#scintilations\" is no keyword; the line is skipped"},
        // A keyword matches over its whole length: one letter short is no keyword.
        {"keyword_a_letter_short", with([](Sections& s) { s.extra = "#scintillation\n"; }),
         "data.txt, line 23: \"#scintillation\" is no keyword; the line is skipped"},
        // Blanks and a comment after a blank may follow a keyword.
        {"keyword_with_a_comment", with([](Sections& s) { s.extra = "#scintillations   \t  on for this run\n#UT  \n"; }), ""},
        {"flux_beyond_the_maps", with([](Sections& s) { s.flux = "#flux_number\n250\n"; }),
         "data.txt, line 17: solar flux F10.7 250 is outside 65 to 193 (solar flux units), the span the models take: used as 193"},
        {"flux_below_the_maps", with([](Sections& s) { s.flux = "#flux_number\n50\n"; }),
         "data.txt, line 17: solar flux F10.7 50 is outside 65 to 193 (solar flux units), the span the models take: used as 65"},
        {"weekday_in_capitals",
         with([](Sections& s) { s.time = "#time\nMonday 15 03 2004 10 0 0\nMONDAY 15 03 2004 11 0 0\n0 30 0\n"; }), ""},
        {"byte_order_mark", "\xEF\xBB\xBF" + Sections().text(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "rules_" + c.name;
        const fs::path project = make_project(name, c.data);
        const testing::ProgramRun run = run_program(name, "-d " + name + " --quiet");
        EXPECT_EQ(run.exit_status, 0) << run.standard_error;
        if (c.warning.empty()) {
            EXPECT_EQ(run.standard_error, "");
        } else {
            // Equality, not a search: a second warning or any other word on standard error fails.
            // The path is expected in the relative form the program prints, not as the project
            // path held here.
            EXPECT_EQ(run.standard_error, "tavo: warning: ../scenarios/" + name + "/" + c.warning + "\n");
            EXPECT_NE(read_file(project / "history.txt").find(c.warning), std::string::npos);
        }
        // The three steps of the span were computed.
        int records = 0;
        // A fixed point writes one record per instant, and each begins with its UT after two
        // blanks: 10.00, 10.50 and 11.00. The two prefixes match these and nothing that starts
        // with a word.
        for (const std::string& line : read_lines(project / "mean_effects_link_budget_synthesis.txt"))
            if (line.starts_with("  10.") || line.starts_with("  11.")) ++records;
        EXPECT_EQ(records, 3);
    }
}

// The records of a links run: the words of each record line (UT first for a
// single transmitter, after the PRN for a constellation).
std::vector<std::vector<std::string>> records_of(const fs::path& file, std::size_t words_in_a_record) {
    std::vector<std::vector<std::string>> records;
    for (const std::string& line : read_lines(file)) {
        std::vector<std::string> words;
        std::istringstream stream(line);
        for (std::string word; stream >> word;) words.push_back(word);
        // Drops blank lines, headings and text of another width. As the callers ask for 13 or 14
        // words, words[0] exists below.
        if (words.size() != words_in_a_record) continue;
        double number = 0;
        // A heading can have as many words as a record, so the first word must also start with a
        // number, as "12.00" does and a column title does not.
        if (std::istringstream(words[0]) >> number) records.push_back(words);
    }
    return records;
}

// A fixed point seen every 12 h from 30 March to 2 April: UT advances with
// the steps, and the ionosphere changes with the month but not with the day.
TEST(ScenarioRules, AFixedPointRunOfThreeDaysAdvancesItsTimeAndDate) {
    // Three days by steps of 12 h give 72 / 12 + 1 = 7 records, as the start and the end both
    // count.
    const fs::path project = make_project("rules_three_days", with([](Sections& s) {
        s.time = "#time\ntuesday 30 03 2004 12 0 0\nfriday 02 04 2004 12 0 0\n12 0 0\n";
    }));
    const testing::ProgramRun run = run_program("rules_three_days", "-d rules_three_days --quiet");
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    // A single transmitter has no PRN column: a record has 13 words, with UT in word 0 and TEC in
    // word 6.
    const auto records = records_of(project / "mean_effects_link_budget_synthesis.txt", 13);
    // Stops here if the count is off, because the checks below use indices up to 6 without testing
    // them.
    ASSERT_EQ(records.size(), 7u);
    // Midnight is written as 0.00 of the new day, not as 24.00 of the old one.
    const std::vector<std::string> universal_times{"12.00", "0.00", "12.00", "0.00", "12.00", "0.00", "12.00"};
    for (std::size_t k = 0; k < records.size(); ++k) EXPECT_EQ(records[k][0], universal_times[k]) << k;
    // Returns the printed text, so equal means equal to the digits written and no tolerance is
    // needed. The index counts half days from 30 March at 12 h: 1 is 31 March at 0 h, 2 the same
    // day at 12 h, 3 is 1 April at 0 h.
    const auto tec = [&](std::size_t k) { return records[k][6]; };
    // Same hour and same month: the day alone differs, and it must not show.
    EXPECT_EQ(tec(0), tec(2)) << "30 and 31 March at 12 h";
    EXPECT_EQ(tec(4), tec(6)) << "1 and 2 April at 12 h";
    EXPECT_EQ(tec(3), tec(5)) << "1 and 2 April at 0 h";
    // The same hour on either side of the month's end must differ; this fails if the run keeps the
    // month of its start line.
    EXPECT_NE(tec(2), tec(4)) << "March and April at 12 h";
    EXPECT_NE(tec(1), tec(3)) << "March and April at 0 h";
}

// GPS nights across midnight at an equatorial station, one across the end of
// the GPS week: every step is computed at its own UT, and the satellites move
// on smoothly from step to step.
TEST(ScenarioRules, NightsAcrossMidnightRunThroughEveryStep) {
    struct Case {
        std::string name, start, end;
    };
    // The second night starts on a Saturday: at its midnight the GPS week ends and the time of
    // week falls back to zero, while the first night crosses midnight inside a week.
    const std::vector<Case> cases{
        {"rules_night", "wednesday 1 1 2020 22 0 0", "thursday 2 1 2020 4 0 0"},
        {"rules_week_end", "saturday 4 1 2020 22 0 0", "sunday 5 1 2020 4 0 0"},
    };
    std::vector<std::string> universal_times;
    // Counted in half hours from the midnight before the start: 44 is 22.00, 45 is 22.50, 48
    // becomes 0.00 and 56 is 28 h, written 4.00. That makes 13 instants, the same for both nights.
    for (int half_hours = 44; half_hours <= 56; ++half_hours) {
        const int hours = (half_hours / 2) % 24;
        universal_times.push_back(std::to_string(hours) + (half_hours % 2 ? ".50" : ".00"));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = "#gps\nalmanac.txt\n#frequency\nL1\n#receiver\n1\n1\nSao_Luis\nstatic\n"
                                 "-2 -31 0 -44 -18 0 50.0\npattern\n10.0\n20.0 0.122 0.0 1.91 2.5\n293.0523 10.0 0.1\n"
                                 "0.01 10.0 3.0\n#flux_number\n180\n#time\n" +
                                 c.start + "\n" + c.end + "\n0 30 0\n#UT\n";
        const fs::path project = make_project(c.name, "", {});
        std::ofstream(project / "data.txt", std::ios::binary) << data;
        fs::copy_file(fs::path(TAVO_SOURCE_DIR) / "scenarios/demo/almanac_week0038_2020.txt", project / "almanac.txt");
        const testing::ProgramRun run = run_program(c.name, "-d " + c.name + " --quiet");
        ASSERT_EQ(run.exit_status, 0) << run.standard_error;
        std::vector<std::string> seen;
        std::map<std::string, std::vector<double>> elevations;  // by PRN
        // A constellation puts the PRN first, so a record has 14 words, with UT in word 1 and the
        // elevation in word 4.
        for (const auto& record : records_of(project / "mean_effects_link_budget_synthesis.txt", 14)) {
            // Satellites in view at the same instant repeat its UT in consecutive records, so a
            // time is noted when it changes. This relies on records grouped by instant: grouped by
            // satellite, the times would start over and the comparison below would fail.
            if (seen.empty() || seen.back() != record[1]) seen.push_back(record[1]);
            elevations[record[0]].push_back(std::stod(record[4]));
        }
        // Equality covers order, gaps and repeats at once: an instant that left no record, for
        // lack of a satellite or of a computation, is missing from the list.
        EXPECT_EQ(seen, universal_times);
        // Neighbours are consecutive records of one satellite, which are consecutive steps unless
        // it was absent in between. In half an hour a GPS satellite, with its orbit of about 12 h,
        // moves some 360 / 24 = 15 degrees along it, so the limit of 20 leaves room for smooth
        // motion and catches a jump.
        for (const auto& [prn, track] : elevations)
            for (std::size_t k = 1; k < track.size(); ++k)
                EXPECT_LT(std::abs(track[k] - track[k - 1]), 20.0) << "PRN " << prn << " step " << k;
    }
}

}  // namespace
}  // namespace tavo

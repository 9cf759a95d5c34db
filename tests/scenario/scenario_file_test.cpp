// The scenario file: first pass, full reader, trajectory files and the echo.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text_file.h"
#include "scenario/scenario.h"
#include "scenario/written_notes.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;

// A project folder of its own for each test, under the build's work folder.
class ScenarioFileTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test and calls this first. The folder
    // carries the suite and test names, so tests run side by side do not write over each other's
    // data.txt.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::path(TAVO_TEST_WORK_DIR) / "scenario_file" / (std::string(info->test_suite_name()) + "_" + info->name());
        // Files left by an earlier run are removed first. MissingFileReadsAsEmpty depends on this,
        // since a stale data.txt would be read in place of none.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }

    // Ends in a slash because the tests, and the messages they expect, put a file name straight
    // after it.
    std::string project() const { return folder_.string() + "/"; }

    // Binary mode keeps each \n as one byte on every platform, and the temporary stream closes at
    // the semicolon, so the text is on disk when the reader opens it. An existing file of that
    // name is replaced.
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(folder_ / name, std::ios::binary) << text;
    }

    // Both passes over data.txt, as the driver makes them.
    Scenario read(const std::string& data) {
        // Overwrites the data.txt of the call before, so one test can read many scenarios in turn.
        // A refused scenario leaves by exception from this function, before links_ is replaced.
        write("data.txt", data);
        // The two text members are not emptied between calls: a test that reads several times
        // finds the texts of all its reads, one after another. Tests that compare a whole text
        // therefore read once, or use streams of their own.
        TextOutput console(console_text_);
        TextOutput history(history_text_);
        ProjectScenario read = written(read_project_scenario(project()), console, history);
        // The link lists are moved into the fixture so that the trajectory tests can look at them
        // after the scenario is returned. They are those of the last read that succeeded.
        links_ = std::move(read.links);
        return read.scenario;
    }

    fs::path folder_;
    std::ostringstream console_text_;
    std::ostringstream history_text_;
    LinkLists links_;
};

// A station block as the console dialogue writes it (altitude in metres).
std::string receiver_block(const std::string& position) {
    // The lines after the position are the antenna pattern, the mask angle, then the receiver's
    // values in the order that StationBlock checks. The position is seven numbers: degrees,
    // minutes and seconds of latitude, the same of longitude, and the altitude, e.g. "43 36 0 300
    // 0 0 150.0".
    return "#receiver\n"
           "1\n"
           "1\n"
           "Toulouse\n"
           "static\n" +
           position +
           "\n"
           "Standard Isotropic Pattern assumed\n"
           "10.0\n"
           "290.0 0.2 0.0 2.5 3.0\n"
           "300.0 2.0 0.5\n"
           "0.02 15.0 2.0\n";
}

// Pins what a run gets when a keyword is absent. A changed default alters the results of scenario
// files that leave the keyword out, so it should show here first.
TEST_F(ScenarioFileTest, EmptyFileGivesTheDefaults) {
    const Scenario s = read("");
    EXPECT_EQ(s.link_capacity, 0);
    EXPECT_EQ(s.run_kind, RunKind::links);
    EXPECT_EQ(s.transmitter_kind, TransmitterKind::none);
    EXPECT_FALSE(s.scintillations);
    EXPECT_FLOAT_EQ(s.transmitted_power_db, 20.0f);
    EXPECT_FLOAT_EQ(s.atmospheric_losses_db, 0.5f);
    EXPECT_FLOAT_EQ(s.receiver.mask_angle, 5.0f);
    // The echo prints a carrier of zero when none was given; reading does not refuse that. The
    // missing carrier is reported as a note, and require_carrier_frequency is what throws.
    EXPECT_NE(history_text_.str().find("\nfrequency =     0.00 MHz\n"), std::string::npos) << history_text_.str();
    // The path of data.txt is shown twice, as free-format lines.
    const std::string line = " " + project() + "data.txt\n";
    // The whole console text is compared, so any further line on an empty scenario fails the test.
    // The leading blank belongs to the free-format line.
    EXPECT_EQ(console_text_.str(), line + line);
}

// No data.txt is written here, and SetUp has emptied the folder. The two passes are called one by
// one, as their caller must: the first gives the capacity, the lists are made with it, then the
// second reads into them.
TEST_F(ScenarioFileTest, MissingFileReadsAsEmpty) {
    Scenario scenario;
    EXPECT_EQ(prescan_scenario(project()).link_capacity, 0);
    LinkLists links(0);
    read_scenario(project(), scenario, links);
    EXPECT_EQ(scenario.transmitter_kind, TransmitterKind::none);
}

// The reader writes nothing: what it has to say comes back as typed notes,
// in the order a run writes them (the console lines as they came, the echo,
// the warnings, what is missing), and a refusal keeps the console lines
// before it.
TEST_F(ScenarioFileTest, NotesComeBackInTheOrderARunWritesThem) {
    write("data.txt", "#flux_number\n50\n#frequency\nE2\n#no_such_keyword\n");
    const ProjectScenario read = read_project_scenario(project());
    // Shown twice on the console, so the list of notes begins with two equal entries before the
    // flux message.
    const std::string path = " " + project() + "data.txt";
    std::vector<NoteKind> kinds;
    for (const ScenarioNote& note : read.notes.list) kinds.push_back(note.kind);
    const std::vector<NoteKind> expected_kinds{NoteKind::console_line, NoteKind::console_line, NoteKind::console_line,
                                               NoteKind::input_echo,   NoteKind::warning,      NoteKind::warning,
                                               NoteKind::warning,      NoteKind::missing,      NoteKind::missing,
                                               NoteKind::missing,      NoteKind::missing};
    // ASSERT because the front() calls below need at least one echo and one missing note; on an
    // empty list they would be undefined.
    ASSERT_EQ(kinds, expected_kinds);
    EXPECT_EQ(read.notes.of_kind(NoteKind::console_line),
              (std::vector<std::string>{path, path, " the flux value should not be below 65. has been set to 65."}));
    const std::string echo = read.notes.of_kind(NoteKind::input_echo).front();
    EXPECT_TRUE(echo.starts_with("\n\n")) << echo;
    // 1561.098 MHz is echoed with two decimals, hence 1561.10, while the warning on E2 shows the
    // third decimal.
    EXPECT_NE(echo.find("\nfrequency =  1561.10 MHz\n"), std::string::npos) << echo;
    EXPECT_EQ(read.notes.warnings(),
              (std::vector<std::string>{
                  project() + "data.txt, line 2: solar flux F10.7 50 is outside 65 to 193 (solar flux units), the span "
                              "the models take: used as 65",
                  project() + "data.txt, line 4: E2 is an old name of B1I, read as B1I (1561.098 MHz)",
                  project() + "data.txt, line 5: \"#no_such_keyword\" is no keyword; the line is skipped"}));
    // Four things are missing in this scenario, but just the first is compared in full, so the
    // wording of the other three is not held by this test.
    EXPECT_EQ(read.notes.missing().front(),
              project() + "data.txt: no transmitter (#gps, #glonass, #galileo, #navigation_file, #sp3_file, #tle_file, "
                          "#fixed_point, #orbit_trajectory) and no #maps_coordinates");

    // The two cases stop at different depths. Two transmitters are refused while the first pass
    // looks for them, when the console has the two path lines; the word "high" is refused after
    // the first flux has already put its message there.
    struct Refused {
        const char* what;
        std::string data;
        std::vector<std::string> console_before;
    };
    const std::vector<Refused> cases{
        {"in the first pass", "#gps\nalmanac.txt\n#fixed_point\n0 0 20000\n", {path, path}},
        {"after a flux set to 65", "#flux_number\n50\n#flux_number\nhigh\n",
         {path, path, " the flux value should not be below 65. has been set to 65."}},
    };
    for (const Refused& c : cases) {
        write("data.txt", c.data);
        try {
            read_project_scenario(project());
            ADD_FAILURE() << c.what << ": was read";
        } catch (const ScenarioError& error) {
            // The notes travel inside the exception, since a refused read returns nothing. Without
            // them a run could not show the console lines that came before the refusal.
            EXPECT_EQ(error.notes_before().of_kind(NoteKind::console_line), c.console_before) << c.what;
            EXPECT_TRUE(std::string(error.what()).starts_with(project() + "data.txt, line ")) << c.what << ": "
                                                                                            << error.what();
        }
    }
}

TEST_F(ScenarioFileTest, FrequencyBands) {
    // A frequency of zero together with a Glonass band means that the carriers come from the
    // satellites' channels, so there is no single value to hold.
    struct Case {
        std::string lines;
        float frequency_hz;
        GlonassBand glonass_band;
    };
    // The order of keywords matters for L1 and L2. After #glonass they select the Glonass band and
    // leave the frequency at 0; before it they are the plain carriers, so L1 gives 1575.42 MHz and
    // no Glonass band. A change to the reader that made the order irrelevant would break these
    // cases.
    const Case cases[] = {
        // The carriers of the GPS, Galileo and BeiDou interface documents, Glonass L3.
        {"#frequency\nL1\n", 1575.42e6f, GlonassBand::none},
        {"#frequency\nL2\n", 1227.60e6f, GlonassBand::none},
        {"#frequency\nL5\n", 1176.45e6f, GlonassBand::none},
        {"#frequency\nL3\n", 1202.025e6f, GlonassBand::none},
        {"#frequency\nE1\n", 1575.42e6f, GlonassBand::none},
        {"#frequency\nE5a\n", 1176.45e6f, GlonassBand::none},
        {"#frequency\nE5b\n", 1207.14e6f, GlonassBand::none},
        {"#frequency\nE5\n", 1191.795e6f, GlonassBand::none},
        {"#frequency\nE6\n", 1278.75e6f, GlonassBand::none},
        {"#frequency\nB1I\n", 1561.098e6f, GlonassBand::none},
        {"#frequency\nB1C\n", 1575.42e6f, GlonassBand::none},
        {"#frequency\nB2a\n", 1176.45e6f, GlonassBand::none},
        {"#frequency\nB2b\n", 1207.14e6f, GlonassBand::none},
        {"#frequency\nB3I\n", 1268.52e6f, GlonassBand::none},
        {"#frequency\nE2\n", 1561.098e6f, GlonassBand::none},
        {"#frequency\nOther\n1600\n", 1.6e9f, GlonassBand::none},
        // The band is the first word; what follows it, and a comment line after the values, are not read.
        {"#frequency\nL5, the band of the receiver\n", 1176.45e6f, GlonassBand::none},
        {"#frequency\nOther\n1600 MHz\nthe carrier of the test\n", 1.6e9f, GlonassBand::none},
        {"#frequency\nE6\n\n\nsee the notes\n", 1.27875e9f, GlonassBand::none},
        {"#frequency\nL1\n#glonass\nalmanac.txt\n", 1.57542e9f, GlonassBand::none},
        {"#glonass\nalmanac.txt\n#frequency\nL1\n", 0.0f, GlonassBand::l1},
        {"#glonass\nalmanac.txt\n#frequency\nL2\n", 0.0f, GlonassBand::l2},
        {"#frequency\nE1\n#frequency\nL5\n", 1176.45e6f, GlonassBand::none},
        // A later #frequency replaces a Glonass band: the run uses the carrier the echo shows.
        {"#glonass\nalmanac.txt\n#frequency\nL1\n#frequency\nOther\n1600\n", 1.6e9f, GlonassBand::none},
    };
    for (const Case& c : cases) {
        const Scenario s = read(c.lines);
        // Compared exactly, which works because the expected values are 32-bit literals like the
        // field: both sides round to the same float.
        EXPECT_EQ(s.frequency_hz, c.frequency_hz) << c.lines;
        EXPECT_EQ(s.glonass_band, c.glonass_band) << c.lines;
        EXPECT_EQ(s.frequency_step_hz, 0.0f);
    }
}

TEST_F(ScenarioFileTest, SeveralCarriersOnTheBandLine) {
    // The frequency on its own repeats the first carrier of the list, because the code for one
    // carrier reads that field and the list must agree with it.
    struct Case {
        std::string lines;
        std::vector<Carrier> carriers;
        float frequency_hz;  // of the first, as a run of one carrier has it
    };
    // In the case with two Other carriers, the value line "1600 1234.5" is dealt out in order:
    // 1600 goes to the first Other, L2 takes none, and 1234.5 goes to the second. Each such
    // carrier is named by its value, and the words after the last band name are a comment.
    const std::vector<Case> cases{
        {"#frequency\nL1\n", {{"L1", 1.57542e9f, GlonassBand::none}}, 1.57542e9f},
        {"#frequency\nL1 L2 L5\n",
         {{"L1", 1.57542e9f, GlonassBand::none}, {"L2", 1.2276e9f, GlonassBand::none}, {"L5", 1.17645e9f, GlonassBand::none}},
         1.57542e9f},
        {"#frequency\nE1, E5a\n", {{"E1", 1.57542e9f, GlonassBand::none}, {"E5a", 1.17645e9f, GlonassBand::none}},
         1.57542e9f},
        // The Other carriers take the values that follow, in order; a comment ends the list.
        {"#frequency\nOther L2 Other the carriers of the test\n1600 1234.5\n",
         {{"1600", 1.6e9f, GlonassBand::none}, {"L2", 1.2276e9f, GlonassBand::none}, {"1234.5", 1.2345e9f, GlonassBand::none}},
         1.6e9f},
        // A Glonass L1 and L2 take their carriers from the channels.
        {"#glonass\nalmanac.txt\n#frequency\nL2 L1\n", {{"L2", 0, GlonassBand::l2}, {"L1", 0, GlonassBand::l1}}, 0.0f},
        // A later #frequency replaces the whole list.
        {"#frequency\nL1 L2\n#frequency\nE6\n", {{"E6", 1.27875e9f, GlonassBand::none}}, 1.27875e9f},
    };
    for (const Case& c : cases) {
        const Scenario s = read(c.lines);
        EXPECT_TRUE(s.carriers == c.carriers) << c.lines;
        EXPECT_EQ(s.frequency_hz, c.frequency_hz) << c.lines;
        // The Glonass band on its own follows the first carrier too: for "L2 L1" after #glonass it
        // is l2, not the lower of the two.
        EXPECT_EQ(s.glonass_band, c.carriers.front().glonass_band) << c.lines;
    }
}

TEST_F(ScenarioFileTest, TimeSpanWithUniversalTime) {
    const Scenario s = read(
        "#time\n"
        "saturday 3 1 2004 10 0 0\n"
        "saturday 3 1 2004 12 0 0\n"
        "0 15 0\n"
        "#UT\n");
    EXPECT_EQ(s.day_of_month, 3);
    EXPECT_EQ(s.month, 1);
    EXPECT_EQ(s.year, 2004);
    // From 10 h to 12 h is 120 minutes; 120 / 15 is 8 intervals, and the start counts as a step as
    // well, which gives 9.
    EXPECT_EQ(s.time_step_count, 9);
    EXPECT_FLOAT_EQ(s.time_step_hours, 0.25f);
    EXPECT_FLOAT_EQ(s.start_clock_hours, 10.0f);
    // The week starts on Sunday as day 0, so Saturday is day 6: (6 * 24 + 10) * 3600 = 554400 s.
    EXPECT_FLOAT_EQ(s.start_week_seconds, (6 * 24 + 10) * 3600.0f);
    EXPECT_NE(history_text_.str().find(
                  "\ntime of analysis : start =  10.000 hours  UT  end =  12.000 hours UT  time step =  15.000 mn.\n"),
              std::string::npos)
        << history_text_.str();
}

// Step counts worked out by hand: (end - start) / step + 1 in whole seconds,
// so that an end on the grid of steps is the last step.
TEST_F(ScenarioFileTest, AnEndOnTheGridOfStepsIsTheLastStep) {
    // The counts are compared as integers over many spans because a division in 32-bit hours can
    // fall just below a whole number and lose the last step, for some spans and not for others.
    struct Case {
        std::string start, end, step;
        int steps;
        std::string warning;  // after the path of data.txt; empty for an end on the grid
    };
    const std::vector<Case> cases{
        {"0 0 0", "23 55 0", "0 5 0", 288, ""},  // 1435 min / 5 + 1
        {"0 0 0", "5 55 0", "0 5 0", 72, ""},
        {"0 0 0", "17 55 0", "0 5 0", 216, ""},
        {"0 0 0", "13 35 0", "0 5 0", 164, ""},
        {"0 0 0", "0 55 0", "0 5 0", 12, ""},
        {"0 0 0", "11 55 0", "0 5 0", 144, ""},
        {"0 0 0", "23 45 0", "0 5 0", 286, ""},
        {"10 0 0", "10 0 0", "0 5 0", 1, ""},
        {"21 0 0", "23 45 0", "0 15 0", 12, ""},
        {"0 0 0", "23 59 59", "0 0 1", 86400, ""},
        {"0 0 0", "23 57 0", "0 5 0", 288,
         "data.txt, line 4: the end 3 1 2004 23:57:00 is not on the grid of steps of 00:05:00 from the start "
         "3 1 2004 00:00:00; the last step is 3 1 2004 23:55:00"},
        {"22 0 0", "1 10 0", "1 0 0", 4,
         "data.txt, line 4: the end 4 1 2004 01:10:00 is not on the grid of steps of 01:00:00 from the start "
         "3 1 2004 22:00:00; the last step is 4 1 2004 01:00:00"},
    };
    for (const Case& c : cases) {
        // The second case of a day's crossing ends on the next day.
        const std::string end_day = c.start == "22 0 0" ? "sunday 4 1 2004 " : "saturday 3 1 2004 ";
        write("data.txt", "#time\nsaturday 3 1 2004 " + c.start + "\n" + end_day + c.end + "\n" + c.step + "\n#UT\n");
        // The fixture's read() gives back the scenario without its notes, so the passes are run
        // here by hand, with streams of their own for each case.
        std::ostringstream console_text, history_text;
        TextOutput console(console_text), history(history_text);
        const ProjectScenario read = written(read_project_scenario(project()), console, history);
        const std::string name = c.start + " to " + c.end + " every " + c.step;
        EXPECT_EQ(read.scenario.time_step_count, c.steps) << name;
        // For an end on the grid the expected list stays empty, so the comparison also proves that
        // no warning of any kind was given.
        std::vector<std::string> expected;
        if (!c.warning.empty()) expected.push_back(project() + c.warning);
        EXPECT_EQ(read.notes.warnings(), expected) << name;
    }
}

// The leap seconds depend on the date (13 in 2004, 18 in 2020), and taking them off can move the
// first step to the day before. The first step's date has to be that of UTC, not the one written
// in the file.
TEST_F(ScenarioFileTest, GpsTimeIsUtcAndItsLeapSecondsAhead) {
    struct Case {
        std::string start, reference;
        int leap_seconds;
        CalendarDate first_step_date;  // UTC
    };
    // Around midnight of 5 January 2020: 00:00:10 in GPS time less 18 s is 23:59:52 on the 4th,
    // while 00:00:18 is exactly midnight and stays on the 5th. With #UT nothing is taken off, so
    // the same 00:00:10 remains on the 5th.
    for (const Case& c : {Case{"friday 3 1 2020 19 56 48", "#tgps\n", 18, {2020, 1, 3}},
                          Case{"sunday 5 1 2020 0 0 10", "#tgps\n", 18, {2020, 1, 4}},
                          Case{"sunday 5 1 2020 0 0 18", "#tgps\n", 18, {2020, 1, 5}},
                          Case{"monday 5 1 2004 6 0 0", "#tgps\n", 13, {2004, 1, 5}},
                          Case{"sunday 5 1 2020 0 0 10", "#UT\n", 0, {2020, 1, 5}}}) {
        // The weekday and date are cut out of the start to build an end at 23:00:00 on the same
        // day. The end is thus after the start in each case, as the reader requires.
        std::istringstream words(c.start);
        std::string weekday, day, month, year;
        words >> weekday >> day >> month >> year;
        const std::string end = weekday + " " + day + " " + month + " " + year + " 23 0 0";
        const Scenario s = read("#time\n" + c.start + "\n" + end + "\n1 0 0\n" + c.reference);
        const std::string name = c.start + " " + c.reference;
        EXPECT_EQ(s.gps_minus_utc_seconds, c.leap_seconds) << name;
        EXPECT_EQ(s.first_step_date.day_of_month, c.first_step_date.day_of_month) << name;
        EXPECT_EQ(s.first_step_date.month, c.first_step_date.month) << name;
        EXPECT_EQ(s.first_step_date.year, c.first_step_date.year) << name;
    }
}

TEST_F(ScenarioFileTest, TimeReferences) {
    // Two results are checked because a time reference sets both: the seconds in the week and the
    // clock hours in UT. With #tgps the clock hours stay at zero.
    struct Case {
        std::string references;
        float week_seconds, clock_hours;
    };
    // Local time needs a longitude. This station stands at 300 degrees east, which is 60 degrees
    // west, or four hours behind UT at 15 degrees an hour.
    const std::string station = receiver_block("43 36 0 300 0 0 150.0");
    // Monday is day 1 of the week, hence the 24 hours in each sum. For #SLT the start of 2 h
    // becomes 2 + 4 = 6 h UT. With both #SLT and #UT the result is that of #SLT, not the plain 2
    // h.
    const Case cases[] = {
        {"#tgps\n", (24 + 2) * 3600.0f, 0.0f},
        // Start 2 h local time at longitude 300 (60 degrees west): 6 h UT on the same day,
        // which sets the time of the week too.
        {"#SLT\n", (24 + 6) * 3600.0f, 6.0f},
        {"#UT\n", (24 + 2) * 3600.0f, 2.0f},
        {"#SLT\n#UT\n", (24 + 6) * 3600.0f, 6.0f},  // local time is applied last
    };
    for (const Case& c : cases) {
        const Scenario s = read(station +
                                "#time\nmonday 5 1 2004 2 0 0\nmonday 5 1 2004 4 0 0\n1 0 0\n" + c.references);
        EXPECT_FLOAT_EQ(s.start_week_seconds, c.week_seconds) << c.references;
        EXPECT_FLOAT_EQ(s.start_clock_hours, c.clock_hours) << c.references;
    }
    // Monday at 06:00:00 in GPS time.
    const Scenario gps = read("#time\nmonday 5 1 2004 6 0 0\nmonday 5 1 2004 8 0 0\n1 0 0\n#tgps\n");
    // (24 + 6) * 3600 = 108000 s: the hour given with #tgps counts straight into the week, with no
    // leap seconds taken off.
    EXPECT_FLOAT_EQ(gps.start_week_seconds, 108000.0f);
}

// The start and the end spell the weekday differently on purpose, since each is read by itself.
// The date must come from the start line, and a reader that took just one spelling would refuse
// the file here.
TEST_F(ScenarioFileTest, WeekdaysInAnyCaseAndTheStartDateIsKept) {
    const Scenario s = read("#time\nSaturday 3 1 2004 10 0 0\nSATURDAY 3 1 2004 12 0 0\n1 0 0\n");
    EXPECT_EQ(s.day_of_month, 3);
    EXPECT_EQ(s.month, 1);
    EXPECT_EQ(s.year, 2004);
    EXPECT_EQ(s.time_step_count, 3);
    // Without #UT, #tgps or #SLT the hours have no meaning in the week, so the week seconds keep
    // their default although the step count is already worked out.
    EXPECT_FLOAT_EQ(s.start_week_seconds, 0.0f);  // no time reference given
}

TEST_F(ScenarioFileTest, KeywordMatching) {
    // A keyword line is the keyword itself, case sensitive: blanks, or a comment after a blank, may
    // follow it. A line that starts with a keyword's letters and goes on is refused on its line (read
    // as the keyword it would change the run unseen); a line no keyword starts is skipped.
    struct Case {
        std::string line;
        TransmitterKind kind;  // the transmitter the line gives, the line being the second of data.txt
        bool scintillations;
        std::string refusal;   // part of the message; empty when the file is read
    };
    // Three outcomes are told apart: the keyword is taken, the line is refused, or it is skipped.
    // "#gps the almanac follows" is taken because a blank ends the keyword, "#gpsx" is refused
    // because it goes on, and "#scintillation" is skipped because it is shorter than any keyword.
    // "#UTC_offset_hours" is refused for its first three characters, #UT.
    const Case cases[] = {
        {"#gps", TransmitterKind::gps, false, ""},
        {"#gps   ", TransmitterKind::gps, false, ""},
        {"#gps\t", TransmitterKind::gps, false, ""},
        {"#gps  the almanac follows", TransmitterKind::gps, false, ""},
        {"#gps\tthe almanac follows", TransmitterKind::gps, false, ""},
        {"#scintillations", TransmitterKind::none, true, ""},
        {"#scintillations  on", TransmitterKind::none, true, ""},
        {"#gpsx", TransmitterKind::none, false, "found \"#gpsx\", which goes on after #gps"},
        {"#gps_almanac follows", TransmitterKind::none, false, "found \"#gps_almanac\", which goes on after #gps"},
        {"#scintillations_off", TransmitterKind::none, false,
         "found \"#scintillations_off\", which goes on after #scintillations"},
        {"#UTC_offset_hours", TransmitterKind::none, false, "found \"#UTC_offset_hours\", which goes on after #UT"},
        {"#time_zone 2", TransmitterKind::none, false, "found \"#time_zone\", which goes on after #time"},
        {"#maps_frequency2", TransmitterKind::none, false,
         "found \"#maps_frequency2\", which goes on after #maps_frequency"},
        {"#galileo,", TransmitterKind::none, false, "found \"#galileo,\", which goes on after #galileo"},
        // Case sensitive: another case, a blank after the sign or a letter short is no keyword.
        {"#GPS", TransmitterKind::none, false, ""},
        {"#Scintillations_off", TransmitterKind::none, false, ""},
        {"#utc_offset_hours", TransmitterKind::none, false, ""},
        {"# gps", TransmitterKind::none, false, ""},
        {"#scintillation", TransmitterKind::none, false, ""},
    };
    for (const Case& c : cases) {
        const std::string quoted = "\"" + c.line + "\"";
        try {
            // The tested line is the second of the file.
            const Scenario s = read("\n" + c.line + "\nalmanac.txt\n");
            // Reaching this line for a case with a refusal is a failure, and so is landing in the
            // catch block for a case without one. Both ways have to be checked, or a wrong outcome
            // would pass unseen.
            EXPECT_TRUE(c.refusal.empty()) << quoted << " was read, expected " << c.refusal;
            EXPECT_EQ(s.transmitter_kind, c.kind) << quoted;
            EXPECT_EQ(s.scintillations, c.scintillations) << quoted;
            if (c.kind == TransmitterKind::gps) {
                // The fixture writes no almanac.txt, so the 31 places are not counted from the
                // file: the first pass sets them aside for the keyword itself.
                EXPECT_EQ(s.link_capacity, 31) << quoted;
            }
        } catch (const InputError& error) {
            const std::string message = error.what();
            EXPECT_FALSE(c.refusal.empty()) << quoted << " was refused: " << message;
            EXPECT_NE(message.find("data.txt, line 2: expected a keyword alone on its line (blanks or a comment "
                                   "after a blank may follow it), " + c.refusal),
                      std::string::npos)
                << quoted << ": " << message;
        }
    }
    // Comments and value lines that no keyword takes are skipped.
    const Scenario s = read("a comment\n#unknown keyword\n42\n#galileo\n#scintillations\n");
    // "#unknown keyword" and the lone 42 stand before the valid keywords, so skipping them must
    // leave the reader in step for #galileo and #scintillations.
    EXPECT_EQ(s.transmitter_kind, TransmitterKind::galileo);
    EXPECT_TRUE(s.scintillations);
    EXPECT_EQ(s.placement, Placement::position);
    // A relative name is the project folder's, its blanks kept as written.
    const Scenario g = read("#gps  the almanac follows\n  ../almanacs/week 377.txt\n");
    const std::string in_project = project() + "  ../almanacs/week 377.txt";
    // The stored name is padded with blanks to at least folder_text_width; a longer one keeps its
    // full length. The next check therefore compares just the leading part.
    EXPECT_EQ(g.almanac_file.size(), std::max(folder_text_width, in_project.size()));
    // The two blanks before ".." are still there after the project folder: the name is joined as
    // written and neither trimmed nor resolved.
    EXPECT_EQ(g.almanac_file.substr(0, in_project.size()), in_project);
}

// The count is independent of #scintillations: it may come before or after that keyword, or
// without it. The cases include 1 and 1000, the two ends of the accepted range, whose neighbours 0
// and 1001 are refused in BadInputNamesFileAndLine.
TEST_F(ScenarioFileTest, ScreenRealisationsAreOneUnlessGiven) {
    EXPECT_EQ(read("").screen_realisations, 1);
    EXPECT_EQ(read("#galileo\n#scintillations\n").screen_realisations, 1);
    struct Case {
        std::string data;
        int realisations;
    };
    for (const Case& c : {Case{"#scintillations\n#screen_realisations\n16\n", 16},
                          Case{"#screen_realisations\n1\n", 1}, Case{"#screen_realisations\n1000\n", 1000},
                          Case{"#screen_realisations\n  7  \n#scintillations\n", 7},
                          // A later keyword line replaces an earlier one.
                          Case{"#screen_realisations\n3\n#screen_realisations\n5\n", 5}}) {
        const Scenario s = read(c.data);
        EXPECT_EQ(s.screen_realisations, c.realisations) << c.data;
    }
    // The scintillations keyword itself is not taken for it, nor it for #scintillations.
    EXPECT_FALSE(read("#screen_realisations\n4\n").scintillations);
}

// 50 and 2000 km are both taken, so the range includes its ends; BadInputNamesFileAndLine tries 30
// and 2500 outside it.
TEST_F(ScenarioFileTest, TheShellHeightIs350KmUnlessGiven) {
    EXPECT_EQ(read("").shell_height_km, 350.0f);
    struct Case {
        std::string data;
        float height_km;
    };
    for (const Case& c : {Case{"#shell_height\n450\n", 450.0f}, Case{"#shell_height\n  275.5  \n#galileo\n", 275.5f},
                          Case{"#shell_height\n50\n", 50.0f}, Case{"#shell_height\n2000\n", 2000.0f}})
        EXPECT_EQ(read(c.data).shell_height_km, c.height_km) << c.data;
}

TEST_F(ScenarioFileTest, ScintillationSeriesOfTheStepsGiven) {
    EXPECT_FALSE(read("#scintillations\n").scintillation_series);
    // The times may run on over lines, as any value group.
    const Scenario s = read("#galileo\n#scintillations\n#scintillation_series\n600. 100. 3\n21.0 22.5\n23.75\n");
    // The series is absent unless asked for, so it must be tested before the lines below follow
    // it.
    ASSERT_TRUE(s.scintillation_series);
    EXPECT_EQ(s.scintillation_series->duration_s, 600.0);
    EXPECT_EQ(s.scintillation_series->sample_rate_hz, 100.0);
    EXPECT_EQ(s.scintillation_series->ut_hours, (std::vector<float>{21.0f, 22.5f, 23.75f}));
}

// One block sets the station and the whole receiver. Values that share a line are told apart by
// their place alone, so exchanging two fields in the reader would go unnoticed without these
// checks, one for each field.
TEST_F(ScenarioFileTest, StationBlock) {
    struct Case {
        std::string position;
        float latitude, longitude, altitude_km;
    };
    // Minutes and seconds carry their own sign and are simply added: "-10 30 0" is -10 + 0.5 =
    // -9.5, and -10.5 needs "-10 -30 0". A negative longitude is turned into 0 to 360, so -1.5
    // becomes 358.5. 43 36 36 is 43 + 0.6 + 0.01 = 43.61. Metres become kilometres.
    const Case cases[] = {
        {"-10 30 0 1 30 0 150.0", -9.5f, 1.5f, 0.15f},
        {"-10 -30 0 -1 -30 0 0.0", -10.5f, 358.5f, 0.0f},
        {"43 36 36 0 0 0 2000.", 43.61f, 0.0f, 2.0f},
    };
    for (const Case& c : cases) {
        const Scenario s = read(receiver_block(c.position));
        EXPECT_TRUE(s.station_defined);
        EXPECT_EQ(s.station_count, 1);
        EXPECT_FLOAT_EQ(s.station_latitude, c.latitude) << c.position;
        EXPECT_FLOAT_EQ(s.station_longitude, c.longitude) << c.position;
        EXPECT_FLOAT_EQ(s.station_altitude_km, c.altitude_km) << c.position;
        // The name is padded with blanks to a fixed width, so the ninth character is a blank and
        // the size does not depend on the name.
        EXPECT_EQ(s.station_name.substr(0, 9), "Toulouse ");
        EXPECT_EQ(s.station_name.size(), station_name_width);
        const Receiver& r = s.receiver;
        EXPECT_FLOAT_EQ(r.mask_angle, 10.0f);
        EXPECT_FLOAT_EQ(r.temperature_c, 290.0f);
        EXPECT_FLOAT_EQ(r.oscillator_noise, 0.2f);
        EXPECT_FLOAT_EQ(r.loop_natural_frequency_hz, 2.5f);
        EXPECT_FLOAT_EQ(r.insertion_loss_db, 3.0f);
        EXPECT_FLOAT_EQ(r.chip_length_m, 300.0f);
        EXPECT_FLOAT_EQ(r.bandwidth_dll_hz, 2.0f);
        EXPECT_FLOAT_EQ(r.correlator_spacing, 0.5f);
        EXPECT_FLOAT_EQ(r.integration_time_s, 0.02f);
        EXPECT_FLOAT_EQ(r.bandwidth_pll_hz, 15.0f);
        EXPECT_FLOAT_EQ(r.loop_order, 2.0f);
    }
}

TEST_F(ScenarioFileTest, EchoOfALinksScenario) {
    // The result is not needed, as the text written to the history is what is under test. This is
    // the test's one read, so the history holds a single echo and can be compared whole.
    read("#gps\nalmanac.txt\n#power_transmitted\n100\n#frequency\nL1\n" + receiver_block("43 36 0 1 27 0 150.0"));
    // Every blank and empty line counts here, so a change to the echo's layout has to be made in
    // this text as well. 100 W is echoed as 10 log10(100) = 20 dB. Of the station just the name
    // appears, not its position.
    const std::string expected =
        "\n\n" + std::string(50, ' ') + "TAVO v 5.1\n\n" + std::string(50, ' ') + "input data\n\n\n"
        "\nGPS constellation\n"
        "\n\nSource Characteristics\n\n     Transmitted power =  20.000 dB\n\n\n"
        "\nfrequency =  1575.42 MHz\n\n"
        "ground station name : " + std::string(30, ' ') + "Toulouse" + std::string(42, ' ') + "\n"
        "The mask elevation angle is  10.00 degrees\n"
        "\nReceiver Characteristics\n\n"
        "     bandwidth_PLL = 15.000Hz\n"
        "     bandwidth_DLL =  2.000 Hz\n"
        "     integration time =   0.020 s.\n"
        "     PLL order = 2.\n"
        "     phase oscillator noise =   0.200rad.\n"
        "     loop natural frequency =   2.500 Hz\n"
        "     correlator spacing =   0.500\n"
        "     chip length =  300.0000 m.\n"
        "     insertion loss =   3.000 dB\n";
    EXPECT_EQ(history_text_.str(), expected);
}

// Both flux keywords raise the value, yet their console lines differ by one character: the text
// for #flux_number ends in "65." and the one for #maps_flux_number in "65". The two searches hold
// that difference, so the messages cannot be merged without changing this test.
TEST_F(ScenarioFileTest, FluxBelow65IsRaised) {
    const Scenario links = read("#flux_number\n50\n");
    EXPECT_FLOAT_EQ(links.flux, 65.0f);
    EXPECT_NE(console_text_.str().find(" the flux value should not be below 65. has been set to 65.\n"),
              std::string::npos);
    // The stream keeps its text from one read to the next; emptying it makes the second search see
    // the output of the maps keyword alone.
    console_text_.str("");
    const Scenario maps = read("#maps_flux_number\n64.9\n");
    EXPECT_FLOAT_EQ(maps.flux, 65.0f);
    EXPECT_NE(console_text_.str().find(" the flux value should not be below 65. has been set to 65\n"),
              std::string::npos);
    EXPECT_FLOAT_EQ(read("#flux_number\n250\n").flux, 250.0f);  // no upper bound here
}

// A map is run as a list of links, one for each grid point: 3 latitudes by 4 longitudes give the
// capacity and the count of 12. It is taken at one instant, so it has a single time step.
TEST_F(ScenarioFileTest, MapRequest) {
    const Scenario s = read(
        "#maps_coordinates\n2\n-20 0 0 10 0 0 3\n0 0 0 30 30 0 4\n#maps_frequency\n1575.42\n"
        "#date\nfriday 12 3 2004 21 30 0\n#maps_flux_number\n180\n");
    EXPECT_EQ(s.link_capacity, 12);
    EXPECT_EQ(s.link_count, 12);
    EXPECT_EQ(s.run_kind, RunKind::maps);
    EXPECT_EQ(s.map_kind, MapKind::tec);
    EXPECT_FALSE(s.scintillations);
    EXPECT_EQ(s.time_step_count, 1);
    EXPECT_FLOAT_EQ(s.map_grid.latitude_start_deg, -20.0f);
    // Grid steps are written in degrees, minutes and seconds like positions: "30 30 0" is 30.5
    // degrees, and the last number on the line is the count of points.
    EXPECT_FLOAT_EQ(s.map_grid.longitude_step_deg, 30.5f);
    EXPECT_EQ(s.map_grid.longitude_count, 4);
    // Weekdays are counted from Sunday as 0, so Friday is 5.
    EXPECT_EQ(s.map_weekday, 5);
    EXPECT_EQ(s.day_of_month, 12);
    EXPECT_FLOAT_EQ(s.map_ut_hours, 21.5f);
    EXPECT_FLOAT_EQ(s.frequency_hz, 1575.42e6f);
    // A map echo leaves out the source and the stations.
    EXPECT_EQ(history_text_.str().find("Source Characteristics"), std::string::npos);
    // Kind 1 has scintillation maps alone, kind 3 those and the TEC map, while kind 2 above is TEC
    // alone. Code that needs either sort should ask has_tec_map or has_scintillation_maps, since
    // comparing with one kind would miss the combined one.
    struct Kind {
        int kind;
        bool tec, scint;
    };
    for (const Kind k : {Kind{1, false, true}, Kind{3, true, true}}) {
        // The grid is one point by one point, the smallest the reader takes, because just the kind
        // matters here.
        const Scenario m = read("#scintillations\n#maps_coordinates\n" + std::to_string(k.kind) + "\n0 0 0 1 0 0 1\n0 0 0 1 0 0 1\n");
        EXPECT_EQ(has_tec_map(m.map_kind), k.tec) << k.kind;
        EXPECT_EQ(has_scintillation_maps(m.map_kind), k.scint) << k.kind;
    }
}

// The map pictures' palette: perceptual unless the rainbow is asked for, the
// later line replacing the earlier; a palette of no known name is refused on its line.
TEST_F(ScenarioFileTest, MapPaletteIsPerceptualUnlessTheRainbowIsAsked) {
    const std::string map = "#maps_coordinates\n2\n0 0 0 1 0 0 1\n0 0 0 1 0 0 1\n";
    struct Case {
        std::string data;
        MapPalette palette;
    };
    for (const Case& c : {Case{map, MapPalette::perceptual}, Case{map + "#map_palette\nrainbow\n", MapPalette::rainbow},
                          Case{"#map_palette\n  rainbow  \n" + map, MapPalette::rainbow},
                          Case{map + "#map_palette\nperceptual\n", MapPalette::perceptual},
                          Case{map + "#map_palette\nrainbow\n#map_palette\nperceptual\n", MapPalette::perceptual}})
        EXPECT_EQ(read(c.data).map_palette, c.palette) << c.data;
    // A second read of the same reader starts again from the default.
    EXPECT_EQ(read(map).map_palette, MapPalette::perceptual);
    // The palette left out at the end of the file is a refusal too and does not fall back to the
    // default: a keyword without its value is an error.
    for (const auto& [data, said] :
         {std::pair{map + "#map_palette\nviridis\n", "line 6: expected the map palette \"perceptual\" or \"rainbow\", found \"viridis\""},
          std::pair{map + "#map_palette\n", "end of file, expected the map palette"}}) {
        try {
            read(data);
            ADD_FAILURE() << "no error for " << data;
        } catch (const InputError& error) {
            EXPECT_NE(std::string(error.what()).find(said), std::string::npos) << error.what();
        }
    }
}

TEST_F(ScenarioFileTest, MapIntegrationIsTheRayUnlessATecMapAsksForTheQuadrature) {
    // Both lines of a 3 by 4 grid, without the keyword and the kind, so that each case can choose
    // the kind and the place of #maps_integration.
    const std::string grid = "0 0 0 10 0 0 3\n0 0 0 10 0 0 4\n";
    EXPECT_EQ(read("#maps_coordinates\n2\n" + grid).map_integration, MapIntegration::ray);
    // The keyword may come before or after the grid.
    EXPECT_EQ(read("#maps_coordinates\n2\n" + grid + "#maps_integration\nquadrature\n").map_integration,
              MapIntegration::quadrature);
    EXPECT_EQ(read("#maps_integration\nquadrature\n#maps_coordinates\n2\n" + grid).map_integration,
              MapIntegration::quadrature);
    // The ray may be asked for by name with scintillation maps; it is the quadrature that kinds 1
    // and 3 do not allow.
    EXPECT_EQ(read("#maps_integration\nray\n#maps_coordinates\n3\n" + grid).map_integration, MapIntegration::ray);
    struct Case {
        std::string data, message_part;
    };
    const Case refused[] = {
        {"#maps_integration\nsimpson\n", "line 2: expected a map integration of ray or quadrature, found \"simpson\""},
        {"#maps_integration\n", "end of file, expected the map integration"},
        {"#maps_integration\nquadrature\n#maps_coordinates\n3\n" + grid,
         "line 2: expected #maps_integration ray in a map with scintillation maps (map kind 1 or 3)"},
        {"#maps_coordinates\n1\n" + grid + "#maps_integration\nquadrature\n",
         "line 6: expected #maps_integration ray in a map with scintillation maps"},
    };
    // A links run traces its links' rays: the keyword says nothing there.
    write("data.txt", "#fixed_point\n0 0 20000\n#maps_integration\nquadrature\n");
    // Run by hand because the warnings are needed, which read() does not hand back. The whole list
    // is compared, so the ignored keyword must give exactly one warning.
    TextOutput console(console_text_), history(history_text_);
    const ProjectScenario links_run = written(read_project_scenario(project()), console, history);
    EXPECT_EQ(links_run.notes.warnings(),
              std::vector<std::string>{project() + "data.txt, line 4: #maps_integration in a links run, which traces "
                                                   "every link's ray; ignored"});
    for (const Case& c : refused) {
        try {
            read(c.data);
            ADD_FAILURE() << c.data << ": was read";
        } catch (const InputError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message_part), std::string::npos) << c.data << ": " << error.what();
        }
    }
}

// The form number tells what the columns are. Form 1 is x, y and z in metres, form 2 latitude,
// longitude and altitude in kilometres, both with the time in hours last; form 3 begins with
// azimuth and elevation.
TEST_F(ScenarioFileTest, TrajectoryForms) {
    write("form1.txt", "6871200 0 0 0.5\n0 0 6871200 1.0\n");
    // Commas separate as blanks do, words after the fourth value are ignored and an empty line is
    // not a point, so these lines hold three points and not four.
    write("form2.txt", "10 20 500 0.0\n11, 21, 510, 0.1 trailing words\n\n12 22 520 0.2\n");
    write("form3.txt", "45 30 800 0\n");
    struct Case {
        std::string file;
        int form;
        Placement placement;
        int capacity;
    };
    for (const Case& c : {Case{"form1.txt", 1, Placement::position, 2}, Case{"form2.txt", 2, Placement::position, 3},
                          Case{"form3.txt", 3, Placement::direction, 1}}) {
        // The capacity must equal the number of points in the file: the first pass counts them so
        // that the lists have room when the second one fills them.
        const Scenario s = read("#orbit_trajectory\n" + project() + c.file + "\n" + std::to_string(c.form) + "\n");
        EXPECT_EQ(s.transmitter_kind, TransmitterKind::trajectory);
        EXPECT_EQ(s.placement, c.placement) << c.file;
        EXPECT_EQ(s.link_capacity, c.capacity) << c.file;
        EXPECT_EQ(s.link_count, c.capacity) << c.file;
        EXPECT_EQ(s.time_step_count, 1);
    }
    read("#orbit_trajectory\n" + project() + "form1.txt\n1\n");
    // Geodetic, above the WGS-84 ellipsoid: 6871.2 km less the equatorial
    // radius 6378.137 km on the equator, less the polar radius
    // 6378.137 (1 - 1/298.257223563) = 6356.752 km at the pole.
    EXPECT_NEAR(links_.latitude[0], 0.0f, 1e-6);
    EXPECT_NEAR(links_.longitude[0], 0.0f, 1e-6);
    EXPECT_NEAR(links_.altitude[0], 493.063f, 1e-3);  // km
    // The second point lies on the z axis, so its latitude is 90 degrees. Its longitude has no
    // defined value there and is left unchecked.
    EXPECT_FLOAT_EQ(links_.latitude[1], 90.0f);
    // About 514.448 km, against 493.063 km at the equator for the same distance from the centre. A
    // spherical Earth would give two equal altitudes, so the pair shows that the ellipsoid is
    // used.
    EXPECT_NEAR(links_.altitude[1], 6871.2 - 6378.137 * (1 - 1 / 298.257223563), 1e-3);
    EXPECT_FLOAT_EQ(links_.time_hours[1], 1.0f);
    read("#orbit_trajectory\n" + project() + "form2.txt\n2\n");
    // Index 2 is the point after the empty line, which shows that the empty line took no place in
    // the lists.
    EXPECT_FLOAT_EQ(links_.latitude[2], 12.0f);
    EXPECT_FLOAT_EQ(links_.altitude[2], 520.0f);
    // Comes from the line with commas and trailing words: the fourth value is still found behind
    // the commas.
    EXPECT_FLOAT_EQ(links_.time_hours[1], 0.1f);
    read("#orbit_trajectory\n" + project() + "form3.txt\n3\n");
    EXPECT_FLOAT_EQ(links_.azimuth[0], 45.0f);
    EXPECT_FLOAT_EQ(links_.elevation[0], 30.0f);
    // A direction has no position, so the latitude keeps its initial zero. The read before this
    // one had put 10 here, hence the lists are new for each read.
    EXPECT_FLOAT_EQ(links_.latitude[0], 0.0f);
}

// A trajectory brings a time with each point, so the span is not turned into steps: 6 h to 8 h by
// 10 minutes would be 13 steps, but the count stays 1. The date and the start of the day in the
// week are kept (Monday, 24 * 3600 s), without the 6 hours.
TEST_F(ScenarioFileTest, TrajectoryTimeSpanIsNotComputed) {
    write("form2.txt", "10 20 500 0.0\n");
    const Scenario s = read("#orbit_trajectory\n" + project() + "form2.txt\n2\n#time\nmonday 5 1 2004 6 0 0\n"
                            "monday 5 1 2004 8 0 0\n0 10 0\n#UT\n");
    EXPECT_EQ(s.time_step_count, 1);
    EXPECT_FLOAT_EQ(s.start_clock_hours, 0.0f);
    EXPECT_FLOAT_EQ(s.start_week_seconds, 24 * 3600.0f);
    EXPECT_EQ(s.day_of_month, 5);
}

// Calls the reader directly, with a name given apart from data.txt. The caller sizes the lists and
// says how many points to read; the name is looked up in the project folder, and blanks after it
// do not count.
TEST_F(ScenarioFileTest, TrajectoryFileAfterTheDialogue) {
    write("track.txt", "6871200 0 0 0.5\n0 6871200 0 0.0\n");
    LinkLists links(2);
    read_trajectory_file(project(), "track.txt   ", TrajectoryForm::earth_centred, 2, links);
    EXPECT_NEAR(links.altitude[0], 6871.2 - 6378.137, 1e-3);  // above the WGS-84 ellipsoid
    EXPECT_FLOAT_EQ(links.time_hours[0], 0.5f);

    // Fresh lists, so that the zero below shows that nothing was written; the lists filled above
    // would not show it.
    LinkLists untouched(2);
    read_trajectory_file(project(), "track.txt", TrajectoryForm::direction, 2, untouched);  // form 3 reads nothing
    EXPECT_FLOAT_EQ(untouched.altitude[0], 0.0f);

    // The file has two points and three are asked for. The call throws, so a short file cannot
    // leave entries at zero that look like real points.
    LinkLists three(3);
    EXPECT_THROW(read_trajectory_file(project(), "track.txt", TrajectoryForm::earth_centred, 3, three), InputError);  // all points required
}

// A flux below the ionosphere maps is used as 65: the console line alone was
// easy to miss, so each keyword's flux is warned about with its line.
TEST_F(ScenarioFileTest, FluxBelowTheMapsIsUsedAs65WithAWarningNamingItsLine) {
    // The warnings are written without the project folder, which is not fixed until the test runs;
    // the loop puts it in front before comparing.
    struct Case {
        std::string data;
        float flux;
        std::vector<std::string> warnings;  // after the path of data.txt
    };
    const std::vector<Case> cases{
        {"#flux_number\n50\n", 65.0f, {"data.txt, line 2: solar flux F10.7 50 is outside 65 to 193 (solar flux units), the span the models take: used as 65"}},
        {"\n#maps_flux_number\n64.9\n", 65.0f,
         {"data.txt, line 3: solar flux F10.7 64.9 is outside 65 to 193 (solar flux units), the span the models take: used as 65"}},
        {"#flux_number\n65\n", 65.0f, {}},
        {"#flux_number\n120\n", 120.0f, {}},
    };
    for (const Case& c : cases) {
        write("data.txt", c.data);
        std::ostringstream console_text, history_text;
        TextOutput console(console_text), history(history_text);
        const ProjectScenario read = written(read_project_scenario(project()), console, history);
        EXPECT_EQ(read.scenario.flux, c.flux) << c.data;
        std::vector<std::string> expected;
        for (const std::string& warning : c.warnings) expected.push_back(project() + warning);
        EXPECT_EQ(read.notes.warnings(), expected) << c.data;
        // The console line and the warning have to come together: the find must succeed in exactly
        // those cases that expect a warning.
        EXPECT_EQ(console_text.str().find("should not be below 65") != std::string::npos, !c.warnings.empty()) << c.data;
    }
}

// E2 is the old name of B1I: still read, with its carrier, and warned about
// with its line so that a reader of the results knows the band's name today.
TEST_F(ScenarioFileTest, OldBandNameE2IsReadAsB1IWithAWarning) {
    struct Case {
        std::string data;
        std::vector<std::string> warnings;  // after the path of data.txt
    };
    const std::vector<Case> cases{
        {"#frequency\nE2\n", {"data.txt, line 2: E2 is an old name of B1I, read as B1I (1561.098 MHz)"}},
        {"\n#frequency\nE2 the old band\n", {"data.txt, line 3: E2 is an old name of B1I, read as B1I (1561.098 MHz)"}},
        {"#frequency\nB1I\n", {}},
        {"#frequency\nE5\n", {}},
    };
    for (const Case& c : cases) {
        write("data.txt", c.data);
        std::ostringstream console_text, history_text;
        TextOutput console(console_text), history(history_text);
        const ProjectScenario read = written(read_project_scenario(project()), console, history);
        std::vector<std::string> expected;
        for (const std::string& warning : c.warnings) expected.push_back(project() + warning);
        EXPECT_EQ(read.notes.warnings(), expected) << c.data;
    }
}

// Each case is refused with an InputError, and the part looked for holds what was expected and,
// where it matters, the line. The texts are what a user sees, so a reworded message must be
// changed here as well.
TEST_F(ScenarioFileTest, BadInputNamesFileAndLine) {
    struct Case {
        std::string data;
        std::string message_part;
    };
    // A station name starts the result file names: nothing may lead out of the project folder.
    const auto station = [](const std::string& name) {
        return "#receiver\n1\n1\n" + name + "\nstatic\n1 2 3 4 5 6 7\npattern\n5\n20 0.1 0 1.9 2.5\n293 10 0.1\n0.01 10 3\n";
    };
    // Some limits hold for a combination. 100000 by 100000 points pass one by one but make 1e10;
    // 3600 s at 100000 Hz is 3.6e8 samples; 5 January 2004 to the same day of 2005 is already 366
    // days, and one hour more is too long. 1600.1 and 1600.7 MHz clash because both are named
    // 1600, and E5a after L5 because the carrier is the same.
    const Case cases[] = {
        {"#flux_number\n", "end of file, expected the solar flux"},
        {"#flux_number\nhigh\n", "line 2: expected the solar flux F10.7, found \"high\""},
        {"#time\nmonday 5 1 2004 6 0\n", "line 2"},
        {"#time\nmonday 5 1 2004 6 0 0\nmonday 5 1 2004 8 0 0\n0 0 0\n", "time step above zero"},
        // Each part of the step is counted: a negative one is no step, even when the sum is positive.
        {"#time\nmonday 5 1 2004 6 0 0\nmonday 5 1 2004 8 0 0\n0 30 -10\n", "line 4: expected a time step above zero"},
        {"\n\n#maps_coordinates\n2\n1 2 3\n", "end of file, expected the latitude line"},
        {"#orbit_trajectory\nno_such_file.txt\n2\n", "no_such_file.txt: cannot open"},
        {"#receiver\n1\n1\nname\nstatic\n1 2 3 4 5 6 x\n", "line 6: expected the station altitude (m), found \"x\""},
        // Values that would be divided by, or would size the lists, are refused on their line.
        {"#time\nmonday 5 1 2004 8 0 0\nmonday 5 1 2004 6 0 0\n0 15 0\n", "line 4: expected an end of the time span"},
        {"#time\nmonday 5 1 2004 0 0 0\nmonday 5 1 2005 1 0 0\n0 0 1\n", "line 4: expected a time span of at most 366 days, found 366.0417 days"},
        {"#maps_coordinates\n2\n0 0 0 10 0 0 0\n0 0 0 10 0 0 4\n", "line 3: map grid 0 is outside 1 to 1000000 (points)"},
        {"#maps_coordinates\n2\n0 0 0 10 0 0 3\n0 0 0 10 0 0 -4\n", "line 4: map grid -4 is outside 1 to 1000000 (points)"},
        {"#maps_coordinates\n2\n0 0 0 1 0 0 100000\n0 0 0 1 0 0 100000\n", "map grid 1e+10 is outside 1 to 1000000 (points)"},
        {"#maps_coordinates\n2\n0 0 0 1 0 0 3\n0 0 0 1 0 0 4\n#fixed_point\n0 0 20000\n", "no transmitter keyword after #maps_coordinates"},
        {"#power_transmitted\n0\n", "line 2: transmitted power 0 is outside 0.001 to 1e+09 (W)"},
        {"#power_transmitted\n-10\n", "transmitted power -10 is outside 0.001 to 1e+09 (W)"},
        {"#frequency\nOther\n0\n", "line 3: carrier frequency 0 is outside 100 to 100000 (MHz)"},
        {"#maps_frequency\n-1575.42\n", "line 2: carrier frequency -1575.42 is outside 100 to 100000 (MHz)"},
        {"#frequency\nOther\n1e30\n", "line 3: carrier frequency 1e+30 is outside 100 to 100000 (MHz)"},
        {"#maps_frequency\n2147483648\n", "line 2: carrier frequency 2.147484e+09 is outside 100 to 100000 (MHz)"},
        {"#flux_number\n1e39\n", "line 2: expected the solar flux F10.7, a number within the range of a 32-bit real"},
        {"#receiver\n1\n1\nname\nstatic\n1 2 3 4 5 6 7\npattern\n5\n20 0.1 0 1.9 2.5\n293 10 0.1\n0.01 0 3\n",
         "line 11: PLL bandwidth 0 is outside 0.01 to 1000 (Hz)"},
        {"#receiver\n1\n1\nname\nstatic\n1 2 3 4 5 6 7\npattern\n5\n-300 0.1 0 1.9 2.5\n", "line 9: receiver temperature -300 is outside -273 to 1000 (degrees Celsius)"},
        // A band is one of the names: a number or a longer word is no band, and no carrier.
        {"#frequency\n1600\n", "line 2: expected a frequency band L1, L2, L5, L3, E1, E5a, E5b, E5, E6, B1I, B1C, B2a, B2b, B3I, E2 or Other, found \"1600\""},
        {"#frequency\nL1XYZ\n", "line 2: expected a frequency band L1, L2, L5, L3, E1, E5a, E5b, E5, E6, B1I, B1C, B2a, B2b, B3I, E2 or Other, found \"L1XYZ\""},
        {"#frequency\nE5A\n", "line 2: expected a frequency band L1, L2, L5, L3, E1, E5a, E5b, E5, E6, B1I, B1C, B2a, B2b, B3I, E2 or Other, found \"E5A\""},
        {"#frequency\nE5ab\n", "line 2: expected a frequency band L1, L2, L5, L3, E1, E5a, E5b, E5, E6, B1I, B1C, B2a, B2b, B3I, E2 or Other, found \"E5ab\""},
        {"#frequency\n\n", "line 2: expected a frequency band L1, L2, L5, L3, E1, E5a, E5b, E5, E6, B1I, B1C, B2a, B2b, B3I, E2 or Other, found \"\""},
        // A second carrier after the values of #frequency would be dropped without a word.
        {"#frequency\nL1\nL2\n", "line 3: expected the carriers of a #frequency on its one band line (a second "
                                "#frequency replaces the first), found a second value line \"L2\""},
        {"#frequency\nOther\n1575.42\n\n1227.6\n", "line 5: expected the carriers of a #frequency on its one band line"},
        // Several carriers: each once (by name, and by the whole MHz that names its track files).
        {"#frequency\nL1 L2 L1\n", "line 2: expected each carrier once, found L1 (1575.420 MHz) after L1"},
        {"#frequency\nL5 E5a\n", "line 2: expected each carrier once, found E5a (1176.450 MHz) after L5"},
        {"#frequency\nOther Other\n1600.1 1600.7\n", "line 3: expected each carrier once, found 1600.7"},
        {"#frequency\nOther L2 Other\n1600\n", "expected the frequencies (MHz) of the Other carriers"},
        {"#orbit_trajectory\n.\n2\n", "line 2: expected a trajectory file that can be read (" + project() +
                                          ".: cannot open the file for reading (it is a folder))"},
        // The lists are sized for one kind of transmitter: a second kind names both lines, in either order.
        {"#galileo\n#fixed_point\n0 0 20000\n",
         "line 2: expected one kind of transmitter per scenario, found #fixed_point here and #galileo on line 1"},
        {"#fixed_point\n0 0 20000\n#galileo\n",
         "line 3: expected one kind of transmitter per scenario, found #galileo here and #fixed_point on line 1"},
        {"#gps\nalmanac.txt\n\n#fixed_point\n0 0 20000\n",
         "line 4: expected one kind of transmitter per scenario, found #fixed_point here and #gps on line 1"},
        {"#gps\nalmanac.txt\n#orbit_trajectory\ntrack.txt\n2\n",
         "line 3: expected one kind of transmitter per scenario, found #orbit_trajectory here and #gps on line 1"},
        {"#orbit_trajectory\n" + project() + "track.txt\n2\n#glonass\nalmanac.txt\n",
         "line 4: expected one kind of transmitter per scenario, found #glonass here and #orbit_trajectory on line 1"},
        {"#fixed_point\n0 0 20000\n#orbit_trajectory\n" + project() + "track.txt\n2\n",
         "line 3: expected one kind of transmitter per scenario, found #orbit_trajectory here and #fixed_point on line 1"},
        // A run traces one constellation: a second one would have been echoed but never traced.
        {"#gps\nalmanac.txt\n#glonass\nalmanac.txt\n",
         "line 3: expected one kind of transmitter per scenario, found #glonass here and #gps on line 1"},
        {station("../../bin/x"), "line 4: expected a station name that can start a file name, found \"../../bin/x\" holds a folder separator"},
        {station("C:\\x"), "line 4: expected a station name that can start a file name, found \"C:\\x\" holds a folder separator"},
        {station(".."), "line 4: expected a station name that can start a file name, found \"..\" holds \"..\""},
        {station("up..down"), "found \"up..down\" holds \"..\""},
        {station("bell\a"), "found \"bell?\" holds a control character (code 7)"},
        {station("tab\there"), "found \"tab?here\" holds a control character (code 9)"},
        {station("del\x7f"), "holds a control character (code 127)"},
        {station(""), "line 4: expected a station name that can start a file name, found \"\" is empty"},
        {station("   "), "found \"\" is empty"},
        // Each realisation is a screen propagated: none, or more than the range, is refused.
        {"#scintillations\n#screen_realisations\n0\n",
         "line 3: number of screen realisations 0 is outside 1 to 1000 (whole number)"},
        {"#screen_realisations\n1001\n", "line 2: number of screen realisations 1001 is outside 1 to 1000 (whole number)"},
        {"#screen_realisations\n-4\n", "line 2: number of screen realisations -4 is outside 1 to 1000 (whole number)"},
        {"#screen_realisations\n2.5\n", "line 2: expected the number of screen realisations"},
        {"#screen_realisations\n", "end of file, expected the number of screen realisations"},
        // The pierce point's shell lies within the ionosphere.
        {"#shell_height\n30\n", "line 2: shell height 30 is outside 50 to 2000 (km)"},
        {"#shell_height\n2500\n", "line 2: shell height 2500 is outside 50 to 2000 (km)"},
        {"#shell_height\n", "end of file, expected the shell height (km)"},
        // A series is made from a link's screens: a run without them has none to give.
        {"#galileo\n#scintillation_series\n60 100 1\n22.5\n", "#scintillation_series needs a links run with #scintillations"},
        {"#scintillations\n#scintillation_series\n0 100 1\n22.5\n",
         "line 3: scintillation series duration 0 is outside 0.01 to 3600 (s)"},
        {"#scintillations\n#scintillation_series\n3600 100000 1\n22.5\n",
         "line 3: scintillation series length 3.6e+08 is outside 1 to 2e+07 (samples)"},
        {"#scintillations\n#scintillation_series\n60 100 2\n22.5 24.5\n", "line 4: universal time 24.5 is outside"},
        {"#scintillations\n#scintillation_series\n60 100 2\n22.5\n", "end of file, expected the UT hours of the series"},
    };
    // Needed by the cases that pair a trajectory with another transmitter: without it they could
    // be refused for a file that cannot be opened, not for the second transmitter they are about.
    write("track.txt", "10 20 400 0\n");
    for (const Case& c : cases) {
        try {
            read(c.data);
            ADD_FAILURE() << "no error for " << c.data;
        } catch (const InputError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(c.message_part), std::string::npos) << message;
            // Errors about opening a trajectory may name that file alone, so they are left out
            // here. All the other refusals must name data.txt, to tell the user which file to
            // correct.
            if (c.message_part.find("cannot open") == std::string::npos) {
                EXPECT_NE(message.find("data.txt"), std::string::npos) << message;
            }
        }
    }
}

// Orbit files: the file, then the systems or satellites to take when the next
// line is neither blank nor a keyword; several files add up, of any kinds.
TEST_F(ScenarioFileTest, OrbitFileKeywordsTakeTheirFilesAndSelections) {
    // An empty file is enough, as its content is not looked at when the keyword is read: the cases
    // below take the same file as navigation, SP3 and TLE.
    write("brdc.rnx", "");
    struct Case {
        const char* what;
        std::string data;
        std::vector<OrbitFile> files;
    };
    const std::string nav = project() + "brdc.rnx";
    // The line after the file name is a selection unless it is blank or a keyword. After a blank
    // line "G E" is thus an ordinary skipped line, and the list stays empty, which stands for
    // every satellite. Blanks and tabs separate the entries; quotes hold a name with a blank
    // together and are not stored.
    const std::vector<Case> cases{
        {"every satellite", "#navigation_file\n" + nav + "\n", {{OrbitFileKind::navigation, nav, {}}}},
        {"a blank line ends the keyword", "#navigation_file\n" + nav + "\n\nG E\n",
         {{OrbitFileKind::navigation, nav, {}}}},
        {"systems", "#navigation_file\n" + nav + "\nG E C\n#flux_number\n100\n",
         {{OrbitFileKind::navigation, nav, {"G", "E", "C"}}}},
        {"systems and satellites", "#sp3_file\n" + nav + "\nG   E11\tC21 R07 J01\n",
         {{OrbitFileKind::precise, nav, {"G", "E11", "C21", "R07", "J01"}}}},
        {"TLE numbers and a quoted name", "#tle_file\n" + nav + "\n25544 \"ISS (ZARYA)\" NOAA-19\n",
         {{OrbitFileKind::two_line_elements, nav, {"25544", "ISS (ZARYA)", "NOAA-19"}}}},
        {"several files of several kinds, in order",
         "#navigation_file\n" + nav + "\nG\n#sp3_file\n" + nav + "\n#tle_file\n" + nav + "\n25544\n",
         {{OrbitFileKind::navigation, nav, {"G"}},
          {OrbitFileKind::precise, nav, {}},
          {OrbitFileKind::two_line_elements, nav, {"25544"}}}},
        // Found from the project folder, as an almanac is.
        {"a name found in the project folder", "#navigation_file\nbrdc.rnx\nC\n",
         {{OrbitFileKind::navigation, nav, {"C"}}}},
    };
    for (const Case& c : cases) {
        const Scenario s = read(c.data);
        EXPECT_EQ(s.transmitter_kind, TransmitterKind::orbit_files) << c.what;
        EXPECT_EQ(s.orbit_files, c.files) << c.what;
        // Unlike #gps, which sets aside 31 places, orbit files leave the capacity at zero; the
        // lists cannot be sized from it for such a run.
        EXPECT_EQ(s.link_capacity, 0) << c.what;
    }
    // The echo names each file and what is taken from it.
    read("#navigation_file\n" + nav + "\nG E11\n#tle_file\n" + nav + "\n\"ISS (ZARYA)\"\n");
    // The history still holds the echoes of the loop above, but none of them pairs the navigation
    // file with "(G E11)", so the text found must come from the last read.
    EXPECT_NE(history_text_.str().find("\nSatellites of the navigation file " + nav + " (G E11)\n"), std::string::npos)
        << history_text_.str();
    // The echo puts the quotes back round a name, so what it shows can be copied into a data.txt
    // and read again.
    EXPECT_NE(history_text_.str().find("\nSatellites of the TLE file " + nav + " (\"ISS (ZARYA)\")\n"), std::string::npos)
        << history_text_.str();
}

// None of the orbit files named here exists in the folder. The refusals come from the lines of
// data.txt, so a bad selection is reported even when the file itself could not be found.
TEST_F(ScenarioFileTest, OrbitFileKeywordsRefuseWhatTheyCannotTake) {
    struct Case {
        std::string data;
        std::string message_part;
    };
    // The beginning shared by the messages for navigation and SP3 files. The TLE cases write
    // theirs out, since such a file is selected by satellites and not by systems.
    const std::string selection = "expected the systems or satellites to take from the ";
    // A satellite is a system letter and exactly two digits, and not number 00: G5 is too short,
    // G051 too long, and S20 has a letter outside the list. Letters are case sensitive, so "g" is
    // refused. An entry given twice is refused as well, and so is a quote that is not closed or
    // holds nothing.
    const Case cases[] = {
        {"#navigation_file\n", "data.txt, after line 1: end of file, expected the navigation file name"},
        {"#sp3_file\n   \nG\n", "data.txt, line 2: expected the SP3 file name, found a blank line"},
        {"#navigation_file\nbrdc.rnx\nGPS\n",
         "line 3: " + selection + "navigation file (G, E, C, R, J, or satellites such as G05 E11), found \"GPS\", "
                                  "which is neither a system letter (G, E, C, R, J) nor a satellite (G05, E11)"},
        {"#navigation_file\nbrdc.rnx\ng\n", "line 3: " + selection + "navigation file"},
        {"#sp3_file\nigs.sp3\nG5\n", "line 3: " + selection + "SP3 file (G, E, C, R, J, or satellites such as G05 E11), "
                                                              "found \"G5\", which is neither"},
        {"#sp3_file\nigs.sp3\nG00\n", "found \"G00\", which is neither"},
        {"#sp3_file\nigs.sp3\nS20\n", "found \"S20\", which is neither"},
        {"#sp3_file\nigs.sp3\nG051\n", "found \"G051\", which is neither"},
        {"#navigation_file\nbrdc.rnx\nG E G\n", "line 3: " + selection + "navigation file (G, E, C, R, J, or satellites "
                                                                        "such as G05 E11), found \"G\" twice"},
        {"#tle_file\nsats.tle\n25544 25544\n", "line 3: expected the satellites to take from the TLE file (catalogue "
                                               "numbers or names), found \"25544\" twice"},
        {"#tle_file\nsats.tle\n\"ISS (ZARYA)\n", "line 3: expected the satellites to take from the TLE file (catalogue "
                                                 "numbers or names), found a quote left open in \"\"ISS (ZARYA)\""},
        {"#tle_file\nsats.tle\n\"\"\n", "found an empty satellite name (\"\")"},
        // Satellites of orbit files are one kind of transmitter, which an almanac's are not.
        {"#gps\nalmanac.txt\n#navigation_file\nbrdc.rnx\n",
         "line 3: expected one kind of transmitter per scenario, found #navigation_file here and #gps on line 1"},
        {"#tle_file\nsats.tle\n#fixed_point\n0 0 20000\n",
         "line 3: expected one kind of transmitter per scenario, found #fixed_point here and #tle_file on line 1"},
        {"#sp3_filex\nigs.sp3\n", "line 1: expected a keyword alone on its line (blanks or a comment after a blank may "
                                  "follow it), found \"#sp3_filex\", which goes on after #sp3_file"},
    };
    for (const Case& c : cases) {
        try {
            read(c.data);
            ADD_FAILURE() << "no error for " << c.data;
        } catch (const InputError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(c.message_part), std::string::npos) << c.data << "\n" << message;
            // Checked apart from the message part, because several parts leave the file name out.
            EXPECT_NE(message.find("data.txt"), std::string::npos) << c.data << "\n" << message;
        }
    }
}

// A run of orbit files needs a carrier like any other; the satellites need no
// entry of the link lists before the run.
TEST_F(ScenarioFileTest, OrbitFileRunsNeedWhatOtherRunsNeed) {
    // No #frequency is given, which is the lack this test is about. The scenario is read directly
    // because the notes on what is missing are wanted.
    write("data.txt", "#navigation_file\nbrdc.rnx\n");
    const ProjectScenario project_scenario = read_project_scenario(project());
    const std::vector<std::string> missing = project_scenario.notes.missing();
    // The orbit file must count as a transmitter, so none of the notes may say that there is none.
    for (const std::string& lack : missing) EXPECT_EQ(lack.find("no transmitter"), std::string::npos) << lack;
    // Reading succeeds without a carrier and just lists it as missing. The refusal comes from
    // require_carrier_frequency, which a caller has to use before it runs the scenario.
    EXPECT_FALSE(missing.empty());
    EXPECT_THROW(require_carrier_frequency(project_scenario.scenario, "data.txt"), InputError);
}

}  // namespace
}  // namespace tavo

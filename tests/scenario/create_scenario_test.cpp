// The console dialogue of option "-n": what it writes to data.txt, what it
// returns, and that read_scenario reads the file back to the same settings.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>
#include <vector>

#include "platform/text_file.h"
#include "scenario/create_scenario.h"
#include "scenario/scenario.h"
#include "scenario/scenario_toml.h"
#include "scenario/written_notes.h"
#include "utilities/text_and_statistics.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;
using Answers = std::vector<std::string>;

// The left operand is taken by value, so the shared const answer lists below stay as they are
// while a chain such as `Answers{"L"} + transmitter + receiver` builds up a new list. Order
// matters: the result is typed at the dialogue from front to back.
Answers operator+(Answers first, const Answers& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The answers of each section, confirmation included.
const Answers gps_transmitter{"gps", "yuma.txt", "100", "L1", "0.5", "Y"};
// Tests replace single answers by index, so the positions are part of the contract: 0 is the name,
// 1 the position, 3 the temperature, 7 the chip length, 8 the DLL bandwidth, 11 the PLL bandwidth,
// 12 the loop order and 13 the confirmation. Adding an answer in the middle shifts these indexes
// in the tests below.
const Answers toulouse_receiver{"Toulouse", "43 36 0 1 26 0 150.0", "10", "20", "0.122", "3", "2.5", "293.0523",
                                "10", "0.1", "0.01", "15", "3", "Y"};
// Positions used by the tests: 0 flux, 1 and 2 weekday and date of the start, 3 and 4 the same for
// the end, 5 the time step, 6 the time reference, 7 scintillations, 8 the confirmation. 3 January
// 2004 is a Saturday, so weekday and date agree, which the scenario.toml form insists on.
const Answers saturday_simulation{"70",         "saturday", "3 1 2004 10 0 0", "saturday", "3 1 2004 12 0 0",
                                  "0 15 0",     "UT",       "Y",               "Y"};
// Here the leading "m" belongs to the list, whereas the links lists get their "L" from links().
// Latitude runs from -60 by 30 degrees for 5 points (-60, -30, 0, 30, 60) and longitude from 0 by
// 45 for 8, which gives the 40 links the tests expect. 15 March 2004 is a Monday, matching the
// weekday typed.
const Answers world_maps{"m",      "s4", "-60 0 0 30 0 0 5", "0 0 0 45 0 0 8", "1575.42", "100",
                         "monday 15 3 2004 12 30 0", "Y"};

// The answer numbers quoted in refusals count from the "L" added here. With the default lists the
// transmitter takes answers 2 to 7, the receiver 8 to 21 and the simulation starts at 22, so the
// transmitted power is answer 4, the temperature answer 11 and the flux answer 22. Any change in
// the length of a list moves the numbers expected for the sections after it.
Answers links(const Answers& transmitter, const Answers& receiver = toulouse_receiver,
              const Answers& simulation = saturday_simulation) {
    return Answers{"L"} + transmitter + receiver + simulation;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The search resumes one character after each match, not after its end, so overlapping matches
// would be counted too. Tests use the count to tell how often a question or refusal was printed,
// which contains() cannot show.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// A project folder of its own for each test, under the build's work folder.
class CreateScenarioTest : public ::testing::Test {
protected:
    // The folder is named after the running test, so tests of this fixture do not share files.
    // Emptying it before creating it matters: a data.txt or .bak left by an earlier run would
    // otherwise satisfy the existence checks or be taken for a file being replaced.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::path(TAVO_TEST_WORK_DIR) / "create_scenario" / (std::string(info->name()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }

    // The trailing slash lets tests form a full path by plain concatenation, as in project() +
    // "yuma.txt". It also counts towards the path length in the tests of the 200 character limit.
    std::string project() const { return folder_.string() + "/"; }

    // Binary mode keeps the line ends as given, so later comparisons are byte for byte. The stream
    // is a temporary, closed at the end of the statement, so the file is complete before the next
    // call reads it.
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(folder_ / name, std::ios::binary) << text;
    }
    // A file that is missing gives an empty string, the same as an empty file. Tests that need to
    // tell the two apart check fs::exists as well.
    std::string file_text(const std::string& name) const {
        std::ifstream file(folder_ / name, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    std::string data() const { return file_text("data.txt"); }

    // Runs the whole dialogue on typed answers: each one becomes a line of input, so an empty
    // string is a blank line, which the orbit file tests use as an answer of its own. Screen text
    // is added to console_ and the input echo notes to history_. Neither is cleared here, so tests
    // that call this in a loop reset them between passes wherever they count or compare text.
    CreatedScenario create(const Answers& answers, ScenarioForm form = ScenarioForm::data_txt) {
        std::string typed;
        for (const std::string& answer : answers) typed += answer + "\n";
        std::istringstream input(typed);
        TextOutput console(console_);
        CreatedScenario created = create_scenario(project(), input, console, form);
        // The echo reaches the caller as notes and not as printed text, so it is gathered here to
        // be compared with what read_back() puts in read_back_history_.
        for (const std::string& echo : created.notes.of_kind(NoteKind::input_echo)) history_ << echo;
        return created;
    }

    // data.txt read the way a run without "-n" reads it.
    Scenario read_back() {
        // Console text of the reading run goes to a local stream and is dropped, which keeps
        // console_ holding the dialogue alone. The history text is kept, because tests compare it
        // with the dialogue's own echo.
        std::ostringstream console_text;
        TextOutput console(console_text);
        TextOutput history(read_back_history_);
        return written(read_project_scenario(project()), console, history).scenario;
    }

    fs::path folder_;
    // Collects the dialogue's text over successive create() calls; tests counting occurrences in a
    // loop clear it with str("") first.
    std::ostringstream console_;
    std::ostringstream history_;
    // Kept apart from history_ so that the echo of the dialogue and the echo of the later run can
    // be compared as two whole texts. It grows with each read_back() and has to be cleared
    // together with history_ when both are compared inside a loop.
    std::ostringstream read_back_history_;
};

// The settings a links dialogue returns and a later run reads from data.txt.
void expect_same_link_settings(const Scenario& entered, const Scenario& read) {
    // Takes the dialogue's scenario first and the one read back second; the order matters, since
    // the run kind is checked on the second alone. Time settings are left to
    // expect_same_time_settings, so a test can check the links part by itself.
    EXPECT_EQ(entered.transmitter_kind, read.transmitter_kind);
    EXPECT_EQ(entered.glonass_band, read.glonass_band);
    EXPECT_EQ(entered.placement, read.placement);
    EXPECT_EQ(entered.link_capacity, read.link_capacity);
    // File names may come with padding to a fixed width, so both sides are trimmed before the
    // comparison.
    EXPECT_EQ(trimmed(entered.almanac_file), trimmed(read.almanac_file));
    EXPECT_FLOAT_EQ(entered.frequency_hz, read.frequency_hz);
    EXPECT_FLOAT_EQ(entered.transmitted_power_db, read.transmitted_power_db);
    EXPECT_FLOAT_EQ(entered.atmospheric_losses_db, read.atmospheric_losses_db);
    EXPECT_EQ(entered.station_defined, read.station_defined);
    EXPECT_EQ(entered.station_count, read.station_count);
    EXPECT_EQ(entered.station_name, read.station_name);
    EXPECT_FLOAT_EQ(entered.station_latitude, read.station_latitude);
    EXPECT_FLOAT_EQ(entered.station_longitude, read.station_longitude);
    EXPECT_FLOAT_EQ(entered.station_altitude_km, read.station_altitude_km);
    const Receiver& a = entered.receiver;
    const Receiver& b = read.receiver;
    // Going through pointers to members applies one relative tolerance to all these fields. The
    // chip length shows why it is needed: 293.0523 is written as 293.052, off by 0.0003, while the
    // tolerance is 2e-6 * 293, about 0.0006. EXPECT_FLOAT_EQ allows 4 units in the last place,
    // about 0.00012 here, and would fail. A field equal to 0 has a tolerance of 0 and must match
    // exactly.
    for (float Receiver::*field :
         {&Receiver::mask_angle, &Receiver::temperature_c, &Receiver::bandwidth_pll_hz, &Receiver::bandwidth_dll_hz,
          &Receiver::integration_time_s, &Receiver::loop_order, &Receiver::oscillator_noise,
          &Receiver::loop_natural_frequency_hz, &Receiver::correlator_spacing, &Receiver::chip_length_m,
          &Receiver::insertion_loss_db})
        EXPECT_NEAR(a.*field, b.*field, 2e-6 * std::abs(a.*field));  // data.txt keeps six digits
    EXPECT_FLOAT_EQ(entered.flux, read.flux);
    EXPECT_EQ(entered.year, read.year);
    EXPECT_EQ(entered.month, read.month);
    EXPECT_EQ(entered.day_of_month, read.day_of_month);
    EXPECT_EQ(entered.scintillations, read.scintillations);
    EXPECT_EQ(read.run_kind, RunKind::links);
}

// Covers the four values derived from the start, end, step and time reference. The step count is a
// whole number and must match exactly; the others may differ by float rounding, since the reading
// run works them out again from data.txt.
void expect_same_time_settings(const Scenario& entered, const Scenario& read) {
    EXPECT_EQ(entered.time_step_count, read.time_step_count);
    EXPECT_FLOAT_EQ(entered.time_step_hours, read.time_step_hours);
    EXPECT_FLOAT_EQ(entered.start_week_seconds, read.start_week_seconds);
    EXPECT_FLOAT_EQ(entered.start_clock_hours, read.start_clock_hours);
}

// Follows one complete links dialogue from the typed answers to the returned settings, then to the
// settings read from the file. The expected numbers are those of the three answer lists at the
// top, after conversion to the units the scenario holds.
TEST_F(CreateScenarioTest, GpsLinksScenarioIsReturnedAndReadBack) {
    const Scenario s = create(links(gps_transmitter)).scenario;
    EXPECT_EQ(s.transmitter_kind, TransmitterKind::gps);
    EXPECT_EQ(s.run_kind, RunKind::links);
    EXPECT_EQ(s.link_capacity, 31);
    EXPECT_EQ(s.placement, Placement::position);
    // The returned name carries the project folder, although the answer was the bare file name and
    // data.txt records it bare.
    EXPECT_EQ(trimmed(s.almanac_file), project() + "yuma.txt");
    EXPECT_FLOAT_EQ(s.frequency_hz, 1.57542e9f);
    // Power is typed in watts and held in decibels: 10 * log10(100) = 20.
    EXPECT_FLOAT_EQ(s.transmitted_power_db, 20.0f);  // 100 W
    EXPECT_FLOAT_EQ(s.atmospheric_losses_db, 0.5f);
    EXPECT_TRUE(s.station_defined);
    EXPECT_EQ(s.station_count, 1);
    EXPECT_EQ(trimmed(s.station_name), "Toulouse");
    EXPECT_FLOAT_EQ(s.station_latitude, 43.6f);
    // Degrees, minutes and seconds are combined into decimal degrees: 1 degree 26 minutes is 1 +
    // 26/60, about 1.4333.
    EXPECT_FLOAT_EQ(s.station_longitude, 1.0f + 26.0f / 60.0f);
    EXPECT_FLOAT_EQ(s.station_altitude_km, 0.15f);  // 150 m
    EXPECT_FLOAT_EQ(s.receiver.mask_angle, 10.0f);
    EXPECT_FLOAT_EQ(s.receiver.temperature_c, 20.0f);
    EXPECT_FLOAT_EQ(s.receiver.bandwidth_pll_hz, 15.0f);
    EXPECT_FLOAT_EQ(s.receiver.loop_natural_frequency_hz, 3.0f);
    EXPECT_FLOAT_EQ(s.flux, 70.0f);
    EXPECT_EQ(s.day_of_month, 3);
    EXPECT_EQ(s.month, 1);
    EXPECT_EQ(s.year, 2004);
    // Both ends of the period count as steps: 120 minutes by 15 is 8 intervals, hence 9 times.
    EXPECT_EQ(s.time_step_count, 9);  // 10:00 to 12:00 by 15 minutes
    EXPECT_FLOAT_EQ(s.time_step_hours, 0.25f);
    EXPECT_FLOAT_EQ(s.start_clock_hours, 10.0f);
    // The week is counted from Sunday 0 h, so Saturday 10:00 is 6 * 24 + 10 = 154 hours, or 554400
    // seconds.
    EXPECT_FLOAT_EQ(s.start_week_seconds, (6 * 24 + 10) * 3600.0f);  // saturday, universal time
    EXPECT_TRUE(s.scintillations);

    const Scenario read = read_back();
    expect_same_link_settings(s, read);
    expect_same_time_settings(s, read);
}

// The two echoes are compared as whole texts, so a value that loses a digit in data.txt would make
// them differ. The default chip length 293.0523 has seven digits and would do that, which is why
// this test types a shorter one.
TEST_F(CreateScenarioTest, EchoIsTheEchoOfTheRunThatReadsTheFile) {
    Answers receiver = toulouse_receiver;
    receiver[7] = "293.052";  // six digits, all kept by data.txt
    create(links(gps_transmitter, receiver));
    read_back();
    EXPECT_EQ(history_.str(), read_back_history_.str());
    EXPECT_TRUE(contains(history_.str(), "GPS constellation\n"));
    EXPECT_TRUE(contains(history_.str(), "ground station name : "));
    EXPECT_TRUE(contains(history_.str(), "time step =  15.000 mn."));
}

TEST_F(CreateScenarioTest, LinksSectionsInDataFile) {
    create(links(gps_transmitter));
    // data.txt names the almanac from its own folder, as answered.
    const std::string expected_start = "#gps\n" + fixed_text("yuma.txt", 200) + "\n";
    // Comparing the start of the file, and not just searching in it, proves that the satellite
    // block is the first thing written. The name is padded to 200 columns, so the line end comes
    // after the padding.
    EXPECT_EQ(data().substr(0, expected_start.size()), expected_start);
    // Records are matched with their line breaks and column padding, because the layout itself is
    // under test. Units differ from those of the scenario: the file holds the altitude in metres,
    // 0.150000E+03, and the power in watts, 100.00, where the returned settings have 0.15 km and
    // 20 dB.
    for (const std::string record :
         {"\n#frequency\nL1\n", "\n#power_transmitted\n 100.00\n", "\n#atmospheric_losses\n   0.50\n",
          "\n#receiver\n1\n1\nToulouse", "\nstatic\n43  36   0    1  26   0    0.150000E+03\n",
          "\nStandard Isotropic Pattern assumed\n10.0\n", "\n#flux_number\n 70.00\n",
          "\n#time\nsaturday   3   1  2004  10   0   0\nsaturday   3   1  2004  12   0   0\n 0  15   0", "\n#UT\n",
          "\n#scintillations\n"})
        EXPECT_TRUE(contains(data(), record)) << record << "\n---\n" << data();
    // Transmitter, receiver, simulation, in that order.
    EXPECT_LT(data().find("#atmospheric_losses"), data().find("#receiver"));
    // find() returns npos, the largest value, for absent text, so an ordering check alone would
    // pass if the later keyword were missing. The loop above has already shown that the three
    // keywords are there.
    EXPECT_LT(data().find("#receiver"), data().find("#flux_number"));
}

// Checks the summaries printed after each section, which are what the user is asked to confirm.
// The length of each dashed rule equals that of its title: 35, 32 and 29 characters.
TEST_F(CreateScenarioTest, SectionsAreShownBack) {
    create(links(gps_transmitter));
    const std::string blanks(20, ' ');
    // The pieces are compared in their printed units, so the time step appears as 15.000 minutes
    // although the scenario holds 0.25 hours, and the carrier appears in Hz although the answer
    // was a band name.
    for (const std::string& line :
         {blanks + "Transmitter characteristics session\n" + blanks + std::string(35, '-') + "\n",
          blanks + "satellite definition : gps",
          blanks + "Power transmitted = 100.00Watts\n" + blanks + "frequency =   0.157542E+10 Hz\n",
          blanks + "Receiver characteristics section\n" + blanks + std::string(32, '-') + "\n",
          std::string("The mask elevation angle is  10.00 degrees\n"),
          blanks + "Simulation parameters section\n" + blanks + std::string(29, '-') + "\n",
          std::string("the flux number is  70.00\nstarting day saturday   3   1  2004\nending day saturday   3   1  2004\n"),
          std::string("time of analysis : start =  10.000 hours  UT  end =  12.000 hours UT  time step =  15.000 mn."),
          std::string("OK for the third section (Y or N) ?")})
        EXPECT_TRUE(contains(console_.str(), line)) << line << "\n---\n" << console_.str();
}

// The scenario returned by the dialogue and the one read from its file differ on purpose here: the
// first still has the links run kind, the second the maps kind. For that reason the read settings
// are checked one by one and not with the helpers used for links.
TEST_F(CreateScenarioTest, MapsScenario) {
    const CreatedScenario created = create(world_maps);
    const Scenario& s = created.scenario;
    EXPECT_EQ(s.run_kind, RunKind::links);  // the request reaches data.txt only
    EXPECT_TRUE(s.scintillations);
    // The number of links is the number of grid points, 5 latitudes by 8 longitudes. A map is for
    // a single instant, so there is one time step of length 0.
    EXPECT_EQ(s.link_count, 40);
    EXPECT_EQ(s.time_step_count, 1);
    EXPECT_FLOAT_EQ(s.time_step_hours, 0.0f);
    EXPECT_EQ(s.station_count, 1);
    EXPECT_FLOAT_EQ(s.flux, 100.0f);
    EXPECT_EQ(s.day_of_month, 15);
    EXPECT_EQ(s.month, 3);
    EXPECT_EQ(s.year, 2004);

    // Only the maps keywords, with their values.
    std::vector<std::string> keywords;
    // Collects the lines starting with "#" in file order. Comparing the whole list then proves
    // three things at once: the maps keywords are present, they come in this order, and no links
    // keyword such as "#receiver" is written.
    std::istringstream lines(data());
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("#")) keywords.push_back(line);
    EXPECT_EQ(keywords, (std::vector<std::string>{"#maps_coordinates", "#maps_frequency", "#maps_flux_number", "#date"}));
    // The first line after the keyword is the map kind: 3 for the "s4" answer, where a TEC map
    // writes 2. The two axes follow, latitude before longitude.
    EXPECT_TRUE(contains(data(), "#maps_coordinates\n3\n -60 0 0 30 0 0 5\n 0 0 0 45 0 0 8\n"));
    EXPECT_TRUE(contains(data(), "#maps_frequency\n 1575.420\n"));
    EXPECT_TRUE(contains(data(), "#maps_flux_number\n100.00\n"));
    EXPECT_TRUE(contains(data(), "#date\nmonday     15     3  2004    12    30     0"));

    for (const std::string& line :
         {std::string("creation of TEC, phase and s4 maps\n"),
          std::string("initial point for the latitude -60 degrees   0 minutes   0 seconds\nstep") + std::string(26, ' ') +
              "  30 degrees   0 minutes   0 seconds\n   5points\n",
          std::string("initial point for the longitude   0 degrees"), std::string("the frequency is 1575.420 MHz\n"),
          std::string("the date is (day day_of_month, month, year)  monday   15   3  2004\n"),
          std::string("Universal time is (hours, minutes, seconds)  12  30   0\n")})
        EXPECT_TRUE(contains(console_.str(), line)) << line << "\n---\n" << console_.str();

    // Reading the file is where the map kind, the grid and the weekday get checked, since the
    // returned scenario is not asked for them above.
    const Scenario read = read_back();
    EXPECT_EQ(read.run_kind, RunKind::maps);
    EXPECT_EQ(read.map_kind, MapKind::tec_and_scintillation);
    EXPECT_TRUE(read.scintillations);
    EXPECT_EQ(read.link_count, s.link_count);
    EXPECT_FLOAT_EQ(read.map_grid.latitude_start_deg, -60.0f);
    EXPECT_FLOAT_EQ(read.map_grid.latitude_step_deg, 30.0f);
    EXPECT_EQ(read.map_grid.latitude_count, 5);
    EXPECT_FLOAT_EQ(read.map_grid.longitude_step_deg, 45.0f);
    EXPECT_EQ(read.map_grid.longitude_count, 8);
    EXPECT_FLOAT_EQ(read.frequency_hz, 1575.42e6f);
    EXPECT_FLOAT_EQ(read.flux, s.flux);
    // Weekdays are numbered so that Monday is 1, in line with Saturday standing 6 days into the
    // week in the start time of links.
    EXPECT_EQ(read.map_weekday, 1);
    EXPECT_EQ(read.day_of_month, 15);
    EXPECT_EQ(read.month, 3);
    EXPECT_EQ(read.year, 2004);
    // 12 hours 30 minutes becomes 12.5 decimal hours.
    EXPECT_FLOAT_EQ(read.map_ut_hours, 12.5f);
    // The echo leaves out the source and the station, as for a map scenario.
    EXPECT_FALSE(contains(history_.str(), "Source Characteristics"));
    EXPECT_TRUE(contains(history_.str(), "\nfrequency =  1575.42 MHz\n"));
    EXPECT_EQ(history_.str(), read_back_history_.str());
}

// The same answers written as scenario.toml: the same questions (the file
// named in the introduction aside), the same scenario returned, and a
// scenario.toml that reads to the scenario of the data.txt they write, echo
// included.
TEST_F(CreateScenarioTest, ScenarioTomlFormGivesTheScenarioOfDataTxt) {
    Answers gps_time = saturday_simulation;
    gps_time[6] = "tgps";
    Answers tec_map = world_maps;
    tec_map[1] = "T";
    const std::vector<std::pair<std::string, Answers>> cases{
        {"GPS links in universal time", links(gps_transmitter)},
        {"Galileo links in GPS time", links({"galileo", "100", "E1", "0.5", "Y"}, toulouse_receiver, gps_time)},
        {"navigation file links in GPS time",
         links({"navigation_file", "brdc.rnx", "G E05", "100", "L1", "0.5", "Y"}, toulouse_receiver, gps_time)},
        {"TLE links", links({"tle_file", "beacons.tle", "28129 \"ISS (ZARYA)\"", "100", "L1", "0.5", "Y"})},
        {"all maps", world_maps},
        {"TEC map", tec_map},
    };
    for (const auto& [what, answers] : cases) {
        // Files and backups of the previous case go first: a leftover would be replaced by this
        // pass, or would satisfy the existence check on scenario.toml below. fs::remove does
        // nothing for a name that is not there, so the first case needs no exception.
        for (const char* name : {"data.txt", "scenario.toml", "data.txt.bak", "scenario.toml.bak"}) fs::remove(folder_ / name);
        console_.str("");
        history_.str("");
        const CreatedScenario as_data = create(answers);
        const std::string data_console = console_.str();
        const std::string data_echo = history_.str();
        const ProjectScenario from_data = read_project_scenario(project());
        // data.txt is read before it is removed, since from_data is needed for the comparison at
        // the end. Removing it lets the second dialogue start with no scenario file in place, like
        // the first, and makes the check below show that the TOML form creates none.
        fs::remove(folder_ / "data.txt");

        console_.str("");
        history_.str("");
        const CreatedScenario as_toml = create(answers, ScenarioForm::toml);
        EXPECT_FALSE(fs::exists(folder_ / "data.txt")) << what;
        ASSERT_TRUE(fs::exists(folder_ / "scenario.toml")) << what;
        EXPECT_TRUE(as_toml.scenario == as_data.scenario) << what << ": the dialogue returns another scenario";
        EXPECT_EQ(history_.str(), data_echo) << what;
        std::string expected_console = data_console;
        const std::string stored = "the result is stored in data.txt file";
        // The sentence naming the output file is the one difference allowed between the two
        // consoles, so it is swapped in the reference text before the comparison. If the reference
        // does not contain it, the texts are compared unchanged.
        if (const std::size_t at = expected_console.find(stored); at != std::string::npos)
            expected_console.replace(at, stored.size(), "the result is stored in scenario.toml file");
        EXPECT_EQ(console_.str(), expected_console) << what;

        const ProjectScenario from_toml = read_project_scenario_file(project());
        EXPECT_TRUE(from_toml.scenario == from_data.scenario) << what << ": scenario.toml reads to another scenario";
        EXPECT_TRUE(from_toml.links == from_data.links) << what;
        EXPECT_EQ(from_toml.notes.of_kind(NoteKind::input_echo), from_data.notes.of_kind(NoteKind::input_echo)) << what;
        // The message after << is evaluated only when the expectation fails, that is when
        // missing() is not empty, so front() is not called on an empty list.
        EXPECT_TRUE(from_toml.notes.missing().empty()) << what << ": " << from_toml.notes.missing().front();
    }
    // The TOML is the one --convert writes of the same data.txt.
    EXPECT_TRUE(contains(file_text("scenario.toml"), "[map]\nkind = \"tec\"\n")) << file_text("scenario.toml");
}

// scenario.toml holds a date and no weekday: written there, a date answer
// that is not on the weekday answered is refused and asked again, where
// data.txt takes it (its reader warns).
TEST_F(CreateScenarioTest, ScenarioTomlFormAsksAgainForADateOffItsWeekday) {
    Answers simulation = saturday_simulation;
    // Inserted at index 2, ahead of the original start date: 4 January 2004 is refused against the
    // weekday "saturday", then "3 1 2004 10 0 0" is read as the new answer to the same question.
    simulation.insert(simulation.begin() + 2, "4 1 2004 10 0 0");  // a sunday, then the saturday's date
    Answers maps = world_maps;
    // For maps the weekday and the date are on one line, so the weekday is what is wrong here: 15
    // March 2004 is a Monday. The unchanged line after it is the accepted answer.
    maps.insert(maps.begin() + 6, "sunday 15 3 2004 12 30 0");
    const std::vector<std::tuple<std::string, Answers, std::string>> cases{
        {"links", links(gps_transmitter, toulouse_receiver, simulation),
         " this answer cannot be used: a date on the weekday answered, saturday (scenario.toml holds the date, its "
         "weekday follows from it), found a sunday - please answer again\n"},
        {"maps", maps,
         " this answer cannot be used: a date on the weekday answered, sunday (scenario.toml holds the date, its "
         "weekday follows from it), found a monday - please answer again\n"},
    };
    for (const auto& [what, answers, refusal] : cases) {
        // Removed before each pass so that finding it afterwards proves that this dialogue, and
        // not the previous one, wrote it.
        fs::remove(folder_ / "scenario.toml");
        console_.str("");
        create(answers, ScenarioForm::toml);
        EXPECT_EQ(occurrences(console_.str(), refusal), 1u) << what << "\n---\n" << console_.str();
        EXPECT_TRUE(fs::exists(folder_ / "scenario.toml")) << what;
    }
    // data.txt: the sunday's date is taken with the saturday answered, as it always was.
    Answers sunday = saturday_simulation;
    // Both dates move to the 4th, so the period still runs forward from 10:00 to 12:00 on one day
    // and the weekday mismatch is the single oddity in the answers.
    sunday[2] = "4 1 2004 10 0 0";
    sunday[4] = "4 1 2004 12 0 0";
    console_.str("");
    create(links(gps_transmitter, toulouse_receiver, sunday));
    EXPECT_FALSE(contains(console_.str(), "a date on the weekday answered")) << console_.str();
    EXPECT_TRUE(contains(data(), "\n#time\nsaturday   4   1  2004  10   0   0\n")) << data();
}

// Written as scenario.toml, the new scenario replaces both files of the
// project: each is kept as .bak.
TEST_F(CreateScenarioTest, ScenarioTomlFormKeepsTheFilesItReplaces) {
    write("data.txt", "#galileo\n");
    write("scenario.toml", "# the old one\n");
    create(world_maps, ScenarioForm::toml);
    EXPECT_EQ(file_text("data.txt.bak"), "#galileo\n");
    EXPECT_EQ(file_text("scenario.toml.bak"), "# the old one\n");
    EXPECT_FALSE(fs::exists(folder_ / "data.txt"));
    EXPECT_TRUE(contains(file_text("scenario.toml"), "[map]\n"));
}

// The counterpart of MapsScenario for the other map kind: the sole difference in the answers is
// "T" for "s4", and it has to switch scintillations off both in the returned scenario and in the
// one read back.
TEST_F(CreateScenarioTest, TecMapOnly) {
    Answers answers = world_maps;
    answers[1] = "T";
    EXPECT_FALSE(create(answers).scenario.scintillations);
    EXPECT_TRUE(contains(console_.str(), "creation of a TEC map\n"));
    const Scenario read = read_back();
    EXPECT_EQ(read.map_kind, MapKind::tec);
    EXPECT_FALSE(read.scintillations);
}

// An answer the dialogue cannot use is said so and asked again; the
// scenario is then the one the usable answers give. Answers are taken
// without regard to case.
TEST_F(CreateScenarioTest, AnswersItCannotUseAreAskedAgain) {
    // Puts a list of answers in place of the one at index `at`, on a copy of the list. Most uses
    // give the wrong answer followed by the right one, so the dialogue meets the refusal, asks
    // again and goes on with the answers after it. `at` must be a valid index, since that element
    // is erased.
    const auto replaced = [](Answers answers, std::size_t at, const Answers& by) {
        answers.erase(answers.begin() + static_cast<std::ptrdiff_t>(at));
        answers.insert(answers.begin() + static_cast<std::ptrdiff_t>(at), by.begin(), by.end());
        return answers;
    };
    // The check is a plain function pointer, which a lambda without captures converts to. It looks
    // at a setting that depends on the second, usable answer, to show that the refused one left no
    // trace.
    struct Case {
        std::string name;
        Answers answers;
        std::string refusal;  // "this answer cannot be used: " + refusal
        bool (*check)(const Scenario&);
    };
    // Some limits are reached indirectly. The map starting at 60 by 10 degrees for 5 points ends
    // at 60 + 4 * 10 = 100, beyond the pole. An end before the start needs three answers, because
    // the weekday is asked again with the date. The PLL bandwidth 1e-38 is below the smallest
    // normal float, is held with fewer bits and is therefore quoted as 9.999999e-39.
    const std::vector<Case> cases{
        {"neither links nor maps", replaced(world_maps, 0, {"x", "M"}), "L or M",
         [](const Scenario& s) { return s.link_count == 40; }},
        {"unknown satellite", links(replaced(gps_transmitter, 0, {"beidou", "GPS"})),
         "gps, glonass, galileo, orbit_trajectory, navigation_file, sp3_file or tle_file", [](const Scenario& s) { return s.transmitter_kind == TransmitterKind::gps; }},
        {"zero power", links(replaced(gps_transmitter, 2, {"0", "100"})), "transmitted power 0 is outside 0.001 to 1e+09 (W)",
         [](const Scenario& s) { return s.transmitted_power_db == 20.0f; }},
        {"unknown band", links(replaced(gps_transmitter, 3, {"S9", "l2"})), "a band L1, L2, L5, L3, E1, E5a, E5b, E5, E6, B1I, B1C, B2a, B2b, B3I, E2 or Other",
         [](const Scenario& s) { return s.frequency_hz == 1227.60e6f; }},
        {"carrier of 1 MHz", links(replaced(gps_transmitter, 3, {"OTHER", "1", "150"})), "carrier frequency 1 is outside 100 to 100000 (MHz)",
         [](const Scenario& s) { return s.frequency_hz == 150e6f; }},
        {"station latitude 100", links(gps_transmitter, replaced(toulouse_receiver, 1, {"100 0 0 1000 0 0 1", "43 36 0 1 26 0 150.0"})),
         "latitude 100 is outside -90 to 90 (degrees)", [](const Scenario& s) { return std::fabs(s.station_latitude - 43.6f) < 1e-4f; }},
        {"loop order 1", links(gps_transmitter, replaced(toulouse_receiver, 12, {"1", "2"})),
         "PLL order 1 is outside 2 to 9 (whole number)", [](const Scenario& s) { return s.receiver.loop_order == 2.0f; }},
        {"negative DLL bandwidth", links(gps_transmitter, replaced(toulouse_receiver, 8, {"-10", "10"})),
         "DLL bandwidth -10 is outside 0.01 to 1000 (Hz)", [](const Scenario& s) { return s.receiver.bandwidth_dll_hz == 10.0f; }},
        // The ranges of data.txt's reader.
        {"station altitude 1e300 m",
         links(gps_transmitter, replaced(toulouse_receiver, 1, {"43 36 0 1 26 0 1e300", "43 36 0 1 26 0 150.0"})),
         "station altitude 1e+300 is outside -1000 to 50000 (m)", [](const Scenario& s) { return s.station_altitude_km == 0.15f; }},
        {"temperature 1e38", links(gps_transmitter, replaced(toulouse_receiver, 3, {"1e38", "20"})),
         "receiver temperature 1e+38 is outside -273 to 1000 (degrees Celsius)", [](const Scenario& s) { return s.receiver.temperature_c == 20.0f; }},
        {"PLL bandwidth 1e-38", links(gps_transmitter, replaced(toulouse_receiver, 11, {"1e-38", "10"})),
         "PLL bandwidth 9.999999e-39 is outside 0.01 to 1000 (Hz)", [](const Scenario& s) { return s.receiver.bandwidth_pll_hz == 10.0f; }},
        {"band L1XYZ", links(replaced(gps_transmitter, 3, {"L1XYZ", "L1"})), "a band L1, L2, L5, L3, E1, E5a, E5b, E5, E6, B1I, B1C, B2a, B2b, B3I, E2 or Other",
         [](const Scenario& s) { return s.frequency_hz == 1.57542e9f; }},
        {"unknown weekday", links(gps_transmitter, toulouse_receiver, replaced(saturday_simulation, 1, {"samedi", "Saturday"})),
         "a weekday name (sunday .. saturday)", [](const Scenario& s) { return s.start_week_seconds == (6 * 24 + 10) * 3600.0f; }},
        {"30 February", links(gps_transmitter, toulouse_receiver, replaced(saturday_simulation, 2, {"30 2 2004 10 0 0", "3 1 2004 10 0 0"})),
         "a date that exists (day month year), found 30 2 2004", [](const Scenario& s) { return s.time_step_count == 9; }},
        {"clock 25 h", links(gps_transmitter, toulouse_receiver, replaced(saturday_simulation, 4, {"3 1 2004 25 0 0", "3 1 2004 12 0 0"})),
         "a clock time from 0 to 24 h", [](const Scenario& s) { return s.time_step_count == 9; }},
        {"end before start", links(gps_transmitter, toulouse_receiver, replaced(saturday_simulation, 4, {"3 1 2004 8 0 0", "saturday", "3 1 2004 12 0 0"})),
         "an end not before the start", [](const Scenario& s) { return s.time_step_count == 9; }},
        {"unknown time unit", links(gps_transmitter, toulouse_receiver, replaced(saturday_simulation, 6, {"GMT", "ut"})),
         "tgps, UT or SLT", [](const Scenario& s) { return s.start_clock_hours == 10.0f; }},
        {"unknown map kind", replaced(world_maps, 1, {"both", "S4"}), "T or s4",
         [](const Scenario& s) { return s.scintillations; }},
        {"map beyond the pole", replaced(world_maps, 2, {"60 0 0 10 0 0 5", "-60 0 0 30 0 0 5"}), "latitude 100 is outside -90 to 90 (degrees)",
         [](const Scenario& s) { return s.link_count == 40; }},
        {"map date without weekday", replaced(world_maps, 6, {"15 3 2004 12 30 0", "Monday 15 3 2004 12 30 0"}),
         "a weekday name (sunday .. saturday) first", [](const Scenario& s) { return s.day_of_month == 15; }},
        // Answers that are not the numbers asked for, whatever the question.
        {"power in words", links(replaced(gps_transmitter, 2, {"a hundred", "100"})),
         "the transmitted power (W) (answer 4 was \"a\")", [](const Scenario& s) { return s.transmitted_power_db == 20.0f; }},
        {"word in the station position",
         links(gps_transmitter, replaced(toulouse_receiver, 1, {"43 36 0 1 26 0 high", "43 36 0 1 26 0 150.0"})),
         "the station position: six integers", [](const Scenario& s) { return s.station_altitude_km == 0.15f; }},
        {"receiver value in words", links(gps_transmitter, replaced(toulouse_receiver, 3, {"warm", "20"})),
         "temperature degrees C (typical 20 degrees) (answer 11 was \"warm\")",
         [](const Scenario& s) { return s.receiver.temperature_c == 20.0f; }},
        {"flux in words", links(gps_transmitter, toulouse_receiver, replaced(saturday_simulation, 0, {"seventy", "70"})),
         "the solar flux F10.7 (answer 22 was \"seventy\")", [](const Scenario& s) { return s.flux == 70.0f; }},
        {"the day alone on the start date line",
         links(gps_transmitter, toulouse_receiver, replaced(saturday_simulation, 2, {"3", "3 1 2004 10 0 0"})),
         "day of month, month, year, hours, minutes, seconds (six integers) (answer 24 was \"3\")",
         [](const Scenario& s) { return s.time_step_count == 9; }},
        {"the day alone on the end date line",
         links(gps_transmitter, toulouse_receiver, replaced(saturday_simulation, 4, {"3", "3 1 2004 12 0 0"})),
         "day of month, month, year, hours, minutes, seconds (six integers) (answer 26 was \"3\")",
         [](const Scenario& s) { return s.time_step_count == 9; }},
        {"time step in words",
         links(gps_transmitter, toulouse_receiver, replaced(saturday_simulation, 5, {"quarter 0 0", "0 15 0"})),
         "the time step (hours, minutes, seconds) (answer", [](const Scenario& s) { return s.time_step_count == 9; }},
        {"map axis in words", replaced(world_maps, 2, {"-60 0 0 30 0 0 five", "-60 0 0 30 0 0 5"}),
         "the latitude start, step (degrees, minutes, seconds) and count (answer 3 was \"five\")",
         [](const Scenario& s) { return s.link_count == 40; }},
        {"map frequency as a band", replaced(world_maps, 4, {"L1", "1575.42"}), "the map frequency (MHz) (answer",
         [](const Scenario& s) { return s.link_count == 40; }},
        {"map flux in words", replaced(world_maps, 5, {"hundred", "100"}), "the solar flux F10.7 (answer",
         [](const Scenario& s) { return s.flux == 100.0f; }},
        {"map date without its time", replaced(world_maps, 6, {"monday 15 3 2004", "monday 15 3 2004 12 30 0"}),
         "six integers after the weekday", [](const Scenario& s) { return s.day_of_month == 15; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before each case because the refusal must occur exactly once; text left by the
        // previous case could add to the count.
        console_.str("");
        const Scenario s = create(c.answers).scenario;
        // Exactly one occurrence shows both that the bad answer was refused and that the answer
        // after it was accepted at the same question, without a second refusal in the same words.
        EXPECT_EQ(occurrences(console_.str(), " this answer cannot be used: " + c.refusal), 1u) << console_.str();
        EXPECT_TRUE(c.check(s));
        history_.str("");
    }
}

// The limits themselves are excluded: 65 and 193 are refused and 65.5 is taken. The default flux
// is overwritten by "65" and the two further answers are inserted after it, so no answer is left
// over for the next question. Three answers go with three printings of the range.
TEST_F(CreateScenarioTest, FluxBoundsAreRefused) {
    Answers simulation = saturday_simulation;
    simulation[0] = "65";
    simulation.insert(simulation.begin() + 1, {"193", "65.5"});
    EXPECT_FLOAT_EQ(create(links(gps_transmitter, toulouse_receiver, simulation)).scenario.flux, 65.5f);
    EXPECT_EQ(occurrences(console_.str(), "flux number between 65 and 193"), 3u);
    EXPECT_TRUE(contains(data(), "#flux_number\n 65.50\n"));
}

// The same limits on the maps side, where the flux is answer index 5. The question "flux number ?"
// is printed once, while the text with the range appears three times for the three answers.
TEST_F(CreateScenarioTest, MapFluxBoundsAreRefused) {
    Answers answers = world_maps;
    answers[5] = "65";
    answers.insert(answers.begin() + 6, {"193", "150"});
    EXPECT_FLOAT_EQ(create(answers).scenario.flux, 150.0f);
    EXPECT_EQ(occurrences(console_.str(), "flux number ?"), 1u);
    EXPECT_EQ(occurrences(console_.str(), "flux number between 65 and 193"), 3u);
}

// Band answers: the frequency returned, the record written, the frequency
// read back.
TEST_F(CreateScenarioTest, FrequencyBands) {
    // The band is a list because "Other" takes a second answer, the carrier in MHz.
    struct Case {
        std::string satellite;
        Answers band;
        float frequency_hz;
        std::string record;  // empty: no "#frequency" record
        GlonassBand glonass_band;
    };
    // Band names are accepted in any case and recorded in one spelling, "e5a" as "E5a". Glonass L1
    // and L2 return a frequency of 0 with glonass_band set, because in those bands the carrier
    // depends on the satellite's channel; Glonass L5 has one carrier and is returned as a plain
    // frequency. A carrier of 1600 MHz is recorded as 0.160000E+04 and returned in Hz as 1.6e9.
    const std::vector<Case> cases{
        {"galileo", {"L1"}, 1.57542e9f, "#frequency\nL1\n", GlonassBand::none},
        {"galileo", {"L2"}, 1227.60e6f, "#frequency\nL2\n", GlonassBand::none},
        {"galileo", {"L5"}, 1176.45e6f, "#frequency\nL5\n", GlonassBand::none},
        {"galileo", {"E1"}, 1575.42e6f, "#frequency\nE1\n", GlonassBand::none},
        {"galileo", {"E2"}, 1.561098e9f, "#frequency\nE2\n", GlonassBand::none},
        {"galileo", {"E5"}, 1191.795e6f, "#frequency\nE5\n", GlonassBand::none},
        {"galileo", {"e5a"}, 1176.45e6f, "#frequency\nE5a\n", GlonassBand::none},
        {"galileo", {"B1I"}, 1561.098e6f, "#frequency\nB1I\n", GlonassBand::none},
        {"galileo", {"E6"}, 1.27875e9f, "#frequency\nE6\n", GlonassBand::none},
        {"galileo", {"Other", "1600"}, 1.6e9f, "#frequency\nOther\n  0.160000E+04\n", GlonassBand::none},
        {"galileo", {"e6"}, 1.27875e9f, "#frequency\nE6\n", GlonassBand::none},
        {"galileo", {"other", "1600"}, 1.6e9f, "#frequency\nOther\n  0.160000E+04\n", GlonassBand::none},
        {"glonass", {"L1"}, 0.0f, "#frequency\nL1\n", GlonassBand::l1},
        {"glonass", {"L2"}, 0.0f, "#frequency\nL2\n", GlonassBand::l2},
        {"glonass", {"L5"}, 1176.45e6f, "#frequency\nL5\n", GlonassBand::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.satellite + " " + c.band[0]);
        Answers transmitter{c.satellite};
        // Glonass asks for an almanac file name before the power and Galileo does not, so the list
        // has to differ here. Without this answer the power would be taken as the file name and
        // the later answers would shift.
        if (c.satellite == "glonass") transmitter.push_back("yuma.txt");
        transmitter = transmitter + Answers{"50"} + c.band + Answers{"0.5", "Y"};
        const Scenario s = create(links(transmitter)).scenario;
        EXPECT_FLOAT_EQ(s.frequency_hz, c.frequency_hz);
        EXPECT_EQ(s.glonass_band, c.glonass_band);
        if (c.record.empty()) {
            EXPECT_FALSE(contains(data(), "#frequency"));
        } else {
            EXPECT_TRUE(contains(data(), c.record)) << data();
        }
        // The satellite block comes first, so a Glonass band reads back as one.
        EXPECT_LT(data().find("#g"), data().find("#power_transmitted"));
        const Scenario read = read_back();
        EXPECT_FLOAT_EQ(read.frequency_hz, c.frequency_hz);
        EXPECT_EQ(read.glonass_band, c.glonass_band);
        console_.str("");
        history_.str("");
    }
}

// A Glonass band is kept as a band and not as a frequency, so the reader has to know the
// constellation when it meets "L1". The frequency therefore stays 0 in both scenarios, and the
// comparison at the end includes glonass_band.
TEST_F(CreateScenarioTest, GlonassBlockBeforeItsBand) {
    const Scenario s = create(links({"glonass", "yuma.txt", "50", "L1", "0.5", "Y"})).scenario;
    EXPECT_EQ(s.transmitter_kind, TransmitterKind::glonass);
    EXPECT_EQ(s.glonass_band, GlonassBand::l1);
    EXPECT_FLOAT_EQ(s.frequency_hz, 0.0f);
    EXPECT_TRUE(contains(data(), "#glonass\nyuma.txt   "));
    EXPECT_LT(data().find("#glonass"), data().find("#frequency\nL1\n"));
    expect_same_link_settings(s, read_back());
}

// Station positions: the position line, and the latitude and longitude
// returned and read back.
TEST_F(CreateScenarioTest, StationPositions) {
    // The answer holds degrees, minutes and seconds of latitude, the same of longitude, then the
    // altitude in metres. Expected angles are in decimal degrees, longitudes brought into 0 to
    // 360.
    struct Case {
        std::string answer;
        std::string line;  // empty: only checked to hold no asterisks
        float latitude_deg, longitude_deg;
    };
    // Minutes carry their own sign and are added to the degrees: "-9 30 0" is -9 + 0.5 = -8.5,
    // whereas "-45 -30 0" is -45.5. Negative longitudes gain 360, so -99 becomes 261 and "-1 -30
    // 0" becomes 360 - 1.5 = 358.5.
    const std::vector<Case> cases{
        {"43 36 0 1 26 0 150.0", "43  36   0    1  26   0    0.150000E+03", 43.6f, 1.0f + 26.0f / 60.0f},
        {"-9 30 0 -99 0 0 0", "-9  30   0  -99   0   0    0.000000E+00", -8.5f, 261.0f},
        {"-10 30 0 1 0 0 5", "", -9.5f, 1.0f},
        {"-45 -30 0 -1 -30 0 2500.5", "", -45.5f, 358.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Answers receiver = toulouse_receiver;
        receiver[1] = c.answer;
        const Scenario s = create(links(gps_transmitter, receiver)).scenario;
        EXPECT_FLOAT_EQ(s.station_latitude, c.latitude_deg);
        EXPECT_FLOAT_EQ(s.station_longitude, c.longitude_deg);
        std::istringstream lines(data());
        std::string line;
        // Skips to the line "static"; the position is on the line right after it, which the next
        // getline takes.
        while (std::getline(lines, line) && line != "static") {
        }
        std::getline(lines, line);
        if (!c.line.empty()) {
            EXPECT_EQ(line, c.line);
        }
        // Degrees such as -10 and -45 take three characters, one more than the two-digit latitudes
        // of the lines spelled out above. An asterisk would mean that the number was replaced by a
        // filler and could not be read back.
        EXPECT_EQ(line.find('*'), std::string::npos) << line;
        const Scenario read = read_back();
        EXPECT_FLOAT_EQ(read.station_latitude, c.latitude_deg);
        EXPECT_FLOAT_EQ(read.station_longitude, c.longitude_deg);
        EXPECT_FLOAT_EQ(read.station_altitude_km, s.station_altitude_km);
        history_.str("");
    }
}

// Time references: the start returned, the keyword written, and the same
// start read back.
TEST_F(CreateScenarioTest, TimeReferences) {
    // The longitude of the default receiver, needed because solar local time is turned into
    // universal time with the station's longitude.
    const float longitude = 1.0f + 26.0f / 60.0f;
    struct Case {
        std::string unit, keyword;
        float start_week_seconds, start_clock_hours;
    };
    // At 24 hours for 360 degrees, the longitude 1.4333 is worth about 0.0956 hours, or 344
    // seconds. A local start of 10:00 is thus about 9.904 h universal time and 554056 seconds into
    // the week, against 554400 for UT. For "tgps" the clock hours stay 0 and the week seconds
    // alone carry the start. "UTC" is accepted and written as "#UT".
    const std::vector<Case> cases{
        {"tgps", "#tgps", (6 * 24 + 10) * 3600.0f, 0.0f},
        {"UTC", "#UT", (6 * 24 + 10) * 3600.0f, 10.0f},
        // The universal time of the start sets the time of the week in every reference.
        {"SLT", "#SLT", (6 * 24 + 10 - longitude * 24.0f / 360.0f) * 3600.0f, 10.0f - longitude * 24.0f / 360.0f},
        {"slt", "#SLT", (6 * 24 + 10 - longitude * 24.0f / 360.0f) * 3600.0f, 10.0f - longitude * 24.0f / 360.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        Answers simulation = saturday_simulation;
        simulation[6] = c.unit;
        const Scenario s = create(links(gps_transmitter, toulouse_receiver, simulation)).scenario;
        EXPECT_FLOAT_EQ(s.start_week_seconds, c.start_week_seconds);
        EXPECT_FLOAT_EQ(s.start_clock_hours, c.start_clock_hours);
        // Exactly one of the three keywords may appear: the comparison with keyword == c.keyword
        // demands the expected one and forbids the other two. The line breaks around the keyword
        // make it match a whole line.
        for (const std::string keyword : {"#tgps", "#UT", "#SLT"})
            EXPECT_EQ(contains(data(), "\n" + keyword + "\n"), keyword == c.keyword) << keyword;
        expect_same_time_settings(s, read_back());
        history_.str("");
    }
}

// Longitude -60 is held as 300 degrees, worth 300 * 24 / 360 = 20 hours. A local time of 2 h gives
// 2 - 20 = -18, which is brought back into the day as 6 h.
TEST_F(CreateScenarioTest, SolarLocalTimeWrapsBelowMidnight) {
    Answers receiver = toulouse_receiver;
    receiver[1] = "10 0 0 -60 0 0 0";  // longitude 300 degrees
    Answers simulation = saturday_simulation;
    simulation[2] = "3 1 2004 2 0 0";
    simulation[6] = "SLT";
    EXPECT_FLOAT_EQ(create(links(gps_transmitter, receiver, simulation)).scenario.start_clock_hours, 6.0f);
}

// The receiver section shows back the station position it asks to confirm.
TEST_F(CreateScenarioTest, TheStationPositionIsShownBack) {
    create(links(gps_transmitter));
    EXPECT_TRUE(contains(console_.str(), "station position : latitude   43.6000 degrees, longitude    1.4333 degrees, "
                                         "altitude     150.0 m\n"))
        << console_.str();
}

// Each section is first answered and declined, then answered again with other values, so a flag
// surviving from the declined pass would show in the result. The declined answers are chosen to
// set such flags: a Glonass band, GPS time and scintillations. The confirmations also vary in
// form: "y" is accepted as yes, "n" and "no" lead to the section being asked again.
TEST_F(CreateScenarioTest, RejectedSectionsAreAskedAgainFromClearedFlags) {
    const Answers rejected_glonass{"glonass", "yuma.txt", "50", "L1", "0.5", "N"};
    const Answers galileo{"galileo", "50", "E1", "0.5", "y"};
    Answers rejected_receiver = toulouse_receiver;
    rejected_receiver[0] = "Paris";
    rejected_receiver.back() = "n";
    Answers rejected_simulation = saturday_simulation;
    rejected_simulation[6] = "tgps";
    rejected_simulation.back() = "no";
    Answers simulation = saturday_simulation;
    simulation[7] = "N";  // no scintillations this time
    // The declined and the repeated pass of a section are placed next to each other, because the
    // dialogue repeats a section before it moves on to the next one.
    const Scenario s =
        create(links(rejected_glonass + galileo, rejected_receiver + toulouse_receiver, rejected_simulation + simulation))
            .scenario;
    EXPECT_EQ(s.transmitter_kind, TransmitterKind::galileo);
    EXPECT_EQ(s.glonass_band, GlonassBand::none);
    EXPECT_FALSE(s.scintillations);
    EXPECT_FLOAT_EQ(s.frequency_hz, 1575.42e6f);
    EXPECT_EQ(trimmed(s.station_name), "Toulouse");
    // The declined pass chose "tgps", for which the clock hours would be 0; 10 shows that the
    // second pass's universal time alone is in force.
    EXPECT_FLOAT_EQ(s.start_clock_hours, 10.0f);  // universal time only
    EXPECT_EQ(occurrences(console_.str(), "first section : transmitter characteristics"), 2u);
    EXPECT_EQ(occurrences(console_.str(), "Second section : receiver characteristics"), 2u);
    EXPECT_EQ(occurrences(console_.str(), "Simulation parameters section"), 2u);
    // Nothing of a rejected pass reaches the file.
    for (const std::string rejected : {"#glonass", "Paris", "#tgps", "#scintillations"})
        EXPECT_FALSE(contains(data(), rejected)) << rejected;
    // One receiver block in the file, although the section was answered twice.
    EXPECT_EQ(occurrences(data(), "#receiver"), 1u);
    expect_same_link_settings(s, read_back());
}

// A declined maps section restarts at the map kind, so the second list is used without its leading
// "m"; left in, it would be taken as the answer for the map kind. The repeated pass asks for a TEC
// map, and the "2" after the keyword shows that its answers replaced those of the first.
TEST_F(CreateScenarioTest, RejectedMapPassIsAskedAgain) {
    Answers rejected = world_maps;
    rejected.back() = "N";
    Answers tec = world_maps;
    tec[1] = "t";
    tec.erase(tec.begin());  // the first answer is not asked again
    const Scenario s = create(rejected + tec).scenario;
    EXPECT_FALSE(s.scintillations);
    EXPECT_EQ(occurrences(console_.str(), "Maps section"), 2u);
    EXPECT_EQ(occurrences(data(), "#maps_coordinates"), 1u);
    EXPECT_TRUE(contains(data(), "#maps_coordinates\n2\n"));
}

// The zero step is put at index 5 and a usable one inserted after it, so the original 15 minutes
// is gone. Two hours by 30 minutes gives 4 intervals and therefore 5 time steps.
TEST_F(CreateScenarioTest, ZeroTimeStepIsAskedAgain) {
    Answers simulation = saturday_simulation;
    simulation[5] = "0 0 0";
    simulation.insert(simulation.begin() + 6, "0 30 0");
    const Scenario s = create(links(gps_transmitter, toulouse_receiver, simulation)).scenario;
    EXPECT_EQ(s.time_step_count, 5);
    EXPECT_TRUE(contains(console_.str(), "the time step should be above 0"));
    EXPECT_TRUE(contains(data(), "\n 0  30   0"));
}

// An unfinished dialogue writes nothing: a data.txt there stays as it was,
// and none is made where there was none.
TEST_F(CreateScenarioTest, EndOfInputWritesNoDataFile) {
    // Stops after the mask angle, so the next question is the temperature, which the error message
    // has to name.
    const Answers receiver_begun{"Toulouse", "43 36 0 1 26 0 150.0", "10"};
    for (const bool data_before : {false, true}) {
        SCOPED_TRACE(data_before ? "a data.txt before" : "no data.txt before");
        fs::remove(folder_ / "data.txt");
        if (data_before) write("data.txt", "the scenario before\n");
        // InputError is the expected way out. If create() returns instead, FAIL() records the
        // failure and leaves the test at once, so the file checks below are not run on a finished
        // dialogue.
        try {
            create(Answers{"L"} + gps_transmitter + receiver_begun);
            FAIL() << "the dialogue went on without answers";
        } catch (const InputError& error) {
            EXPECT_TRUE(contains(error.what(), "standard input ended")) << error.what();
            EXPECT_TRUE(contains(error.what(), "temperature")) << error.what();
            EXPECT_TRUE(contains(error.what(), "data.txt is not written")) << error.what();
        }
        // Existence must be the same as before the dialogue in both passes, and the old text must
        // be untouched. The check on data.txt.bak covers the other half: the old file is not set
        // aside until the dialogue is complete.
        EXPECT_EQ(fs::exists(folder_ / "data.txt"), data_before);
        if (data_before) {
            EXPECT_EQ(data(), "the scenario before\n");
        }
        EXPECT_FALSE(fs::exists(folder_ / "data.txt.bak"));
    }
}

// A finished dialogue keeps the data.txt it replaces as data.txt.bak.
TEST_F(CreateScenarioTest, TheReplacedDataFileIsKeptOnceTheScenarioIsComplete) {
    write("data.txt", "the scenario before\n");
    create(links(gps_transmitter));
    EXPECT_EQ(file_text("data.txt.bak"), "the scenario before\n");
    EXPECT_TRUE(data().starts_with("#gps\n")) << data();
}

// The three values whose prompts named another unit, or none, than the one
// they are read in: the phase noise in rad (as the echo shows it), the
// correlator spacing in chips (a fraction of the chip length), the power in W.
TEST_F(CreateScenarioTest, PromptsNameTheUnitsTheValuesAreReadIn) {
    create(links(gps_transmitter));
    // The line breaks at both ends pin the whole prompt line, so a prompt with a different unit,
    // or with text after it, would not match.
    for (const std::string prompt :
         {"\noscillator noise (rad) (typical 0.122 rad)\n", "\nCorrelator spacing (typical 0.1 chips)\n", "\nPower transmitted (W)\n"})
        EXPECT_TRUE(contains(console_.str(), prompt)) << prompt;
    // "Power transmitted" is searched with a line break on both sides, so the summary line "Power
    // transmitted = 100.00Watts" does not count as a prompt without its unit.
    for (const std::string unit_before : {"oscillator noise (dB)", "0.1 s.", "\nPower transmitted\n"})
        EXPECT_FALSE(contains(console_.str(), unit_before)) << unit_before;
}

// The seven numbers of the position are spread over two lines, the second with commas between them
// and a word after the last. The altitude 0.15 km proves that the reading went on to the second
// line, took the commas as separators and ignored "metres".
TEST_F(CreateScenarioTest, NumbersMaySpanLines) {
    Answers receiver = toulouse_receiver;
    receiver[1] = "43 36 0";
    receiver.insert(receiver.begin() + 2, "1, 26, 0, 150.0 metres");
    EXPECT_FLOAT_EQ(create(links(gps_transmitter, receiver)).scenario.station_altitude_km, 0.15f);
}

TEST_F(CreateScenarioTest, LongFileNameIsRefused) {
    Answers transmitter = gps_transmitter;
    // The limit applies to the full path: the name is made just long enough for folder and name to
    // total 201 characters, one too many. The subtraction needs a project path shorter than that.
    // The usable yuma.txt follows in the list and answers the repeated question.
    transmitter.insert(transmitter.begin() + 1, std::string(201 - project().size(), 'a'));
    const Scenario s = create(links(transmitter)).scenario;
    EXPECT_EQ(trimmed(s.almanac_file), project() + "yuma.txt");
    EXPECT_TRUE(contains(console_.str(), "more than the 200 that data.txt keeps")) << console_.str();
    EXPECT_EQ(occurrences(console_.str(), "yuma file name (located inside Project folder)"), 2u);
}

TEST_F(CreateScenarioTest, StationNameThatCannotStartAFileNameIsAskedAgain) {
    // Four kinds of refused name: one with slashes, one with a backslash, ".." alone and one with
    // a control character. The good name "Toulouse" follows each in the list, so the question is
    // printed twice and the second answer is the one kept.
    for (const std::string bad : {"../../bin/x", "a\\b", "..", "tab\there"}) {
        SCOPED_TRACE(bad);
        console_.str("");
        Answers receiver = toulouse_receiver;
        receiver.insert(receiver.begin(), bad);
        const Scenario s = create(links(gps_transmitter, receiver)).scenario;
        EXPECT_EQ(trimmed(s.station_name), "Toulouse");
        EXPECT_TRUE(contains(console_.str(), "cannot start a file name: give another name")) << console_.str();
        EXPECT_EQ(occurrences(console_.str(), "receiver name\n"), 2u) << console_.str();
        EXPECT_EQ(trimmed(read_back().station_name), "Toulouse");
    }
}

TEST_F(CreateScenarioTest, NameOf200CharactersIsKept) {
    // 196 characters of path and name plus the 4 of ".txt" make exactly 200, the longest path
    // accepted; together with the test of 201 characters this fixes the limit from both sides.
    // Reading the file back shows that nothing is cut off at that length.
    const std::string name = std::string(196 - project().size(), 'b') + ".txt";
    Answers transmitter = gps_transmitter;
    transmitter[1] = name;
    const Scenario s = create(links(transmitter)).scenario;
    EXPECT_EQ(trimmed(s.almanac_file), project() + name);
    EXPECT_EQ(trimmed(read_back().almanac_file), project() + name);
}

TEST_F(CreateScenarioTest, TrajectoryScenario) {
    // Three lines of latitude, longitude, altitude and time in hours. The file has to exist before
    // the dialogue, which takes the number of links from it.
    write("track.txt", "10 20 500 0\n11 21 510 0.5\n12 22 520 1\n");
    const Answers trajectory{"orbit_trajectory", "track.txt", "2", "100", "E5", "0.5", "Y"};
    const CreatedScenario created = create(links(trajectory));
    const Scenario& s = created.scenario;
    EXPECT_EQ(s.transmitter_kind, TransmitterKind::trajectory);
    // One link for each line of the file, so both the capacity and the count are 3.
    EXPECT_EQ(s.link_capacity, 3);
    EXPECT_EQ(s.link_count, 3);
    EXPECT_EQ(created.trajectory_form, TrajectoryForm::geographic);
    EXPECT_EQ(s.placement, Placement::position);
    EXPECT_EQ(trimmed(created.trajectory_file), "track.txt");
    EXPECT_EQ(s.time_step_count, 9);  // computed by the dialogue all the same
    EXPECT_TRUE(contains(console_.str(), "\n trajectory file name\n"));
    // The path in 200 columns, then the form.
    EXPECT_TRUE(contains(data(), "#orbit_trajectory\n" + fixed_text("track.txt", 200) + "\n2\n"));

    // The lists are sized with the capacity the dialogue returned, then filled from the same file
    // with the form it returned. Index 2 is the third line, "12 22 520 1", hence latitude 12 and
    // time 1 hour.
    LinkLists lists(s.link_capacity);
    read_trajectory_file(project(), created.trajectory_file, created.trajectory_form, s.link_capacity, lists);
    EXPECT_FLOAT_EQ(lists.latitude[2], 12.0f);
    EXPECT_FLOAT_EQ(lists.time_hours[2], 1.0f);

    const Scenario read = read_back();
    EXPECT_EQ(read.transmitter_kind, TransmitterKind::trajectory);
    EXPECT_EQ(read.link_count, s.link_count);
    EXPECT_EQ(read.placement, s.placement);
    EXPECT_FLOAT_EQ(read.frequency_hz, 1191.795e6f);
}

// A navigation, SP3 or TLE file with the satellites to take from it (a blank
// line: all), recorded under its keyword and read back to the same orbit
// file; a selection the keyword's reader would refuse is asked again.
TEST_F(CreateScenarioTest, OrbitFileScenarios) {
    // The orbit file expected is given as kind, full path and list of satellites; the same value
    // is checked on the returned scenario and on the one read back.
    struct Case {
        std::string what;
        Answers transmitter;
        OrbitFile orbit;
        std::string record;  // in data.txt
        std::string shown;   // on the console
    };
    const std::string refused = "this answer cannot be used: ";
    // Quotes keep a name with a space as one entry, so "28129 \"ISS (ZARYA)\"" selects two
    // satellites, while a blank line gives an empty list and is shown as "all". The last case
    // types three unusable selections before "R": one that is no satellite name, one given twice
    // and one with an open quote.
    const std::vector<Case> cases{
        {"navigation file of three systems", {"navigation_file", "brdc.rnx", "G E C05", "100", "L1", "0.5", "Y"},
         {OrbitFileKind::navigation, project() + "brdc.rnx", {"G", "E", "C05"}},
         "#navigation_file\n" + fixed_text("brdc.rnx", 200) + "\nG E C05\n",
         "navigation file name :   " + project() + "brdc.rnx"},
        {"SP3 file, every satellite", {"SP3_file", "igs.sp3", "", "100", "L2", "0.5", "Y"},
         {OrbitFileKind::precise, project() + "igs.sp3", {}}, "#sp3_file\n" + fixed_text("igs.sp3", 200) + "\n\n",
         "satellites taken :   all"},
        {"TLE file by number and name", {"tle_file", "beacons.tle", "28129 \"ISS (ZARYA)\"", "100", "L1", "0.5", "Y"},
         {OrbitFileKind::two_line_elements, project() + "beacons.tle", {"28129", "ISS (ZARYA)"}},
         "#tle_file\n" + fixed_text("beacons.tle", 200) + "\n28129 \"ISS (ZARYA)\"\n",
         "satellites taken :   28129 \"ISS (ZARYA)\""},
        {"a satellite that is no RINEX name, asked again",
         {"navigation_file", "brdc.rnx", "G 5", "G05 G05", "\"G", "R", "100", "L1", "0.5", "Y"},
         {OrbitFileKind::navigation, project() + "brdc.rnx", {"R"}},
         "#navigation_file\n" + fixed_text("brdc.rnx", 200) + "\nR\n",
         refused + "system letters (G, E, C, R, J) or satellites (G05, E11), found \"5\", which is neither a system "
                   "letter (G, E, C, R, J) nor a satellite (G05, E11)"},
    };
    for (const Case& c : cases) {
        fs::remove(folder_ / "data.txt");
        console_.str("");
        history_.str("");
        // Cleared along with history_, since the two are compared as whole texts at the end of
        // each case.
        read_back_history_.str("");
        const Scenario s = create(links(c.transmitter)).scenario;
        EXPECT_EQ(s.transmitter_kind, TransmitterKind::orbit_files) << c.what;
        // A fatal assertion, because the next line indexes the first element.
        ASSERT_EQ(s.orbit_files.size(), 1u) << c.what;
        EXPECT_EQ(s.orbit_files[0], c.orbit) << c.what << ": " << s.orbit_files[0].file;
        EXPECT_TRUE(contains(data(), c.record)) << c.what << "\n---\n" << data();
        EXPECT_TRUE(contains(console_.str(), c.shown)) << c.what << "\n---\n" << console_.str();
        const Scenario read = read_back();
        ASSERT_EQ(read.orbit_files.size(), 1u) << c.what;
        EXPECT_EQ(read.orbit_files[0], c.orbit) << c.what;
        expect_same_link_settings(s, read);
        expect_same_time_settings(s, read);
        EXPECT_EQ(history_.str(), read_back_history_.str()) << c.what;
    }
    // The console still holds the text of the last case, since it is cleared at the start of a
    // pass and not at its end. The case with the three unusable selections must therefore stay
    // last in the table.
    EXPECT_TRUE(contains(console_.str(), "found \"G05\" twice")) << console_.str();
    EXPECT_TRUE(contains(console_.str(), "found a quote left open")) << console_.str();
}

// A trajectory file that does not exist is not an error: the dialogue creates it and goes on with
// a capacity of 0. Existence is checked separately from the contents, because file_text() returns
// an empty string for a missing file as well.
TEST_F(CreateScenarioTest, MissingTrajectoryFileIsCreatedEmpty) {
    const Scenario s = create(links({"orbit_trajectory", "none.txt", "1", "100", "L1", "0.5", "Y"})).scenario;
    EXPECT_EQ(s.link_capacity, 0);
    EXPECT_TRUE(fs::exists(folder_ / "none.txt"));
    EXPECT_EQ(file_text("none.txt"), "");
}

}  // namespace
}  // namespace tavo

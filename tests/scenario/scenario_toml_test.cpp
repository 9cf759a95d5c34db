// scenario.toml: the shipped projects converted read to the same scenario as
// their data.txt, the round trip back to data.txt, and the refusals of bad
// files, each naming its key.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text_file.h"
#include "scenario/scenario.h"
#include "scenario/written_notes.h"
#include "scenario/scenario_toml.h"
#include "utilities/text_and_statistics.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;

// Each name is a folder under scenarios/ in the source tree that holds a data.txt. Two tests loop
// over the whole list, so a project added here is at once put through the conversion and the round
// trip.
const std::vector<std::string> shipped_projects{"demo",    "fixed_point", "galileo",   "glonass",
                                                "gps",     "tec_map",     "trajectory", "world_map"};

// A program folder bin/ beside a scenarios/ folder, as the shipped projects
// name their almanacs and trajectories (../scenarios/NAME/...); the test
// works from bin/.
class ScenarioTomlTest : public ::testing::Test {
protected:
    // The work folder has the same path for each test, so it is emptied first. Otherwise a
    // scenario.toml left by an earlier run would stop a conversion, and copy_shipped would fail on
    // files that are already there.
    void SetUp() override {
        root_ = fs::path(TAVO_TEST_WORK_DIR) / "scenario_toml";
        fs::remove_all(root_);
        fs::create_directories(root_ / "bin");
        fs::create_directories(root_ / "scenarios");
        // The working folder belongs to the whole process, so the earlier one is kept before it
        // changes and TearDown puts it back. Between the two, paths such as ../scenarios/gps/
        // resolve from bin/.
        earlier_ = fs::current_path();
        fs::current_path(root_ / "bin");
    }
    void TearDown() override { fs::current_path(earlier_); }

    // A copy of the shipped project `name` as ../scenarios/`as`/.
    std::string copy_shipped(const std::string& name, const std::string& as) const {
        // The returned path is relative and ends in a slash, because callers append file names to
        // it directly and because it has to begin as the paths inside the shipped files do.
        const fs::path folder = root_ / "scenarios" / as;
        fs::create_directories(folder);
        // copy_file throws when the target exists, so within one test each `as` can be used once.
        // The loop does not go down into subfolders; a project is expected to be a flat folder of
        // files.
        for (const auto& entry : fs::directory_iterator(fs::path(TAVO_SOURCE_DIR) / "scenarios" / name))
            fs::copy_file(entry.path(), folder / entry.path().filename());
        return "../scenarios/" + as + "/";
    }
    // Binary mode keeps the newlines as given, so the text can be compared exactly later. The
    // stream is a temporary, closed at the end of the statement, so the file is complete before
    // the next call reads it. An existing file is replaced.
    static void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    // A file that cannot be opened gives an empty text, not an error, so a search in the result
    // then fails in the test that made it.
    static std::string text_of(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // What one reading yields: the records, and the text written to the history output. Comparing
    // both catches a value that is stored alike but echoed differently.
    struct Read {
        ProjectScenario project;
        std::string history;
    };
    // Reads through the entry point for data.txt. The console text is collected so that it stays
    // out of the test's output and is then dropped; the history text is returned for comparison.
    static Read read_data(const std::string& folder) {
        std::ostringstream console_text, history_text;
        TextOutput console(console_text), history(history_text);
        ProjectScenario project = written(read_project_scenario(folder), console, history);
        return {std::move(project), history_text.str()};
    }
    // The same as read_data but through the entry point that also takes scenario.toml. With just
    // one of the two files in the folder it reads that one; with both it compares them, as
    // BothFilesRunWhenTheyAgreeAndAreRefusedWhenNot shows.
    static Read read_either(const std::string& folder) {
        std::ostringstream console_text, history_text;
        TextOutput console(console_text), history(history_text);
        ProjectScenario project = written(read_project_scenario_file(folder), console, history);
        return {std::move(project), history_text.str()};
    }

    // root_ is the absolute work folder, used for setting up and copying. The tests themselves
    // name files relative to root_/bin.
    fs::path root_, earlier_;
};

// Here toml_text_of_data gives the converted text without writing a file, so the test decides
// where it goes. Using a second folder shows that the file names are taken relative to the folder
// the scenario is read from.
TEST_F(ScenarioTomlTest, EveryShippedProjectConvertedReadsToTheSameScenario) {
    for (const std::string& name : shipped_projects) {
        // The converted file in a folder of its own beside copies of the files
        // it names, which are taken from its own folder.
        const std::string data_folder = copy_shipped(name, name);
        const std::string toml_folder = copy_shipped(name, name + "_toml");
        // Without this the folder would hold both files, and read_either would compare them
        // instead of reading scenario.toml alone.
        fs::remove(toml_folder + "data.txt");
        write(toml_folder + "scenario.toml", toml_text_of_data(data_folder));
        const Read from_data = read_data(data_folder);
        Read from_toml = read_either(toml_folder);
        // A data.txt with missing entries could give two equally incomplete records that compare
        // equal, so completeness is required first. An ASSERT ends the test here, leaving out the
        // remaining projects.
        ASSERT_TRUE(from_data.project.notes.missing().empty()) << name;
        // The almanac is each file's own folder's, the same name in both.
        const std::string data_almanac(trimmed(from_data.project.scenario.almanac_file));
        const std::string toml_almanac(trimmed(from_toml.project.scenario.almanac_file));
        // Projects without an almanac leave the name empty and have no folder to compare. For the
        // others the folder is swapped and the rest kept: ../scenarios/gps/X in the first reading
        // has to be ../scenarios/gps_toml/X in the second.
        if (!data_almanac.empty()) {
            EXPECT_TRUE(data_almanac.starts_with(data_folder)) << name << ": " << data_almanac;
            EXPECT_EQ(toml_almanac, toml_folder + data_almanac.substr(data_folder.size())) << name;
        }
        // The almanac paths differ by folder, as checked above, so one is copied over the other.
        // The comparison of whole records that follows then covers the remaining fields without
        // failing on this one. from_toml is not const for this reason.
        from_toml.project.scenario.almanac_file = from_data.project.scenario.almanac_file;
        EXPECT_TRUE(from_toml.project.scenario == from_data.project.scenario) << name << ": the Scenario records differ";
        EXPECT_TRUE(from_toml.project.links == from_data.project.links) << name << ": the per-link lists differ";
        EXPECT_EQ(from_toml.history, from_data.history) << name << ": the input-data echo differs";
        EXPECT_EQ(from_toml.project.notes.warnings(), from_data.project.notes.warnings()) << name;
    }
}

// Looks at the written text itself, which the comparison of records cannot: a file could read back
// correctly and still hold awkward numbers or another layout.
TEST_F(ScenarioTomlTest, ShippedStationAndMapGridInDecimalDegrees) {
    // Sao Luis: -2 -31 0 and -44 -18 0 in data.txt; the map grid of the TEC
    // map starts at 40 S, 60 W in steps of 10 and 60 degrees.
    const std::string demo = toml_text_of_data(copy_shipped("demo", "demo"));
    // 31 minutes are 31/60 = 0.5166667 degrees, and the sign stands on both parts, so -2 -31 gives
    // -2.5166667. In the same way -44 -18 gives -44.3. The newline in the searched text rules out
    // further digits.
    EXPECT_NE(demo.find("latitude_deg = -2.5166667\n"), std::string::npos) << demo;
    EXPECT_NE(demo.find("longitude_deg = -44.3\n"), std::string::npos) << demo;
    EXPECT_NE(demo.find("start = 2020-01-01T21:00:00Z\n"), std::string::npos) << demo;
    EXPECT_NE(demo.find("step = \"PT15M\"\n"), std::string::npos) << demo;
    const std::string map = toml_text_of_data(copy_shipped("tec_map", "tec_map"));
    // The three lines are searched as one text, so their order and adjacency are checked too. Nine
    // latitudes from -40 in steps of 10 end at -40 + 8 * 10 = 40.
    EXPECT_NE(map.find("latitude_start_deg = -40.0\nlatitude_step_deg = 10.0\nlatitude_count = 9\n"), std::string::npos)
        << map;
    EXPECT_NE(map.find("time = 2001-03-19T04:00:00Z\n"), std::string::npos) << map;
}

// Goes through convert_scenario_file, which writes beside its input and returns the path written.
// Both readings are made in the same folder, so the almanac paths need no adjusting before the
// comparison.
TEST_F(ScenarioTomlTest, RoundTripThroughScenarioTomlGivesTheSameScenario) {
    for (const std::string& name : shipped_projects) {
        const std::string folder = copy_shipped(name, name);
        const Read original = read_data(folder);
        EXPECT_EQ(convert_scenario_file(folder + "data.txt"), folder + "scenario.toml") << name;
        // Moved out of the way, not deleted: the second conversion needs the name data.txt free,
        // and the original stays in the folder under another name for looking into a failure.
        fs::rename(folder + "data.txt", folder + "data.txt.original");
        EXPECT_EQ(convert_scenario_file(folder + "scenario.toml"), folder + "data.txt") << name;
        // Leaves the data.txt that came back from scenario.toml as the sole scenario in the
        // folder, so the last reading cannot draw on anything else.
        fs::remove(folder + "scenario.toml");
        const Read again = read_data(folder);
        EXPECT_TRUE(again.project.scenario == original.project.scenario) << name << ": the Scenario records differ";
        EXPECT_TRUE(again.project.links == original.project.links) << name << ": the per-link lists differ";
        EXPECT_EQ(again.history, original.history) << name;
    }
}

// Follows one optional value through both conversions, checking text and record at each stage. 275
// is exact in a float, so the comparisons can ask for equality.
TEST_F(ScenarioTomlTest, TheShellHeightConvertsBothWays) {
    const std::string folder = copy_shipped("fixed_point", "shell");
    // The keyword follows the copied text directly, so it starts a line of its own just where the
    // shipped file ends in a newline.
    write(folder + "data.txt", text_of(folder + "data.txt") + "#shell_height\n275\n");
    EXPECT_EQ(read_data(folder).project.scenario.shell_height_km, 275.0f);
    convert_scenario_file(folder + "data.txt");
    // The newline in front ties the match to the start of a line. None is asked for behind, so 275
    // and 275.0 both pass.
    EXPECT_NE(text_of(folder + "scenario.toml").find("\nshell_height_km = 275"), std::string::npos);
    // The source of each conversion is deleted before the next reading, so the height has to come
    // from the file just written.
    fs::remove(folder + "data.txt");
    EXPECT_EQ(read_either(folder).project.scenario.shell_height_km, 275.0f);
    convert_scenario_file(folder + "scenario.toml");
    EXPECT_NE(text_of(folder + "data.txt").find("#shell_height\n275\n"), std::string::npos);
    fs::remove(folder + "scenario.toml");
    EXPECT_EQ(read_data(folder).project.scenario.shell_height_km, 275.0f);
}

// data.txt's forms the shipped projects do not use, each converted and read
// back from scenario.toml alone.
TEST_F(ScenarioTomlTest, OtherFormsOfDataTxtConvertToTheSameScenario) {
    const std::string station = "#receiver\n1\n1\nLima Callao\nstatic\n-12 -3 0 -77 -2 -24 154.5\n"
                                "Standard Isotropic Pattern assumed\n7.5\n25.0 0.1 0.0 2.0 3.0\n300.0 5.0 0.2\n"
                                "0.02 15.0 2.0\n";
    // The span runs from 23:00 on 31 December 2016 to 04:30 the next day, across the leap second
    // at the end of that year. The step of 1 h 20 min 30 s does not divide it: 4 steps are 5 h 22
    // min of the 5 h 30 min, so the last falls at 04:22:00. Cases that use this span therefore
    // also test an end off the grid of steps.
    const std::string span = "#time\nsaturday 31 12 2016 23 0 0\nsunday 1 1 2017 4 30 0\n1 20 30\n";
    const std::string fixed = "#fixed_point\n-5.25 280.5 20200.0\n#flux_number\n120.0\n";
    struct Case {
        const char* what;
        std::string data;
    };
    // The links cases join the shared pieces above and vary one thing each; the map cases are
    // written out whole. Where Other stands twice among the carriers, the line below gives two
    // frequencies, 1600 and 1234.5. In the case of fractional angles -10 -30 0 is -10.5 degrees
    // and the step 0 30 15 is 30.25 minutes, about 0.504167 degrees, which has to survive being
    // written as a decimal.
    const std::vector<Case> cases{
        {"GPS time across a leap second", fixed + "#frequency\nL5\n" + station + span + "#tgps\n"},
        {"solar local time west of Greenwich", fixed + "#frequency\nOther\n1234.5\n" + station + span + "#SLT\n"},
        {"GPS and universal time", fixed + "#frequency\nE5a\n" + station + span + "#tgps\n#UT\n"},
        {"screen realisations and no link budget",
         fixed + "#frequency\nB1C\n" + station + span + "#UT\n#scintillations\n#screen_realisations\n4\n"},
        {"several carriers, of them two Other", fixed + "#frequency\nL1 L2 Other L5 Other\n1600 1234.5\n" + station +
                                                     span + "#UT\n"},
        {"a shell height", fixed + "#frequency\nL1\n" + station + span + "#UT\n#shell_height\n420.5\n"},
        {"scintillation series at two steps",
         fixed + "#frequency\nL1\n" + station + span + "#UT\n#scintillations\n#scintillation_series\n600. 100. 2\n"
                 "23.0 1.5\n"},
        {"flux below the maps' span", "#fixed_point\n0 0 36000\n#flux_number\n40.0\n#frequency\nL1\n" + station +
                                          span + "#UT\n"},
        {"a map with fractional angles", "#maps_coordinates\n3\n-10 -30 0 0 30 15 5\n100 0 0 2 0 0 4\n"
                                         "#maps_frequency\n1227.6\n#maps_flux_number\n90\n"
                                         "#date\nsunday 1 1 2017 12 30 0\n"},
        {"a map in the rainbow palette", "#maps_coordinates\n2\n-10 0 0 5 0 0 3\n100 0 0 2 0 0 4\n"
                                         "#maps_frequency\n1227.6\n#maps_flux_number\n90\n"
                                         "#date\nsunday 1 1 2017 12 30 0\n#map_palette\nrainbow\n"},
        {"a TEC map by quadrature", "#maps_integration\nquadrature\n#maps_coordinates\n2\n-10 0 0 10 0 0 3\n"
                                    "0 0 0 30 0 0 4\n#maps_frequency\n1575.42\n#maps_flux_number\n90\n"
                                    "#date\nsunday 1 1 2017 12 30 0\n"},
    };
    for (const Case& c : cases) {
        // All cases share one folder, and a scenario.toml left from the case before would make the
        // conversion refuse to write.
        fs::remove_all("../scenarios/other");
        fs::create_directories("../scenarios/other");
        write("../scenarios/other/data.txt", c.data);
        const Read from_data = read_data("../scenarios/other/");
        // The streamed message is evaluated on failure alone, so front() is not called on an empty
        // list.
        ASSERT_TRUE(from_data.project.notes.missing().empty()) << c.what << ": " << from_data.project.notes.missing().front();
        try {
            convert_scenario_file("../scenarios/other/data.txt");
        } catch (const InputError& error) {
            // A refused conversion is noted as a failure of this case and the loop goes on, so one
            // run reports all the forms that do not convert.
            ADD_FAILURE() << c.what << ": " << error.what();
            continue;
        }
        fs::remove("../scenarios/other/data.txt");
        const Read from_toml = read_either("../scenarios/other/");
        EXPECT_TRUE(from_toml.project.scenario == from_data.project.scenario) << c.what;
        EXPECT_TRUE(from_toml.project.links == from_data.project.links) << c.what;
        EXPECT_EQ(from_toml.history, from_data.history) << c.what;
        // The numbers of warnings are compared, not their texts: a warning from scenario.toml
        // begins with that file's path and a line number, which a warning from data.txt cannot
        // share.
        EXPECT_EQ(from_toml.project.notes.warnings().size(), from_data.project.notes.warnings().size()) << c.what;
    }
}

// A conversion that would lose something has to be refused, and the refusal has to name what would
// be lost.
TEST_F(ScenarioTomlTest, WhatScenarioTomlCannotSayIsNotConverted) {
    const std::string map = "#maps_coordinates\n2\n-40 0 0 10 0 0 9\n-60 0 0 60 0 0 6\n#maps_frequency\n1575.42\n"
                            "#maps_flux_number\n180\n";
    // 19 March 2001 was a Monday. The first case says Tuesday, which a TOML date has no place for,
    // so dropping the word would change what data.txt says. The second has the right weekday,
    // leaving #scintillations as the one thing to refuse.
    const std::vector<std::pair<std::string, std::string>> cases{
        {map + "#date\ntuesday 19 3 2001 4 0 0\n", "a weekday that is the date's"},
        {map + "#date\nmonday 19 3 2001 4 0 0\n#scintillations\n", "#scintillations in a map run"},
    };
    for (const auto& [data, said] : cases) {
        fs::remove_all("../scenarios/unsaid");
        fs::create_directories("../scenarios/unsaid");
        write("../scenarios/unsaid/data.txt", data);
        try {
            convert_scenario_file("../scenarios/unsaid/data.txt");
            // Reached when no exception came. It does not end the test, so the check below for a
            // written file still runs.
            ADD_FAILURE() << said << ": converted";
        } catch (const InputError& error) {
            EXPECT_NE(std::string(error.what()).find(said), std::string::npos) << error.what();
        }
        // The refusal has to come before the output is created; a partial scenario.toml beside
        // data.txt would be taken up by the next reading of the folder.
        EXPECT_FALSE(fs::exists("../scenarios/unsaid/scenario.toml")) << said;
    }
    // The palette of map pictures has no place in a links run's scenario.toml.
    const std::string links = copy_shipped("gps", "unsaid_links");
    write(links + "data.txt", text_of(links + "data.txt") + "#map_palette\nrainbow\n");
    try {
        convert_scenario_file(links + "data.txt");
        ADD_FAILURE() << "#map_palette in a links run: converted";
    } catch (const InputError& error) {
        EXPECT_NE(std::string(error.what()).find("#map_palette in a links run"), std::string::npos) << error.what();
    }
    EXPECT_FALSE(fs::exists(links + "scenario.toml"));
}

TEST_F(ScenarioTomlTest, MapPaletteIsReadAndAnUnknownOneRefusedNamingTheKey) {
    const std::string map = "[ionosphere]\nflux = 180.0\n\n[map]\nkind = \"tec\"\nlatitude_start_deg = 0.0\n"
                            "latitude_step_deg = 1.0\nlatitude_count = 1\nlongitude_start_deg = 0.0\n"
                            "longitude_step_deg = 1.0\nlongitude_count = 1\nfrequency_mhz = 1575.42\n"
                            "time = 2001-03-19T04:00:00Z\n";
    const std::string folder = "../scenarios/palette/";
    fs::create_directories(folder);
    // The empty line gives the default, which has to be perceptual. std::pair deduces its first
    // type as const char* for the string literals whatever their length, so the three pairs have
    // one type and can stand in one list.
    for (const auto& [line, palette] : {std::pair{"", MapPalette::perceptual}, std::pair{"palette = \"rainbow\"\n", MapPalette::rainbow},
                                        std::pair{"palette = \"perceptual\"\n", MapPalette::perceptual}}) {
        write(folder + "scenario.toml", map + line);
        EXPECT_EQ(read_either(folder).project.scenario.map_palette, palette) << line;
    }
    write(folder + "scenario.toml", map + "palette = \"jet\"\n");
    try {
        read_either(folder);
        ADD_FAILURE() << "palette jet was read";
    } catch (const InputError& error) {
        EXPECT_NE(std::string(error.what()).find("line 14: map.palette: expected \"perceptual\" or \"rainbow\", found \"jet\""),
                  std::string::npos)
            << error.what();
    }
}

// The file in the way holds a mere TOML comment and no scenario, so it is its existence, not its
// content, that has to stop the conversion.
TEST_F(ScenarioTomlTest, ConversionKeepsAFileThatExists) {
    const std::string folder = copy_shipped("gps", "gps");
    write(folder + "scenario.toml", "# mine\n");
    try {
        convert_scenario_file(folder + "data.txt");
        // FAIL leaves the test at once, unlike ADD_FAILURE, so the content is compared just when
        // the conversion was refused as expected.
        FAIL() << "an existing scenario.toml was overwritten";
    } catch (const InputError& error) {
        EXPECT_NE(std::string(error.what()).find("scenario.toml: exists already"), std::string::npos) << error.what();
    }
    EXPECT_EQ(text_of(folder + "scenario.toml"), "# mine\n");
}

// A links scenario in every table, which each bad case changes in one place.
const std::string good_links = R"(
[ionosphere]
flux = 150.0
scintillations = true

[[satellites]]
kind = "fixed_point"
latitude_deg = 0.0
longitude_deg = 15.5
altitude_km = 35786.0

[[carriers]]
band = "L1"

[link_budget]
transmitted_power_w = 270.0

[station]
name = "Toulouse"
latitude_deg = 43.6
longitude_deg = 1.4333334
altitude_m = 150.0

[receiver]
mask_angle_deg = 5.0
loop_order = 3

[time]
start = 2004-03-15T10:00:00Z
end = 2004-03-15T12:00:00Z
step = "PT30M"
reference = "UT"
)";

// Changes the first match and leaves the rest, so `from` has to be long enough to pick its place:
// "latitude_deg = 43.6" means the station, where "latitude_deg" alone would hit the satellite,
// which comes first. The text is taken by value, so the shared scenario stays as it is and calls
// can be nested.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    // Without the throw, an edit to the base scenario could turn a bad case into the good file
    // unnoticed. An empty `from` is found at 0, and with an empty `to` the text comes back
    // unchanged.
    if (at == std::string::npos) throw std::logic_error("no \"" + from + "\" in the scenario");
    return text.replace(at, from.size(), to);
}

// A TEC map; its lines counted by hand ([map] on line 4, time on line 14).
const std::string tec_map =
    "[ionosphere]\nflux = 180.0\n\n[map]\nkind = \"tec\"\nlatitude_start_deg = -40.0\nlatitude_step_deg = 10.0\n"
    "latitude_count = 9\nlongitude_start_deg = -60.0\nlongitude_step_deg = 60.0\nlongitude_count = 6\n"
    "frequency_mhz = 1575.42\n\ntime = 2001-03-19T04:00:00Z\n";

TEST_F(ScenarioTomlTest, BadFilesAreRefusedNamingTheKey) {
    struct Case {
        const char* what;
        std::string toml;
        // Pieces instead of the whole message, so a case pins the key and the reason without the
        // rest of the wording. Several pieces can be asked of one message.
        std::vector<std::string> said;  // each in the message
    };
    // Each case breaks one thing in a file that otherwise reads. Some numbers show the units
    // checked: 60 km is reported as 60000, since the limit is in metres, and 3600 s at 100000 Hz
    // is a length of 3.6e+08. A flux of 0 is refused, whereas 50 is read with a warning in the
    // next test. The changed kind "galileo" leaves three keys of a fixed point behind; the one
    // named has to be altitude_km, though it stands last in the file.
    const std::vector<Case> cases{
        {"wrong type", replaced(good_links, "latitude_deg = 43.6", "latitude_deg = \"43 N\""),
         {", line 20: station.latitude_deg: expected a number in degrees, found a string"}},
        {"unknown key", replaced(good_links, "mask_angle_deg", "mask_angel_deg"),
         {"receiver.mask_angel_deg: unknown key (expected mask_angle_deg"}},
        {"unknown table", good_links + "[stations]\nname = \"x\"\n", {"stations: unknown key"}},
        {"series without times", good_links + "[scintillation_series]\nduration_s = 60.0\nsample_rate_hz = 100.0\n",
         {"scintillation_series.ut_hours: missing: expected an array of UT hours"}},
        {"series too long", good_links + "[scintillation_series]\nduration_s = 3600.0\nsample_rate_hz = 100000.0\n"
                                         "ut_hours = [10.5]\n",
         {"scintillation_series.sample_rate_hz: scintillation series length 3.6e+08 is outside"}},
        {"series time out of range",
         good_links + "[scintillation_series]\nduration_s = 60.0\nsample_rate_hz = 100.0\nut_hours = [25.0]\n",
         {"scintillation_series.ut_hours: universal time 25 is outside"}},
        {"latitude out of range", replaced(good_links, "latitude_deg = 43.6", "latitude_deg = 95.0"),
         {"station.latitude_deg: latitude 95 is outside"}},
        {"loop order out of range", replaced(good_links, "loop_order = 3", "loop_order = 1"),
         {"receiver.loop_order: PLL order 1 is outside"}},
        {"station altitude in km out of range", replaced(good_links, "altitude_m = 150.0", "altitude_km = 60.0"),
         {"station.altitude_km: station altitude 60000 is outside"}},
        {"two altitudes", replaced(good_links, "altitude_m = 150.0", "altitude_m = 150.0\naltitude_km = 0.15"),
         {"station.altitude_km: expected one of altitude_m and altitude_km"}},
        {"flux out of range", replaced(good_links, "flux = 150.0", "flux = 0.0"), {"ionosphere.flux: solar flux F10.7 0"}},
        {"shell below the ionosphere", replaced(good_links, "flux = 150.0", "flux = 150.0\nshell_height_km = 10.0"),
         {"ionosphere.shell_height_km: shell height 10"}},
        {"time without a date", replaced(good_links, "start = 2004-03-15T10:00:00Z", "start = 10:00:00"),
         {"time.start: expected an ISO 8601 date and time", "found a time"}},
        {"fractional seconds", replaced(good_links, "start = 2004-03-15T10:00:00Z", "start = 2004-03-15T10:00:00.5Z"),
         {"time.start: expected whole seconds"}},
        {"offset with solar local time", replaced(replaced(good_links, "reference = \"UT\"", "reference = \"SLT\""),
                                                  "T12:00:00Z", "T12:00:00+01:00"),
         {"time.end: expected no offset from UTC"}},
        {"bad step", replaced(good_links, "\"PT30M\"", "\"30 minutes\""), {"time.step: expected an ISO 8601 duration"}},
        {"units out of order", replaced(good_links, "\"PT30M\"", "\"PT30M1H\""), {"time.step: expected an ISO 8601 duration"}},
        {"bad reference", replaced(good_links, "\"UT\"", "\"UTC\""), {"time.reference: expected \"UT\", \"GPS\" or \"SLT\""}},
        {"missing section", replaced(good_links, "[station]", "[nothing]"), {"station: missing: expected the ground station"}},
        {"missing key", replaced(good_links, "reference = \"UT\"\n", ""), {"time.reference: missing"}},
        {"a carrier twice", replaced(good_links, "band = \"L1\"", "band = \"L1\"\n[[carriers]]\nband = \"L1\""),
         {"each carrier once, found L1 (1575.420 MHz) after L1"}},
        {"unknown band", replaced(good_links, "band = \"L1\"", "band = \"L9\""), {"carriers.band: expected a band"}},
        {"unknown satellite kind", replaced(good_links, "kind = \"fixed_point\"", "kind = \"beidou\""),
         {"satellites.kind: expected \"gps\""}},
        {"key of another kind", replaced(good_links, "kind = \"fixed_point\"", "kind = \"galileo\""),
         {"satellites.altitude_km: unknown key"}},
        {"carrier below the ionosphere's", replaced(good_links, "band = \"L1\"", "frequency_mhz = 10"),
         {"carriers.frequency_mhz: carrier frequency 10 is outside"}},
        {"end before start", replaced(good_links, "end = 2004-03-15T12:00:00Z", "end = 2004-03-15T09:00:00Z"),
         {"scenario.toml, line 28: time: expected an end of the time span not before its start (start 15 3 2004 10 h, "
          "end 15 3 2004 9 h)"}},
        {"trajectory file that is not there",
         replaced(replaced(good_links, "kind = \"fixed_point\"\nlatitude_deg = 0.0\nlongitude_deg = 15.5\naltitude_km = 35786.0",
                           "kind = \"trajectory\"\nfile = \"no_such_pass.txt\"\nform = \"geographic\""),
                  "", ""),
         {"scenario.toml, line 8: satellites.file: expected a trajectory file that can be read"}},
        {"TOML syntax", replaced(good_links, "flux = 150.0", "flux = = 150.0"), {", line 3, column", "expected TOML"}},
        {"unknown map integration", tec_map + "integration = \"simpson\"\n",
         {"scenario.toml, line 15: map.integration: expected \"ray\" or \"quadrature\", found \"simpson\""}},
        {"quadrature in a scintillation map",
         replaced(tec_map, "kind = \"tec\"", "kind = \"tec_and_scintillation\"") + "integration = \"quadrature\"\n",
         {"#maps_integration ray in a map with scintillation maps (map kind 1 or 3), whose points need their traced "
          "rays; found quadrature"}},
    };
    for (const Case& c : cases) {
        const std::string folder = "../scenarios/bad/";
        // The folder may exist from the case before, which create_directories accepts, and write
        // replaces the file. No data.txt is ever put here, so the refusal is about scenario.toml
        // itself.
        fs::create_directories(folder);
        write(folder + "scenario.toml", c.toml);
        try {
            read_either(folder);
            ADD_FAILURE() << c.what << ": was read";
        } catch (const InputError& error) {
            const std::string message = error.what();
            // The path has to open the message, as the reader was given it, so that a user with
            // several projects sees which file is meant.
            EXPECT_TRUE(message.starts_with(folder + "scenario.toml")) << c.what << ": " << message;
            for (const std::string& said : c.said)
                EXPECT_NE(message.find(said), std::string::npos) << c.what << ": " << message;
        }
    }
}

// What the records' reader checks across keys, and its warnings, name the
// line toml++ reports for the key the message names: the key's own line, or
// the header of its table. The line numbers are those of good_links, counted
// by hand ([ionosphere] on line 2, flux on 3, [[carriers]] on 12, [time] on 28).
TEST_F(ScenarioTomlTest, ChecksAcrossKeysAndWarningsNameTheLineOfTheirKey) {
    struct Case {
        const char* what;
        std::string toml;
        std::string message;  // after the folder; a refusal, or the one warning
        bool refused;
    };
    const std::string trajectory =
        replaced(good_links, "kind = \"fixed_point\"\nlatitude_deg = 0.0\nlongitude_deg = 15.5\naltitude_km = 35786.0",
                 "kind = \"trajectory\"\nfile = \"no_such_pass.txt\"\nform = \"geographic\"");
    // A trajectory's file is its project folder's, which its message names.
    const std::string folder = "../scenarios/across/";
    // Refusals and warnings stand in one list because both carry a line. A check that concerns a
    // table as a whole names the header, such as 28 for [time] or 12 for [[carriers]], while one
    // about a single key names that key's line, such as 3 for flux. In the case off the grid, four
    // steps of 30 minutes from 10:00 reach 12:00, and the end at 12:10 lies beyond.
    const std::vector<Case> cases{
        {"end before start", replaced(good_links, "end = 2004-03-15T12:00:00Z", "end = 2004-03-15T09:00:00Z"),
         "scenario.toml, line 28: time: expected an end of the time span not before its start (start 15 3 2004 10 h, "
         "end 15 3 2004 9 h)",
         true},
        // 15 March 2004 to 16 March 2005 at 12:00: 365 + 1 days (no 29 February between) and 2 hours.
        {"span beyond a year", replaced(good_links, "end = 2004-03-15T12:00:00Z", "end = 2005-03-16T12:00:00Z"),
         "scenario.toml, line 28: time: expected a time span of at most 366 days, found 366.0833 days", true},
        {"trajectory file that cannot be read", trajectory,
         "scenario.toml, line 8: satellites.file: expected a trajectory file that can be read (" + folder +
             "no_such_pass.txt: cannot open the file for reading (no such readable file))",
         true},
        {"flux below the models' span", replaced(good_links, "flux = 150.0", "flux = 50.0"),
         "scenario.toml, line 3: ionosphere.flux: solar flux F10.7 50 is outside 65 to 193 (solar flux units), the "
         "span the models take: used as 65",
         false},
        {"end off the grid of steps", replaced(good_links, "end = 2004-03-15T12:00:00Z", "end = 2004-03-15T12:10:00Z"),
         "scenario.toml, line 28: time: the end 15 3 2004 12:10:00 is not on the grid of steps of 00:30:00 from the "
         "start 15 3 2004 10:00:00; the last step is 15 3 2004 12:00:00",
         false},
        {"old band name", replaced(good_links, "band = \"L1\"", "band = \"E2\""),
         "scenario.toml, line 12: carriers: E2 is an old name of B1I, read as B1I (1561.098 MHz)", false},
    };
    fs::create_directories(folder);
    for (const Case& c : cases) {
        write(folder + "scenario.toml", c.toml);
        try {
            const Read read = read_either(folder);
            EXPECT_FALSE(c.refused) << c.what << ": was read";
            // Comparing with a list of one also rules out further warnings, so the unchanged rest
            // of the scenario has to raise none.
            EXPECT_EQ(read.project.notes.warnings(), std::vector<std::string>{folder + c.message}) << c.what;
        } catch (const InputError& error) {
            // The flag is checked on both paths: a refusal where a warning was due fails here, and
            // a reading where a refusal was due fails above. The comparison after it is of whole
            // texts, since one side is a std::string.
            EXPECT_TRUE(c.refused) << c.what << ": " << error.what();
            EXPECT_EQ(error.what(), folder + c.message) << c.what;
        }
    }
}

TEST_F(ScenarioTomlTest, TheGoodFileReadsAsItsDataTxtDoes) {
    // The same scenario in data.txt's records, written by hand.
    const std::string data = "#fixed_point\n0.0 15.5 35786.0\n#frequency\nL1\n#power_transmitted\n270.0\n"
                             "#receiver\n1\n1\nToulouse\nstatic\n43 36 0 1 26 0 150.0\n"
                             "Standard Isotropic Pattern assumed\n5.0\n0.0 0.122 0.0 1.91 2.5\n293.0523 10.0 0.1\n"
                             "0.01 10.0 3.0\n#flux_number\n150.0\n#time\nmonday 15 3 2004 10 0 0\n"
                             "monday 15 3 2004 12 0 0\n0 30 0\n#UT\n#scintillations\n";
    fs::create_directories("../scenarios/by_hand");
    fs::create_directories("../scenarios/good");
    write("../scenarios/by_hand/data.txt", data);
    write("../scenarios/good/scenario.toml", good_links);
    const Read by_hand = read_data("../scenarios/by_hand/");
    const Read good = read_either("../scenarios/good/");
    EXPECT_TRUE(good.project.scenario == by_hand.project.scenario);
    EXPECT_TRUE(good.project.links == by_hand.project.links);
    // The longitude is checked against its own arithmetic too, which would catch both readers
    // going wrong in the same way. The tolerance allows for float rounding of the sum.
    EXPECT_NEAR(good.project.scenario.station_longitude, 1.0f + 26.0f / 60.0f, 1e-5f);
    // Both ends count: 10:00 to 12:00 in half hours is four intervals and five times.
    EXPECT_EQ(good.project.scenario.time_step_count, 5);
}

TEST_F(ScenarioTomlTest, DecimalDegreesAndOffsetsThatDataTxtCannotHold) {
    fs::create_directories("../scenarios/fine");
    // 18:00 at -03:00 is 21:00 UTC: the same span as 10:00Z-12:00Z shifted.
    const std::string fine = replaced(
        replaced(replaced(good_links, "latitude_deg = 43.6", "latitude_deg = 43.60001"), "2004-03-15T10:00:00Z",
                 "2004-03-15T07:00:00-03:00"),
        "longitude_deg = 1.4333334", "longitude_deg = -1.25");
    write("../scenarios/fine/scenario.toml", fine);
    const Read read = read_either("../scenarios/fine/");
    EXPECT_EQ(read.project.scenario.station_latitude, 43.60001f);
    // Longitudes are kept eastward from 0 to 360, so -1.25 becomes 358.75. Both numbers are exact
    // in a float, which allows a test of equality.
    EXPECT_EQ(read.project.scenario.station_longitude, 360.0f - 1.25f);
    EXPECT_EQ(read.project.scenario.time_step_count, 5);  // 10:00 to 12:00 UTC
    EXPECT_FLOAT_EQ(read.project.scenario.start_clock_hours, 10.0f);
    // data.txt's whole arc-seconds cannot hold 43.60001 degrees (0.036 arc-seconds over).
    try {
        // -1.25 degrees is exactly 1 degree 15 minutes, so the longitude could be written in whole
        // arc-seconds and the latitude is what has to stop the conversion.
        convert_scenario_file("../scenarios/fine/scenario.toml");
        ADD_FAILURE() << "converted";
    } catch (const InputError& error) {
        EXPECT_NE(std::string(error.what()).find("station.latitude_deg: 43.60001 degrees is not a whole number of arc-seconds"),
                  std::string::npos)
            << error.what();
    }
    EXPECT_FALSE(fs::exists("../scenarios/fine/data.txt"));
}

TEST_F(ScenarioTomlTest, BothFilesRunWhenTheyAgreeAndAreRefusedWhenNot) {
    const std::string folder = copy_shipped("fixed_point", "both");
    // The conversion leaves data.txt in place, so the folder now holds two files that give the
    // same scenario, and that has to be accepted.
    convert_scenario_file(folder + "data.txt");
    const Read both = read_either(folder);
    EXPECT_TRUE(both.project.scenario == read_data(folder).project.scenario);
    const std::string toml = text_of(folder + "scenario.toml");
    // 151 lies inside the span of 65 to 193 that the models take, so it is kept as it is and the
    // two scenarios really differ. If the converted text did not hold "flux = 150.0", replaced
    // would throw and the test would fail here.
    write(folder + "scenario.toml", replaced(toml, "flux = 150.0", "flux = 151.0"));
    try {
        read_either(folder);
        ADD_FAILURE() << "two different scenarios were read";
    } catch (const InputError& error) {
        EXPECT_NE(std::string(error.what()).find("holds both data.txt and scenario.toml, and they give different"),
                  std::string::npos)
            << error.what();
    }
}

// Orbit files: [[satellites]] entries of the kinds navigation, precise and
// tle, several of them, read to the scenario of the same data.txt keywords,
// and converted both ways to it.
const std::string fixed_point_entry =
    "kind = \"fixed_point\"\nlatitude_deg = 0.0\nlongitude_deg = 15.5\naltitude_km = 35786.0";

TEST_F(ScenarioTomlTest, OrbitFileEntriesReadAsTheirKeywordsAndConvertBothWays) {
    struct Case {
        const char* what;
        std::string entries;  // the [[satellites]] entries of scenario.toml
        std::string records;  // the same in data.txt
    };
    // The orbit files named here are never created, so a scenario has to be readable without them,
    // unlike one with a trajectory. In the TLE list 25544 is a number and "07" a text; the quotes
    // have to survive both conversions, or the text would turn into a number.
    const std::vector<Case> cases{
        {"every satellite of a navigation file", "kind = \"navigation\"\nfile = \"brdc.rnx\"",
         "#navigation_file\nbrdc.rnx\n"},
        {"systems and satellites",
         "kind = \"navigation\"\nfile = \"brdc.rnx\"\nsystems = [\"G\", \"E\"]\nsatellites = [\"C21\"]",
         "#navigation_file\nbrdc.rnx\nG E C21\n"},
        {"several files of several kinds",
         "kind = \"precise\"\nfile = \"igs.sp3\"\nsatellites = [\"G05\", \"R07\"]\n\n[[satellites]]\nkind = \"tle\"\n"
         "file = \"sats.tle\"\nsatellites = [25544, \"ISS (ZARYA)\", \"07\"]",
         "#sp3_file\nigs.sp3\nG05 R07\n#tle_file\nsats.tle\n25544 \"ISS (ZARYA)\" \"07\"\n"},
    };
    // These receiver values differ from those of good_links, so the entries written by hand can be
    // compared on the satellites alone, while the converted files are compared as whole records.
    const std::string station = "#receiver\n1\n1\nToulouse\nstatic\n43 36 0 1 26 0 150.0\npattern\n5.0\n"
                                "290.0 0.2 0.0 2.5 3.0\n300.0 2.0 0.5\n0.02 15.0 3.0\n";
    const std::string rest = "#flux_number\n150.0\n#frequency\nL1\n" + station +
                             "#time\nmonday 15 3 2004 10 0 0\nmonday 15 3 2004 12 0 0\n0 30 0\n#UT\n";
    for (const Case& c : cases) {
        const std::string toml = replaced(good_links, fixed_point_entry, c.entries);
        const std::string folder = "../scenarios/orbits/";
        fs::remove_all(folder);
        fs::create_directories(folder);
        write(folder + "data.txt", c.records + rest);
        const Read from_data = read_data(folder);
        ASSERT_TRUE(from_data.project.notes.missing().empty()) << c.what << ": " << from_data.project.notes.missing().front();
        // Without this, a keyword that was not recognised would leave both lists empty, and the
        // comparisons below would pass with nothing read.
        ASSERT_FALSE(from_data.project.scenario.orbit_files.empty()) << c.what;
        // data.txt to scenario.toml, and the one converted back.
        EXPECT_EQ(convert_scenario_file(folder + "data.txt"), folder + "scenario.toml") << c.what;
        // Needed twice over: read_either then sees scenario.toml alone, and the conversion back
        // finds the name data.txt free.
        fs::rename(folder + "data.txt", folder + "data.txt.original");
        const Read from_converted = read_either(folder);
        EXPECT_TRUE(from_converted.project.scenario == from_data.project.scenario) << c.what << ":\n" << text_of(folder + "scenario.toml");
        EXPECT_EQ(convert_scenario_file(folder + "scenario.toml"), folder + "data.txt") << c.what;
        // From here the data.txt made by the second conversion is the one being read. It is
        // deleted in turn before the entries written by hand take its place, so no stage sees two
        // files.
        fs::remove(folder + "scenario.toml");
        EXPECT_TRUE(read_data(folder).project.scenario == from_data.project.scenario) << c.what << ":\n" << text_of(folder + "data.txt");
        // The entries written by hand (in a scenario of another station) read as the keywords do.
        fs::remove(folder + "data.txt");
        write(folder + "scenario.toml", toml);
        const Read from_toml = read_either(folder);
        // The kind is checked beside the list, since the entries have to switch the scenario to
        // orbit files as well as store their names.
        EXPECT_EQ(from_toml.project.scenario.transmitter_kind, TransmitterKind::orbit_files) << c.what;
        EXPECT_EQ(from_toml.project.scenario.orbit_files, from_data.project.scenario.orbit_files) << c.what;
    }
}

TEST_F(ScenarioTomlTest, BadOrbitFileEntriesAreRefusedNamingTheKey) {
    struct Case {
        const char* what;
        std::string entries;
        std::string said;
    };
    // A valid entry for all satellites of a file. The cases that build on it add one bad key or a
    // second entry, so that addition has to be what is refused.
    const std::string nav = "kind = \"navigation\"\nfile = \"brdc.rnx\"";
    // "G" is a system and "G05" a satellite, and each is refused in the other's list. The quote
    // case reaches the reader as the TOML text "A \"B\"", which is valid TOML; it has to be
    // refused because data.txt sets such names in double quotes. Entries of the three file kinds
    // may be combined, but a fixed point or a constellation has to stand alone, so the last pairs
    // count as two entries where one is expected.
    const std::vector<Case> cases{
        {"no file", "kind = \"precise\"", "satellites.file: missing: expected a string"},
        {"an empty file name", "kind = \"precise\"\nfile = \"\"", "satellites.file: expected a file name, found an empty text"},
        {"systems that are not a list", nav + "\nsystems = \"G\"",
         "satellites.systems: expected an array of system letters ([\"G\", \"E\"]), found a string"},
        {"a satellite among the systems", nav + "\nsystems = [\"G05\"]",
         "satellites.systems: expected an array of system letters ([\"G\", \"E\"]), found \"G05\""},
        {"a system among the satellites", nav + "\nsatellites = [\"G\"]",
         "satellites.satellites: expected an array of satellites ([\"G05\", \"E11\"]), found \"G\""},
        {"a satellite as a number", nav + "\nsatellites = [5]",
         "satellites.satellites: expected an array of satellites ([\"G05\", \"E11\"]), found an integer in it"},
        {"an empty list", nav + "\nsystems = []", "satellites.systems: expected an array of system letters"},
        {"a satellite twice", nav + "\nsatellites = [\"E11\", \"E11\"]",
         "satellites.satellites: expected each system or satellite once, found \"E11\" twice"},
        {"systems of a TLE file", "kind = \"tle\"\nfile = \"sats.tle\"\nsystems = [\"G\"]",
         "satellites.systems: unknown key (expected the keys of a tle entry)"},
        {"a quote in a TLE name", "kind = \"tle\"\nfile = \"sats.tle\"\nsatellites = [\"A \\\"B\\\"\"]",
         "satellites.satellites: expected a name without a double quote"},
        {"a navigation file and a fixed point", nav + "\n\n[[satellites]]\n" + fixed_point_entry,
         "satellites: expected one entry (a scenario's transmitters are one constellation, one fixed point or one "
         "trajectory; several only of the kinds \"navigation\", \"precise\" and \"tle\"), found 2"},
        {"two constellations", "kind = \"galileo\"\n\n[[satellites]]\nkind = \"galileo\"",
         "satellites: expected one entry"},
        {"unknown kind", "kind = \"rinex\"\nfile = \"brdc.rnx\"",
         "satellites.kind: expected \"gps\", \"glonass\", \"galileo\", \"navigation\", \"precise\", \"tle\", "
         "\"fixed_point\" or \"trajectory\", found \"rinex\""},
    };
    for (const Case& c : cases) {
        const std::string folder = "../scenarios/bad/";
        fs::create_directories(folder);
        write(folder + "scenario.toml", replaced(good_links, fixed_point_entry, c.entries));
        try {
            read_either(folder);
            ADD_FAILURE() << c.what << ": was read";
        } catch (const InputError& error) {
            const std::string message = error.what();
            // A line number has to be present here but its value is left open, since the entries
            // differ in length.
            EXPECT_TRUE(message.starts_with(folder + "scenario.toml, line ")) << c.what << ": " << message;
            EXPECT_NE(message.find(c.said), std::string::npos) << c.what << ": " << message;
        }
    }
}

}  // namespace
}  // namespace tavo

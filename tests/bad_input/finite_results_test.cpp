// No result file, summary or console of a run holds a NaN or an infinity:
// every shipped project, and scenarios at the edges of what is accepted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/staged_program.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;
using testing::make_project;
using testing::read_file;
using testing::run_program;

// A "nan" or "inf" word in any case, as printf and streams write them.
bool holds_a_non_finite_token(const std::string& text) {
    // A letter on either side rules the word out, so "information" and "Infinite" are let through
    // while "value=+INF" is caught; digits, brackets, underscores and line ends count as borders.
    // Being static, the pattern is compiled once, on the first call, and not for each file
    // scanned.
    static const std::regex token(R"((^|[^A-Za-z])[-+]?(nan|inf)([^A-Za-z]|$))", std::regex::icase);
    return std::regex_search(text, token);
}

void expect_finite_everywhere(const fs::path& project, const testing::ProgramRun& run) {
    EXPECT_FALSE(holds_a_non_finite_token(run.standard_output)) << "console";
    // The iterator does not descend, so files in subfolders of the project are not looked at.
    for (const auto& entry : fs::directory_iterator(project)) {
        const std::string name = entry.path().filename().string();
        // Results are picked by their ending, case included. Another kind of file passes unread,
        // so a new output format has to be added here to be covered.
        if (!name.ends_with(".txt") && !name.ends_with(".wrl") && !name.ends_with(".csv")) continue;
        if (name == "data.txt" || name == "README.md") continue;
        EXPECT_FALSE(holds_a_non_finite_token(read_file(entry.path()))) << name;
    }
}

TEST(FiniteResults, TheTokenFinderSeesNanAndInfinityOnly) {
    struct Case {
        std::string text;
        bool found;
    };
    // The true rows vary the borders: blanks, a sign, "=" before and a line end behind, and the
    // word as the whole text. The false rows hold "inf" followed by another letter, a large but
    // finite number, and ordinary words.
    for (const Case& c : std::vector<Case>{{"  1.00  nan  2.0", true},
                                           {" -inf", true},
                                           {"value=+INF\n", true},
                                           {"NaN", true},
                                           {"information", false},
                                           {"Infinite loop? no: 1.0e+30", false},
                                           {"ground station name : Sao_Luis", false}})
        EXPECT_EQ(holds_a_non_finite_token(c.text), c.found) << c.text;
}

TEST(FiniteResults, EveryShippedProjectRunsWithFiniteNumbers) {
    int projects = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(TAVO_SOURCE_DIR) / "scenarios")) {
        if (!fs::exists(entry.path() / "data.txt")) continue;
        const std::string shipped = entry.path().filename().string();
        SCOPED_TRACE(shipped);
        // A folder of this test's own: the files data.txt names as
        // ../scenarios/NAME/FILE are then found in the project folder.
        const std::string name = "finite_shipped_" + shipped;
        const fs::path project = testing::staged_projects() / name;
        // fs::copy without an overwrite option fails on a file that is already there, and results
        // left by an earlier run would be scanned as if they were new.
        fs::remove_all(project);
        fs::copy(entry.path(), project, fs::copy_options::recursive);
        std::string data = read_file(project / "data.txt");
        const std::string shipped_folder = "../scenarios/" + shipped + "/";
        // Each pass cuts one prefix and searches again from the start: "../scenarios/demo/x.txt"
        // becomes "x.txt". The text gets shorter each time, so the loop ends.
        for (std::size_t at; (at = data.find(shipped_folder)) != std::string::npos;) data.erase(at, shipped_folder.size());
        // The temporary stream is closed at the end of this statement, so the program started next
        // reads the full text.
        std::ofstream(project / "data.txt", std::ios::binary | std::ios::trunc) << data;
        const testing::ProgramRun run = run_program(name, "-d " + name);
        EXPECT_EQ(run.exit_status, 0) << run.standard_error;
        // Warnings also go to standard error, so a shipped project has to run without one.
        EXPECT_EQ(run.standard_error, "");
        expect_finite_everywhere(project, run);
        ++projects;
    }
    // Without this floor, a scenarios folder holding no project would run no case and still pass.
    // It is a lower bound, so adding a project needs no change here.
    EXPECT_GE(projects, 8);
}

// Scenarios at the edges of the accepted ranges.
TEST(FiniteResults, EdgeScenariosRunWithFiniteNumbers) {
    // The line of chip length, DLL bandwidth and correlator spacing is fixed here; the two cases
    // that move it write their receiver out in full.
    const auto station = [](const std::string& position, const std::string& mask, const std::string& loop,
                            const std::string& carrier) {
        return "#receiver\n1\n1\nEdge\nstatic\n" + position + "\npattern\n" + mask + "\n" + loop +
               "\n293.0523 10.0 0.1\n" + carrier + "\n";
    };
    const std::string normal_station = station("-2 -31 0 -44 -18 0 50.0", "10.0", "20.0 0.122 0.0 1.91 2.5", "0.01 10.0 3.0");
    // Steps of one hour across midnight: 22, 23, 0 and 1 h. The block brings its own time
    // reference, #UT.
    const std::string night = "#time\nwednesday 1 1 2020 22 0 0\nthursday 2 1 2020 1 0 0\n1 0 0\n#UT\n#scintillations\n";
    struct Case {
        std::string name, data;
        std::vector<std::pair<std::string, std::string>> files = {};
    };
    // Values sit on the accepted limits or next to them, such as 100 MHz, PLL orders 2 and 9, and
    // elevations of 0, 0.001 and 90. A map axis is start, step and number of points: -90 + 4 * 45
    // = 90 and -180 + 4 * 90 = 180, so the fifth point lands on the limit.
    const std::vector<Case> cases{
        {"carrier_100_mhz", "#fixed_point\n0 -40 35786\n#frequency\nOther\n100\n" + normal_station +
                                "#flux_number\n193\n" + night},
        {"lowest_flux_and_order_2", "#fixed_point\n0 -40 35786\n#frequency\nL1\n" +
                                        station("-2 -31 0 -44 -18 0 50.0", "0.0", "-273.0 0.0 0.0 0.01 0.0",
                                                "0.001 0.01 2.0") +
                                        "#flux_number\n65\n" + night},
        {"high_flux_high_losses", "#power_transmitted\n0.001\n#atmospheric_losses\n100\n#fixed_point\n0 -40 35786\n"
                                  "#frequency\nL1\n" +
                                      station("-2 -31 0 -44 -18 0 50.0", "90.0", "20.0 6.28 0.0 100 100",
                                              "1 1000 9") +
                                      "#flux_number\n400\n" + night},
        // Every station and receiver value at the low, then the high end of its range.
        {"receiver_at_its_lowest", "#fixed_point\n0 -40 35786\n#frequency\nL1\n#receiver\n1\n1\nLow\nstatic\n"
                                   "-2 -31 0 -44 -18 0 -1000\npattern\n0.0\n-273 0 0 0.01 0\n1 0.01 0.001\n"
                                   "0.001 0.01 2\n#flux_number\n65\n" + night},
        {"receiver_at_its_highest", "#power_transmitted\n0.001\n#atmospheric_losses\n100\n#fixed_point\n0 -40 35786\n"
                                    "#frequency\nL1\n#receiver\n1\n1\nHigh\nstatic\n-2 -31 0 -44 -18 0 50000\n"
                                    "pattern\n90\n1000 6.283185 0 100 100\n10000 1000 2\n1 1000 9\n"
                                    "#flux_number\n193\n" + night},
        {"station_at_the_pole", "#galileo\n#frequency\nE1\n" +
                                    station("90 0 0 0 0 0 0", "5.0", "20.0 0.122 0.0 1.91 2.5", "0.01 10.0 3.0") +
                                    "#flux_number\n150\n#time\nsaturday 4 1 2020 22 0 0\nsunday 5 1 2020 2 0 0\n1 0 0\n#SLT\n#scintillations\n"},
        {"directions_at_horizon_and_zenith", "#orbit_trajectory\ntrack.txt\n3\n#frequency\nL1\n" + normal_station +
                                                 "#flux_number\n150\n" + night,
         {{"track.txt", "0 0 400 22.0\n90 0.001 400 22.1\n180 90 400 22.2\n270 45 0 22.3\n"}}},
        {"map_pole_to_pole", "#maps_coordinates\n3\n-90 0 0 45 0 0 5\n-180 0 0 90 0 0 5\n#maps_frequency\n100\n"
                             "#maps_flux_number\n65\n#date\nwednesday 1 1 2020 23 59 59\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "finite_" + c.name;
        const fs::path project = make_project(name, c.data);
        for (const auto& [file, contents] : c.files) std::ofstream(project / file, std::ios::binary) << contents;
        const testing::ProgramRun run = run_program(name, "-d " + name);
        // Standard error is not compared with the empty text here, unlike for the shipped
        // projects: a solar flux of 400 is beyond the 193 the models take, which brings a warning,
        // and the run still ends with status 0.
        EXPECT_EQ(run.exit_status, 0) << run.standard_error;
        expect_finite_everywhere(project, run);
    }
}

}  // namespace
}  // namespace tavo

// Runs that are long, stopped by a signal, started twice on one project, or
// that run out of space: the staged program as its own process.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/run_results.h"
#include "support/staged_program.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;
using testing::make_project;
using testing::read_file;
using testing::read_lines;
using testing::RunningProgram;

std::string station_block() {
    return "#receiver\n1\n1\nToulouse\nstatic\n43 36 0 1 26 0 150.0\nStandard Isotropic Pattern assumed\n5.0\n"
           "20.0 0.122 0.0 1.91 2.5\n293.0523 10.0 0.1\n0.01 10.0 3.0\n";
}

// A transmitter 50 km above the station: every link is seen and its ray is
// short, so that many links make a long run quickly.
std::string fixed_point_scenario(const std::string& time_step) {
    return "#fixed_point\n43.6 1.43 50.0\n#frequency\nL1\n" + station_block() +
           "#flux_number\n150\n#time\nmonday 15 3 2004 0 0 0\nmonday 15 3 2004 23 59 59\n" + time_step + "\n#UT\n";
}

// A trajectory of `points` points 50 km above the station, one second apart:
// one time step of many links, cut into blocks.
fs::path trajectory_project(const std::string& name, int points) {
    const fs::path project = make_project(name, "#orbit_trajectory\npoints.txt\n2\n#frequency\nL1\n" + station_block() +
                                                    "#flux_number\n150\n#time\nmonday 15 3 2004 0 0 0\n"
                                                    "monday 15 3 2004 1 0 0\n0 0 1\n#UT\n");
    std::ofstream points_file(project / "points.txt");
    for (int k = 0; k < points; ++k)
        points_file << 43.6 + 0.001 * (k % 100) << " 1.43 50.0 " << k / 3600.0 << "\n";
    return project;
}

// A world map of `kind` (2 TEC, 3 TEC and scintillations) every 2 degrees:
// 81 latitudes from -80, 180 longitudes from -180, 14 580 points.
fs::path map_project(const std::string& name, int kind) {
    return make_project(name, "#maps_coordinates\n" + std::to_string(kind) +
                                  "\n -80 0 0 2 0 0 81\n -180 0 0 2 0 0 180\n#maps_frequency\n1575.42\n"
                                  "#maps_flux_number\n180\n#date\nmonday 19 3 2001 20 0 0\n");
}
constexpr int map_points = 81 * 180;

std::size_t size_of(const fs::path& file) {
    std::error_code error;
    const auto size = fs::file_size(file, error);
    return error ? 0 : static_cast<std::size_t>(size);
}

// The records of the mean-effects synthesis of a trajectory (R-ML): TEC in
// columns 81 to 87.
std::vector<double> synthesis_tec(const fs::path& project) {
    std::vector<double> tec;
    for (const std::string& line : read_lines(project / "mean_effects_link_budget_synthesis.txt"))
        if (line.size() > 190 && line[4] == '.' && line[0] == ' ') tec.push_back(std::stod(line.substr(80, 7)));
    return tec;
}

// The text files a run writes into its project folder.
std::vector<fs::path> result_texts(const fs::path& project) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(project)) {
        const fs::path& path = entry.path();
        const bool input = path.filename() == "data.txt" || path.filename() == "points.txt";
        if (!input && (path.extension() == ".txt" || path.extension() == ".csv")) files.push_back(path);
    }
    return files;
}

bool ends_with_whole_line(const fs::path& file) {
    const std::string text = read_file(file);
    return text.empty() || text.back() == '\n';
}

TEST(InterruptedRun, StopsAtTheEndOfABlockAndEveryFileSaysSo) {
    struct Case {
        int signal;
        const char* name;
        int exit_status;
    };
    for (const Case& c : {Case{SIGINT, "SIGINT", 130}, Case{SIGTERM, "SIGTERM", 143}}) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("interrupted_") + c.name;
        const int points = 200000;
        const fs::path project = trajectory_project(name, points);
        RunningProgram run(name, {"-d", name, "--threads", "2", "--quiet"});
        // The first block is on disk: the run is computing the next ones.
        ASSERT_TRUE(RunningProgram::wait_until([&] { return size_of(project / "results.csv") > 0; }));
        run.send(c.signal);
        const testing::ProcessEnd end = run.wait();
        ASSERT_EQ(end.exit_status, c.exit_status) << end.standard_error;

        const std::vector<double> tec = synthesis_tec(project);
        ASSERT_FALSE(tec.empty());
        ASSERT_LT(tec.size(), static_cast<std::size_t>(points));
        EXPECT_EQ(tec.size() % 4096, 0u) << "the run stops where a block ends";
        const std::string closing = "run interrupted by " + std::string(c.name) + " after " +
                                    std::to_string(tec.size()) +
                                    " links (0 of 1 time steps): the result files hold the links done\n";
        EXPECT_TRUE(end.standard_output.ends_with(closing)) << end.standard_output;
        for (const char* file : {"history.txt", "Summary.txt"})
            EXPECT_TRUE(read_file(project / file).ends_with(closing)) << file;
        // results.csv: a header, then one row per link written.
        EXPECT_EQ(read_lines(project / "results.csv").size(), tec.size() + 1);
        for (const fs::path& file : result_texts(project)) EXPECT_TRUE(ends_with_whole_line(file)) << file;
        // The summary averages the links done: 14X,F6.2 is the mean TEC.
        double sum = 0;
        for (const double value : tec) sum += value;
        const std::vector<std::string> summary = read_lines(project / "Summary.txt");
        const auto mean_line = std::find_if(summary.begin(), summary.end(), [](const std::string& line) {
            return line.size() > 20 && line.substr(0, 14) == std::string(14, ' ') && line[17] == '.';
        });
        ASSERT_NE(mean_line, summary.end());
        EXPECT_NEAR(std::stod(mean_line->substr(14, 6)), sum / static_cast<double>(tec.size()), 0.0051);
    }
}

TEST(BlockedRun, WritesTheSameFilesWhetherTheNextBlockIsTracedAlongsideOrNot) {
    // Three blocks: on four threads each block is traced while the one before
    // it is written; on one thread the same files come out.
    const int points = 2 * 4096 + 500;
    std::map<std::string, std::string> reference;
    std::string reference_console;
    for (const char* threads : {"1", "4"}) {
        SCOPED_TRACE(threads);
        const std::string name = "blocked";  // the same project folder, whose name the files hold
        const fs::path project = trajectory_project(name, points);
        const testing::ProgramRun run = testing::run_program(name, "-d " + name + " --threads " + threads);
        ASSERT_EQ(run.exit_status, 0) << run.standard_error;
        ASSERT_EQ(synthesis_tec(project).size(), static_cast<std::size_t>(points));
        std::map<std::string, std::string> files = testing::results_without_timing(project);
        const std::string console = testing::console_without_timing(run.standard_output);
        fs::remove_all(project);
        if (reference.empty()) {
            reference = std::move(files);
            reference_console = console;
            continue;
        }
        EXPECT_TRUE(console == reference_console) << "the console differs";
        ASSERT_EQ(files.size(), reference.size());
        for (const auto& [file, text] : files) EXPECT_TRUE(text == reference[file]) << file << " differs";
    }
}

TEST(SharedProject, ASecondRunRefusesAtOnceAndTheFirstKeepsItsFiles) {
    const std::string name = "shared_project";
    const fs::path project = trajectory_project(name, 200000);
    RunningProgram first(name + "_first", {"-d", name, "--threads", "2", "--quiet"});
    ASSERT_TRUE(RunningProgram::wait_until([&] { return size_of(project / "results.csv") > 0; }));
    const std::size_t synthesis_before = size_of(project / "mean_effects_link_budget_synthesis.txt");

    const testing::ProgramRun second = testing::run_program(name + "_second", "-d " + name + " --quiet");
    EXPECT_EQ(second.exit_status, 1);
    EXPECT_EQ(second.standard_error, "tavo: ../scenarios/" + name +
                                         "/: the project folder is in use by another run (process " +
                                         std::to_string(first.pid()) + ", which holds its lock file tavo.lock)\n");
    EXPECT_EQ(second.standard_output, "") << "the second run wrote nothing";
    EXPECT_GE(size_of(project / "mean_effects_link_budget_synthesis.txt"), synthesis_before);

    first.send(SIGTERM);
    const testing::ProcessEnd end = first.wait();
    EXPECT_EQ(end.exit_status, 143) << end.standard_error;
    for (const fs::path& file : result_texts(project))
        EXPECT_EQ(read_file(file).find('\0'), std::string::npos) << file;
    EXPECT_EQ(synthesis_tec(project).size() + 1, read_lines(project / "results.csv").size());
    // Once the first has ended, the project can be run again.
    fs::remove(project / "results.csv");
    RunningProgram third(name + "_third", {"-d", name, "--threads", "2", "--quiet"});
    ASSERT_TRUE(RunningProgram::wait_until([&] { return size_of(project / "results.csv") > 0; }));
    third.send(SIGTERM);
    EXPECT_EQ(third.wait().exit_status, 143);
}

// The disk fills in the middle of a run (a file reaches the size limit, which
// raises SIGXFSZ: the run reports the write as on a full disk instead of
// ending on the signal): the earlier run's files come back whole, and no file
// of the failed run stays.
TEST(FullDisk, AFailedWriteNamesTheFileAndTheReasonAndPutsTheEarlierResultsBack) {
    struct Case {
        std::string name;
        fs::path (*project)(const std::string& name);
    };
    const Case cases[] = {
        {"full_disk", [](const std::string& name) { return trajectory_project(name, 20000); }},
        // A TEC map of 14 580 points: a megabyte of synthesis records.
        {"full_disk_map", [](const std::string& name) { return map_project(name, 2); }},
    };
    const rlim_t limit = 300000;  // bytes a file may hold
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path project = c.project(c.name);
        const testing::ProgramRun earlier =
            testing::run_program(c.name + "_earlier", "-d " + c.name + " --threads 2 --quiet");
        ASSERT_EQ(earlier.exit_status, 0) << earlier.standard_error;
        const std::map<std::string, std::string> before = testing::folder_snapshot(project);
        ASSERT_TRUE(std::any_of(before.begin(), before.end(),
                                [&](const auto& file) { return file.second.size() > limit; }))
            << "the run must fail in the middle";
        RunningProgram run(c.name, {"-d", c.name, "--threads", "2", "--quiet"}, limit);
        const testing::ProcessEnd end = run.wait();
        EXPECT_EQ(end.ending_signal, 0) << "ended by signal " << end.ending_signal;
        EXPECT_EQ(end.exit_status, 1);
        EXPECT_TRUE(end.standard_error.starts_with("tavo: ../scenarios/" + c.name + "/")) << end.standard_error;
        EXPECT_NE(end.standard_error.find(": write failed (File too large)\n"), std::string::npos)
            << end.standard_error;
        EXPECT_TRUE(testing::folder_snapshot(project) == before) << "the earlier results changed";
    }
}

// A run killed outright cannot put anything back: the files of the run
// before wait in tavo.old beside its partial ones, and the next run that
// fails puts them back; the next that ends leaves only its own.
TEST(KilledRun, TheRunAfterItFindsTheFilesOfTheRunBefore) {
    const std::string name = "killed_run";
    const fs::path project = trajectory_project(name, 2000);
    ASSERT_EQ(testing::run_program(name + "_earlier", "-d " + name + " --quiet").exit_status, 0);
    const std::map<std::string, std::string> earlier = testing::folder_snapshot(project);
    std::ofstream points_file(project / "points.txt");
    for (int k = 0; k < 200000; ++k) points_file << 43.6 + 0.001 * (k % 100) << " 1.43 50.0 " << k / 3600.0 << "\n";
    points_file.close();
    std::map<std::string, std::string> expected = earlier;
    expected["points.txt"] = read_file(project / "points.txt");

    // Its own results.csv has its first block once the earlier one is aside.
    const auto writing = [&] { return fs::exists(project / "tavo.old") && size_of(project / "results.csv") > 0; };
    RunningProgram killed(name + "_killed", {"-d", name, "--threads", "2", "--quiet"});
    ASSERT_TRUE(RunningProgram::wait_until(writing));
    killed.send(SIGKILL);
    killed.wait();
    ASSERT_TRUE(fs::is_directory(project / "tavo.old"));

    RunningProgram failing(name + "_failing", {"-d", name, "--threads", "2", "--quiet"}, 300000);
    const testing::ProcessEnd end = failing.wait();
    EXPECT_EQ(end.exit_status, 1) << end.standard_error;
    EXPECT_TRUE(testing::folder_snapshot(project) == expected) << "the files of the run before the killed one";

    RunningProgram killed_again(name + "_killed_again", {"-d", name, "--threads", "2", "--quiet"});
    ASSERT_TRUE(RunningProgram::wait_until(writing));
    killed_again.send(SIGKILL);
    killed_again.wait();
    fs::remove(project / "points.txt");
    std::ofstream(project / "points.txt") << "43.6 1.43 50.0 0.0\n";
    ASSERT_EQ(testing::run_program(name + "_ended", "-d " + name + " --quiet").exit_status, 0);
    EXPECT_FALSE(fs::exists(project / "tavo.old"));
    EXPECT_FALSE(fs::exists(project / "tavo.discarded"));
    EXPECT_EQ(read_lines(project / "results.csv").size(), 2u) << "the one link of the run that ended";
}

// A GPS constellation seen above the mask angle `mask` (degrees) from
// Toulouse, a day at steps of `time_step`.
std::string constellation_scenario(const std::string& time_step, const std::string& mask) {
    return std::string("#gps\nalmanac.txt\n#frequency\nL1\n") +
           "#receiver\n1\n1\nToulouse\nstatic\n43 36 0 1 26 0 150.0\nStandard Isotropic Pattern assumed\n" + mask +
           "\n20.0 0.122 0.0 1.91 2.5\n293.0523 10.0 0.1\n0.01 10.0 3.0\n"
           "#flux_number\n150\n#time\nfriday 3 1 2020 0 0 0\nfriday 3 1 2020 23 59 59\n" +
           time_step + "\n#UT\n";
}

// Behind a mask of 90 degrees every satellite of every step is set up, none
// is traced.
std::string hidden_constellation_scenario(const std::string& /*name*/, const std::string& time_step) {
    return constellation_scenario(time_step, "90.0");
}

// Most satellites of a step are out of view and write no record: the closing
// line counts the links written, one row of results.csv each.
TEST(InterruptedRun, CountsTheLinksWrittenNotThoseOutOfView) {
    const std::string name = "interrupted_constellation";
    const fs::path project = make_project(name, constellation_scenario("0 0 1", "5.0"), {"scenarios/gps/almanac.txt"});
    RunningProgram run(name, {"-d", name, "--threads", "2", "--quiet"});
    ASSERT_TRUE(RunningProgram::wait_until([&] { return size_of(project / "results.csv") > 0; }));
    run.send(SIGINT);
    const testing::ProcessEnd end = run.wait();
    ASSERT_EQ(end.exit_status, 130) << end.standard_error;
    const std::size_t rows = read_lines(project / "results.csv").size() - 1;
    ASSERT_GT(rows, 0u);
    const std::string closing = "run interrupted by SIGINT after " + std::to_string(rows) + " links (";
    EXPECT_NE(end.standard_output.find(closing), std::string::npos) << end.standard_output.substr(
        end.standard_output.size() - std::min<std::size_t>(end.standard_output.size(), 300));
    EXPECT_NE(read_file(project / "history.txt").find(closing), std::string::npos);
    EXPECT_NE(read_file(project / "Summary.txt").find(closing), std::string::npos);
}

// The latitude and longitude of every record of a map's synthesis file (UT,
// LT, latitude, longitude and two values), in file order.
std::vector<std::pair<double, double>> map_synthesis_places(const fs::path& project,
                                                            const char* file = "mean_effects_link_budget_synthesis.txt") {
    std::vector<std::pair<double, double>> places;
    for (const std::string& line : read_lines(project / file)) {
        std::istringstream fields(line);
        double ut = 0, local_time = 0, latitude = 0, longitude = 0, tec = 0, rotation = 0;
        if (fields >> ut >> local_time >> latitude >> longitude >> tec >> rotation)
            places.emplace_back(latitude, longitude);
    }
    return places;
}

// A map run stopped by a signal stops at its next point: its synthesis files
// hold the first points of the grid in order, no map is written, every text
// file ends with the line that says so, and the folder is free again. Under
// mpirun (which passes SIGTERM on to every process, then kills them) the
// processes stop together and the line reaches the files before the kill.
TEST(InterruptedMapRun, StopsAtTheNextPointAndEveryFileSaysSo) {
    struct Case {
        std::string label;
        int signal;
        const char* name;
        int exit_status;  // of the program; mpirun reports its own
        std::vector<std::string> launcher;
    };
    std::vector<Case> cases{{"map_interrupted_SIGINT", SIGINT, "SIGINT", 130, {}},
                            {"map_interrupted_SIGTERM", SIGTERM, "SIGTERM", 143, {}}};
#ifdef TAVO_MPIEXEC
    std::vector<std::string> mpirun{TAVO_MPIEXEC, "--oversubscribe"};
    if (geteuid() == 0) mpirun.push_back("--allow-run-as-root");
    for (const char* word : {"-x", "ASAN_OPTIONS=detect_leaks=0", "-n", "3"}) mpirun.push_back(word);
    cases.push_back({"map_interrupted_mpirun", SIGTERM, "SIGTERM", -1, mpirun});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path project = map_project(c.label, 3);
        RunningProgram run(c.label, {"-d", c.label, "--threads", "2", "--quiet"}, std::nullopt, c.launcher);
        // The first points are on disk: the run is computing the next ones.
        ASSERT_TRUE(RunningProgram::wait_until(
            [&] { return size_of(project / "mean_effects_link_budget_synthesis.txt") > 0; }));
        run.send(c.signal);
        const testing::ProcessEnd end = run.wait();
        if (c.exit_status >= 0) EXPECT_EQ(end.exit_status, c.exit_status) << end.standard_error;
        else EXPECT_NE(end.exit_status, 0) << end.standard_error;

        const std::vector<std::pair<double, double>> places = map_synthesis_places(project);
        ASSERT_FALSE(places.empty());
        ASSERT_LT(places.size(), static_cast<std::size_t>(map_points));
        for (std::size_t k = 0; k < places.size(); ++k) {
            const double latitude = -80.0 + 2.0 * static_cast<double>(k / 180), longitude = -180.0 + 2.0 * static_cast<double>(k % 180);
            ASSERT_NEAR(places[k].first, latitude, 0.006) << "record " << k + 1;
            ASSERT_NEAR(places[k].second, longitude, 0.006) << "record " << k + 1;
        }
        const std::string closing = "run interrupted by " + std::string(c.name) + " after " +
                                    std::to_string(places.size()) + " of " + std::to_string(map_points) +
                                    " map points: the synthesis files hold the points done, no map was written\n";
        for (const char* file : {"history.txt", "Summary.txt"})
            EXPECT_TRUE(read_file(project / file).ends_with(closing)) << file << ":\n" << read_file(project / file);
        EXPECT_TRUE(end.standard_output.ends_with(closing)) << end.standard_output;
        EXPECT_EQ(map_synthesis_places(project, "scintillations_synthesis.txt"), places)
            << "the two synthesis files hold the same points";
        for (const char* map : {"TEC map.txt", "TEC_map.wrl", "phase_scint map.txt", "s4 map.txt", "S4_map.wrl",
                                "maps.nc", "TEC_map.png"})
            EXPECT_FALSE(fs::exists(project / map)) << map;
        for (const fs::path& file : result_texts(project)) EXPECT_TRUE(ends_with_whole_line(file)) << file;
        EXPECT_EQ(read_file(project / "tavo.lock"), "") << "the lock is released";
        fs::remove_all(project);
    }
}

TEST(LongRun, PeakMemoryDoesNotGrowWithTheNumberOfTimeSteps) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer holds freed memory back: the peak grows with every allocation";
#endif
    struct Case {
        std::string name;
        std::string (*scenario)(const std::string& name, const std::string& time_step);
        std::vector<std::string> files;
    };
    const Case cases[] = {
        // 86400 and 2880 links set up, none traced.
        {"long_run_constellation", hidden_constellation_scenario, {"scenarios/gps/almanac.txt"}},
        // 86400 and 2880 links traced, written, averaged and plotted.
        {"long_run_fixed_point", [](const std::string&, const std::string& step) { return fixed_point_scenario(step); },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 24 hours at 1 s and at 30 s steps.
        long peak_kb[2] = {0, 0};
        const char* steps[2] = {"0 0 1", "0 0 30"};
        for (int k = 0; k < 2; ++k) {
            const std::string name = c.name + (k == 0 ? "_1s" : "_30s");
            make_project(name, c.scenario(name, steps[k]), c.files);
            RunningProgram run(name, {"-d", name, "--threads", "4", "--quiet"});
            const testing::ProcessEnd end = run.wait();
            ASSERT_EQ(end.exit_status, 0) << end.standard_error;
            peak_kb[k] = end.peak_memory_kb;
        }
        RecordProperty(c.name + "_peak_kb_1s", static_cast<int>(peak_kb[0]));
        RecordProperty(c.name + "_peak_kb_30s", static_cast<int>(peak_kb[1]));
        EXPECT_LT(peak_kb[0], 2 * peak_kb[1]) << "1 s steps: " << peak_kb[0] << " KB, 30 s steps: " << peak_kb[1]
                                              << " KB";
    }
}

}  // namespace
}  // namespace tavo

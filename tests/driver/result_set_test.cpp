// The set of result files a run leaves in its project folder: a run that
// fails leaves the files of the run before whole, a run that ends leaves
// only its own, and no file is written through a link.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "driver/result_files.h"
#include "support/run_results.h"
#include "support/staged_program.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;
using testing::folder_snapshot;
using testing::read_file;
using testing::run_program;

TEST(ResultFileNames, AreTheNamesARunWritesAndNoOther) {
    for (const char* name : {"history.txt", "Summary.txt", "results.csv", "maps.nc", "TEC map.txt", "S4_map.wrl",
                             "phase_map.png", "Sao_Luis_1_1_2020_prn_10_freq_1575_mean_effects.txt",
                             "Sao_Luis_1_1_2020_prn_10_freq_1575_scintillations.txt",
                             "_3_1_2020_prn_7_freq_1602_mean_effects.txt",
                             "Sao_Luis_1_1_2020_tec.png", "Sao_Luis_1_1_2020_scintillation.png"})
        EXPECT_TRUE(is_result_file_name(name)) << name;
    for (const char* name : {"data.txt", "data.txt.bak", "tavo.lock", "console.txt", "points.txt", "notes.txt",
                             "almanac_week0038_2020.txt", "history.txt.orig", "Sao_Luis_prn_10_mean_effects.txt",
                             "photo_tec.png", "Sao_Luis_1_1_2020_tec.png.old"})
        EXPECT_FALSE(is_result_file_name(name)) << name;
}

const std::string demo_almanac = "scenarios/demo/almanac_week0038_2020.txt";

// The demo's scenario, naming the copy of its almanac in the project folder
// (other tests may stage the demo meanwhile).
std::string demo_data() {
    std::string data = read_file(fs::path(TAVO_SOURCE_DIR) / "scenarios" / "demo" / "data.txt");
    const std::string shipped = "../scenarios/demo/almanac_week0038_2020.txt";
    const std::size_t at = data.find(shipped);
    if (at != std::string::npos) data.replace(at, shipped.size(), "almanac_week0038_2020.txt");
    return data;
}

// The demo, run once to have the files of a run before, then `change` made
// to the project before it is run again.
struct Rerun {
    const char* name;
    std::function<void(const fs::path& project)> change;
    int exit_status;
    const char* message;  // on standard error, for a run that fails
};

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// A failed rerun of the demo leaves every file of the run before as it was
// (and creates nothing), whatever stopped it.
TEST(FailedRerun, LeavesTheFilesOfTheRunBeforeWhole) {
    const std::string outside = (fs::path(TAVO_TEST_WORK_DIR) / "result_set_outside.txt").string();
    const std::vector<Rerun> reruns{
        {"flux_typo",
         [](const fs::path& project) {
             std::ofstream(project / "data.txt", std::ios::binary)
                 << replaced(demo_data(), "#flux_number\n180.0\n", "#flux_number\n18O.0\n");
         },
         1, "data.txt, line 26: expected the solar flux F10.7, found \"18O.0\""},
        {"read_only_results",
         [](const fs::path& project) { ::chmod((project / "results.csv").c_str(), 0444); }, 1,
         "results.csv: the result file is read-only; a run replaces it (make it writable or move it away)"},
        {"lock_file_linked",
         [outside](const fs::path& project) {
             fs::remove(outside);
             fs::create_symlink(outside, project / "tavo.lock");
         },
         1, "tavo.lock: the lock file is a symbolic link; a run writes no file through a link (remove it)"},
    };
    for (const Rerun& rerun : reruns) {
        SCOPED_TRACE(rerun.name);
        const std::string name = std::string("result_set_") + rerun.name;
        const fs::path project = testing::make_project(name, demo_data(), {demo_almanac});
        const testing::ProgramRun first = run_program(name + "_first", "-d " + name + " --quiet");
        ASSERT_EQ(first.exit_status, 0) << first.standard_error;
        fs::remove(project / "tavo.lock");
        rerun.change(project);
        std::map<std::string, std::string> before = folder_snapshot(project);
        const testing::ProgramRun run = run_program(name, "-d " + name + " --quiet");
        EXPECT_EQ(run.exit_status, rerun.exit_status) << run.standard_error;
        EXPECT_NE(run.standard_error.find(rerun.message), std::string::npos) << run.standard_error;
        EXPECT_TRUE(folder_snapshot(project) == before) << "the files of the run before changed";
        EXPECT_FALSE(fs::exists(fs::symlink_status(outside))) << "a link was written through";
    }
}

// A rerun that ends leaves its own result files and no other: none of an
// earlier run it did not write again, a user's file untouched, a link in the
// place of a result file replaced (its target untouched, a dangling link's
// target not created).
TEST(EndedRerun, LeavesItsOwnFilesAndTheUsersOnly) {
    const fs::path outside = fs::path(TAVO_TEST_WORK_DIR) / "result_set_linked_target.txt";
    const fs::path nowhere = fs::path(TAVO_TEST_WORK_DIR) / "result_set_dangling_target.txt";
    const std::string shortened = replaced(demo_data(), "wednesday 1 1 2020 23 45 0", "wednesday 1 1 2020 21 30 0");
    ASSERT_NE(shortened, demo_data());
    // The files of the shortened run alone, in the same folder (the files name it).
    const fs::path first = testing::make_project("result_set_rerun", shortened, {demo_almanac});
    const testing::ProgramRun alone = run_program("result_set_rerun", "-d result_set_rerun --quiet");
    ASSERT_EQ(alone.exit_status, 0) << alone.standard_error;
    std::map<std::string, std::string> expected;
    for (const auto& [file, text] : testing::results_without_timing(first))
        if (file != "tavo.lock") expected[file] = text;

    const fs::path project = testing::make_project("result_set_rerun", demo_data(), {demo_almanac});
    const testing::ProgramRun full = run_program("result_set_full", "-d result_set_rerun --quiet");
    ASSERT_EQ(full.exit_status, 0) << full.standard_error;
    std::ofstream(project / "data.txt", std::ios::binary) << shortened;
    std::ofstream(project / "notes.txt") << "the user's\n";
    std::ofstream(outside) << "not the program's\n";
    fs::remove(nowhere);
    fs::remove(project / "history.txt");
    fs::create_symlink(outside, project / "history.txt");
    fs::remove(project / "results.csv");
    fs::create_symlink(nowhere, project / "results.csv");
    const testing::ProgramRun run = run_program("result_set_shortened", "-d result_set_rerun --quiet");
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;

    expected["notes.txt"] = "the user's\n";
    std::map<std::string, std::string> left;
    for (const auto& [file, text] : testing::results_without_timing(project))
        if (file != "tavo.lock") left[file] = text;
    EXPECT_EQ(left.size(), expected.size()) << "stale or missing files";
    for (const auto& [file, text] : expected) {
        ASSERT_TRUE(left.contains(file)) << file << " is missing";
        EXPECT_TRUE(left[file] == text) << file << " differs from the shortened run's";
    }
    for (const char* file : {"history.txt", "results.csv"})
        EXPECT_FALSE(fs::is_symlink(project / file)) << file << " is still a link";
    EXPECT_EQ(read_file(outside), "not the program's\n");
    EXPECT_FALSE(fs::exists(nowhere));
}

}  // namespace
}  // namespace tavo

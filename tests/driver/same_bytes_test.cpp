// The shipped world map and demo give the same files whatever the program
// keeps between density queries and however many threads compute: the runs
// that keep one profile on one thread are the reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/run_results.h"
#include "support/staged_program.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;

// A fresh copy of the shipped project `name` among the test projects, under
// its own name: its data.txt names its files as ../scenarios/NAME/...
// `more` is added to its data.txt.
fs::path shipped_project(const std::string& name, const std::string& more = "") {
    const fs::path shipped = fs::path("scenarios") / name;
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(fs::path(TAVO_SOURCE_DIR) / shipped))
        if (entry.path().filename() != "data.txt") files.push_back((shipped / entry.path().filename()).string());
    return testing::make_project(name, testing::read_file(fs::path(TAVO_SOURCE_DIR) / shipped / "data.txt") + more,
                                 files);
}

TEST(ShippedProjects, SameFilesWithOneOrManyRecentProfilesOnOneOrFourThreads) {
    struct Settings {
        const char* recent_profiles;
        const char* threads;
    };
    // The first is the reference.
    const Settings runs[] = {{"1", "1"}, {"8", "1"}, {"1", "4"}, {"8", "4"}, {"16", "4"}, {"64", "4"}};
    for (const std::string project : {"world_map", "demo"}) {
        std::map<std::string, std::string> reference_files;
        std::string reference_console;
        for (const Settings& settings : runs) {
            const std::string arguments = std::string("-d ") + project + " --threads " + settings.threads +
                                          " --recent-profiles " + settings.recent_profiles;
            const fs::path folder = shipped_project(project);
            const testing::ProgramRun run = testing::run_program(project + "_same_bytes", arguments);
            ASSERT_EQ(run.exit_status, 0) << arguments << "\n" << run.standard_error;
            const std::map<std::string, std::string> files = testing::results_without_timing(folder);
            const std::string console = testing::console_without_timing(run.standard_output);
            if (&settings == &runs[0]) {
                reference_files = files;
                reference_console = console;
                continue;
            }
            EXPECT_TRUE(console == reference_console) << arguments << ": the console differs";
            ASSERT_EQ(files.size(), reference_files.size()) << arguments;
            for (const auto& [name, text] : files)
                EXPECT_TRUE(text == reference_files[name]) << arguments << ": " << name << " differs";
        }
        // The runs wrote their result files, not only the run log.
        EXPECT_GT(reference_files.size(), 5u) << project;
    }
}

TEST(ShippedProjects, EveryLinkKeepsItsScreensOnOneOrFourThreads) {
    // The seeds of a link's realisations follow from the link alone: which
    // thread traces it, and in which order, changes nothing.
    std::map<std::string, std::string> reference_files;
    for (const char* threads : {"1", "4"}) {
        const fs::path folder = shipped_project("demo", "#screen_realisations\n3\n");
        const std::string arguments = std::string("-d demo --quiet --threads ") + threads;
        const testing::ProgramRun run = testing::run_program("demo_realisations_same_bytes", arguments);
        ASSERT_EQ(run.exit_status, 0) << arguments << "\n" << run.standard_error;
        const std::map<std::string, std::string> files = testing::results_without_timing(folder);
        ASSERT_NE(files.find("results.csv"), files.end());
        ASSERT_NE(files.at("results.csv").find(",s4_spread,"), std::string::npos);
        if (reference_files.empty()) {
            reference_files = files;
            continue;
        }
        ASSERT_EQ(files.size(), reference_files.size()) << arguments;
        for (const auto& [name, text] : files)
            EXPECT_TRUE(text == reference_files[name]) << arguments << ": " << name << " differs";
    }
}

TEST(ShippedProjects, ScintillationSeriesKeepTheirBytesOnOneOrFourThreads) {
    // A series is made from its link's own screens: the same bytes, NetCDF
    // and CSV, whichever thread traced the link.
    std::map<std::string, std::string> reference_files;
    for (const char* threads : {"1", "4"}) {
        const fs::path folder = shipped_project("demo", "#scintillation_series\n20. 100. 1\n23.5\n");
        const std::string arguments = std::string("-d demo --quiet --threads ") + threads;
        const testing::ProgramRun run = testing::run_program("demo_series_same_bytes", arguments);
        ASSERT_EQ(run.exit_status, 0) << arguments << "\n" << run.standard_error;
        std::map<std::string, std::string> series;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().starts_with("series_"))
                series[entry.path().filename().string()] = testing::read_file(entry.path());
        // The demo sees 12 satellites at 23:30 UT, each with its NetCDF and CSV files.
        ASSERT_EQ(series.size(), 24u) << arguments;
        const auto csv = series.find("series_Sao_Luis_gps11_2020-01-01T233000Z.csv");
        ASSERT_NE(csv, series.end()) << arguments;
        EXPECT_EQ(std::count(csv->second.begin(), csv->second.end(), '\n'), 2002) << "header and 0 to 20 s at 100 Hz";
        if (reference_files.empty()) {
            reference_files = series;
            continue;
        }
        for (const auto& [name, bytes] : series)
            EXPECT_TRUE(bytes == reference_files[name]) << arguments << ": " << name << " differs";
    }
}

}  // namespace
}  // namespace tavo

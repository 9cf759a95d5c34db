// Every shipped project, converted with tavo --convert to scenario.toml and
// run from it alone, writes the same files as its run from data.txt.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/run_results.h"
#include "support/staged_program.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;

// A fresh copy of the shipped project `name` under its own name (its files
// are named as ../scenarios/NAME/...).
fs::path shipped_project(const std::string& name) {
    const fs::path shipped = fs::path("scenarios") / name;
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(fs::path(TAVO_SOURCE_DIR) / shipped))
        if (entry.path().filename() != "data.txt") files.push_back((shipped / entry.path().filename()).string());
    return testing::make_project(name, testing::read_file(fs::path(TAVO_SOURCE_DIR) / shipped / "data.txt"), files);
}

TEST(ScenarioTomlRuns, EveryShippedProjectGivesTheSameFilesFromItsScenarioToml) {
    for (const std::string name : {"demo", "fixed_point", "galileo", "glonass", "gps", "tec_map", "trajectory", "world_map"}) {
        const fs::path from_data = shipped_project(name);
        const testing::ProgramRun data_run = testing::run_program(name + "_from_data", "-d " + name + " --threads 4");
        ASSERT_EQ(data_run.exit_status, 0) << name << "\n" << data_run.standard_error;

        // The converted file alone in a project of its own.
        const std::string toml_name = name + "_from_toml";
        const fs::path from_toml = testing::staged_projects() / toml_name;
        fs::remove_all(from_toml);
        fs::create_directories(from_toml);
        const fs::path converted = testing::staged_projects() / (name + "_converted");
        fs::remove_all(converted);
        fs::create_directories(converted);
        fs::copy_file(fs::path(TAVO_SOURCE_DIR) / "scenarios" / name / "data.txt", converted / "data.txt");
        const testing::ProgramRun convert =
            testing::run_program(name + "_convert", "--convert ../scenarios/" + name + "_converted/data.txt");
        ASSERT_EQ(convert.exit_status, 0) << name << "\n" << convert.standard_error;
        EXPECT_EQ(convert.standard_output, "../scenarios/" + name + "_converted/scenario.toml written\n") << name;
        fs::copy_file(converted / "scenario.toml", from_toml / "scenario.toml");
        const testing::ProgramRun toml_run = testing::run_program(name + "_from_toml", "-d " + toml_name + " --threads 4");
        ASSERT_EQ(toml_run.exit_status, 0) << name << "\n" << toml_run.standard_error;

        std::map<std::string, std::string> data_files = testing::results_without_timing(from_data);
        std::map<std::string, std::string> toml_files = testing::results_without_timing(from_toml);
        data_files.erase("data.txt");
        toml_files.erase("scenario.toml");
        for (const auto& entry : fs::directory_iterator(fs::path(TAVO_SOURCE_DIR) / "scenarios" / name))
            data_files.erase(entry.path().filename().string());  // the almanac, the trajectory, the README
        EXPECT_GT(data_files.size(), 3u) << name << ": the run wrote its result files";
        ASSERT_EQ(toml_files.size(), data_files.size()) << name;
        for (const auto& [file, text] : data_files)
            EXPECT_TRUE(toml_files[file] == text) << name << ": " << file << " differs";
        // The console names the file read, and is otherwise the same.
        EXPECT_NE(toml_run.standard_output.find("../scenarios/" + toml_name + "/scenario.toml\n"), std::string::npos)
            << name;
    }
}

}  // namespace
}  // namespace tavo

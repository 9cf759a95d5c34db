// Every shipped project, converted with tavo --convert to scenario.toml and
// run from it alone, writes the same files as its run from data.txt.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/run_results.h"
#include "support/staged_program.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;

// The shipped project `name`'s data.txt: it names its files from its own folder,
// so a copy beside copies of them runs as the shipped one does.
std::string data_of(const std::string& name) {
    return testing::read_file(fs::path(TAVO_SOURCE_DIR) / "scenarios" / name / "data.txt");
}

// The shipped project's files besides data.txt, as repository paths.
std::vector<std::string> shipped_files(const std::string& name) {
    const fs::path shipped = fs::path("scenarios") / name;
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(fs::path(TAVO_SOURCE_DIR) / shipped))
        if (entry.path().filename() != "data.txt") files.push_back((shipped / entry.path().filename()).string());
    return files;
}

// A fresh copy of the shipped project `name` as `as`.
fs::path shipped_project(const std::string& name, const std::string& as) {
    return testing::make_project(as, data_of(name), shipped_files(name));
}

TEST(ScenarioTomlRuns, EveryShippedProjectGivesTheSameFilesFromItsScenarioToml) {
    for (const std::string name : {"demo", "fixed_point", "galileo", "glonass", "gps", "tec_map", "trajectory", "world_map"}) {
        const std::string data_name = name + "_via_data";
        const fs::path from_data = shipped_project(name, data_name);
        const testing::ProgramRun data_run = testing::run_program(name + "_from_data", "-d " + data_name + " --threads 4");
        ASSERT_EQ(data_run.exit_status, 0) << name << "\n" << data_run.standard_error;

        // The converted file in a project of its own, beside copies of the files it names.
        const std::string toml_name = name + "_from_toml";
        const fs::path from_toml = testing::make_project(toml_name, "", shipped_files(name));
        fs::remove(from_toml / "data.txt");
        const fs::path converted = shipped_project(name, name + "_converted");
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
        for (const auto& entry : fs::directory_iterator(fs::path(TAVO_SOURCE_DIR) / "scenarios" / name)) {
            data_files.erase(entry.path().filename().string());  // the almanac, the trajectory, the README
            toml_files.erase(entry.path().filename().string());
        }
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

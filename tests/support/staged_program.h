// Runs the staged program as a user would, from the tests' own program folder
// (links to the staged programs and data), on a project of the tests' own.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tavo::testing {

struct ProgramRun {
    int exit_status = -1;
    std::string standard_output;
    std::string standard_error;
};

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline std::vector<std::string> read_lines(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

// The tests' projects folder, beside their program folder: a run started there
// finds "-d NAME" in staged_projects() / NAME.
inline std::filesystem::path staged_projects() {
    return std::filesystem::path(TAVO_TEST_STAGE_BIN).parent_path() / "scenarios";
}

// A fresh project `name` under staged_projects() holding `data` as data.txt and
// copies of `files` (paths relative to the repository).
inline std::filesystem::path make_project(const std::string& name, const std::string& data,
                                          const std::vector<std::string>& files = {}) {
    const std::filesystem::path folder = staged_projects() / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "data.txt", std::ios::binary) << data;
    for (const std::string& file : files)
        std::filesystem::copy_file(std::filesystem::path(TAVO_SOURCE_DIR) / file,
                                   folder / std::filesystem::path(file).filename());
    return folder;
}

// Runs `program arguments` with the working folder `folder` (the staged
// program folder of the tests by default), standard input from `input`; `label` names the
// files that capture the run.
inline ProgramRun run_program(const std::string& label, const std::string& arguments, const std::string& input = "",
                              const std::filesystem::path& folder = TAVO_TEST_STAGE_BIN,
                              const std::string& program = "./tavo") {
    const std::filesystem::path captures = std::filesystem::path(TAVO_TEST_WORK_DIR) / "runs";
    std::filesystem::create_directories(captures);
    const std::string stem = (captures / label).string();
    std::ofstream(stem + ".in", std::ios::binary) << input;
    const std::string command = "cd '" + folder.string() + "' && " + program + " " + arguments + " < '" + stem +
                                ".in' > '" + stem + ".out' 2> '" + stem + ".err'";
    const int status = std::system(command.c_str());
    ProgramRun run;
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.standard_output = read_file(stem + ".out");
    run.standard_error = read_file(stem + ".err");
    return run;
}

}  // namespace tavo::testing

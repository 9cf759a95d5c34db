// Runs the staged program as a user would, from the tests' own program folder
// (links to the staged programs and data), on a project of the tests' own.
#pragma once

#include <algorithm>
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

// The tests name their projects by the folders beside their program folder:
// "-d NAME" (a bare name) becomes "-d ../scenarios/NAME", the path that names
// that folder (the bare name alone runs it too, with a note of the older form).
inline std::vector<std::string> with_project_paths(std::vector<std::string> words) {
    for (std::size_t k = 0; k + 1 < words.size(); ++k)
        if (words[k] == "-d" && !words[k + 1].empty() && words[k + 1].find('/') == std::string::npos)
            words[k + 1] = "../scenarios/" + words[k + 1];
    return words;
}
inline std::string with_project_paths(std::string arguments) {
    // Word by word, in place: quoting and spacing elsewhere are kept as written.
    std::size_t at = 0;
    std::string previous;
    while ((at = arguments.find_first_not_of(' ', at)) != std::string::npos) {
        const std::size_t end = std::min(arguments.find(' ', at), arguments.size());
        const std::string word = arguments.substr(at, end - at);
        if (previous == "-d" && word.find_first_of("/'\"") == std::string::npos) {
            arguments.insert(at, "../scenarios/");
            at = end + 13;
        } else {
            at = end;
        }
        previous = word;
    }
    return arguments;
}

// Runs `program arguments` as typed with the working folder `folder`, standard
// input from `input`; `label` names the files that capture the run.
inline ProgramRun run_program_as_typed(const std::string& label, const std::string& arguments,
                                       const std::string& input, const std::filesystem::path& folder,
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

// Runs `program arguments`, its projects by their paths, with the working folder
// `folder` (the staged program folder of the tests by default).
inline ProgramRun run_program(const std::string& label, const std::string& arguments, const std::string& input = "",
                              const std::filesystem::path& folder = TAVO_TEST_STAGE_BIN,
                              const std::string& program = "./tavo") {
    return run_program_as_typed(label, with_project_paths(arguments), input, folder, program);
}

}  // namespace tavo::testing

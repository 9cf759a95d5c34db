// The files and console of a program run as runs compare them: every line
// but the CPU-time lines of the run log, which differ from run to run.
#pragma once

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "support/staged_program.h"

namespace tavo::testing {

// A CPU-time line ends with its share of the total: "(  0.09%)".
inline bool is_timing_line(const std::string& line) { return line.ends_with("%)"); }

// Every file of a project folder by name, the timing lines left out.
inline std::map<std::string, std::string> results_without_timing(const std::filesystem::path& folder) {
    std::map<std::string, std::string> results;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string kept;
        for (const std::string& line : read_lines(entry.path()))
            if (!is_timing_line(line)) kept += line + "\n";
        results[entry.path().filename().string()] = kept;
    }
    return results;
}

// The console output of a run, the timing lines left out.
inline std::string console_without_timing(const std::string& output) {
    std::string console;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (!is_timing_line(line)) console += line + "\n";
    return console;
}

}  // namespace tavo::testing

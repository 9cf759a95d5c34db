// The files and console of a program run as runs compare them: every line
// but the CPU-time lines of the run log, which differ from run to run.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/staged_program.h"

namespace tavo::testing {

// The fields of one line of a CSV file without quoted fields (results.csv),
// its CR of a CR LF end left out.
inline std::vector<std::string> csv_fields(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    std::istringstream text(line);
    for (std::string field; std::getline(text, field, ',');) fields.push_back(field);
    return fields;
}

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

// Every entry of a project folder with its contents ("<folder>" for a
// folder), its lock file aside: what a failed run must leave as it was.
inline std::map<std::string, std::string> folder_snapshot(const std::filesystem::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name == "tavo.lock") continue;
        entries[name] = entry.is_directory() ? "<folder>" : read_file(entry.path());
    }
    return entries;
}

// Files of an earlier run of a links project (run-wide files and a track
// file) and a user's file beside them, each with a text of its own.
inline void plant_earlier_results(const std::filesystem::path& project) {
    for (const char* name : {"history.txt", "Summary.txt", "scintillations_synthesis.txt",
                             "mean_effects_link_budget_synthesis.txt", "results.csv",
                             "Toulouse_1_1_2020_prn_3_freq_1575_mean_effects.txt", "TEC map.txt", "notes.txt"})
        std::ofstream(project / name, std::ios::binary) << "kept from the run before: " << name << "\n";
}

}  // namespace tavo::testing

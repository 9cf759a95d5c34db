// The run sequence of the program: folders, run-wide files, scenario,
// geophysical data, then a map run or a links run.
#pragma once

#include <istream>
#include <optional>
#include <string>

#include "platform/text_file.h"

namespace tavo {

struct CommandLine {
    std::string argument0;     // the program's path as typed
    std::string option;        // "-d", "-n" or anything else (blank when absent)
    std::string project_name;  // blank when absent
    int threads = 1;           // threads that compute links and map points
};

// Reads the command line: the option, the project name and an optional
// "--threads N" (default: every core). Nothing when the threads are not a
// positive whole number.
std::optional<CommandLine> parse_command_line(int argc, const char* const* argv);

// Runs the program and returns its exit status. Input and output failures
// raise InputError; the files written so far are flushed as they close.
int run_tavo(const CommandLine& command_line, std::istream& input, TextOutput& console);

}  // namespace tavo

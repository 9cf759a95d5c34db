// The run sequence of the program: folders, run-wide files, scenario,
// geophysical data, then a map run or a links run.
#pragma once

#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ionosphere/electron_density_model.h"
#include "platform/text_file.h"

namespace tavo {

struct CommandLine {
    std::string argument0;     // the program's path as typed
    std::string option;        // "-d" (run data.txt) or "-n" (create it on the console, then run it)
    std::string project_name;  // a bare name or a path to the project folder
    int threads = 1;           // threads that compute links and map points
    bool quiet = false;        // leave out the console blocks of every link and map point
    int recent_profiles = default_recent_profiles;  // positions whose density profiles each thread keeps
};

// What the command line asks for.
enum class CommandRequest { run, help, version };
struct ParsedCommandLine {
    CommandRequest request = CommandRequest::run;
    CommandLine command_line;  // for a run
};

// A command line that asks for nothing the program can do; the message names
// the argument at fault (blank when there is no argument at all).
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the command line: "-d PROJECT" or "-n PROJECT", with "--threads N"
// (default: every core), "--recent-profiles P" and "--quiet" anywhere; "-h", "--help" and
// "--version" ask for the usage and the version. Raises UsageError.
ParsedCommandLine parse_command_line(int argc, const char* const* argv);

// The usage text (options, where the project folder is looked for, an example).
std::string_view usage_text();
// The version line.
std::string_view version_text();

// Runs the program and returns its exit status. Input and output failures
// raise InputError; the files written so far are flushed as they close.
// Warnings about the scenario go to `warnings` (standard error).
int run_tavo(const CommandLine& command_line, std::istream& input, TextOutput& console, TextOutput& warnings);

}  // namespace tavo

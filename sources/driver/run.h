// The run sequence of the program: folders, run-wide files, scenario,
// geophysical data, then a map run or a links run.
#pragma once

#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ionosphere/electron_density_model.h"
#include "platform/distributed.h"
#include "platform/text_file.h"

namespace tavo {

// Bounds of the counts of the command line: each thread holds its own
// models, and each thread reserves its recent profiles at the start.
inline constexpr int max_threads = 1024;
inline constexpr int max_recent_profiles = 1024;

struct CommandLine {
    std::string argument0;     // the program's path as typed
    std::string option;        // "-d" (run data.txt), "-n" (create it on the console, then run it) or "--campaign"
    std::string project_name;  // a bare name or a path to the project folder; the campaign file
    int threads = 1;           // threads that compute links and map points
    bool quiet = false;        // leave out the console blocks of every link and map point
    int recent_profiles = default_recent_profiles;  // positions whose density profiles each thread keeps
    std::string data_dir{};    // --data-dir: the folder of the geophysical data, or blank to look it up
};

// The folder the run reads CCIR/ and "geophysical data/" from: --data-dir,
// TAVO_DATA, the installed share/tavo, the program's own folder.
std::string data_folder_of(const CommandLine& command_line);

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

// Reads the command line: "-d PROJECT", "-n PROJECT" or "--campaign FILE", with "--threads N"
// (default: every core), "--recent-profiles P" and "--quiet" anywhere; "-h", "--help" and
// "--version" ask for the usage and the version. Raises UsageError.
ParsedCommandLine parse_command_line(int argc, const char* const* argv);

// The usage text (options, where the project folder is looked for, an example).
std::string_view usage_text();
// The version line.
std::string_view version_text();

// Runs the program and returns its exit status. Input and output failures
// raise InputError; the files written so far are flushed as they close.
// Warnings about the scenario go to `warnings` (standard error). The
// processes of `group` share the work of the run; its leader writes the
// files and the console lines.
int run_tavo(const CommandLine& command_line, std::istream& input, TextOutput& console, TextOutput& warnings,
             const ProcessGroup& group = {});

// Runs the project in `project_folder` (ends with "/") as "-d" runs its own,
// with the program folder and the settings (threads, quiet, recent profiles)
// of `settings`: the one entry of a campaign's runs.
int run_project(const std::string& project_folder, const CommandLine& settings, TextOutput& console,
                TextOutput& warnings, const ProcessGroup& group);

}  // namespace tavo

// The run sequence of the program: folders, run-wide files, scenario,
// geophysical data, then a map run or a links run.
#pragma once

#include <istream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "driver/compute_maps.h"
#include "driver/links_run.h"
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
    bool toml = false;         // -n writes scenario.toml instead of data.txt
    std::string data_dir{};    // --data-dir: the folder of the geophysical data, or blank to look it up
    // SIGINT and SIGTERM stop the run where its files are whole; off for a
    // run that must not touch the process's handlers (one of several threads).
    bool take_signals = true;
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

// A links run of a scenario already read (with its links), into `sinks`
// alone: a LinkResultsCollector gives the rows of results.csv without a
// file. The checks of a run's inputs come first (carrier, field year,
// almanac), as in run_tavo; then the run reads the data of `program_folder`
// and the almanac the scenario names, writes nothing itself, locks no
// folder and never changes the working folder; it takes SIGINT and SIGTERM
// only when `settings.take_signals` (a stop then ends it at a block, said by
// its end). Warnings go to `warnings` when given. Raises InputError, as
// run_tavo does, and RayPathOverflow.
LinksRunEnd run_scenario_links(const Scenario& scenario, LinkLists& links, const std::string& program_folder,
                               const CommandLine& settings, std::span<LinksRecordSink* const> sinks,
                               TextOutput* warnings = nullptr, const ProcessGroup& group = {});

// A map run of a scenario already read, its grids collected in memory with
// the tables its models read (which maps.nc names): the same checks, reads
// and signals as run_scenario_links, and no file written.
struct MapOfScenario {
    CollectedMap collected;
    GeophysicalData geophysical_data;
};
MapOfScenario run_scenario_map(const Scenario& scenario, const std::string& program_folder,
                               const CommandLine& settings, const ProcessGroup& group = {});

}  // namespace tavo

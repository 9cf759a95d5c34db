// A whole run of a project, as the program runs it, from a working folder.
#include <pybind11/stl.h>

#include <filesystem>
#include <iostream>
#include <sstream>

#include "bindings/bindings.h"
#include "bindings/vectorised.h"
#include "driver/run.h"
#include "scenario/scenario.h"
#include "scenario/scenario_toml.h"

namespace tavo::bindings {

namespace {

// The process works in `folder` while it lives, as the program does when it is
// started there; the previous working folder comes back after.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path previous_;
};

// Runs the project folder (a path) as "tavo -d PROJECT" started from
// `working_folder` with the program in `data_folder`. A quiet run leaves out
// the console blocks of the links and map points and keeps the rest of the
// console text apart instead of printing it. Returns the kind of the run
// ("links" or "maps"), so that its caller reads the results this run wrote.
std::string run(const std::string& project_folder, const std::string& data_folder, const std::string& working_folder,
         std::optional<int> threads, bool quiet) {
    CommandLine command_line;
    command_line.argument0 = folder_text(data_folder) + "tavo";
    command_line.option = "-d";
    command_line.project_name = folder_text(project_folder);
    command_line.threads = thread_count(threads);
    command_line.quiet = quiet;
    std::ostringstream kept;
    py::gil_scoped_release release;
    const WorkingFolder working(working_folder);
    std::istringstream no_input;
    TextOutput console = quiet ? TextOutput(kept, "console") : TextOutput(std::cout, "standard output");
    TextOutput warnings(std::cerr, "standard error");
    const int status = run_tavo(command_line, no_input, console, warnings);
    std::cout.flush();
    if (status != 0) throw std::runtime_error("the run ended with exit status " + std::to_string(status));
    // The scenario the run has just read, read again for its kind alone.
    const ProjectScenario read = read_project_scenario_file(command_line.project_name);
    return read.scenario.run_kind == RunKind::maps ? "maps" : "links";
}

}  // namespace

void add_run(py::module_& module) {
    using namespace pybind11::literals;
    module.def("run", &run, "project_folder"_a, "data_folder"_a, "working_folder"_a, "threads"_a, "quiet"_a);
}

}  // namespace tavo::bindings

// A whole run of a project, as the program runs it, and the scenario files
// the Python package's Scenario reads and writes. Nothing here depends on the
// process's working folder beyond what the program itself looks up there (a
// relative file name in a project's own data.txt).
#include <pybind11/stl.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "bindings/bindings.h"
#include "bindings/vectorised.h"
#include "driver/links_sinks.h"
#include "driver/map_sinks.h"
#include "driver/run.h"
#include "maps/map_netcdf.h"
#include "platform/interchange_text.h"
#include "platform/interruption.h"
#include "scenario/scenario.h"
#include "scenario/scenario_toml.h"

namespace tavo::bindings {

namespace {

std::string kind_name(const Scenario& scenario) { return scenario.run_kind == RunKind::maps ? "maps" : "links"; }

// What a scenario is read from: the project's file as a run chooses it, the
// project's data.txt alone, or the text of a scenario.toml.
enum class ScenarioSource { project, data_file, toml_text };

// The one call of the scenario readers: the scenario of the project folder,
// or of `toml_text` (named `file` in the messages), read as a run reads it
// with its console lines and echo left out. What a run of it would lack is
// refused as the run refuses it.
ProjectScenario read_quietly(const std::string& project_folder, ScenarioSource source,
                             const std::string& toml_text = "", const std::string& file = "") {
    ProjectScenario read = source == ScenarioSource::toml_text ? read_toml_scenario_text(project_folder, toml_text, file)
                           : source == ScenarioSource::data_file ? read_project_scenario(project_folder)
                                                                 : read_project_scenario_file(project_folder);
    const std::vector<std::string> missing = read.notes.missing();
    if (!missing.empty()) throw InputError(missing.front());
    return read;
}

// A run stopped by SIGINT raises KeyboardInterrupt; by SIGTERM, the signal
// again, now that what the run had done is whole. `kept` says what that is.
[[noreturn]] void raise_interruption(int signal, const std::string& kept) {
    const std::string message = "the run was interrupted by " + signal_name(signal) + ": " + kept;
    if (signal != SIGINT) std::raise(signal);
    PyErr_SetString(signal == SIGINT ? PyExc_KeyboardInterrupt : PyExc_RuntimeError, message.c_str());
    throw py::error_already_set();
}

// Runs the project folder (a path) as "tavo -d PROJECT" does with the program
// in `data_folder`, without changing the working folder. Only a run on
// Python's main thread takes SIGINT and SIGTERM (and gives Python its
// handlers back): the handlers are the process's. A quiet run leaves out the
// console blocks of the links and map points and keeps the rest of the console
// text apart instead of printing it. Returns the kind of the run ("links" or
// "maps"), so that its caller reads the results this run wrote. A run stopped
// by SIGINT raises KeyboardInterrupt; by SIGTERM, it raises the signal again
// once the files are whole.
std::string run(const std::string& project_folder, const std::string& data_folder, std::optional<int> threads,
                bool quiet, bool take_signals) {
    CommandLine command_line;
    command_line.argument0 = folder_text(data_folder) + "tavo";
    command_line.option = "-d";
    command_line.project_name = folder_text(project_folder);
    command_line.threads = thread_count(threads);
    command_line.quiet = quiet;
    command_line.take_signals = take_signals;
    command_line.data_dir = folder_text(data_folder);
    std::string kind;
    int status = 0;
    {
        py::gil_scoped_release release;
        std::ostringstream kept;
        std::istringstream no_input;
        TextOutput console = quiet ? TextOutput(kept, "console") : TextOutput(std::cout, "standard output");
        TextOutput warnings(std::cerr, "standard error");
        status = run_tavo(command_line, no_input, console, warnings);
        if (!quiet) std::cout.flush();
        if (status == 0) {
            // The scenario the run has just read, read again for its kind alone.
            kind = kind_name(read_quietly(command_line.project_name, ScenarioSource::project).scenario);
        }
    }
    if (status > 128)
        raise_interruption(status - 128, "the files of " + command_line.project_name + " hold what was done");
    if (status != 0) throw std::runtime_error("the run ended with exit status " + std::to_string(status));
    return kind;
}

// A copy of `values` for Python.
template <class T>
py::array_t<T> as_array(std::span<const T> values) {
    py::array_t<T> array(static_cast<py::ssize_t>(values.size()));
    std::copy(values.begin(), values.end(), array.mutable_data());
    return array;
}

// A number of results.csv as the file gives it: the shortest decimal that
// reads back to the 32-bit value, read as a 64-bit one, so that the records
// kept in memory equal those read from the file.
double as_written(double value) {
    const std::string text = shortest_text(static_cast<float>(value));
    double decimal = value;
    std::from_chars(text.data(), text.data() + text.size(), decimal);
    return decimal;
}

// The records of a run of the scenario.toml text `toml_text` (named `file` in
// the messages) with the program's data in `data_folder`, made in memory
// with no file written anywhere: ("links", [(column, unit, values)]) in
// results.csv's order (a list of texts or an array of numbers each), or
// ("maps", the bytes of maps.nc, which the package reads as the file), or
// ("map grids", {grid: values}) from a program built without NetCDF.
py::tuple run_in_memory(const std::string& toml_text, const std::string& file, const std::string& data_folder,
                        std::optional<int> threads, bool take_signals) {
    const ProjectScenario read = read_quietly("./", ScenarioSource::toml_text, toml_text, file);
    CommandLine settings;
    settings.threads = thread_count(threads);
    settings.take_signals = take_signals;
    const std::string program_folder = folder_text(data_folder);
    if (read.scenario.run_kind == RunKind::maps) {
        std::optional<MapOfScenario> map;
        std::string netcdf;
        {
            py::gil_scoped_release release;
            map.emplace(run_scenario_map(read.scenario, program_folder, settings));
            if (!map->collected.end.interrupting_signal)
                netcdf = map_netcdf_bytes(map_dataset(read.scenario, map->geophysical_data, map->collected.grids));
        }
        if (map->collected.end.interrupting_signal)
            raise_interruption(*map->collected.end.interrupting_signal, "nothing was kept");
        if (!netcdf.empty()) return py::make_tuple("maps", py::bytes(netcdf));
        py::dict grids;
        for (const MapGridName& name : map_grid_names(has_scintillation_maps(read.scenario.map_kind)))
            grids[py::str(std::string(name.name))] = as_array(map->collected.grids.values(name.name));
        return py::make_tuple("map grids", grids, as_array(std::span<const float>(map->collected.grids.latitudes_deg)),
                              as_array(std::span<const float>(map->collected.grids.longitudes_deg)));
    }
    LinkLists links = read.links;
    LinkResultsCollector collector(read.scenario);
    LinksRecordSink* const sinks[] = {&collector};
    LinksRunEnd end;
    {
        py::gil_scoped_release release;
        TextOutput warnings(std::cerr, "standard error");
        end = run_scenario_links(read.scenario, links, program_folder, settings, sinks, &warnings);
    }
    if (end.interrupting_signal) raise_interruption(*end.interrupting_signal, "nothing was kept");
    py::list columns;
    for (const LinkResultColumn& column : collector.columns()) {
        if (column.text) {
            columns.append(py::make_tuple(column.name, column.unit, py::cast(column.texts)));
            continue;
        }
        std::vector<double> numbers(column.numbers.size());
        std::transform(column.numbers.begin(), column.numbers.end(), numbers.begin(), as_written);
        columns.append(py::make_tuple(column.name, column.unit, as_array(std::span<const double>(numbers))));
    }
    return py::make_tuple("links", columns);
}

// The kind of run of a scenario.toml's text ("links" or "maps") and the
// reader's warnings, after the checks of the program's reader; its file names
// are looked for from the working folder, then in `project_folder`.
std::pair<std::string, std::vector<std::string>> checked_toml_kind(const std::string& toml_text,
                                                                   const std::string& file,
                                                                   const std::string& project_folder) {
    const ProjectScenario read = read_quietly(folder_text(project_folder), ScenarioSource::toml_text, toml_text, file);
    return {kind_name(read.scenario), read.notes.warnings()};
}

// Whether two scenario.toml texts give the same scenario, as a run reads them
// (a time at zero offset and the same time without one, say).
bool same_toml_scenario(const std::string& first, const std::string& second, const std::string& file) {
    const ProjectScenario a = read_quietly("./", ScenarioSource::toml_text, first, file);
    const ProjectScenario b = read_quietly("./", ScenarioSource::toml_text, second, file);
    return a.scenario == b.scenario && a.links == b.links;
}

// The kind of run of the project's scenario (its data.txt alone when
// `data_file_only`), after the checks of the program's reader.
std::string checked_project_kind(const std::string& project_folder, bool data_file_only) {
    return kind_name(
        read_quietly(folder_text(project_folder), data_file_only ? ScenarioSource::data_file : ScenarioSource::project)
            .scenario);
}

// The project's scenario file that a run reads: (path, whether it is scenario.toml).
std::pair<std::string, bool> scenario_file_of(const std::string& project_folder) {
    const ProjectScenarioFile file = project_scenario_file(folder_text(project_folder));
    return {file.path, file.toml};
}

}  // namespace

void add_run(py::module_& module) {
    using namespace pybind11::literals;
    module.def("run", &run, "project_folder"_a, "data_folder"_a, "threads"_a, "quiet"_a, "take_signals"_a);
    module.def("run_in_memory", &run_in_memory, "toml_text"_a, "file"_a, "data_folder"_a, "threads"_a,
               "take_signals"_a);
    module.def("checked_toml_kind", &checked_toml_kind, "toml_text"_a, "file"_a, "project_folder"_a);
    module.def("same_toml_scenario", &same_toml_scenario, "first"_a, "second"_a, "file"_a);
    module.def("checked_project_kind", &checked_project_kind, "project_folder"_a, "data_file_only"_a);
    module.def("scenario_file_of", &scenario_file_of, "project_folder"_a);
    module.def(
        "toml_text_of_data", [](const std::string& folder) { return toml_text_of_data(folder_text(folder)); },
        "project_folder"_a);
    module.def("data_text_of_toml_text", &data_text_of_toml_text, "toml_text"_a, "file"_a);
    module.def(
        "located_file",
        [](std::string_view name, std::string_view project_folder) { return located_file(name, project_folder); },
        "name"_a, "project_folder"_a);
    // Held by the package while netCDF4 reads maps.nc; waited for without the GIL.
    module.def("acquire_netcdf_lock", [] {
        py::gil_scoped_release release;
        netcdf_lock().lock();
    });
    module.def("release_netcdf_lock", [] { netcdf_lock().unlock(); });
}

}  // namespace tavo::bindings

#include "driver/run.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "driver/folders.h"
#include "link/geophysical_data.h"
#include "driver/links_run.h"
#include "driver/links_sinks.h"
#include "link/mean_effects.h"
#include "driver/result_files.h"
#include "driver/run_log.h"
#include "driver/compute_maps.h"
#include "magnetic_field/magnetic_field.h"
#include "platform/folder_lock.h"
#include "platform/free_format.h"
#include "platform/interruption.h"
#include "platform/parallel.h"
#include "platform/process.h"
#include "scenario/almanac.h"
#include "scenario/create_scenario.h"
#include "scenario/scenario.h"
#include "scenario/scenario_toml.h"
#include "utilities/text_and_statistics.h"

namespace tavo {

namespace {

// The version is the project's of CMake (TAVO_VERSION), as every face of the program reports it.
const Layout banner{R"~(30X,"code  TAVO v)~" TAVO_VERSION R"~(")~"};

struct RunScenario {
    Scenario scenario;
    LinkLists links;
};

// The bytes of a file, or a mark of its absence, for the processes of a job
// to compare.
std::string file_bytes(const std::string& path) {
    std::ifstream file(native_path(path), std::ios::binary);
    if (!file) return "(no file)";
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// What a run computes from besides data.txt: the almanac it names and the
// positions and times of its links (a trajectory's points among them).
std::string scenario_input_bytes(const Scenario& scenario, const LinkLists& links) {
    std::string bytes = is_constellation(scenario.transmitter_kind) && scenario.transmitter_kind != TransmitterKind::galileo
                            ? file_bytes(std::string(trimmed(scenario.almanac_file)))
                            : std::string();
    for (const std::vector<float>* list : {&links.latitude, &links.longitude, &links.altitude, &links.elevation,
                                           &links.azimuth, &links.time_hours, &links.local_time})
        bytes.append(reinterpret_cast<const char*>(list->data()), list->size() * sizeof(float));
    return bytes;
}

// The processes of a job compute one scenario: the same data.txt and
// scenario.toml on every one, checked before anything else is read or written.
void require_same_data_file(const std::string& project_folder, const ProcessGroup& group) {
    const std::string toml_file = project_folder + std::string(scenario_toml_name);
    std::error_code error;
    const bool toml = std::filesystem::exists(native_path(toml_file), error);
    require_same_input(group, file_bytes(data_file_of(project_folder)) + '\0' + file_bytes(toml_file),
                       data_file_of(project_folder) + (toml ? " and " + toml_file : std::string()));
}

// The notes of a reading where a run has always written them: the console
// lines to the console, the input-data echo to the history file, and each
// warning to `warnings` and the history file.
void write_scenario_notes(const ScenarioNotes& notes, TextOutput& console, TextOutput& history, TextOutput& warnings) {
    for (const ScenarioNote& note : notes.list) {
        switch (note.kind) {
        case NoteKind::console_line: console.write_line(note.text); break;
        case NoteKind::input_echo: history.write_text(note.text); break;
        case NoteKind::warning:
            warnings.write_line("tavo: warning: " + note.text);
            history.write_line(free_format_line({"warning:", note.text}));
            break;
        case NoteKind::missing: break;
        }
    }
}

// Both passes over the project's scenario file; a scenario that lacks what a
// run needs stops here, once its notes are written. A refused file shows the
// console lines that came before the refusal.
RunScenario read_scenario_file(const std::string& project_folder, TextOutput& console, TextOutput& history,
                               TextOutput& warnings) {
    ProjectScenario project;
    try {
        project = read_project_scenario_file(project_folder);
    } catch (const ScenarioError& error) {
        for (const ScenarioNote& note : error.notes_before().list)
            if (note.kind == NoteKind::console_line) console.write_line(note.text);
        throw;
    }
    write_scenario_notes(project.notes, console, history, warnings);
    if (const std::vector<std::string> missing = project.notes.missing(); !missing.empty())
        throw InputError(missing.front());
    return {std::move(project.scenario), std::move(project.links)};
}

// The scenario file the dialogue writes.
ScenarioForm dialogue_form(const CommandLine& settings) {
    return settings.toml ? ScenarioForm::toml : ScenarioForm::data_txt;
}

// The console dialogue writes data.txt or scenario.toml and gives the
// scenario; a trajectory it names is read from the project folder.
RunScenario create_scenario_in_dialogue(const std::string& project_folder, std::istream& input, TextOutput& console,
                                        TextOutput& history, ScenarioForm form) {
    CreatedScenario created = create_scenario(project_folder, input, console, form);
    for (const ScenarioNote& note : created.notes.list)
        if (note.kind == NoteKind::input_echo) history.write_text(note.text);
    RunScenario run{created.scenario, LinkLists(created.scenario.link_capacity)};
    if (run.scenario.transmitter_kind == TransmitterKind::trajectory)
        read_trajectory_file(project_folder, created.trajectory_file, created.trajectory_form,
                             run.scenario.link_capacity, run.links);
    return run;
}

// Without a coefficient block for the scenario's year the field would be
// zero, and so every Faraday rotation.
void require_field_year(const std::string& program_folder, int year, std::string_view source) {
    const IgrfCoefficientFile coefficients = IgrfCoefficientFile::read_program_folder(program_folder);
    const float time = static_cast<float>(year);
    if (coefficients.blocks().empty() || coefficients.block_for(time) == nullptr ||
        time < coefficients.blocks().front().first_year)
        throw InputError(std::string(source) + ": no coefficient block in " + igrf_file_path(program_folder) +
                         " covers the year " + std::to_string(year) + " of the scenario");
}

// A new scenario replaces the project's scenario file only when the user
// agrees; the dialogue keeps the old file as data.txt.bak (scenario.toml.bak)
// once the new one is complete. A new scenario.toml replaces a data.txt
// beside it too, which would be a second scenario. Any answer but Y stops
// the run.
void require_agreement_to_replace(const std::string& project_folder, ScenarioForm form, std::istream& input,
                                  TextOutput& console) {
    namespace fs = std::filesystem;
    std::vector<std::string> replaced;
    if (form == ScenarioForm::toml) replaced.push_back(std::string(trimmed(project_folder)) + std::string(scenario_toml_name));
    replaced.push_back(data_file_of(project_folder));
    std::error_code error;
    std::erase_if(replaced, [&](const std::string& file) { return !fs::exists(native_path(file), error); });
    if (replaced.empty()) return;
    std::string kept;
    for (const std::string& file : replaced) {
        console.write_line(free_format_line({file, "already holds a scenario."}));
        const std::string name = file.substr(file.find_last_of("/\\") + 1);
        kept += (kept.empty() ? "" : " and ") + name + ".bak";
    }
    console.write_line(free_format_line({replaced.size() == 1 ? "Replace it (the old file is kept as " + kept + ") ? (Y/N)"
                                                              : "Replace them (the old files are kept as " + kept +
                                                                    ") ? (Y/N)"}));
    std::string answer;
    std::getline(input, answer);
    if (trimmed(answer) != "Y" && trimmed(answer) != "y")
        throw InputError(replaced.front() + ": kept as it was (the answer was not Y); nothing was run");
}

// An almanac that gives no satellite stops the run before any result file
// is touched (the links run reads it again for each station).
void require_almanac_records(const Scenario& scenario) {
    if (!is_constellation(scenario.transmitter_kind) || scenario.transmitter_kind == TransmitterKind::galileo) return;
    Constellation constellation;
    read_almanac(scenario.almanac_file, constellation);
    if (constellation.satellite_count == 0)
        throw InputError(std::string(trimmed(scenario.almanac_file)) +
                         ": the almanac holds no satellite record (\"**\" header and its lines): no link to compute");
}

// What a run needs beyond its scenario, checked: a carrier, a field for its
// year, an almanac that gives satellites; then the geomagnetic tables of the
// run's date (a map's date).
GeophysicalData checked_geophysical_data(const Scenario& scenario, const std::string& program_folder,
                                         std::string_view scenario_file) {
    require_carrier_frequency(scenario, scenario_file);
    require_field_year(program_folder, scenario.year, scenario_file);
    require_almanac_records(scenario);
    return read_geophysical_data(program_folder,
                                 decimal_year(scenario.year, scenario.month, scenario.day_of_month));
}

// The closing line of a run stopped by a signal.
std::string interruption_line(const LinksRunEnd& end) {
    return "run interrupted by " + signal_name(*end.interrupting_signal) + " after " + std::to_string(end.links_done) +
           " links (" + std::to_string(end.steps_done) + " of " + std::to_string(end.step_count) +
           " time steps): the result files hold the links done";
}

std::string interruption_line(const MapRunEnd& end) {
    return "run interrupted by " + signal_name(*end.interrupting_signal) + " after " + std::to_string(end.points_done) +
           " of " + std::to_string(end.point_count) +
           " map points: the synthesis files hold the points done, no map was written";
}

// Every file of a run cut short by a signal ends with the line that says so.
int end_interrupted_run(const std::string& closing, int signal, RunLog& log, RunFiles& files,
                        std::optional<EarlierResults>& earlier) {
    log.write_log_line(closing);
    files.summary.write_line("");
    files.summary.write_line(closing);
    files.flush_all();
    if (earlier) earlier->discard();
    return 128 + signal;
}

}  // namespace

ParsedCommandLine parse_command_line(int argc, const char* const* argv) {
    ParsedCommandLine parsed;
    CommandLine& command_line = parsed.command_line;
    command_line.argument0 = argc > 0 ? argv[0] : "tavo";
    command_line.threads = default_thread_count();
    if (argc <= 1) throw UsageError("");
    bool project_given = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const auto next = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        if (argument == "-h" || argument == "--help") return {CommandRequest::help, command_line};
        if (argument == "--version") return {CommandRequest::version, command_line};
        // The value of an option that counts something from 1 to `most`.
        const auto count_after = [&](std::string_view counted, int most) {
            const std::optional<std::string> value = next();
            int count = 0;
            if (!value || !parse_integer(*value, count) || count < 1 || count > most)
                throw UsageError(argument + ": expected a whole number of " + std::string(counted) + " from 1 to " +
                                 std::to_string(most) + ", found " +
                                 (value ? "\"" + *value + "\"" : std::string("nothing")));
            return count;
        };
        if (argument == "--toml") {
            command_line.toml = true;
        } else if (argument == "--quiet") {
            command_line.quiet = true;
        } else if (argument == "--threads") {
            command_line.threads = count_after("threads", max_threads);
        } else if (argument == "--data-dir") {
            const std::optional<std::string> folder = next();
            if (!folder || folder->empty() || folder->starts_with("-"))
                throw UsageError(argument + ": expected the folder of the geophysical data after it");
            command_line.data_dir = *folder;
        } else if (argument == "--recent-profiles") {
            command_line.recent_profiles = count_after("profiles", max_recent_profiles);
        } else if (argument == "-d" || argument == "-n" || argument == "--campaign" || argument == "--convert") {
            if (!command_line.option.empty())
                throw UsageError(argument + ": one option only, " + command_line.option + " was given before");
            command_line.option = argument;
            const std::optional<std::string> project = next();
            if (!project || project->empty() || project->starts_with("-"))
                throw UsageError(argument + (argument == "--campaign"  ? ": expected a campaign file after it"
                                             : argument == "--convert" ? ": expected a data.txt or scenario.toml after it"
                                                                       : ": expected a project name or folder after it"));
            command_line.project_name = *project;
            project_given = true;
        } else if (argument.starts_with("-")) {
            throw UsageError(argument + ": unknown option");
        } else {
            throw UsageError(argument + ": a project is given after -d (run it) or -n (create it)");
        }
    }
    if (!project_given)
        throw UsageError("no project: -d PROJECT runs one, -n PROJECT creates one, --campaign FILE runs many");
    if (command_line.toml && command_line.option != "-n")
        throw UsageError("--toml: the dialogue of -n writes scenario.toml with it; " + command_line.option +
                         " writes no scenario");
    return parsed;
}

static_assert(default_recent_profiles == 16 && max_recent_profiles == 1024 && max_threads == 1024,
              "the usage text names the default and the bounds of the counts");

std::string_view usage_text() {
    return "usage: tavo -d PROJECT [--threads N] [--quiet]   run the scenario PROJECT/data.txt or PROJECT/scenario.toml\n"
           "       tavo -n PROJECT [--toml] [--threads N] [--quiet]   ask for a scenario on the console, write it\n"
           "               (PROJECT/data.txt, or PROJECT/scenario.toml with --toml), run it\n"
           "       tavo --campaign FILE [--threads N] [--quiet]   run every project of the campaign FILE\n"
           "       tavo --convert PROJECT/data.txt | PROJECT/scenario.toml   write the same scenario in the other file\n"
           "       tavo -h | --help | --version\n"
           "  PROJECT      the project folder from the working folder (myproject, ./runs/tromso, /data/tromso);\n"
           "               a bare name with no such folder but a ../scenarios/PROJECT/ runs that one, with a note\n"
           "               (for -n: ../scenarios/PROJECT/ beside the program's folder when it has one)\n"
           "  --threads N  N threads (a whole number from 1 to 1024) compute the links and map points; default every core\n"
           "  --quiet      leave out the console block of every link and map point (the files are the same)\n"
           "  --recent-profiles P\n"
           "               each thread keeps the density profiles of the last P positions (1 to 1024, default 16);\n"
           "               the files are the same for any P, 1 is the slowest\n"
           "  --data-dir D the folder holding CCIR/ and geophysical data/; without it TAVO_DATA, then the\n"
           "               installed share/tavo, then the program's own folder\n"
           "The results are written into the project folder.\n"
           "Under mpirun or srun the processes of the job share the work; the files are those of one process.\n"
           "example: build/bin/tavo -d build/scenarios/demo\n";
}

std::string data_folder_of(const CommandLine& command_line) {
    return data_folder_for(data_search_for(command_line.data_dir, running_program_folder(command_line.argument0)));
}

std::string_view version_text() { return "tavo " TAVO_VERSION "\n"; }

namespace {

// A second run of the project would overwrite the files of this one: the
// process that writes them (the leader of its group) locks the folder.
std::optional<FolderLock> lock_project(const std::string& project_folder, const ProcessGroup& group) {
    if (!group.leader()) return std::nullopt;
    return FolderLock::acquire(trimmed(project_folder));
}

// SIGINT and SIGTERM stop the run where its results are whole, unless the
// caller keeps the handlers as they are (they are the process's: several runs
// of one process at once cannot each take them).
std::optional<Interruption> signals_taken(const CommandLine& settings) {
    if (!settings.take_signals) return std::nullopt;
    return std::optional<Interruption>(std::in_place);
}

// Where a run reads and writes, and how it computes.
struct RunPlaces {
    std::string program_folder;  // the data folder: holds CCIR/ and "geophysical data/"
    std::string project_folder;
    bool create = false;  // the scenario comes from the dialogue
    const CommandLine& settings;  // threads, quiet, recent profiles
};

int run_sequence(const RunPlaces& places, std::istream& input, TextOutput& console, TextOutput& warnings,
                 const ProcessGroup& group) {
    CpuInstants cpu_instants{};
    cpu_instants[0] = process_cpu_seconds();
    const std::string& program_folder = places.program_folder;
    const std::string& project_folder = places.project_folder;
    const CommandLine& settings = places.settings;

    console.write(banner, {});
    console.write_line(free_format_line({}));
    console.write_line(free_format_line({}));

    // Every input is read and checked before a result file is touched; the
    // echo of the scenario (or of the dialogue) waits in memory meanwhile.
    std::ostringstream history_start;
    TextOutput early_history(history_start, "history.txt");
    auto [scenario, links] = places.create
                                 ? create_scenario_in_dialogue(project_folder, input, console, early_history,
                                                               dialogue_form(settings))
                                 : read_scenario_file(project_folder, console, early_history, warnings);
    // The same almanac and trajectory points on every process too.
    require_same_input(group, scenario_input_bytes(scenario, links),
                       "files that " + data_file_of(project_folder) + " names (almanac, trajectory)");

    const std::string scenario_file =
        places.create ? std::string(trimmed(project_folder)) + std::string(scenario_file_name(dialogue_form(settings)))
                      : project_scenario_file(project_folder).path;
    const GeophysicalData geophysical_data = checked_geophysical_data(scenario, program_folder, scenario_file);

    // Until the run ends, a failure puts the files of the run before back.
    std::optional<EarlierResults> earlier;
    if (group.leader()) earlier.emplace(EarlierResults::set_aside(project_folder));
    RunFiles files = RunFiles::create(project_folder, group.leader());
    files.history.write_text(history_start.str());
    RunLog log(console, files.history);
    write_geophysical_block(scenario, geophysical_data.epochs, files.history, console);

    if (scenario.run_kind == RunKind::maps) {
        const std::optional<Interruption> interruption = signals_taken(settings);
        const MapRunEnd end = compute_maps(scenario,
                                           {program_folder, project_folder, &geophysical_data, settings.threads,
                                            settings.quiet, settings.recent_profiles, &group,
                                            interruption ? &*interruption : nullptr},
                                           {console, files.history, files.summary, files.mean_effects_synthesis,
                                            files.scintillation_synthesis},
                                           cpu_instants);
        if (!end.interrupting_signal) {
            files.flush_all();
            if (earlier) earlier->discard();
            return 0;
        }
        if (!group.leader()) return 128 + *end.interrupting_signal;
        return end_interrupted_run(interruption_line(end), *end.interrupting_signal, log, files, earlier);
    }

    // A ray that overflows its path fails the run as any error does: the
    // message names it, and the files of the run before are put back.
    LinksRunEnd end;
    {
        const std::optional<Interruption> interruption = signals_taken(settings);
        // Only the leader writes the files.
        std::optional<LinksFileSinks> sinks;
        if (group.leader()) sinks.emplace(scenario, project_folder, settings.quiet, files, console);
        end = run_links(scenario, links,
                        {program_folder, project_folder, &geophysical_data, settings.threads,
                         settings.recent_profiles, interruption ? &*interruption : nullptr, &group, &warnings},
                        sinks ? sinks->sinks() : std::span<LinksRecordSink* const>(), cpu_instants);
    }

    console.write_line(free_format_line({}));
    log.write_log_line("Statistics...");
    log.write_log_line("  CPU time : ");
    print_timing_statistics(cpu_instants, true, log);
    // The summary covers the links done; every file says the run was cut short.
    if (end.interrupting_signal)
        return end_interrupted_run(interruption_line(end), *end.interrupting_signal, log, files, earlier);
    log.write_log_line("end of job");
    files.flush_all();
    if (earlier) earlier->discard();
    return 0;
}

}  // namespace

int run_tavo(const CommandLine& command_line, std::istream& input, TextOutput& console, TextOutput& warnings,
             const ProcessGroup& group) {
    if (trimmed(command_line.option) == "--convert") {
        if (group.leader())
            console.write_line(convert_scenario_file(command_line.project_name) + " written");
        return 0;
    }
    const std::string program_folder = program_folder_from(command_line.argument0);
    const std::string data_folder = data_folder_of(command_line);
    const bool create = trimmed(command_line.option) == "-n";
    const ProjectPlace place = project_place_for(command_line.option, command_line.project_name, program_folder);
    const std::string& project_folder = place.folder;
    if (!place.note.empty() && group.leader()) warnings.write_line("tavo: note: " + place.note);
    if (create) {
        if (group.size() > 1) throw InputError("the dialogue of -n runs in one process, not under mpirun or srun");
        make_folder(project_folder);
    } else {
        require_same_data_file(project_folder, group);
        require_project_to_run(project_folder);
    }
    const std::optional<FolderLock> lock = lock_project(project_folder, group);
    if (create) require_agreement_to_replace(project_folder, dialogue_form(command_line), input, console);
    return run_sequence({data_folder, project_folder, create, command_line}, input, console, warnings, group);
}

LinksRunEnd run_scenario_links(const Scenario& scenario, LinkLists& links, const std::string& program_folder,
                               const CommandLine& settings, std::span<LinksRecordSink* const> sinks,
                               TextOutput* warnings, const ProcessGroup& group) {
    if (scenario.run_kind == RunKind::maps) throw InputError("the scenario is a map run, not a links run");
    const GeophysicalData geophysical_data = checked_geophysical_data(scenario, program_folder, "the scenario");
    CpuInstants cpu_instants{};
    cpu_instants[0] = process_cpu_seconds();
    const std::optional<Interruption> interruption = signals_taken(settings);
    return run_links(scenario, links,
                     {program_folder, "", &geophysical_data, settings.threads, settings.recent_profiles,
                      interruption ? &*interruption : nullptr, &group, warnings},
                     sinks, cpu_instants);
}

MapOfScenario run_scenario_map(const Scenario& scenario, const std::string& program_folder,
                               const CommandLine& settings, const ProcessGroup& group) {
    if (scenario.run_kind != RunKind::maps) throw InputError("the scenario is a links run, not a map run");
    MapOfScenario map{{}, checked_geophysical_data(scenario, program_folder, "the scenario")};
    const std::optional<Interruption> interruption = signals_taken(settings);
    MapComputation computation;
    computation.program_folder = program_folder;
    computation.geophysical_data = &map.geophysical_data;
    computation.threads = settings.threads;
    computation.recent_profiles = settings.recent_profiles;
    computation.group = &group;
    computation.interruption = interruption ? &*interruption : nullptr;
    map.collected = collect_map(scenario, computation);
    return map;
}

int run_project(const std::string& project_folder, const CommandLine& settings, TextOutput& console,
                TextOutput& warnings, const ProcessGroup& group) {
    std::istringstream no_dialogue;
    require_same_data_file(project_folder, group);
    const std::optional<FolderLock> lock = lock_project(project_folder, group);
    return run_sequence({data_folder_of(settings), project_folder, false, settings}, no_dialogue, console,
                        warnings, group);
}

}  // namespace tavo

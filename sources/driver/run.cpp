#include "driver/run.h"

#include "driver/folders.h"
#include "driver/links_run.h"
#include "driver/mean_effects.h"
#include "driver/result_files.h"
#include "driver/run_log.h"
#include "maps/compute_maps.h"
#include "magnetic_field/util_mag.h"
#include "platform/free_format.h"
#include "platform/parallel.h"
#include "platform/process.h"
#include "scenario/create_scenario.h"
#include "scenario/scenario.h"
#include "utilities/utilities.h"

namespace tavo {

namespace {

const Layout banner{R"~(30X,"code  TAVO v5.1")~"};

CorrectedGeomagneticTable read_corrected_geomagnetic_table(const std::string& program_folder) {
    TextInput file = TextInput::open(std::string(trimmed(program_folder)) + "geophysical data\\" + "cglalo.dat");
    return RDCGDB(file);
}

struct RunScenario {
    Scenario scenario;
    LinkLists links;
};

// Both passes over the project's data.txt.
RunScenario read_scenario_file(const std::string& project_folder, TextOutput& console, TextOutput& history) {
    RunScenario run;
    const ScenarioPrescan prescan = prescan_scenario(project_folder, console);
    run.scenario.link_capacity = prescan.link_capacity;
    run.scenario.trajectory_run = prescan.trajectory_run;
    if (prescan.trajectory_run) run.scenario.time_step_count = prescan.time_step_count;
    run.links = LinkLists(run.scenario.link_capacity);
    read_scenario(project_folder, run.scenario, run.links, console, history);
    return run;
}

// The console dialogue writes data.txt and gives the scenario; a trajectory
// it names is read from the project folder.
RunScenario create_scenario_in_dialogue(const std::string& project_folder, std::istream& input, TextOutput& console,
                                        TextOutput& history) {
    CreatedScenario created = create_scenario(project_folder, input, console, history);
    RunScenario run{created.scenario, LinkLists(created.scenario.link_capacity)};
    if (run.scenario.trajectory_run)
        read_trajectory_file(project_folder, created.trajectory_file, run.scenario.link_capacity,
                             run.scenario.transmitter_kind, run.links);
    return run;
}

}  // namespace

std::optional<CommandLine> parse_command_line(int argc, const char* const* argv) {
    const auto argument = [&](int i) { return i < argc ? std::string(argv[i]) : std::string(); };
    CommandLine command_line{argument(0), argument(1), argument(2), default_thread_count()};
    if (argc <= 3) return command_line;
    int threads = 0;
    if (argc != 5 || argument(3) != "--threads" || !parse_integer(argument(4), threads) || threads < 1)
        return std::nullopt;
    command_line.threads = threads;
    return command_line;
}

int run_tavo(const CommandLine& command_line, std::istream& input, TextOutput& console) {
    CpuInstants cpu_instants{};
    cpu_instants[0] = process_cpu_seconds();

    const std::string program_folder = program_folder_from(command_line.argument0);
    const bool create = trimmed(command_line.option) == "-n";
    const std::string project_folder =
        project_folder_for(command_line.option, command_line.project_name, program_folder);
    if (create) make_folder("../scenarios/" + std::string(trimmed(command_line.project_name)));

    console.write(banner, {});
    console.write_line(free_format_line({}));
    console.write_line(free_format_line({}));

    const CorrectedGeomagneticTable corrected_geomagnetic = read_corrected_geomagnetic_table(program_folder);

    RunFiles files = RunFiles::create(project_folder);
    RunLog log(console, files.history);

    auto [scenario, links] = create ? create_scenario_in_dialogue(project_folder, input, console, files.history)
                                    : read_scenario_file(project_folder, console, files.history);

    require_carrier_frequency(scenario, project_folder + "data.txt");
    write_geophysical_block(scenario, files.history, console);

    if (scenario.maps_run) {
        compute_maps(scenario, links, {program_folder, project_folder, &corrected_geomagnetic, command_line.threads},
                     {console, files.history, files.summary, files.mean_effects_synthesis,
                      files.scintillation_synthesis},
                     cpu_instants);
        return 0;
    }

    try {
        run_links(scenario, links, {program_folder, project_folder, &corrected_geomagnetic, command_line.threads}, files,
                  console,
                  cpu_instants);
    } catch (const RayPathOverflow& overflow) {
        // The run stops with what it has written; the history file says why.
        files.history.write_line(free_format_line({overflow.what()}));
        files.flush_all();
        throw;
    }

    console.write_line(free_format_line({}));
    log.write_log_line("Statistics...");
    log.write_log_line("  CPU time : ");
    print_timing_statistics(cpu_instants, true, log);
    log.write_log_line("end of job");
    files.flush_all();
    return 0;
}

}  // namespace tavo

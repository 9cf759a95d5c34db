// tavo: ionospheric effects on satellite-navigation links.
#include <exception>
#include <iostream>

#include "campaign/campaign_run.h"
#include "driver/run.h"
#include "platform/interruption.h"

namespace {

// "--campaign FILE": every run of the campaign through the run sequence.
int run_campaign_file(const tavo::CommandLine& command_line, tavo::TextOutput& console,
                      const tavo::ProcessGroup& world) {
    const tavo::CampaignPlan plan(tavo::read_campaign(command_line.project_name));
    return tavo::run_campaign(
        plan,
        [&](const std::string& project_folder, tavo::TextOutput& run_console, const tavo::ProcessGroup& group) {
            // A run's warnings go to its console file, beside its results.
            return tavo::run_project(project_folder, command_line, run_console, run_console, group);
        },
        console, world);
}

}  // namespace

int main(int argc, char** argv) {
    tavo::ignore_file_size_signal();
    const tavo::DistributedRuntime runtime(argc, argv);
    const tavo::ProcessGroup& world = runtime.world();
    tavo::ParsedCommandLine parsed;
    try {
        parsed = tavo::parse_command_line(argc, argv);
    } catch (const tavo::UsageError& error) {
        if (world.leader()) {
            if (*error.what() != '\0') std::cerr << "tavo: " << error.what() << '\n';
            std::cerr << tavo::usage_text();
        }
        return 2;
    }
    if (parsed.request != tavo::CommandRequest::run) {
        if (world.leader())
            std::cout << (parsed.request == tavo::CommandRequest::help ? tavo::usage_text() : tavo::version_text());
        return 0;
    }
    tavo::TextOutput console =
        world.leader() ? tavo::TextOutput(std::cout) : tavo::TextOutput::discarding("standard output");
    tavo::TextOutput warnings =
        world.leader() ? tavo::TextOutput(std::cerr, "standard error") : tavo::TextOutput::discarding("standard error");
    try {
        if (parsed.command_line.option == "--campaign") return run_campaign_file(parsed.command_line, console, world);
        return tavo::run_tavo(parsed.command_line, std::cin, console, warnings, world);
    } catch (const std::exception& error) {
        std::cout.flush();
        std::cerr << "tavo: " << error.what() << '\n';
        // The other processes of the job may be waiting for this one.
        if (world.size() > 1) runtime.abort(1);
        return 1;
    }
}

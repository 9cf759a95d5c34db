// tavo: ionospheric effects on satellite-navigation links.
#include <exception>
#include <iostream>

#include "campaign/campaign_run.h"
#include "driver/run.h"
#include "platform/interruption.h"
#include "magnetic_field/magnetic_field.h"
#include "platform/process.h"
#include "platform/text_file.h"

namespace {

// Without field coefficients for its year every run of an instant would
// fail: the instants swept are checked before any run.
void require_field_years(const tavo::Campaign& campaign, const std::string& program_folder) {
    if (!campaign.instants.swept()) return;
    const tavo::IgrfCoefficientFile coefficients = tavo::IgrfCoefficientFile::read_program_folder(program_folder);
    const auto covered = [&](int year) {
        const float time = static_cast<float>(year);
        return !coefficients.blocks().empty() && coefficients.block_for(time) != nullptr &&
               time >= coefficients.blocks().front().first_year;
    };
    for (const std::chrono::sys_seconds instant : campaign.instants.values) {
        const int year = static_cast<int>(
            std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(instant)).year());
        if (!covered(year))
            throw tavo::InputError(campaign.file_name + ", line " + std::to_string(campaign.instants.line) +
                                   ": expected instants in years that the field coefficients of " +
                                   tavo::igrf_file_path(program_folder) + " cover, found the year " +
                                   std::to_string(year));
    }
}

// "--campaign FILE": every run of the campaign through the run sequence.
int run_campaign_file(const tavo::CommandLine& command_line, tavo::TextOutput& console,
                      const tavo::ProcessGroup& world) {
    const tavo::CampaignPlan plan(tavo::read_campaign(command_line.project_name));
    require_field_years(plan.campaign(), tavo::data_folder_of(command_line));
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
    tavo::keep_freed_work_storage();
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
    } catch (const tavo::ProcessesDisagree& disagreement) {
        // The processes that disagree stop together and their leader says why;
        // the rest of the job, if any, would wait for them.
        std::cout.flush();
        if (*disagreement.what() != '\0') std::cerr << "tavo: " << disagreement.what() << '\n';
        if (disagreement.group_size() < world.size()) runtime.abort(1);
        return 1;
    } catch (const std::exception& error) {
        std::cout.flush();
        std::cerr << "tavo: " << error.what() << '\n';
        // The other processes of the job may be waiting for this one.
        if (world.size() > 1) runtime.abort(1);
        return 1;
    }
}

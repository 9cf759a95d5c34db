// The scenario file data.txt through both passes, as the run driver reads it:
// the prescan sizes the per-link lists, then the full reader fills them.
#include <cmath>
#include <sstream>

#include "fuzz/scratch_file.h"
#include "platform/text_file.h"
#include "scenario/scenario.h"

namespace tavo::fuzzing {

// What a scenario that was read without error promises the run.
void check_scenario(const Scenario& scenario, const LinkLists& links) {
    if (scenario.run_kind == RunKind::maps) {
        const MapGrid& grid = scenario.map_grid;
        if (grid.latitude_count < 1 || grid.longitude_count < 1) broken("a map grid without points");
        if (static_cast<long long>(grid.latitude_count) * grid.longitude_count > static_cast<long long>(links.size()))
            broken("a map grid with more points than the per-link lists");
    }
    if (scenario.time_step_count < 0) broken("a negative number of time steps");
    if (!std::isfinite(scenario.frequency_hz) || scenario.frequency_hz < 0) broken("a carrier that is not a frequency");
    if (!std::isfinite(scenario.transmitted_power_db)) broken("a transmitted power that is not finite");
    if (!std::isfinite(scenario.flux)) broken("a solar flux that is not finite");
    if (!std::isfinite(scenario.time_step_hours)) broken("a time step that is not finite");
}

}  // namespace tavo::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavo;
    const std::string folder = fuzzing::scratch_folder();
    fuzzing::write_scratch_file("data.txt", data, size);
    try {
        const ProjectScenario project = read_project_scenario(folder);
        fuzzing::check_scenario(project.scenario, project.links);
    } catch (const InputError&) {
        // A clear refusal is the expected answer to a broken file.
    }
    return 0;
}

// The links run: the station, time-step and link loops, each visible link
// traced through the ionosphere, its results written in order.
#pragma once

#include <optional>
#include <string>

#include "driver/result_files.h"
#include "driver/run_log.h"
#include "ionosphere/electron_density_model.h"
#include "link/geophysical_data.h"
#include "platform/distributed.h"
#include "platform/interruption.h"
#include "scenario/scenario.h"

namespace tavo {

struct LinksRunContext {
    std::string program_folder;  // holds "CCIR/" and "geophysical data/"
    std::string project_folder;  // the result files go here
    const GeophysicalData* geophysical_data = nullptr;  // the geomagnetic tables of the run's date
    int threads = 1;  // threads that trace the links
    bool quiet = false;  // no console block per link
    int recent_profiles = default_recent_profiles;  // kept by each thread's density model
    const Interruption* interruption = nullptr;  // asks the run to stop, when given
    const ProcessGroup* group = nullptr;  // the processes that share the links; this one alone when null
    TextOutput* warnings = nullptr;  // standard error: what the run found wrong with its inputs; none when null
};

// How far a links run went.
struct LinksRunEnd {
    std::optional<int> interrupting_signal;  // the signal that stopped it before its end
    int links_done = 0;                      // links in view written, one row of results.csv each
    int steps_done = 0;                      // time steps written whole
    int step_count = 0;                      // time steps of the run
};

// Runs every station, time step and link of the scenario, block by block,
// then writes the history almanac table, the results summary and the plots
// of what was done. An interruption stops it at the end of a block. Records
// CPU instant 2 at every frequency pass and instant 4 at the end. The
// processes of the group trace a share of each block's links each; the
// leader gathers them and writes every file, the others only compute.
LinksRunEnd run_links(const Scenario& scenario, LinkLists& links, const LinksRunContext& context, RunFiles& files,
               TextOutput& console, CpuInstants& cpu_instants);

}  // namespace tavo

// The links run: the station, time-step and link loops, each visible link
// traced through the ionosphere, its records handed in order to the sinks
// that write them (driver/links_sinks.h).
#pragma once

#include <optional>
#include <span>
#include <string>

#include "driver/links_run_records.h"
#include "driver/run_log.h"
#include "ionosphere/electron_density_model.h"
#include "link/geophysical_data.h"
#include "platform/distributed.h"
#include "platform/interruption.h"
#include "scenario/scenario.h"

namespace tavo {

struct LinksRunContext {
    std::string program_folder;  // holds "CCIR/" and "geophysical data/"
    std::string project_folder;  // handed to the phase screen (which reads nothing there); may be empty
    const GeophysicalData* geophysical_data = nullptr;  // the geomagnetic tables of the run's date
    int threads = 1;  // threads that trace the links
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
// and hands its records in order to `sinks` (each record to each sink in
// turn; every sink's block_ended at a block's end), then the run's end. An
// interruption stops it at the end of a block. Records CPU instant 2 at
// every frequency pass and instant 4 at the end. The processes of the group
// trace a share of each block's links each; the leader gathers them and
// feeds the sinks, the others only compute (their sinks get nothing).
//
// It reads, and writes nothing itself: the IGRF coefficients and the CCIR
// maps from `context.program_folder`, and, in a GPS or Glonass run, the
// almanac at the path `scenario.almanac_file` holds (used as it is; the run
// never changes the working folder). With the file sinks of
// LinksFileSinks it is the run of `tavo -d`; with a LinkResultsCollector
// alone it writes no file and needs no project folder.
LinksRunEnd run_links(const Scenario& scenario, LinkLists& links, const LinksRunContext& context,
                      std::span<LinksRecordSink* const> sinks, CpuInstants& cpu_instants);

}  // namespace tavo

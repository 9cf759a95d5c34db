// The links run: the station, time-step and link loops, each visible link
// traced through the ionosphere, its results written in order.
#pragma once

#include <string>

#include "driver/result_files.h"
#include "driver/run_log.h"
#include "ionosphere/electron_density_model.h"
#include "magnetic_field/util_mag.h"
#include "scenario/scenario.h"

namespace tavo {

struct LinksRunContext {
    std::string program_folder;  // holds "CCIR/" and "geophysical data/"
    std::string project_folder;  // the result files go here
    const CorrectedGeomagneticTable* corrected_geomagnetic = nullptr;
    int threads = 1;  // threads that trace the links
    bool quiet = false;  // no console block per link
    int recent_profiles = default_recent_profiles;  // kept by each thread's density model
};

// Runs every station, time step and link of the scenario, then writes the
// history almanac table and the results summary. Records CPU instant 2 at
// every frequency pass and instant 4 at the end.
void run_links(const Scenario& scenario, LinkLists& links, const LinksRunContext& context, RunFiles& files,
               TextOutput& console, CpuInstants& cpu_instants);

}  // namespace tavo

// The map run: TEC, and on request phase scintillation and S4, on the
// latitude/longitude grid of the scenario at one instant, each point a
// vertical link; its records go to sinks (map_sinks.h), which the program's
// run makes the console, the synthesis files, the text tables, VRML 2.0
// scenes, pictures and maps.nc of the project folder.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "driver/map_sinks.h"
#include "driver/run_log.h"
#include "ionosphere/electron_density_model.h"
#include "link/geophysical_data.h"
#include "platform/distributed.h"
#include "platform/interruption.h"
#include "platform/text_file.h"
#include "scenario/scenario.h"

namespace tavo {

// Where the program's map run reads and writes, and how it computes.
struct MapRunContext {
    std::string program_folder;  // holds "CCIR/" and "geophysical data/", ends with a separator
    std::string project_folder;  // the map files go here, ends with a separator
    const GeophysicalData* geophysical_data = nullptr;  // the geomagnetic tables of the map date
    int threads = 1;  // threads that compute the points
    bool quiet = false;  // no console block per point
    int recent_profiles = default_recent_profiles;  // kept by each thread's density model
    const ProcessGroup* group = nullptr;  // the processes that share the points; this one alone when null
    const Interruption* interruption = nullptr;  // asks the run to stop, when given
};

// How far a map run went.
struct MapRunEnd {
    std::optional<int> interrupting_signal;  // the signal that stopped it before its end
    int points_done = 0;                     // points given to the sinks, the first ones of the grid
    int point_count = 0;                     // points of the run
};

// The console and the run-wide files opened by the run, with their titles.
struct MapRunFiles {
    TextOutput& console;
    TextOutput& history;
    TextOutput& summary;
    TextOutput& mean_effects_synthesis;
    TextOutput& scintillation_synthesis;
};

// What a map run computes with, whatever it writes.
struct MapComputation {
    std::string program_folder;  // holds "CCIR/" and "geophysical data/", ends with a separator
    const GeophysicalData* geophysical_data = nullptr;  // the geomagnetic tables of the map date
    int threads = 1;  // threads that compute the points
    int recent_profiles = default_recent_profiles;  // kept by each thread's density model
    const ProcessGroup* group = nullptr;  // the processes that share the points; this one alone when null
    const Interruption* interruption = nullptr;  // asks the run to stop, when given
    std::string project_folder;  // handed to the points' phase screens, which do not read it; may be empty
};

// Computes every point of the scenario's map grid (longitude index fastest)
// and gives the records to `sinks`, in their order, point after point in
// grid order; then, when the run reached the end of the grid, tells each
// sink that the map is complete. The processes of the group compute a
// share of the points each; the leader gathers the records of the others
// (in rank order, which is the points' order) and alone feeds the sinks,
// the others return after the gathering. The leader's own share reaches the
// sinks while the later points are computed. An interruption stops every
// process at its next point: the sinks then hold the first points of the
// grid, those done in order, and are not told that the map is complete;
// every process returns the same end.
MapRunEnd run_map(const Scenario& scenario, const MapComputation& computation, std::span<MapRecordSink* const> sinks);

// A map run that writes nothing: its grids in memory, as maps.nc holds them
// (on the leader of the group; elsewhere they receive no point), and how
// far it went.
// The caller has read the geomagnetic tables of the map date and checked the
// scenario as the program does (its carrier, the field's year).
struct CollectedMap {
    MapGrids grids;
    MapRunEnd end;
};
CollectedMap collect_map(const Scenario& scenario, const MapComputation& computation);

// The map run of the program: run_map with the console, the synthesis
// files, the tables, scenes and pictures of the TEC map and, when the
// scenario asks for the scintillation maps, of the phase scintillation and
// S4 maps, and maps.nc, then the run log and the timing statistics. Records
// CPU instant 1 at every point and instant 3 at the end. The coastlines are
// read from the data folder (coastline_file_path of the program folder). An interruption
// leaves the synthesis files with the first points of the grid, those done
// in order, writes no map, and the run log does not end; every process
// returns the same end.
MapRunEnd compute_maps(const Scenario& scenario, const MapRunContext& context, const MapRunFiles& files,
                       CpuInstants& cpu_instants);

}  // namespace tavo

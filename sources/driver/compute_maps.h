// The map run: TEC, and on request phase scintillation and S4, on the
// latitude/longitude grid of the scenario at one instant, each point a
// vertical link; written as text tables and VRML 2.0 scenes in the project
// folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run_log.h"
#include "ionosphere/electron_density_model.h"
#include "link/geophysical_data.h"
#include "platform/distributed.h"
#include "platform/interruption.h"
#include "platform/text_file.h"
#include "scenario/scenario.h"

namespace tavo {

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
    int points_done = 0;                     // points written, the first ones of the grid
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

// A grid of maps.nc: its variable name, what it is and its units (UDUNITS).
struct MapGridName {
    std::string_view name;
    std::string_view long_name;
    std::string_view units;
};

// The grids of maps.nc in the file's order, the map variables of the result
// quantities (TEC and Faraday rotation, then with the scintillation maps S4
// and sigma-phi). Other gridded results (the Python module's maps) take these
// names and units.
std::vector<MapGridName> map_grid_names(bool scintillation_maps);

// Number of points of a map grid (latitude count times longitude count);
// 0 when either count is negative.
int map_point_count(const MapGrid& grid);

// Computes every point of the scenario's map grid (longitude index fastest),
// writing its console block and its synthesis records in point order, and
// stores the local time, latitude, longitude and end altitude of point k in
// entry k of `links`. Then writes the tables and scenes of the TEC map and,
// when the scenario asks for the scintillation maps, of the phase
// scintillation and S4 maps, and ends with the run log and the timing
// statistics. Records CPU instant 1 at every point and instant 3 at the end.
// The coastlines are read from the data folder (coastline_file_path).
// The processes of the group compute a share of the points each; the
// leader gathers them and writes everything, the others return after the
// gathering. An interruption stops every process at its next point: the
// synthesis files then hold the first points of the grid, those done in
// order, no map is written, and the run log does not end; every process
// returns the same end.
MapRunEnd compute_maps(const Scenario& scenario, LinkLists& links, const MapRunContext& context, const MapRunFiles& files,
                  CpuInstants& cpu_instants);

}  // namespace tavo

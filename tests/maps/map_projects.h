// Map projects of the map run tests: a name of the test process's own and the
// data.txt of a map over a grid.
#pragma once

#include <unistd.h>

#include <string>

namespace tavo::testing {

// ctest runs each test in a process of its own, several at once: every
// process runs its map in a project of its own, removed at the end.
inline std::string own_name(const std::string& name) { return name + "_" + std::to_string(getpid()); }

// The data.txt of a map of `kind` (1 scintillation, 2 TEC, 3 both) over the grid of the two
// axis lines ("d m s  d m s  count"), at L1, F10.7 180, on 19 March 2001 at `ut_hours`.
inline std::string map_data(int kind, const std::string& latitude_line, const std::string& longitude_line,
                            int ut_hours) {
    return "#maps_coordinates\n" + std::to_string(kind) + "\n" + latitude_line + "\n" + longitude_line +
           "\n#maps_frequency\n1575.42\n#maps_flux_number\n180\n#date\nmonday 19 3 2001 " + std::to_string(ut_hours) +
           " 0 0\n";
}

}  // namespace tavo::testing

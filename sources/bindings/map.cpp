// A map: the vertical link of every point of a latitude/longitude grid at one
// instant, as the map run computes it.
#include <pybind11/stl.h>

#include "bindings/bindings.h"
#include "bindings/vectorised.h"
#include "driver/compute_maps.h"
#include "driver/result_quantities.h"
#include "link/geometry.h"
#include "link/geophysical_data.h"
#include "maps/map_point.h"
#include "platform/text_file.h"
#include "scenario/input_limits.h"
#include "scenario/scenario.h"

namespace tavo::bindings {

namespace {

// Computes a map by laying the two axes out as a flat list of points, computing the points in
// parallel and folding the results back into grids of latitude by longitude. Places, results and
// grids share one index, k = row * columns + column: with 3 longitudes, row 1 and column 2 are
// point 5. The tables and conditions are read before the GIL is released and are shared by the
// threads, while each thread has its own models. Python arrays are made only once the GIL is held
// again.
py::dict map_points(ContiguousArray latitudes_deg, ContiguousArray longitudes_deg, int year, int month,
                    int day_of_month, float ut_hours,
                    float flux, float frequency_hz, bool scintillations, const std::string& data_folder,
                    std::optional<int> threads, int screen_realisations) {
    if (const auto fault = limit_fault(screen_realisations_limit, static_cast<double>(screen_realisations)))
        throw std::invalid_argument("screen_realisations: " + *fault);
    const std::string folder = folder_text(data_folder);
    // The geomagnetic tables of the map date, as a map run takes them.
    const GeophysicalData geophysical_data = read_geophysical_data(folder, decimal_year(year, month, day_of_month));
    // Filled by position, so the order must follow the members of MapConditions. It holds a
    // pointer to the tables read above, which must outlive the computation.
    const MapConditions conditions{year,         month,          flux,
                                   ut_hours,     frequency_hz,   scintillations,
                                   &geophysical_data.corrected_geomagnetic, std::string(folder_text_width, ' '),
                                   screen_realisations, day_of_month};
    const py::ssize_t rows = latitudes_deg.size(), columns = longitudes_deg.size();
    // Longitude fastest, as the map run numbers its points.
    std::vector<MapPointPlace> places;
    // The product is the number of points; an empty axis makes it 0, and the grids then come back
    // without elements.
    places.reserve(static_cast<std::size_t>(rows * columns));
    for (py::ssize_t j = 0; j < rows; ++j)
        for (py::ssize_t i = 0; i < columns; ++i) {
            MapPointPlace place;
            place.latitude_deg = static_cast<float>(latitudes_deg.data()[j]);
            place.longitude_deg = static_cast<float>(longitudes_deg.data()[i]);
            // One instant holds for the whole map, so the local time varies with longitude only.
            place.local_time_hours = local_time_hours(ut_hours, place.longitude_deg);
            places.push_back(place);
        }
    // Sized before the threads start, so that each point writes its own entry without a lock and
    // without moving the others.
    std::vector<MapPointResult> results(places.size());
    {
        // From here to the end of the scope the threads touch only C++ data; the axes were already
        // copied into places.
        py::gil_scoped_release release;
        parallel_for<MapPointModels>(
            static_cast<int>(places.size()), thread_count(threads),
            [&] { return MapPointModels(folder, default_recent_profiles, geophysical_data.dip_latitudes); },
            [&](int k, MapPointModels& models) {
                const std::size_t entry = static_cast<std::size_t>(k);
                results[entry] = compute_map_point(places[entry], conditions, models);
            });
    }
    const std::vector<py::ssize_t> shape{rows, columns};
    // The grids of maps.nc under its names, in its order; then those maps.nc does not hold.
    py::dict result;
    for (const ResultQuantity& quantity : result_quantities()) {
        const MapVariable& variable = quantity.map;
        // Skips quantities that have no map name, and the scintillation grids when these were not
        // asked for, so a missing key means not computed.
        if (variable.name.empty() || (variable.scintillation && !scintillations)) continue;
        py::array_t<double> grid(shape);
        // The grid is stored row by row with longitude fastest, as places is, so the flat index k
        // fits both without conversion.
        for (std::size_t k = 0; k < places.size(); ++k) grid.mutable_data()[k] = variable.value(results[k]);
        result[py::str(std::string(variable.name))] = grid;
    }
    py::array_t<double> local_time(shape);
    py::array_t<bool> layer_active(shape);
    for (std::size_t k = 0; k < places.size(); ++k) {
        local_time.mutable_data()[k] = places[k].local_time_hours;
        layer_active.mutable_data()[k] = results[k].layer_active;
    }
    result["local_time"] = local_time;
    // Offered only with scintillations, though the grid is filled in either case.
    if (scintillations) result["layer_active"] = layer_active;
    return result;
}

}  // namespace

void add_map(py::module_& module) {
    using namespace pybind11::literals;
    // The names, long names and units of the grids of maps.nc.
    module.def("map_grid_names", [](bool scintillations) {
        py::list grids;
        // The texts are copied into Python strings, as tuples of name, long name and units in that
        // order.
        for (const MapGridName& grid : map_grid_names(scintillations))
            grids.append(py::make_tuple(std::string(grid.name), std::string(grid.long_name), std::string(grid.units)));
        return grids;
    }, "scintillations"_a);
    // The names follow the parameters of map_points by position; only the number of realisations
    // may be left out, and it is then 1.
    module.def("map_points", &map_points, "latitudes_deg"_a, "longitudes_deg"_a, "year"_a, "month"_a, "day_of_month"_a, "ut_hours"_a,
               "flux"_a, "frequency_hz"_a, "scintillations"_a, "data_folder"_a, "threads"_a,
               "screen_realisations"_a = 1);
}

}  // namespace tavo::bindings

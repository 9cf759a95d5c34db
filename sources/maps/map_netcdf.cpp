/*
 * Writes a map's grid, layers and scenario as one NetCDF dataset, either to a file on disk or to
 * bytes in memory. Both entry points take the same path: the dataset's shape is checked, the
 * process-wide library lock is taken, and one shared function defines and fills the file before it
 * is closed. Dimensions, variables and attributes are all defined before the first value is
 * stored. Code elsewhere that uses the library must hold the same lock.
 */
#include "maps/map_netcdf.h"

#include <netcdf.h>
#include <netcdf_mem.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "maps/netcdf_file.h"
#include "platform/interchange_text.h"
#include "platform/text_file.h"

namespace tavo {

namespace {

// An axis as the points were placed: their 32-bit values, stored as doubles.
std::vector<double> axis_values(std::span<const float> places) { return {places.begin(), places.end()}; }

}  // namespace

bool netcdf_enabled() { return true; }

void announce_netcdf_off(TextOutput&) {}

std::mutex& netcdf_lock() {
    // A function-local static is built once, on the first call, even when several threads arrive
    // together, so all callers share one mutex.
    static std::mutex lock;
    return lock;
}

namespace {

// A grid and layers that maps.nc can hold, before a file is made.
void require_whole(const MapDataset& dataset) {
    // Later steps rely on these checks: the library gets bare pointers to the layer values and
    // reads one number per grid point, and the range of a layer needs at least one value. A grid
    // of 71 by 73 requires 5183 values in each layer.
    const std::size_t latitudes = dataset.latitudes_deg.size(), longitudes = dataset.longitudes_deg.size();
    // A dimension of length 0 would be the unlimited one.
    if (latitudes == 0 || longitudes == 0) throw std::invalid_argument("write_map_netcdf: an empty grid");
    for (const MapLayer& layer : dataset.layers)
        if (layer.values.size() != latitudes * longitudes)
            throw std::invalid_argument("write_map_netcdf: a layer without one value per grid point");
}

// Defines and fills the whole of maps.nc in `file`.
void write_dataset(NetcdfFile& file, const MapDataset& dataset) {
    const std::size_t latitudes = dataset.latitudes_deg.size(), longitudes = dataset.longitudes_deg.size();
    const int time_dimension = file.dimension("time", 1);
    const int latitude_dimension = file.dimension("lat", latitudes);
    const int longitude_dimension = file.dimension("lon", longitudes);

    const std::string date = iso_date_text(dataset.year, dataset.month, dataset.day_of_month);
    const int time = file.variable("time", NC_DOUBLE, std::span(&time_dimension, 1));
    file.text(time, "standard_name", "time");
    file.text(time, "long_name", "universal time of the map");
    file.text(time, "units", "hours since " + date + " 00:00:00");
    file.text(time, "calendar", "standard");
    file.text(time, "axis", "T");
    const int latitude = file.variable("lat", NC_DOUBLE, std::span(&latitude_dimension, 1));
    file.text(latitude, "standard_name", "latitude");
    file.text(latitude, "long_name", "latitude of the ground point");
    file.text(latitude, "units", "degrees_north");
    file.text(latitude, "axis", "Y");
    const int longitude = file.variable("lon", NC_DOUBLE, std::span(&longitude_dimension, 1));
    file.text(longitude, "standard_name", "longitude");
    file.text(longitude, "long_name", "longitude of the ground point");
    file.text(longitude, "units", "degrees_east");
    file.text(longitude, "axis", "X");

    // Dimensions go from slowest to fastest, which matches layers stored with longitude fastest;
    // another order would scramble the maps.
    const int grid_dimensions[] = {time_dimension, latitude_dimension, longitude_dimension};
    std::vector<int> layer_ids;
    for (const MapLayer& layer : dataset.layers) {
        const int id = file.variable(layer.name, NC_FLOAT, grid_dimensions);
        file.text(id, "long_name", layer.long_name);
        file.text(id, "units", layer.units);
        // The range of the values, which viewers (and GMT's header) show without reading the grid.
        const auto [low, high] = std::minmax_element(layer.values.begin(), layer.values.end());
        // Dereferencing both iterators relies on require_whole having refused empty grids.
        const float range[] = {*low, *high};
        file.check(nc_put_att_float(file.id(), id, "actual_range", NC_FLOAT, 2, range));
        // The ids are kept in layer order, so that index k below pairs each id with its own
        // values.
        layer_ids.push_back(id);
    }

    // Given in place of a variable id, NC_GLOBAL attaches an attribute to the file as a whole.
    const int global = NC_GLOBAL;
    file.text(global, "Conventions", "CF-1.8");
    file.text(global, "title", "tavo world maps of ionospheric effects");
    file.text(global, "source", dataset.program);
    file.text(global, "scenario_date", date);
    // The hours are widened before the multiplication so that the seconds are computed in double;
    // 13.5 hours give 48600.
    file.text(global, "time_utc",
              utc_instant_text(dataset.year, dataset.month, dataset.day_of_month,
                               static_cast<double>(dataset.ut_hours) * 3600.0));
    file.number(global, "universal_time_h", dataset.ut_hours);
    file.number(global, "f107", dataset.flux);
    file.number(global, "frequency_hz", dataset.frequency_hz);
    file.text(global, "geophysical_tables", dataset.geophysical_tables);
    file.number(global, "geomagnetic_tables_epoch", static_cast<float>(dataset.geomagnetic_epoch));
    // This ends the definitions; new variables and attributes belong above it, values below.
    file.check(nc_enddef(file.id()));

    // The library reads a double through the pointer, so the 32-bit hours are first copied into
    // one.
    const double time_value = dataset.ut_hours;
    file.check(nc_put_var_double(file.id(), time, &time_value));
    // The temporary vector lives until the end of the full statement, so its pointer stays valid
    // during the call.
    file.check(nc_put_var_double(file.id(), latitude, axis_values(dataset.latitudes_deg).data()));
    file.check(nc_put_var_double(file.id(), longitude, axis_values(dataset.longitudes_deg).data()));
    for (std::size_t k = 0; k < layer_ids.size(); ++k)
        file.check(nc_put_var_float(file.id(), layer_ids[k], dataset.layers[k].values.data()));
}

}  // namespace

void write_map_netcdf(const std::string& path, const MapDataset& dataset) {
    // Checking before the file is made means that a malformed dataset leaves an existing file at
    // the path untouched.
    require_whole(dataset);
    // The lock is declared before the file, so it is released after the file object is destroyed,
    // also when an exception is thrown.
    const std::scoped_lock library(netcdf_lock());
    NetcdfFile file(path, NetcdfFile::Place::disk);
    write_dataset(file, dataset);
    file.close();
}

std::string map_netcdf_bytes(const MapDataset& dataset) {
    require_whole(dataset);
    const std::scoped_lock library(netcdf_lock());
    NetcdfFile file("maps.nc", NetcdfFile::Place::memory);
    write_dataset(file, dataset);
    // The bytes are taken while the lock is still held, as the locals are destroyed only after the
    // result is made.
    return file.close_to_bytes();
}

}  // namespace tavo

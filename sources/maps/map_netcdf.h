// maps.nc of a map run: its grids in NetCDF-4 with the CF conventions (1.8),
// for the tools of the field (xarray, GMT, Panoply, ncview). The names of the
// variables and attributes are documented in docs/results.md.
#pragma once

#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavo {

class TextOutput;

// One quantity on the grid: one value per grid point, longitude index fastest.
struct MapLayer {
    std::string_view name;       // variable name
    std::string_view long_name;  // what it is
    std::string_view units;      // UDUNITS text
    std::span<const float> values;
};

// What the file holds besides the layers: the axes and the scenario of the map.
struct MapDataset {
    std::vector<float> latitudes_deg;   // of the grid rows, as the points were placed
    std::vector<float> longitudes_deg;  // of the grid columns, likewise
    int year = 0;
    int month = 0;
    int day_of_month = 0;
    float ut_hours = 0;             // universal time of the map (hours)
    float flux = 0;                 // F10.7
    float frequency_hz = 0;         // carrier (Hz)
    std::string geophysical_tables; // the data files the models read
    double geomagnetic_epoch = 0;   // decimal year of the corrected geomagnetic and dip-latitude tables
    std::string program;            // name and version of the program
    std::vector<MapLayer> layers;
};

// False in a program built without the netCDF-C headers.
bool netcdf_enabled();

// The one console line of a run whose program writes no NetCDF file ("NetCDF
// output is off ..."); writes nothing when NetCDF output is on.
void announce_netcdf_off(TextOutput& console);

// The netCDF-C library is not safe from several threads: every use of it in
// the process (this writer's, and the Python module's reading of maps.nc while
// another thread's run writes one) holds this lock.
std::mutex& netcdf_lock();

// Creates (or overwrites) the NetCDF-4 file `path` holding `dataset`; a
// failure raises InputError naming the file and the library's reason. Writes
// nothing in a program built without NetCDF.
void write_map_netcdf(const std::string& path, const MapDataset& dataset);

// The bytes of the maps.nc that write_map_netcdf would write for `dataset`,
// made in memory (no file is touched). Empty in a program built without
// NetCDF.
std::string map_netcdf_bytes(const MapDataset& dataset);

}  // namespace tavo

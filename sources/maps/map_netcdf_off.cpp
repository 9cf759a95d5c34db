// The NetCDF file of a program built without the netCDF-C headers: nothing is
// written, and each map run says so once.
#include "maps/map_netcdf.h"
#include "maps/series_files.h"
#include "platform/free_format.h"
#include "platform/text_file.h"

namespace tavo {

bool netcdf_enabled() { return false; }

void announce_netcdf_off(TextOutput& console) {
    console.write_line(
        free_format_line({"NetCDF output is off: this program was built without netCDF-C (libnetcdf-dev)"}));
}

std::mutex& netcdf_lock() {
    static std::mutex lock;
    return lock;
}

void write_map_netcdf(const std::string&, const MapDataset&) {}

std::string map_netcdf_bytes(const MapDataset&) { return {}; }

void write_series_netcdf(const std::string&, const SeriesDescription&) {}

std::string series_netcdf_bytes(const SeriesDescription&) { return {}; }

}  // namespace tavo

// The files of a scintillation time series: NetCDF-4 with the CF
// conventions, as maps.nc, and CSV. docs/scintillation_series.md names their
// variables and columns.
#pragma once

#include <complex>
#include <cstdint>
#include <span>
#include <string>

namespace tavo {

struct SeriesDescription {
    std::string start_utc;        // ISO 8601 UTC instant of the first sample
    std::string link;             // which link ("ASC gps 5")
    std::string program;          // name and version of the program
    double sample_rate_hz = 0;
    float frequency_hz = 0;       // carrier
    float s4 = 0;                 // the link's, from its scintillation step
    float sigma_phi_rad = 0;
    float coherence_time_s = 0;
    float drift_speed_m_s = 0;    // of the screen
    float phase_variance = 0;     // of the equivalent layer (rad^2)
    float screen_distance_m = 0;
    int screens = 0;              // joined
    std::uint32_t screen_identity = 0;
    std::span<const std::complex<float>> amplitude;  // relative to the undisturbed carrier
};

// Creates (or overwrites) the NetCDF-4 file `path`: the dimension time, the
// variables time (s since the first sample), intensity_db, phase_rad, real
// and imag; a failure raises InputError naming the file. Writes nothing in a
// program built without NetCDF.
void write_series_netcdf(const std::string& path, const SeriesDescription& series);
// The same file's bytes, made in memory; empty without NetCDF.
std::string series_netcdf_bytes(const SeriesDescription& series);

// The CSV text: the header "time_s,intensity_db,phase_rad,real,imag", then
// one line per sample, each number the shortest text that reads back to it.
std::string series_csv_text(const SeriesDescription& series);

}  // namespace tavo

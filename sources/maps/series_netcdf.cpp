/*
 * Writes one series as a NetCDF file, to disk or to bytes in memory, through a single shared
 * routine. Both entry points take the library lock, open a file object, hand it to that routine
 * and then close it. The routine declares the dimension, variables and attributes first, ends
 * define mode, and only then puts the data. An error thrown on the way leaves through the file
 * object, then the lock.
 */
#include <stdexcept>
#include <mutex>
#include <vector>

#include "link/scintillation_series.h"
#include "maps/map_netcdf.h"
#include "maps/netcdf_file.h"
#include "maps/series_files.h"

namespace tavo {

namespace {

void write_series(NetcdfFile& file, const SeriesDescription& series) {
    const std::size_t n = series.amplitude.size();
    // A dimension of length 0 would be the unlimited one.
    if (n == 0) throw std::invalid_argument("write_series_netcdf: an empty series");
    const int time_dimension = file.dimension("time", n);
    const int time = file.variable("time", NC_DOUBLE, std::span(&time_dimension, 1));
    file.text(time, "standard_name", "time");
    file.text(time, "long_name", "time of the sample");
    // Takes the date from characters 0 to 9 and the time from 11 to 18, so "2024-05-01T12:30:00Z"
    // gives "seconds since 2024-05-01 12:30:00". Text shorter than 11 characters makes substr
    // throw std::out_of_range.
    file.text(time, "units", "seconds since " + series.start_utc.substr(0, 10) + " " + series.start_utc.substr(11, 8));
    file.text(time, "calendar", "standard");
    file.text(time, "axis", "T");
    struct Quantity {
        const char* name;
        const char* long_name;
        const char* units;
    };
    // The order here fixes the order of ids, and the value list at the end must match it entry by
    // entry.
    const Quantity quantities[] = {
        {"intensity_db", "received intensity relative to the undisturbed carrier", "dB"},
        {"phase_rad", "received phase relative to the undisturbed carrier, unwrapped", "rad"},
        {"real", "real part of the complex amplitude", "1"},
        {"imag", "imaginary part of the complex amplitude", "1"}};
    std::vector<int> ids;
    for (const Quantity& q : quantities) {
        const int id = file.variable(q.name, NC_FLOAT, std::span(&time_dimension, 1));
        file.text(id, "long_name", q.long_name);
        file.text(id, "units", q.units);
        ids.push_back(id);
    }
    const int global = NC_GLOBAL;
    file.text(global, "Conventions", "CF-1.8");
    file.text(global, "title", "tavo scintillation time series");
    file.text(global, "source", series.program);
    file.text(global, "link", series.link);
    file.text(global, "time_utc", series.start_utc);
    // Stored as a double, the type of the field, because the time values are derived from this
    // rate.
    file.check(nc_put_att_double(file.id(), global, "sample_rate_hz", NC_DOUBLE, 1, &series.sample_rate_hz));
    file.number(global, "frequency_hz", series.frequency_hz);
    file.number(global, "s4", series.s4);
    file.number(global, "sigma_phi_rad", series.sigma_phi_rad);
    file.number(global, "coherence_time_s", series.coherence_time_s);
    file.number(global, "drift_speed_m_s", series.drift_speed_m_s);
    file.number(global, "phase_variance_rad2", series.phase_variance);
    file.number(global, "screen_distance_m", series.screen_distance_m);
    const int screens = series.screens;
    file.check(nc_put_att_int(file.id(), global, "screens", NC_INT, 1, &screens));
    const unsigned identity = series.screen_identity;
    file.check(nc_put_att_uint(file.id(), global, "screen_identity", NC_UINT, 1, &identity));
    // Definitions end here; the calls below only put values.
    file.check(nc_enddef(file.id()));

    std::vector<double> times(n);
    // Each time is divided out from its index instead of adding up a step, so rounding does not
    // build up over a long series.
    for (std::size_t k = 0; k < n; ++k) times[k] = static_cast<double>(k) / series.sample_rate_hz;
    file.check(nc_put_var_double(file.id(), time, times.data()));
    const std::vector<float> intensity = series_intensity_db(series.amplitude);
    const std::vector<float> phase = series_phase_rad(series.amplitude);
    // The library call reads one contiguous float array per variable, so the interleaved complex
    // samples are split in two.
    std::vector<float> real(n), imag(n);
    for (std::size_t k = 0; k < n; ++k) real[k] = series.amplitude[k].real(), imag[k] = series.amplitude[k].imag();
    // Same order as quantities: a new entry there needs its array here, or the loop reads past
    // this list.
    const std::vector<float>* values[] = {&intensity, &phase, &real, &imag};
    for (std::size_t q = 0; q < ids.size(); ++q) file.check(nc_put_var_float(file.id(), ids[q], values[q]->data()));
}

}  // namespace

void write_series_netcdf(const std::string& path, const SeriesDescription& series) {
    // Declared before the file, so it is released after the file is destroyed, also when an
    // exception passes through.
    const std::scoped_lock library(netcdf_lock());
    NetcdfFile file(path, NetcdfFile::Place::disk);
    write_series(file, series);
    file.close();
}

std::string series_netcdf_bytes(const SeriesDescription& series) {
    const std::scoped_lock library(netcdf_lock());
    NetcdfFile file("series.nc", NetcdfFile::Place::memory);
    write_series(file, series);
    // Closing yields the finished bytes, so it comes after all the writing and still under the
    // lock.
    return file.close_to_bytes();
}

}  // namespace tavo

// The geophysical tables of the epoch a run uses. The corrected geomagnetic
// coordinates and the dip latitudes come as one pair per five-year epoch,
// "cglalo_YYYY.dat" and "diplats_YYYY.asc" in "geophysical data/"; a run
// takes the pair of the epoch nearest to its date.
#pragma once

#include <string>
#include <string_view>

#include "magnetic_field/util_mag.h"

namespace tavo {

// The tabulated epochs (years): first, first + step, ..., last.
inline constexpr int first_table_epoch = 1965;
inline constexpr int last_table_epoch = 2025;
inline constexpr int table_epoch_step = 5;

// Decimal year at the start of a calendar day (month 1 .. 12, day 1 .. 31);
// a month or day outside its range is brought to the nearest valid one.
double decimal_year(int year, int month, int day_of_month);

// The tabulated epoch nearest to a decimal year: a date before the first
// epoch or after the last takes that epoch; a date half-way between two takes
// the later.
int nearest_table_epoch(double decimal_year);

// Names, in "geophysical data/", of the tables of a tabulated epoch.
std::string corrected_geomagnetic_file_name(int epoch);  // "cglalo_2000.dat"
std::string dip_latitude_file_name(int epoch);            // "diplats_2000.asc"

// What a run reads of the tables of its epoch.
struct GeophysicalData {
    int epoch = last_table_epoch;                      // year of the tables
    CorrectedGeomagneticTable corrected_geomagnetic{};  // read from corrected_geomagnetic_file_name(epoch)
    std::string dip_latitude_file;                     // dip_latitude_file_name(epoch), read by the density model
};

// Reads the corrected geomagnetic table of `epoch` from the program folder
// (trailing blanks ignored); a missing or malformed file is an input error.
GeophysicalData read_geophysical_data(std::string_view program_folder, int epoch);

}  // namespace tavo

// The geophysical tables of the date a run uses. The corrected geomagnetic
// coordinates and the dip latitudes come as one pair per five-year epoch,
// "cglalo_YYYY.dat" and "diplats_YYYY.asc" in "geophysical data/"; the tables
// of a date between two epochs are interpolated linearly in time between
// theirs, so that results do not jump where one epoch hands over to the next.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ionosphere/dip_latitude_grid.h"
#include "magnetic_field/util_mag.h"

namespace tavo {

// The tabulated epochs (years): first, first + step, ..., last, the latest
// epoch of the field model; and one step beyond it the tables of the end of
// its predictive secular variation.
inline constexpr int first_table_epoch = 1965;
inline constexpr int last_table_epoch = 2025;
inline constexpr int table_epoch_step = 5;
inline constexpr int predicted_table_epoch = last_table_epoch + table_epoch_step;

// Decimal year at the start of a calendar day (month 1 .. 12, day 1 .. 31);
// a month or day outside its range is brought to the nearest valid one.
double decimal_year(int year, int month, int day_of_month);

// The two tabulated epochs around a date and the weight of the later one:
// the tables of the date are (1 - later_weight) times the earlier epoch's
// plus later_weight times the later's. From the last epoch on the later is
// the predicted one. On an epoch, before the first and from the predicted
// one on, that epoch alone (later == earlier, weight 0): the field model
// ends there.
struct TableEpochs {
    int earlier = last_table_epoch;
    int later = last_table_epoch;
    double later_weight = 0;
    bool single() const { return later_weight == 0; }
};
TableEpochs table_epochs_around(double decimal_year);

// Names, in "geophysical data/", of the tables of a tabulated epoch.
std::string corrected_geomagnetic_file_name(int epoch);  // "cglalo_2000.dat"
std::string dip_latitude_file_name(int epoch);            // "diplats_2000.asc"

// The dip-latitude grids the density model blends for these epochs.
DipLatitudeFiles dip_latitude_files(const TableEpochs& epochs);

// What a run reads of the tables of its date.
struct GeophysicalData {
    TableEpochs epochs;                                // the epochs blended and their weights
    CorrectedGeomagneticTable corrected_geomagnetic{};  // of the date, blended from the epochs' files
    DipLatitudeFiles dip_latitudes;                    // read and blended by the density model
};

// Reads the corrected geomagnetic tables around `decimal_year` from the
// program folder (trailing blanks ignored) and blends them; a missing or
// malformed file is an input error.
GeophysicalData read_geophysical_data(std::string_view program_folder, double decimal_year);

// The tables of an optional decimal year, as the query commands and the
// Python models take them: without a year the plain tables ("cglalo.dat",
// "diplats.asc", those of the latest epoch).
CorrectedGeomagneticTable corrected_geomagnetic_of(std::string_view program_folder, std::optional<double> year);
DipLatitudeFiles dip_latitude_files_of(std::optional<double> year);

}  // namespace tavo

/*
 * Turns a calendar date into a decimal year, finds the table epochs around it, and from these
 * names the data files and reads the corrected geomagnetic table. The epochs are chosen in one
 * place, so the geomagnetic table and the dip latitude file names for a given year share the same
 * epochs and weight. Without a year, the geomagnetic table comes from one fixed file and no epoch
 * is chosen.
 */
#include "link/geophysical_data.h"

#include <algorithm>
#include <cmath>

#include "platform/process.h"
#include "platform/text_file.h"
#include "utilities/text_and_statistics.h"

namespace tavo {

namespace {

bool leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

// Out-of-range months and days are clamped, not rejected, so the result stays within the given
// year: 31 February 2023 counts as 28 February.
double decimal_year(int year, int month, int day_of_month) {
    constexpr int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = leap_year(year);
    const int valid_month = std::clamp(month, 1, 12);
    int day_of_year = 0;
    for (int m = 1; m < valid_month; ++m) day_of_year += month_days[m - 1] + (m == 2 && leap ? 1 : 0);
    const int days_in_month = month_days[valid_month - 1] + (valid_month == 2 && leap ? 1 : 0);
    // Days are counted from zero, so 1 January gives the whole year and 1 July 2023 gives 2023 +
    // 181/365, about 2023.496.
    day_of_year += std::clamp(day_of_month, 1, days_in_month) - 1;
    return year + static_cast<double>(day_of_year) / (leap ? 366.0 : 365.0);
}

TableEpochs table_epochs_around(double decimal_year) {
    if (!(decimal_year > first_table_epoch)) return {first_table_epoch, first_table_epoch, 0};  // also a NaN
    // From the last epoch on, its table is held; the step below would otherwise name a later
    // epoch.
    if (decimal_year >= predicted_table_epoch) return {predicted_table_epoch, predicted_table_epoch, 0};
    const double steps = (decimal_year - first_table_epoch) / table_epoch_step;
    const int earlier = first_table_epoch + table_epoch_step * static_cast<int>(std::floor(steps));
    const double weight = (decimal_year - earlier) / table_epoch_step;
    // A date exactly on an epoch needs one file, not a pair.
    if (weight == 0) return {earlier, earlier, 0};
    return {earlier, earlier + table_epoch_step, weight};
}

std::string corrected_geomagnetic_file_name(int epoch) { return "cglalo_" + std::to_string(epoch) + ".dat"; }

std::string dip_latitude_file_name(int epoch) { return "diplats_" + std::to_string(epoch) + ".asc"; }

DipLatitudeFiles dip_latitude_files(const TableEpochs& epochs) {
    if (epochs.single()) return {dip_latitude_file_name(epochs.earlier), "", 0};
    return {dip_latitude_file_name(epochs.earlier), dip_latitude_file_name(epochs.later), epochs.later_weight};
}

namespace {

CorrectedGeomagneticTable read_table(std::string_view program_folder, const std::string& name) {
    TextInput file = TextInput::open(geophysical_data_file(program_folder, name));
    return RDCGDB(file);
}

}  // namespace

GeophysicalData read_geophysical_data(std::string_view program_folder, double decimal_year) {
    const TableEpochs epochs = table_epochs_around(decimal_year);
    CorrectedGeomagneticTable table = read_table(program_folder, corrected_geomagnetic_file_name(epochs.earlier));
    // The second file is opened only for a date between epochs.
    if (!epochs.single())
        table = blend_corrected_geomagnetic(
            table, read_table(program_folder, corrected_geomagnetic_file_name(epochs.later)), epochs.later_weight);
    return {epochs, table, dip_latitude_files(epochs)};
}

CorrectedGeomagneticTable corrected_geomagnetic_of(std::string_view program_folder, std::optional<double> year) {
    if (!year) return read_table(program_folder, "cglalo.dat");
    return read_geophysical_data(program_folder, *year).corrected_geomagnetic;
}

DipLatitudeFiles dip_latitude_files_of(std::optional<double> year) {
    if (!year) return {};
    return dip_latitude_files(table_epochs_around(*year));
}

}  // namespace tavo

// TEC maps in IONEX 1.1, the exchange format of the field's ionosphere maps:
// a header of 80-column records (60 columns of values, the record's label in
// columns 61 to 80), then each map's rows of latitude, their values in
// 16I5 lines, scaled by 10^EXPONENT TEC units, 9999 where a value is
// missing. The same structure is written and read back.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "map_values/map_grid.h"

namespace tavo {

class TextInput;
class TextOutput;

// A date and time of IONEX's epoch records (UT).
struct IonexEpoch {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool operator==(const IonexEpoch&) const = default;
};

// One axis of the grid: first and last value and the step (degrees or km),
// each with one decimal as the header records hold them.
struct IonexAxis {
    double first = 0, last = 0, step = 0;
    // Values from first to last; 1 for a zero step.
    int count() const;
    bool operator==(const IonexAxis&) const = default;
};

// One TEC map: its epoch and values (TEC units, NaN where missing), the
// latitude rows in the header's order, longitudes fastest.
struct IonexTecMap {
    IonexEpoch epoch;
    std::vector<double> tec_units;
};

// The marker of a missing value.
inline constexpr int ionex_missing = 9999;

struct IonexFile {
    double version = 1.1;
    std::string file_type = "I";   // ionosphere maps
    std::string system = "GNS";    // the satellite system or model of the maps
    std::string program, run_by, date;
    std::vector<std::string> descriptions, comments;
    IonexEpoch first_epoch, last_epoch;
    int interval_s = 0;
    int map_count = 0;
    std::string mapping_function = "NONE";
    double elevation_cutoff_deg = 0;
    double base_radius_km = 0;
    int map_dimension = 2;
    IonexAxis height_km, latitude_deg, longitude_deg;
    int exponent = -1;  // values are integers times 10^exponent TEC units
    std::vector<IonexTecMap> maps;
};

// Writes `file` as IONEX. A value that is not finite, or whose integer does
// not fit its five columns as a value other than the missing marker, is
// written as missing.
void write_ionex(const IonexFile& file, TextOutput& out);

// Reads an IONEX file of TEC maps (RMS and height maps are skipped). A
// record out of place, a missing header record, a grid row that is not the
// header's or a value that is not an integer is an InputError naming the
// file, the line and what was expected.
IonexFile read_ionex(TextInput& input);

// The IONEX axes of a map grid, or why IONEX cannot hold it: a start or
// step that is not a whole number of tenths of a degree, or a zero step.
struct IonexGridAxes {
    IonexAxis latitude_deg, longitude_deg;
};
std::optional<IonexGridAxes> ionex_axes(const MapGrid& grid, std::string* why_not = nullptr);

}  // namespace tavo

// Console blocks and result-file records of the station, time and satellite
// loops, up to a link's satellite location.
#pragma once

#include <string_view>

#include "link/geometry.h"
#include "orbits/satellite_list.h"

namespace tavo {

class TextOutput;

// Station title records of a synthesis file: the station name (50
// characters) and its latitude, longitude (degrees) and altitude (km).
void write_station_titles(std::string_view station_name, float latitude_deg, float longitude_deg,
                          float altitude_km, TextOutput& synthesis);

// The console block of the station coordinates: latitude, longitude
// (degrees) and altitude (km).
void write_station_coordinates(float latitude_deg, float longitude_deg, float altitude_km, TextOutput& console);

// The history line naming the week of the almanac read (week number of its
// first record).
void write_almanac_week(int week, TextOutput& history);

// The operating frequency of a frequency pass (Hz), to a synthesis file.
void write_operating_frequency(float frequency_hz, TextOutput& synthesis);

// The console heading of a link: a constellation satellite by its PRN, any
// other link by its index (1, 2, ...); with the link's carrier (Hz).
void write_satellite_heading(int prn, float frequency_hz, TextOutput& console);
void write_link_heading(int link_index, float frequency_hz, TextOutput& console);

// Where the transmitter of a link is at the current step.
struct SatelliteLocation {
    float local_time_hours = 0;      // at the ground station (hours)
    float universal_time_hours = 0;  // (hours)
    float latitude_deg = 0;          // degrees north
    float longitude_deg = 0;         // degrees east
    float altitude_km = 0;           // (km)
};
void write_satellite_location(const SatelliteLocation& location, TextOutput& console);

// The console line of a link whose transmitter is below the mask angle.
void write_not_visible(TextOutput& console);

// Number of satellites visible during a frequency pass, to a synthesis file.
void write_satellites_in_view(int count, TextOutput& synthesis);

// The history table of the almanac records whose satellites were visible at
// least once during the run, in slot order.
void write_history_almanac_table(const Constellation& constellation, const SatelliteList& satellites,
                                 TextOutput& history);

}  // namespace tavo

// The text tables of a map run ("TEC map.txt", "phase_scint map.txt",
// "s4 map.txt").
#pragma once

#include <span>

#include "map_values/map_grid.h"

namespace tavo {

class TextOutput;

// Latitude of grid row `row` and longitude of grid column `column` (0, 1, ...;
// degrees), in the 32-bit arithmetic of the points' own places.
float grid_latitude_deg(const MapGrid& grid, int row);
float grid_longitude_deg(const MapGrid& grid, int column);

// Writes the latitude axis (start and step in degrees, count), the longitude
// axis likewise, then one free-format row per latitude with the values of
// its longitudes, first longitude first. `values` holds one value per grid
// point, longitude index fastest.
void write_map_table(const MapGrid& grid, std::span<const float> values, TextOutput& table);

}  // namespace tavo

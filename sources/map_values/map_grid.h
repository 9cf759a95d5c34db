// The grid of points of a map, shared by the map tables, scenes and pictures.
#pragma once

namespace tavo {

// The grid of a map run: latitudes first, longitudes varying fastest.
struct MapGrid {
    float latitude_start_deg = 0;
    float latitude_step_deg = 0;
    int latitude_count = 0;
    float longitude_start_deg = 0;
    float longitude_step_deg = 0;
    int longitude_count = 0;

    bool operator==(const MapGrid&) const = default;
};

}  // namespace tavo

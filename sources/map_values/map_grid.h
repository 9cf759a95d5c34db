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

// How a TEC map point's vertical TEC and Faraday rotation are integrated:
// along the ray traced up from the point, or by quadrature along the
// straight vertical, which at carriers above 1 GHz differs from the ray by
// less than 0.05 % and costs a small part of its work.
enum class MapIntegration { ray, quadrature };

}  // namespace tavo

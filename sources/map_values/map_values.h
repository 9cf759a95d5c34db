// The values that a map's scenes (maps/) and its pictures (pictures/) share:
// colours, the palette, scene points and coastline segments, and what a map shows.
#pragma once

#include <array>

namespace tavo {

// One colour: red, green and blue intensities, 0 to 1.
struct Rgb {
    float red = 0;
    float green = 0;
    float blue = 0;
    bool operator==(const Rgb&) const = default;
};

// The 256 colours of the map scenes, from dark blue through blue, cyan,
// green, yellow and red to dark red; entry n of the scene is element n - 1.
inline constexpr int palette_entries = 256;
using ColourPalette = std::array<Rgb, palette_entries>;

// A point of a scene: for a map, (longitude, latitude, 0) in radians.
struct ScenePoint {
    float x = 0;
    float y = 0;
    float z = 0;
};

// A line of the coastlines between two nodes (1-based node numbers).
struct SceneSegment {
    int first_node = 0;
    int second_node = 0;
};

// Which map a scene shows: it chooses the title and the legend's number layout.
enum class MapVariant { tec, s4, phase_scintillation };

// What the title line and the legend say about a map.
struct MapTitle {
    float maximum = 0;       // largest value of the map grid (its unit)
    float flux = 0;          // solar flux F10.7
    int year = 0;
    int month = 0;
    int day_of_month = 0;
    float ut_hours = 0;      // universal time (hours)
};

}  // namespace tavo

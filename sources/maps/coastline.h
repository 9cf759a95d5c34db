// The world's coastlines under every map scene: the coastline file turned
// into map nodes and line segments, and the three scene wrappers that hand
// them to the map document.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "maps/map_scene.h"

namespace tavo {

class TextInput;

// Where a map run looks for the coastlines: "world.dat" in the folder
// "geophysical data" of the data folder (ending with a separator).
std::string coastline_file_path(std::string_view data_folder);

// Consecutive coastline points are joined when they are closer than this
// along the ground (km) and closer than 60 degrees in longitude.
inline constexpr float coastline_join_distance_km = 300.0f;

// Nodes (longitude, latitude, 0) in radians, one per record of the coastline
// file, in file order. A record holds four free-format numbers: two not used,
// then latitude and longitude in units of 1e-4 radian. A record that does not
// start with four finite numbers is skipped with one warning line on `console`
// naming the file and the line; blank lines are skipped.
std::vector<ScenePoint> read_coastline(TextInput& file, TextOutput& console);

// Segments joining each node to the one before it when they are less than
// 300 km apart on the Earth and less than 60 degrees apart in longitude, so
// that lines break between coastlines and at the edge of the map.
std::vector<SceneSegment> coastline_segments(std::span<const ScenePoint> nodes);

// Each reads the coastline file `coastline_file` and appends the map document
// of its variant to the open `scene` (warnings of the coastline file go to
// `console`). The file must exist.
void write_tec_map_scene(std::string_view coastline_file, const MapTitle& title, const ColourPalette& palette,
                         TextOutput& scene, TextOutput& console);
void write_phase_map_scene(std::string_view coastline_file, const MapTitle& title, const ColourPalette& palette,
                           TextOutput& scene, TextOutput& console);
void write_s4_map_scene(std::string_view coastline_file, const MapTitle& title, const ColourPalette& palette,
                        TextOutput& scene, TextOutput& console);

}  // namespace tavo

// The picture of a map (PNG, PDF and SVG): the grid colour-coded with a palette over
// an equirectangular frame of the grid's extent, the coastlines of the
// scenes, a graticule with degree labels, a colour bar with its values and
// unit, and a title with the quantity, F10.7, date and UT.
#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "map_values/map_grid.h"
#include "map_values/map_values.h"

namespace tavo {

// A line over the map, in pieces of points (degrees east, degrees north)
// each drawn as one stroke: white on a dark edge, readable on every colour.
struct MapOverlayLine {
    std::vector<std::vector<std::pair<double, double>>> pieces;
    bool dashed = false;
};

// One map of a map run.
struct MapPicture {
    MapVariant variant = MapVariant::tec;
    MapGrid grid;
    std::span<const float> values;  // one per grid point, longitude index fastest (the map's unit)
    MapTitle title;                 // its maximum is not used: the colour bar shows the grid's range
    std::vector<MapOverlayLine> overlays;  // over the coastlines
    std::string overlay_legend;            // what they are, under the map on the right
};

// The coastlines as the scenes hold them: nodes (longitude, latitude, 0) in
// radians and the segments that join them.
struct CoastlinePicture {
    std::span<const ScenePoint> nodes;
    std::span<const SceneSegment> segments;
};

// Draws the map into the PNG file `path` and the PDF and SVG files beside it
// (created or overwritten; see picture_path). Each grid
// point colours its cell (half a step on each side) with the palette entry
// of its magnitude, from the grid's smallest magnitude (entry 1) to its
// largest (entry 256). A grid without points draws nothing; the values must
// hold one per point. Raises InputError naming the file when it cannot be
// written. Draws nothing in a program built without images.
void write_map_picture(const MapPicture& map, const CoastlinePicture& coastline, const ColourPalette& palette,
                       const std::string& path);

}  // namespace tavo

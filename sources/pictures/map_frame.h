// Where a map picture puts the grid: an equirectangular frame over the grid's
// extent, and the pixel layout around it (title, graticule labels, colour bar).
#pragma once

#include "map_values/map_grid.h"

namespace tavo {

// A longitude and latitude range (degrees east, degrees north).
struct MapExtent {
    double west = 0;
    double east = 0;
    double south = 0;
    double north = 0;
};

// Longitude of column i and latitude of row j of the grid (1-based; degrees).
double grid_longitude(const MapGrid& grid, int i);
double grid_latitude(const MapGrid& grid, int j);

// The cells of every point: half a step (half a degree for a step of 0)
// beyond the first and the last point of each axis, latitudes within the
// poles, longitudes within one turn (a grid from 180 W to 180 E spans
// exactly the world).
MapExtent map_extent(const MapGrid& grid);

// The area coloured by grid point (i, j): half a step on each side of the
// point, within the extent (the whole extent along an axis of step 0).
MapExtent grid_cell(const MapGrid& grid, const MapExtent& extent, int i, int j);

// A rectangle of pixels, from the top left corner (pixels).
struct PixelBox {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;

    double right() const { return left + width; }
    double bottom() const { return top + height; }
};

// The picture: its size, the map and the colour bar beside it (pixels).
struct MapPictureLayout {
    int width = 0;
    int height = 0;
    PixelBox map;
    PixelBox colour_bar;
};

// The map is 1200 pixels wide; its height follows the extent at the same
// scale in both axes, kept between 300 and 1000 pixels for very flat or tall
// extents.
MapPictureLayout map_picture_layout(const MapExtent& extent);

// Longitude and latitude to pixels, linear in both (equirectangular).
class MapFrame {
public:
    MapFrame(const MapExtent& extent, const PixelBox& box) : extent_(extent), box_(box) {}

    double x_of(double longitude_deg) const;
    double y_of(double latitude_deg) const;
    const MapExtent& extent() const { return extent_; }
    const PixelBox& box() const { return box_; }

private:
    MapExtent extent_;
    PixelBox box_;
};

}  // namespace tavo

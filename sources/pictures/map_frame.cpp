/*
 * Turns a grid's start, step and count into degree ranges, and those into pixels. map_extent gives
 * the range that the cells cover, map_picture_layout sizes the picture from it, and a MapFrame
 * made of that extent and the layout's map box converts degrees to pixels. grid_cell takes the
 * same extent, so the outer cells end where the map does. The extent must have east above west and
 * north above south, because the conversions divide by both differences.
 */
#include "pictures/map_frame.h"

#include <algorithm>
#include <cmath>

namespace tavo {

namespace {

struct AxisRange {
    double low = 0;
    double high = 0;
};

// The cells of the points, half a step (half a degree for a step of 0) on
// each side of the first and the last.
AxisRange axis_range(double start, double step, int count) {
    // A negative step puts the last point below the first, hence the min and max below; a count of
    // 0 is treated as one point. Start 10, step -5 and count 3 give last = 0 and the range -2.5 to
    // 12.5.
    const double last = start + static_cast<double>(std::max(count, 1) - 1) * step;
    const double half_cell = step != 0 ? std::fabs(step) / 2 : 0.5;
    return {std::min(start, last) - half_cell, std::max(start, last) + half_cell};
}

// Latitudes end at the poles (unless every point lies beyond one).
AxisRange latitude_range(const MapGrid& grid) {
    const AxisRange cells = axis_range(grid.latitude_start_deg, grid.latitude_step_deg, grid.latitude_count);
    const AxisRange clipped{std::max(cells.low, -90.0), std::min(cells.high, 90.0)};
    // For points from 95 degrees on, clipping would leave high below low, and MapFrame::y_of would
    // divide by a negative or zero height.
    return clipped.high > clipped.low ? clipped : cells;
}

// Longitudes span at most one turn: a whole-world grid whose first and last
// points are the same meridian shows each half cell once.
AxisRange longitude_range(const MapGrid& grid) {
    const AxisRange cells = axis_range(grid.longitude_start_deg, grid.longitude_step_deg, grid.longitude_count);
    // 37 points from -180 in steps of 10 have cells from -185 to 185; the excess of 10 is taken
    // off as 5 at each end, leaving -180 to 180.
    const double excess = std::max(0.0, cells.high - cells.low - 360.0);
    return {cells.low + excess / 2, cells.high - excess / 2};
}

AxisRange cell_range(double centre, double step, const AxisRange& within) {
    if (step == 0) return within;
    const double half = std::fabs(step) / 2;
    // At the edge of a clipped extent a cell is narrower than a step: centre -180 and step 10
    // within -180 to 180 give -180 to -175.
    return {std::max(centre - half, within.low), std::min(centre + half, within.high)};
}

constexpr double map_width_px = 1200;
constexpr double smallest_map_height_px = 300;
constexpr double largest_map_height_px = 1000;
constexpr double left_margin_px = 90;     // latitude labels
constexpr double top_margin_px = 70;      // title
constexpr double bottom_margin_px = 60;   // longitude labels
constexpr double bar_gap_px = 40;
constexpr double bar_width_px = 32;
constexpr double right_margin_px = 150;   // colour bar values and unit

}  // namespace

double grid_longitude(const MapGrid& grid, int i) {
    return static_cast<double>(grid.longitude_start_deg) + static_cast<double>(i - 1) * grid.longitude_step_deg;
}

double grid_latitude(const MapGrid& grid, int j) {
    return static_cast<double>(grid.latitude_start_deg) + static_cast<double>(j - 1) * grid.latitude_step_deg;
}

MapExtent map_extent(const MapGrid& grid) {
    const AxisRange longitudes = longitude_range(grid);
    const AxisRange latitudes = latitude_range(grid);
    return {longitudes.low, longitudes.high, latitudes.low, latitudes.high};
}

MapExtent grid_cell(const MapGrid& grid, const MapExtent& extent, int i, int j) {
    const AxisRange longitudes = cell_range(grid_longitude(grid, i), grid.longitude_step_deg, {extent.west, extent.east});
    const AxisRange latitudes = cell_range(grid_latitude(grid, j), grid.latitude_step_deg, {extent.south, extent.north});
    return {longitudes.low, longitudes.high, latitudes.low, latitudes.high};
}

MapPictureLayout map_picture_layout(const MapExtent& extent) {
    const double scale = map_width_px / (extent.east - extent.west);
    // A world of 360 by 180 degrees has 3.33 pixels per degree and a height of 600. An extent 10
    // degrees wide and 40 tall would need 4800 and is cut to 1000, so its two axes then differ in
    // scale.
    const double map_height =
        std::clamp(std::round((extent.north - extent.south) * scale), smallest_map_height_px, largest_map_height_px);
    MapPictureLayout layout;
    layout.map = {left_margin_px, top_margin_px, map_width_px, map_height};
    layout.colour_bar = {layout.map.right() + bar_gap_px, top_margin_px, bar_width_px, map_height};
    layout.width = static_cast<int>(layout.colour_bar.right() + right_margin_px);
    layout.height = static_cast<int>(layout.map.bottom() + bottom_margin_px);
    return layout;
}

double MapFrame::x_of(double longitude_deg) const {
    return box_.left + (longitude_deg - extent_.west) / (extent_.east - extent_.west) * box_.width;
}

double MapFrame::y_of(double latitude_deg) const {
    // Pixel rows count downwards, so latitude is measured up from the bottom of the box.
    return box_.bottom() - (latitude_deg - extent_.south) / (extent_.north - extent_.south) * box_.height;
}

}  // namespace tavo

/*
 * Turns grid indices into degrees and prints a map as text: two axis lines, then a line per
 * latitude.
 */
#include "maps/map_table.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/free_format.h"
#include "platform/text_file.h"

namespace tavo {

float grid_latitude_deg(const MapGrid& grid, int row) {
    // Multiplying from the start avoids the rounding that repeated addition would build up: start
    // -90, step 2.5, row 4 gives -80.
    return grid.latitude_start_deg + static_cast<float>(row) * grid.latitude_step_deg;
}

float grid_longitude_deg(const MapGrid& grid, int column) {
    return grid.longitude_start_deg + static_cast<float>(column) * grid.longitude_step_deg;
}

void write_map_table(const MapGrid& grid, std::span<const float> values, TextOutput& table) {
    table.write_line(free_format_line({grid.latitude_start_deg, grid.latitude_step_deg, grid.latitude_count}));
    table.write_line(free_format_line({grid.longitude_start_deg, grid.longitude_step_deg, grid.longitude_count}));
    // A negative count becomes 0, since the unsigned cast would make it huge.
    const std::size_t row_length = static_cast<std::size_t>(std::max(0, grid.longitude_count));
    const std::size_t rows = static_cast<std::size_t>(std::max(0, grid.latitude_count));
    // subspan does not check its bounds, so short input must stop here; surplus values are
    // ignored.
    if (values.size() < rows * row_length) throw std::invalid_argument("write_map_table: fewer values than grid points");
    for (std::size_t j = 0; j < rows; ++j) {
        // Items of one free-format line, joined: each brings its own leading blank.
        std::string row;
        // With 3 longitudes, row 2 starts at value 6.
        for (const float value : values.subspan(j * row_length, row_length))
            row += free_format_line({value});
        table.write_line(row);
    }
}

}  // namespace tavo

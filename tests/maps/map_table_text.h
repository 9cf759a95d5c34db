// A map table ("TEC map.txt", ...) read back: its two axes and its rows.
#pragma once

#include <filesystem>
#include <vector>

#include "maps/scene_text.h"
#include "support/staged_program.h"

namespace tavo {

struct MapTable {
    std::vector<double> latitude_axis, longitude_axis;  // start, step, count
    std::vector<std::vector<double>> rows;
};

inline MapTable read_table(const std::filesystem::path& path) {
    const std::vector<std::string> lines = testing::read_lines(path);
    MapTable table;
    if (lines.size() < 2) return table;
    table.latitude_axis = scene_text::numbers_of(lines[0]);
    table.longitude_axis = scene_text::numbers_of(lines[1]);
    for (std::size_t k = 2; k < lines.size(); ++k) table.rows.push_back(scene_text::numbers_of(lines[k]));
    return table;
}

}  // namespace tavo

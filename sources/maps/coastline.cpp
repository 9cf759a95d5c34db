/*
 * Turns a text file of coastline records into map nodes and the segments between them, and writes
 * both into one of three map documents. The public scene writers differ only in the variant they
 * pass to one shared helper, which opens the file, reads the nodes, derives the segments and hands
 * everything to the scene writer. Segments refer to nodes by position, so the node list must keep
 * its order once the segments are made.
 */
#include "maps/coastline.h"

#include <cmath>

#include "platform/free_format.h"
#include "platform/process.h"
#include "platform/text_file.h"
#include "utilities/constants.h"

namespace tavo {

namespace {

constexpr int coastline_record_numbers = 4;
constexpr float radians_per_unit = 1e-4f;

void write_variant_scene(std::string_view coastline_file, MapVariant variant, const MapTitle& title,
                         const ColourPalette& palette, TextOutput& scene, TextOutput& console) {
    TextInput file = TextInput::open(std::string(coastline_file));
    const std::vector<ScenePoint> nodes = read_coastline(file, console);
    write_map_scene(variant, nodes, coastline_segments(nodes), title, palette, scene);
}

}  // namespace

std::string coastline_file_path(std::string_view data_folder) { return geophysical_data_file(data_folder, "world.dat"); }

std::vector<ScenePoint> read_coastline(TextInput& file, TextOutput& console) {
    std::vector<ScenePoint> nodes;
    while (const std::optional<std::string> line = file.next_line()) {
        const std::vector<std::string> words = split_words(*line);
        if (words.empty()) continue;
        double numbers[coastline_record_numbers] = {};
        bool readable = words.size() >= coastline_record_numbers;
        // The loop stops at the first word that fails to parse or is not finite; words after the
        // fourth are not looked at.
        for (int k = 0; readable && k < coastline_record_numbers; ++k)
            readable = parse_real(words[static_cast<std::size_t>(k)], numbers[k]) && std::isfinite(numbers[k]);
        if (!readable) {
            console.write_line(free_format_line({file.name() + ", line " + std::to_string(file.line_number()) +
                                                 ": not four finite numbers, record skipped"}));
            // A skipped record leaves no gap among the nodes, so the records on either side become
            // neighbours and can still be joined.
            continue;
        }
        nodes.push_back({static_cast<float>(numbers[3]) * radians_per_unit,
                         static_cast<float>(numbers[2]) * radians_per_unit, 0.0f});
    }
    return nodes;
}

std::vector<SceneSegment> coastline_segments(std::span<const ScenePoint> nodes) {
    std::vector<SceneSegment> segments;
    // Starting at 1 gives each node a predecessor, and fewer than two nodes yield no segments.
    // Segment ends count nodes from 1, so n = 1 yields {1, 2}.
    for (std::size_t n = 1; n < nodes.size(); ++n) {
        const float latitude_step = std::fabs(nodes[n].y - nodes[n - 1].y);
        const float longitude_step = std::fabs(nodes[n].x - nodes[n - 1].x);
        const float distance_km = std::acos(std::cos(latitude_step) * std::cos(longitude_step)) * earth_radius_km;
        // The longitude test is needed at the edge of the map: from 3.14 to -3.14 the step is
        // 6.28, whose cosine is nearly 1, so the distance alone comes out near zero and a line
        // would cross the whole map.
        if (distance_km < coastline_join_distance_km && longitude_step < pi / 3.0f)
            segments.push_back({static_cast<int>(n), static_cast<int>(n) + 1});
    }
    return segments;
}

void write_tec_map_scene(std::string_view coastline_file, const MapTitle& title, const ColourPalette& palette,
                         TextOutput& scene, TextOutput& console) {
    write_variant_scene(coastline_file, MapVariant::tec, title, palette, scene, console);
}

void write_phase_map_scene(std::string_view coastline_file, const MapTitle& title, const ColourPalette& palette,
                           TextOutput& scene, TextOutput& console) {
    write_variant_scene(coastline_file, MapVariant::phase_scintillation, title, palette, scene, console);
}

void write_s4_map_scene(std::string_view coastline_file, const MapTitle& title, const ColourPalette& palette,
                        TextOutput& scene, TextOutput& console) {
    write_variant_scene(coastline_file, MapVariant::s4, title, palette, scene, console);
}

}  // namespace tavo

// The coastline file "world.dat", then its segments and the map document
// that draws them, as a map scene does.
#include <sstream>

#include "fuzz/scratch_file.h"
#include "maps/coastline.h"
#include "platform/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavo;
    TextInput file = TextInput::from_text("world.dat", fuzzing::as_text(data, size));
    std::ostringstream console_text, scene_text;
    TextOutput console(console_text), scene(scene_text);
    const std::vector<ScenePoint> nodes = read_coastline(file, console);
    const std::vector<SceneSegment> segments = coastline_segments(nodes);
    for (const SceneSegment& segment : segments)
        if (segment.first_node < 1 || segment.second_node > static_cast<int>(nodes.size()))
            fuzzing::broken("a segment to a node that does not exist");
    write_map_scene(MapVariant::tec, nodes, segments, {42.5f, 150.0f, 2004, 3, 15, 12.0f}, build_colour_palette(),
                    scene);
    return 0;
}

// A trajectory file named by the console dialogue: the first byte chooses the
// form, the second the number of points asked for.
#include "fuzz/scratch_file.h"
#include "platform/text_file.h"
#include "scenario/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavo;
    if (size < 2) return 0;
    const auto form = static_cast<TrajectoryForm>(data[0] % 3 + 1);
    const int link_capacity = data[1];
    fuzzing::write_scratch_file("trajectory.txt", data + 2, size - 2);
    LinkLists links(link_capacity);
    try {
        read_trajectory_file(fuzzing::scratch_folder(), "trajectory.txt", form, link_capacity, links);
        if (links.size() != static_cast<std::size_t>(link_capacity)) tavo::fuzzing::broken("lists resized");
    } catch (const InputError&) {
    }
    return 0;
}

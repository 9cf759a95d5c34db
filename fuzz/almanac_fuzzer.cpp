// An almanac file in the YUMA layout.
#include <sstream>

#include "fuzz/scratch_file.h"
#include "platform/text_file.h"
#include "scenario/almanac.h"

// The input goes through a scratch file because read_almanac takes a path. An InputError is an
// accepted outcome; a satellite count below 0 or above constellation_slots is reported as broken.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavo;
    const std::string path = fuzzing::write_scratch_file("almanac.txt", data, size);
    Constellation constellation;
    try {
        read_almanac(path, constellation);
        if (constellation.satellite_count < 0 || constellation.satellite_count > constellation_slots)
            fuzzing::broken("more satellites than slots");
    } catch (const InputError&) {
    }
    return 0;
}

// An almanac file in the SEM layout.
#include "fuzz/scratch_file.h"
#include "orbits/constellation.h"
#include "platform/text_file.h"
#include "scenario/sem_almanac.h"

// Parses the input bytes from memory as a SEM almanac and aborts if the satellite count left in
// the constellation is negative or above constellation_slots, while an InputError just ends the
// input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavo;
    TextInput input = TextInput::from_text("almanac.al3", std::string_view(reinterpret_cast<const char*>(data), size));
    Constellation constellation;
    try {
        read_sem_almanac(input, constellation);
        if (constellation.satellite_count < 0 || constellation.satellite_count > constellation_slots)
            fuzzing::broken("more satellites than slots");
    } catch (const InputError&) {
    }
    return 0;
}

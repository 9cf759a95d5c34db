// An SP3 precise-orbit file, and its first satellite interpolated between its
// first epochs.
#include "orbits/sp3_orbits.h"
#include "platform/text_file.h"

// Parses the input bytes as SP3 and asks for the first satellite's state half an interval after
// the first epoch.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavo;
    TextInput input = TextInput::from_text("orbits.sp3", std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        const Sp3Orbits orbits = read_sp3(input);
        // Without this check front() could be called on an empty list.
        if (orbits.satellites.empty() || orbits.epochs.size() < 2) return 0;
        try {
            sp3_state(orbits, orbits.satellites.front(), orbits.epochs.front().plus(0.5 * orbits.interval));
        } catch (const InputError&) {
        }
    } catch (const InputError&) {
    }
    return 0;
}

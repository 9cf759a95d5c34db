// Two-line element sets, each propagated by SGP4/SDP4 a day from its epoch.
#include "orbits/sgp4.h"
#include "orbits/two_line_elements.h"
#include "platform/text_file.h"

// Parses the input bytes as two-line elements and runs at most the first four sets through the
// propagator.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavo;
    TextInput input = TextInput::from_text("elements.tle", std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        const std::vector<TwoLineElements> sets = read_two_line_elements(input);
        for (std::size_t k = 0; k < sets.size() && k < 4; ++k) {
            // Caught per set, so a refused first set still lets the second run.
            try {
                const Sgp4 propagator(sets[k]);
                // 1440 minutes make the day.
                propagator.propagate(1440.0);
            } catch (const InputError&) {
            }
        }
    } catch (const InputError&) {
    }
    return 0;
}

// A CCIR monthly coefficient file, then both maps at a few positions.
#include "fuzz/scratch_file.h"
#include "ionosphere/ccir_maps.h"
#include "platform/text_file.h"

// The input is parsed from memory, interpolated at R12 = 120 and evaluated at two positions. Map
// values are discarded and InputError is accepted, so a finding comes from a crash, a sanitizer
// report or another exception.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavo;
    TextInput file = TextInput::from_text("ccir11.asc", fuzzing::as_text(data, size));
    try {
        const CcirMonth month = CcirMonth::read(file, 1);
        const CcirTimeSeries series(interpolate_in_r12(month, 120.0), 14.5);
        for (const CcirPosition& position : {CcirPosition(30.0, 0.8, 10.0), CcirPosition(-89.0, 0.01, 350.0)})
            series.ccir_map_value(position);
    } catch (const InputError&) {
    }
    return 0;
}

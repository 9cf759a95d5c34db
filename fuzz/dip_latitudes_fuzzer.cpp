// The dip-latitude grid file, then the interpolation across the grid,
// poles and wrap columns included.
#include "fuzz/scratch_file.h"
#include "ionosphere/dip_latitude_grid.h"
#include "platform/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavo;
    TextInput file = TextInput::from_text("diplats.asc", fuzzing::as_text(data, size));
    try {
        const DipLatitudeGrid grid = DipLatitudeGrid::read_dip_latitudes(file);
        for (const double latitude : {-90.0, -47.5, 0.0, 89.9, 90.0})
            for (const double longitude : {0.0, 175.0, 359.99}) grid.interpolate_dip_latitude(latitude, longitude);
    } catch (const InputError&) {
    }
    return 0;
}

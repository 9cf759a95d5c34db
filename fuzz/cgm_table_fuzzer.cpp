// The corrected geomagnetic table "cglalo.dat", then interpolations in it
// inside the grid, in both polar caps and across the meridian 0.
#include "fuzz/scratch_file.h"
#include "magnetic_field/util_mag.h"
#include "platform/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavo;
    TextInput file = TextInput::from_text("cglalo.dat", fuzzing::as_text(data, size));
    try {
        const CorrectedGeomagneticTable table = RDCGDB(file);
        for (const float latitude : {89.0f, 43.6f, 0.0f, -89.0f})
            for (const float longitude : {-10.0f, 1.4f, 355.0f}) CGLAL1(latitude, longitude, table.data());
    } catch (const InputError&) {
    }
    return 0;
}

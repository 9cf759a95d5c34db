// The IGRF coefficient file, then the field of every block it holds at a few
// points, so that whatever the file gives reaches the synthesis.
#include "fuzz/scratch_file.h"
#include "magnetic_field/magnetic_field.h"
#include "platform/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavo;
    TextInput file = TextInput::from_text("igrf", fuzzing::as_text(data, size));
    try {
        const IgrfCoefficientFile coefficients = IgrfCoefficientFile::read(file);
        GeomagneticField field;
        for (const IgrfBlock& block : coefficients.blocks()) {
            field.init_geomagnetic_field(coefficients, block.first_year);
            field.geomagnetic_field(350.0f, 43.6f, 1.4f, block.epoch);
            field.geomagnetic_field(0.0f, 90.0f, 0.0f, block.epoch);
            field.spherical_field(6771.2f, -60.0f, 200.0f, block.epoch);
        }
    } catch (const InputError&) {
    }
    return 0;
}

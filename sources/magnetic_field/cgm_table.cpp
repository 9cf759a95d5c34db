/*
 * Reads a corrected geomagnetic table and blends two of them in time. Entries go in pairs, the
 * second of each a longitude in degrees, so the first is blended directly and the second around
 * the circle.
 */
#include "magnetic_field/util_mag.h"

#include <cmath>
#include <cstddef>

#include "platform/layout.h"
#include "platform/text_file.h"

namespace tavo {

static const Layout cgm_record{"8F6.1"};

CorrectedGeomagneticTable RDCGDB(TextInput& file) {
    CorrectedGeomagneticTable table{};
    const std::vector<ReadField> fields = cgm_record.read(file, table.size());
    for (std::size_t k = 0; k < table.size(); ++k) table[k] = static_cast<float>(fields[k].number);
    return table;
}

CorrectedGeomagneticTable blend_corrected_geomagnetic(const CorrectedGeomagneticTable& earlier,
                                                      const CorrectedGeomagneticTable& later, double later_weight) {
    CorrectedGeomagneticTable table{};
    for (std::size_t k = 0; k < table.size(); k += 2) {
        table[k] = static_cast<float>(earlier[k] + later_weight * (later[k] - earlier[k]));
        // A longitude near the meridian 0 may read 359.9 in one table and 0.1 in the next.
        double step = static_cast<double>(later[k + 1]) - earlier[k + 1];
        // From 359.9 to 0.1 the step of -359.8 becomes 0.2, so half weight gives 360, folded to 0
        // below. Blending directly would give 180.
        step -= 360 * std::round(step / 360);
        double longitude = earlier[k + 1] + later_weight * step;
        if (longitude < 0) longitude += 360;
        if (longitude >= 360) longitude -= 360;
        table[k + 1] = static_cast<float>(longitude);
    }
    return table;
}

}  // namespace tavo

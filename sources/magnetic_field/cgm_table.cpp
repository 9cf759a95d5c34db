#include "magnetic_field/util_mag.h"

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

}  // namespace tavo

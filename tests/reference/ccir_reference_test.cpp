// The CCIR maps of the shipped coefficient files against the International
// Reference Ionosphere's evaluation of the same files.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ionosphere/electron_density_model.h"
#include "reference/reference_table.h"

namespace tavo {
namespace {

// Both are 64-bit; the table gives seven significant digits (up to 5e-7 of
// rounding), so twice that.
constexpr double relative_tolerance = 1e-6;

TEST(CcirMapsReference, FoF2AndM3000F2OfIri) {
    const std::string table = "ccir_iri.txt";
    ElectronDensityModel model(std::string(TAVO_SOURCE_DIR) + "/data/");
    for (const testing::ReferenceCase& c : testing::read_reference_table(table, 8)) {
        const CcirValues maps = model.ccir_maps(c[0], c[1], c[2], static_cast<int>(c[3]), c[4], c[5]);
        EXPECT_NEAR(maps.fo_f2 / c[6], 1, relative_tolerance) << c.name(table) << ": foF2 " << maps.fo_f2;
        EXPECT_NEAR(maps.m3000_f2 / c[7], 1, relative_tolerance) << c.name(table) << ": M(3000)F2 " << maps.m3000_f2;
    }
}

}  // namespace
}  // namespace tavo

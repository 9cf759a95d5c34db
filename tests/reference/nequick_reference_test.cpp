// The F2 peak and the topside of the density model against the NeQuick G
// reference code, both fed with the modip of the 2000.0 dip-latitude table
// and with the flux as the effective ionisation level.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ionosphere/electron_density_model.h"
#include "reference/reference_table.h"

namespace tavo {
namespace {

// The table's fluxes stay below 193, above which this model takes the maps
// as at 193: higher fluxes are not compared here. Both are 64-bit; the
// table gives seven significant digits (5e-7 of rounding) and its modip six
// decimals.
constexpr double relative_tolerance = 1e-6;
constexpr double modip_tolerance_deg = 1e-6;

TEST(NeQuickReference, PeakAndTopsideOfNeQuickG) {
    const std::string table = "f2_peak_topside_nequickg.txt";
    ElectronDensityModel model(std::string(TAVO_SOURCE_DIR) + "/data/", default_recent_profiles, "diplats_2000.asc");
    for (const testing::ReferenceCase& c : testing::read_reference_table(table, 12)) {
        const int month = static_cast<int>(c[0]);
        const double ut = c[1], latitude = c[2], longitude = c[3], flux = c[4];
        const PointIonosphere point = model.point_ionosphere(latitude, longitude, month, flux, ut);
        EXPECT_NEAR(point.modip_deg, c[5], modip_tolerance_deg) << c.name(table) << ": modip";
        // The densities as a ray asks for them, above the F2 peak.
        const double density_600 = model.electron_density(600, latitude, longitude, month, flux, ut);
        const double density_1500 = model.electron_density(1500, latitude, longitude, month, flux, ut);
        const struct {
            const char* name;
            double value, reference;
        } quantities[] = {{"foF2", point.ccir.fo_f2, c[6]},
                          {"M(3000)F2", point.ccir.m3000_f2, c[7]},
                          {"hmF2", point.profile.hm_f2, c[8]},
                          {"NmF2", point.profile.nm_f2 * 1e11, c[9]},
                          {"density at 600 km", density_600, c[10]},
                          {"density at 1500 km", density_1500, c[11]}};
        for (const auto& q : quantities)
            EXPECT_NEAR(q.value / q.reference, 1, relative_tolerance)
                << c.name(table) << ": " << q.name << " " << q.value << ", reference " << q.reference;
    }
}

}  // namespace
}  // namespace tavo

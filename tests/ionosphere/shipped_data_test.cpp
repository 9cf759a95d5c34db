// The model with the repository's own data folder, as the program runs it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ionosphere/electron_density_model.h"
#include "ionosphere/vertical_tec.h"

namespace tavo {
namespace {

const std::string data_folder = std::string(TAVO_SOURCE_DIR) + "/data/";

// Latitude (degrees) where the dip latitude changes sign along a meridian.
double dip_equator(ElectronDensityModel& model, double longitude_deg) {
    // Bisection: it relies on the dip latitude being negative at the southern end and not at the
    // northern one, so that the sign change stays between the two.
    double south = -40, north = 40;
    // Sixty halvings shrink 80 degrees to below 1e-16, finer than a double resolves at most
    // latitudes.
    for (int k = 0; k < 60; ++k) {
        const double middle = (south + north) / 2;
        (model.dip_latitude(middle, longitude_deg) < 0 ? south : north) = middle;
    }
    return (south + north) / 2;
}

TEST(ShippedData, NoonTecAtHighFluxPeaksOnTheAnomalyCrestsAtTensOfUnits) {
    ElectronDensityModel model(data_folder);
    for (const double longitude : {0.0, 75.0, 285.0}) {
        const double equator = dip_equator(model, longitude);
        // Early afternoon local time at equinox, flux 193.
        const double ut = 14 - longitude / 15 + (longitude > 180 ? 24 : 0);
        // Local time is universal time plus longitude / 15, so 14 h local is 14 at longitude 0, 14
        // - 5 = 9 at 75, and 14 - 19 + 24 = 19 at 285.
        const double trough = vertical_tec(model, equator, longitude, 3, 193, ut);
        for (const double offset : {-15.0, 15.0}) {
            // The offset is counted from the dip equator, not the geographic one, because the
            // crests follow the magnetic field.
            const double crest = vertical_tec(model, equator + offset, longitude, 3, 193, ut);
            EXPECT_GT(crest, trough) << longitude << " " << offset;
            EXPECT_GT(crest, 30) << longitude << " " << offset;
            EXPECT_LT(crest, 200) << longitude << " " << offset;
        }
    }
}

TEST(ShippedData, NightTecAtMidLatitudeIsAFewUnits) {
    ElectronDensityModel model(data_folder);
    struct Place {
        double latitude, longitude;
    };
    for (const Place p : {Place{45, 10}, Place{40, 260}, Place{-40, 150}}) {
        // 02 local time, low flux, both solstices.
        for (const int month : {1, 7}) {
            // fmod keeps the sign of its first argument, so 48 is added first: longitude 260 gives
            // 2 - 17.33 + 48 = 32.67, hence 8.67 h.
            const double ut = std::fmod(2 - p.longitude / 15 + 48, 24);
            const double tec = vertical_tec(model, p.latitude, p.longitude, month, 70, ut);
            EXPECT_GT(tec, 0.5) << p.latitude << " " << p.longitude << " " << month;
            EXPECT_LT(tec, 12) << p.latitude << " " << p.longitude << " " << month;
        }
    }
}

TEST(ShippedData, DensityIsPositiveFrom60To20000KmOverTheGlobe) {
    ElectronDensityModel model(data_folder);
    for (const int month : {2, 6, 11}) {
        for (const double ut : {3.0, 15.0}) {
            for (double latitude = -90; latitude <= 90; latitude += 15) {
                // Stops before 180, which is the meridian of -180 again, while the latitudes
                // include both poles.
                for (double longitude = -180; longitude < 180; longitude += 45) {
                    for (const double height : {60.0, 90.0, 100.0, 200.0, 350.0, 1000.0, 5000.0, 20000.0}) {
                        const double n = model.electron_density(height, latitude, longitude, month, 193, ut);
                        // A NaN fails this comparison too, so it cannot slip through.
                        EXPECT_GT(n, 0) << height << " " << latitude << " " << longitude;
                        // By N = 1.24e10 foF2^2, with foF2 in MHz, 1e13 would need about 28 MHz.
                        EXPECT_LT(n, 1e13) << height << " " << latitude << " " << longitude;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace tavo

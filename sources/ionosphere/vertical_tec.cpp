#include "ionosphere/vertical_tec.h"

#include <array>

namespace tavo {

double vertical_tec(ElectronDensitySource& ionosphere, double latitude_deg, double longitude_deg, int month,
                    double flux, double universal_time_hours) {
    struct Band {
        double bottom_km, top_km, step_km;
    };
    // Fine steps where the layers are, coarse ones in the slowly varying topside.
    constexpr std::array<Band, 2> bands{{{0, 1000, 1}, {1000, vertical_tec_top_km, 10}}};
    double electrons_per_m2 = 0;
    for (const Band& band : bands) {
        const int steps = static_cast<int>((band.top_km - band.bottom_km) / band.step_km + 0.5);
        for (int k = 0; k < steps; ++k) {
            const double height = band.bottom_km + (k + 0.5) * band.step_km;
            electrons_per_m2 += ionosphere.electron_density(height, latitude_deg, longitude_deg, month, flux,
                                                            universal_time_hours) *
                                band.step_km * 1000;
        }
    }
    return electrons_per_m2 / 1e16;
}

}  // namespace tavo

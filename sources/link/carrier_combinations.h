// What dual-frequency users form from two carriers of one link: the
// geometry-free TEC from the two group delays, and what the ionosphere-free
// combination of the delays leaves.
#pragma once

#include "link/link_result.h"

namespace tavo {

// The total ionospheric group delay (m) of a link at its carrier, as a
// receiver's code sees it: the first-order term along the carrier's own ray
// (which holds the bending's change of that term; summed in double), the
// second- and third-order terms, and the bending's excess of path length.
double total_group_delay_m(const MeanEffects& effects, const HigherOrderEffects& higher_order);

// A link's group delay at one carrier.
struct CarrierDelay {
    double frequency_hz = 0;
    double group_delay_m = 0;
};

struct CarrierCombination {
    // (d2 - d1) f1^2 f2^2 / (K (f1^2 - f2^2)) in TECU, K = e^2 / (8 pi^2 eps0 m_e):
    // the TEC a receiver measures from the two code delays.
    double geometry_free_tec_units = 0;
    // (f1^2 d1 - f2^2 d2) / (f1^2 - f2^2) (m): the range error the
    // ionosphere-free combination keeps (zero for first-order delays along
    // one ray).
    double ionosphere_free_residual_m = 0;
};

// The combinations of two different carriers of one link.
CarrierCombination carrier_combination(const CarrierDelay& first, const CarrierDelay& second);

}  // namespace tavo

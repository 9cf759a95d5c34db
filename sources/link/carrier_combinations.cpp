#include "link/carrier_combinations.h"

#include "link/mean_effects.h"

namespace tavo {

double total_group_delay_m(const MeanEffects& effects, const HigherOrderEffects& higher_order) {
    // The double sum of the first-order term where the ray was summed again
    // (every ray through plasma), else the range delay (0 in vacuum).
    const double first_order = higher_order.first_order_delay_m != 0 ? higher_order.first_order_delay_m
                                                                      : static_cast<double>(effects.range_delay_m);
    return first_order + higher_order.second_order_delay_m + higher_order.third_order_delay_m +
           higher_order.bending_excess_m;
}

CarrierCombination carrier_combination(const CarrierDelay& first, const CarrierDelay& second) {
    const double f1_squared = first.frequency_hz * first.frequency_hz;
    const double f2_squared = second.frequency_hz * second.frequency_hz;
    const double spread = f1_squared - f2_squared;
    CarrierCombination combination;
    combination.geometry_free_tec_units = (second.group_delay_m - first.group_delay_m) * f1_squared * f2_squared /
                                          (group_delay_constant * spread) / 1e16;
    combination.ionosphere_free_residual_m =
        (f1_squared * first.group_delay_m - f2_squared * second.group_delay_m) / spread;
    return combination;
}

}  // namespace tavo

// Medians and percentiles of the orbit comparisons, printed by the tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavo {

// The q-quantile (0..1) of the values, by the nearest rank.
inline double quantile(std::vector<double> values, double q) {
    if (values.empty()) return NAN;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(values.size())));
    return values[std::min(values.size() - 1, rank == 0 ? 0 : rank - 1)];
}

}  // namespace tavo

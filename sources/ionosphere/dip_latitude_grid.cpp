#include "ionosphere/dip_latitude_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/free_format.h"
#include "platform/text_file.h"

namespace tavo {

DipLatitudeGrid DipLatitudeGrid::read_dip_latitudes(TextInput& input) {
    constexpr int file_values = 37;
    DipLatitudeGrid grid;
    for (int group = 1; group <= file_values; ++group) {
        const std::vector<double> values = read_reals(
            input, file_values, "37 dip latitudes of latitude " + std::to_string(-90 + 5 * (group - 1)));
        for (int c = 1; c <= file_values; ++c) grid.at(group + 1, c + 1) = values[static_cast<std::size_t>(c - 1)];
    }
    // Beyond a pole the grid continues on the meridian half a turn away.
    for (int j = 2; j <= 38; ++j) {
        const int opposite = 2 + (j - 2 + 18) % 36;
        grid.at(1, j) = grid.at(3, opposite);
        grid.at(39, j) = grid.at(36, opposite);
    }
    for (int row = 1; row <= rows; ++row) {
        grid.at(row, 1) = grid.at(row, 37);
        grid.at(row, 39) = grid.at(row, 3);
    }
    return grid;
}

DipLatitudeGrid DipLatitudeGrid::blend(const DipLatitudeGrid& earlier, const DipLatitudeGrid& later,
                                       double later_weight) {
    DipLatitudeGrid grid;
    for (std::size_t k = 0; k < grid.values_.size(); ++k)
        grid.values_[k] = earlier.values_[k] + later_weight * (later.values_[k] - earlier.values_[k]);
    return grid;
}

double DipLatitudeGrid::interpolate_dip_latitude(double latitude_deg, double longitude_deg) const {
    // A position that is not a number has no grid cell; it would index outside the grid.
    if (!std::isfinite(latitude_deg) || !std::isfinite(longitude_deg)) return std::numeric_limits<double>::quiet_NaN();
    const double xl = (longitude_deg + 180) / 10;
    const double fl = xl - std::trunc(xl);
    int j = static_cast<int>(xl) - 2;
    if (j < 0) j += 36;
    if (j > 33) j -= 36;
    // The four rows start at row i; it stays on the grid (at the south pole
    // itself the row below the wrap row would carry a zero weight).
    const double xf = (latitude_deg + 90) / 5 + 1;
    const int i = static_cast<int>(std::clamp(xf - 1e-6, 1.0, static_cast<double>(rows - 3)));
    const double ff = xf - i;
    std::array<double, 4> z{};
    for (int k = 1; k <= 4; ++k) {
        const int c = j + 2 + k;
        z[static_cast<std::size_t>(k - 1)] = interpolate4(at(i, c), at(i + 1, c), at(i + 2, c), at(i + 3, c), ff);
    }
    return interpolate4(z[0], z[1], z[2], z[3], fl);
}

}  // namespace tavo

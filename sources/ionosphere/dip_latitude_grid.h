// The grid of magnetic dip latitudes that gives the model its modip.
#pragma once

#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

namespace tavo {

class TextInput;

// Cubic through four equally spaced values: the value between z2 (x = 0) and
// z3 (x = 1) at the fraction x of that interval (x outside [0, 1]
// extrapolates the same cubic).
inline double interpolate4(double z1, double z2, double z3, double z4, double x) {
    const double d = 2 * x - 1;
    if (std::fabs(d + 1) < 1e-10) return z2;
    const double g1 = z3 + z2;
    const double g2 = z3 - z2;
    const double g3 = z4 + z1;
    const double g4 = (z4 - z1) / 3;
    const double a0 = 9 * g1 - g3;
    const double a1 = 9 * g2 - g4;
    const double a2 = g3 - g1;
    const double a3 = g4 - g2;
    return (a0 + a1 * d + a2 * d * d + a3 * d * d * d) / 16;
}

// Dip latitudes every 5 degrees of latitude and 10 degrees of longitude,
// with one wrap row beyond each pole and one wrap column at each end, so the
// four-point interpolation never leaves the grid.
class DipLatitudeGrid {
public:
    static constexpr int rows = 39;     // latitudes -95 .. 95 (degrees)
    static constexpr int columns = 39;  // longitudes -190 .. 190 (degrees)

    // Reads 37 free-format groups of 37 dip latitudes (degrees): group r
    // holds latitude -90 + 5 (r - 1), its values the longitudes -180, -170,
    // .., 180. Raises an InputError naming the file when it is short or
    // malformed.
    static DipLatitudeGrid read_dip_latitudes(TextInput& input);

    // Dip latitude (degrees) at geographic latitude `latitude_deg` (degrees,
    // -90 .. 90) and longitude `longitude_deg` (degrees, 0 .. 360); not a
    // number when either is not finite.
    double interpolate_dip_latitude(double latitude_deg, double longitude_deg) const;

    // The grid (1 - later_weight) earlier + later_weight later, node by node:
    // the dip latitudes of a date between the epochs of the two grids.
    static DipLatitudeGrid blend(const DipLatitudeGrid& earlier, const DipLatitudeGrid& later, double later_weight);

    // Grid value at row and column numbered from 1, as the file numbers them
    // plus one (row 2 is latitude -90, column 2 is longitude -180).
    double at(int row, int column) const { return values_[index(row, column)]; }

private:
    static std::size_t index(int row, int column) {
        return static_cast<std::size_t>(row - 1) * columns + static_cast<std::size_t>(column - 1);
    }
    double& at(int row, int column) { return values_[index(row, column)]; }

    std::array<double, rows * columns> values_{};
};

// The dip-latitude grids of a date, by their names in "geophysical data/":
// the earlier alone when `later` is empty or its weight is 0, otherwise the
// blend of the two. A plain name stands for that grid alone.
struct DipLatitudeFiles {
    std::string earlier = "diplats.asc";
    std::string later;
    double later_weight = 0;

    DipLatitudeFiles() = default;
    DipLatitudeFiles(std::string earlier_file, std::string later_file, double weight)
        : earlier(std::move(earlier_file)), later(std::move(later_file)), later_weight(weight) {}
    DipLatitudeFiles(std::string file) : earlier(std::move(file)) {}
    DipLatitudeFiles(std::string_view file) : earlier(file) {}
    DipLatitudeFiles(const char* file) : earlier(file) {}
    bool blended() const { return !later.empty() && later_weight != 0; }
};

}  // namespace tavo

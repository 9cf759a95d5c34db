/*
 * Traces a line of equal dip latitude by looking on each meridian for the latitude where the
 * model's inclination equals the target. A scan from south to north in steps of 1 degree brackets
 * the first change of sign, and bisection narrows it. The field must have its coefficients loaded
 * beforehand.
 */
#include "magnetic_field/dip_latitude_lines.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavo {

namespace {

constexpr double degree = std::numbers::pi / 180.0;
constexpr double search_south_deg = -60, search_north_deg = 60;
constexpr double search_step_deg = 1;      // the inclination turns through the equator over some degrees
constexpr double found_within_deg = 0.01;

}  // namespace

double dip_latitude_of_inclination(double inclination_deg) {
    return std::atan(std::tan(inclination_deg * degree) / 2.0) / degree;
}

double inclination_of_dip_latitude(double dip_latitude_deg) {
    return std::atan(2.0 * std::tan(dip_latitude_deg * degree)) / degree;
}

std::vector<DipLinePoint> dip_latitude_line(GeomagneticField& field, float time, double dip_latitude_deg,
                                            double west_deg, double east_deg, double step_deg) {
    const double target = inclination_of_dip_latitude(dip_latitude_deg);
    const auto offset = [&](double latitude, double longitude) {
        return field.geomagnetic_field(dip_line_altitude_km, static_cast<float>(latitude), static_cast<float>(longitude),
                                       time).inclination_deg - target;
    };
    // Rounding up keeps the spacing within step_deg: 10 degrees at step 3 gives 4 intervals of
    // 2.5. The 1e-9 stops a rounding excess from adding one more. An eastern end not beyond the
    // western leaves a single point.
    const int intervals = std::max(0, static_cast<int>(std::ceil((east_deg - west_deg) / step_deg - 1e-9)));
    std::vector<DipLinePoint> line;
    for (int k = 0; k <= intervals; ++k) {
        const double longitude = intervals == 0 ? west_deg : west_deg + (east_deg - west_deg) * k / intervals;
        DipLinePoint point{longitude, std::nullopt};
        double south = search_south_deg, below = offset(south, longitude);
        for (double north = south + search_step_deg; north <= search_north_deg + 1e-9; north += search_step_deg) {
            const double above = offset(north, longitude);
            // An offset of 0 counts with the negative side, so a crossing exactly on a scanned
            // latitude is still noticed.
            if ((below <= 0) != (above <= 0)) {
                double low = south, high = north, low_offset = below;
                // Seven halvings bring the 1-degree bracket to about 0.008. Replacing low only by
                // points on its own side keeps the crossing inside.
                while (high - low > found_within_deg) {
                    const double middle = (low + high) / 2, middle_offset = offset(middle, longitude);
                    if ((middle_offset <= 0) == (low_offset <= 0)) {
                        low = middle;
                        low_offset = middle_offset;
                    } else {
                        high = middle;
                    }
                }
                point.latitude_deg = (low + high) / 2;
                break;
            }
            // The upper offset becomes the next lower one, which saves a second field evaluation
            // per step.
            south = north;
            below = above;
        }
        line.push_back(point);
    }
    return line;
}

}  // namespace tavo

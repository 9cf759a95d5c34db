#include "corrected_geomagnetic_tracer.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/parallel.h"

namespace tavo {

namespace {

constexpr double degrees = 180.0 / 3.14159265358979323846;
constexpr double earth_radius_km = corrected_geomagnetic_earth_radius_km;
constexpr double semi_major_km = 6378.137;
constexpr double semi_minor_km = 6356.7523142;
// Steps along the line are this fraction of the distance to the centre: the
// tables come out the same to their one decimal as with steps of 0.2%.
constexpr double step_fraction = 0.005;
// A line longer than this many steps would reach thousands of Earth radii:
// the corrected latitude is then within a hundredth of a degree of 90.
constexpr int longest_line_steps = 20000;
constexpr int bisections = 48;

Vector3d operator+(const Vector3d& a, const Vector3d& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3d operator*(double s, const Vector3d& a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(const Vector3d& a, const Vector3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3d cross(const Vector3d& a, const Vector3d& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double norm(const Vector3d& a) { return std::sqrt(dot(a, a)); }
Vector3d unit(const Vector3d& a) { return (1.0 / norm(a)) * a; }

// Upward normal of the WGS-84 ellipsoid at a geodetic latitude and a longitude (degrees).
Vector3d vertical(double latitude_deg, double longitude_deg) {
    const double lat = latitude_deg / degrees, lon = longitude_deg / degrees;
    return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}

// Earth-fixed position (km) of the point of the WGS-84 ellipsoid at a geodetic
// latitude and a longitude (degrees).
Vector3d on_ground(double latitude_deg, double longitude_deg) {
    const double sin_latitude = std::sin(latitude_deg / degrees);
    const double e2 = 1.0 - semi_minor_km * semi_minor_km / (semi_major_km * semi_major_km);
    const double normal = semi_major_km / std::sqrt(1.0 - e2 * sin_latitude * sin_latitude);
    const Vector3d up = vertical(latitude_deg, longitude_deg);
    return {normal * up.x, normal * up.y, normal * (1.0 - e2) * up.z};
}

bool below_ground(const Vector3d& p) {
    return (p.x * p.x + p.y * p.y) / (semi_major_km * semi_major_km) + p.z * p.z / (semi_minor_km * semi_minor_km) <
           1.0;
}

double longitude_0_360(double longitude_deg) {
    const double longitude = std::fmod(longitude_deg, 360.0);
    return longitude < 0 ? longitude + 360.0 : longitude;
}

double geographic_latitude_of_row(int row) { return 90.0 - 2.0 * row; }
double geographic_longitude_of_column(int column) { return 10.0 * (column - 1); }

}  // namespace

DipoleAxes centred_dipole_axes(const IgrfCoefficientFile& coefficients, float time) {
    const IgrfBlock* block = coefficients.block_for(time);
    if (block == nullptr) throw std::runtime_error("no coefficient block covers the year " + std::to_string(time));
    const double years = static_cast<double>(time) - block->epoch;
    const auto at_time = [&](float value, float rate) { return value + years * rate; };
    const IgrfCoefficientLine& g10 = block->lines[0];
    const IgrfCoefficientLine& g11 = block->lines[1];
    // The dipole moment points along -(g11, h11, g10); its northern axis is the
    // opposite of the moment.
    const Vector3d axis =
        unit({-at_time(g11.g, g11.g_rate), -at_time(g11.h, g11.h_rate), -at_time(g10.g, g10.g_rate)});
    const Vector3d y = unit(cross({0, 0, 1}, axis));
    return {cross(y, axis), y, axis};
}

CorrectedGeomagneticTracer::CorrectedGeomagneticTracer(const IgrfCoefficientFile& coefficients, float time)
    : time_(time), dipole_(centred_dipole_axes(coefficients, time)) {
    field_.init_geomagnetic_field(coefficients, time);
}

Vector3d CorrectedGeomagneticTracer::field_at(const Vector3d& p) {
    const double r = norm(p);
    const double latitude = std::asin(p.z / r) * degrees;
    const double longitude = std::atan2(p.y, p.x) * degrees;
    const SphericalFieldComponents b = field_.spherical_field(
        static_cast<float>(r), static_cast<float>(latitude), static_cast<float>(longitude), time_);
    const double theta = (90.0 - latitude) / degrees, phi = longitude / degrees;
    const Vector3d radial{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
    const Vector3d south{std::cos(theta) * std::cos(phi), std::cos(theta) * std::sin(phi), -std::sin(theta)};
    const Vector3d east{-std::sin(phi), std::cos(phi), 0};
    return b.radial_nt * radial + b.theta_nt * south + b.phi_nt * east;
}

std::optional<CorrectedGeomagnetic> CorrectedGeomagneticTracer::traced(double latitude_deg, double longitude_deg) {
    Vector3d position = on_ground(latitude_deg, longitude_deg);
    const double side = dot(position, dipole_.z) > 0 ? 1.0 : -1.0;
    // Upward along the line: against the field where it points down.
    const double sense = dot(field_at(position), position) < 0 ? -1.0 : 1.0;
    const auto step = [&](const Vector3d& p, double length) {
        const auto direction = [&](const Vector3d& q) { return sense * unit(field_at(q)); };
        const Vector3d k1 = direction(p);
        const Vector3d k2 = direction(p + (length / 2) * k1);
        const Vector3d k3 = direction(p + (length / 2) * k2);
        const Vector3d k4 = direction(p + length * k3);
        return p + (length / 6) * (k1 + 2.0 * k2 + 2.0 * k3 + k4);
    };
    const auto on_start_side = [&](const Vector3d& p) { return dot(p, dipole_.z) * side > 0; };
    if (!on_start_side(position)) return std::nullopt;  // on the dipole's equatorial plane itself

    for (int steps = 0; steps < longest_line_steps; ++steps) {
        const double length = step_fraction * norm(position);
        const Vector3d next = step(position, length);
        if (!on_start_side(next)) {
            // The crossing lies within this step: bisect the step's length.
            double inside = 0, beyond = length;
            for (int k = 0; k < bisections; ++k) {
                const double middle = (inside + beyond) / 2;
                (on_start_side(step(position, middle)) ? inside : beyond) = middle;
            }
            const Vector3d crossing = step(position, (inside + beyond) / 2);
            const double radius = norm(crossing);
            if (radius <= earth_radius_km) return std::nullopt;
            const double latitude = std::acos(std::sqrt(earth_radius_km / radius)) * degrees;
            const double longitude =
                longitude_0_360(std::atan2(dot(crossing, dipole_.y), dot(crossing, dipole_.x)) * degrees);
            return CorrectedGeomagnetic{static_cast<float>(side * latitude), static_cast<float>(longitude)};
        }
        if (below_ground(next)) return std::nullopt;  // back on the ground first
        position = next;
    }
    return std::nullopt;
}

double CorrectedGeomagneticTracer::dip_equator_latitude(double longitude_deg, double south_deg, double north_deg) {
    const auto radial_field = [&](double latitude) {
        return dot(field_at(on_ground(latitude, longitude_deg)), vertical(latitude, longitude_deg));
    };
    const bool north_points_down = radial_field(north_deg) < 0;
    for (int k = 0; k < bisections; ++k) {
        const double middle = (south_deg + north_deg) / 2;
        ((radial_field(middle) < 0) == north_points_down ? north_deg : south_deg) = middle;
    }
    return (south_deg + north_deg) / 2;
}

CorrectedGeomagneticTable CorrectedGeomagneticTracer::table(const IgrfCoefficientFile& coefficients, float time,
                                                            int threads) {
    // Traced nodes, longitude column fastest.
    std::vector<std::optional<CorrectedGeomagnetic>> nodes(static_cast<std::size_t>(cgm_rows * cgm_columns));
    const auto node = [&](int column, int row) -> std::optional<CorrectedGeomagnetic>& {
        return nodes[static_cast<std::size_t>((column - 1) + cgm_columns * (row - 1))];
    };
    parallel_for<CorrectedGeomagneticTracer>(
        cgm_rows, threads, [&] { return CorrectedGeomagneticTracer(coefficients, time); },
        [&](int index, CorrectedGeomagneticTracer& tracer) {
            const int row = index + 1;
            for (int column = 1; column <= cgm_columns; ++column)
                node(column, row) = tracer.traced(geographic_latitude_of_row(row),
                                                  geographic_longitude_of_column(column));
        });

    // The belt of each meridian, from its northernmost to its southernmost
    // untraced node: the corrected latitude goes linearly from the traced node
    // north of it to 0 on the dip equator and on to the traced node south of
    // it; the corrected longitude goes linearly from the one to the other.
    CorrectedGeomagneticTracer tracer(coefficients, time);
    for (int column = 1; column <= cgm_columns; ++column) {
        int first = 0, last = 0;
        for (int row = 1; row <= cgm_rows; ++row)
            if (!node(column, row)) {
                if (first == 0) first = row;
                last = row;
            }
        if (first == 0) continue;
        if (first == 1 || last == cgm_rows)
            throw std::runtime_error("the dip-equator belt reaches the edge of the table at longitude " +
                                     std::to_string(geographic_longitude_of_column(column)));
        const CorrectedGeomagnetic north = *node(column, first - 1);
        const CorrectedGeomagnetic south = *node(column, last + 1);
        const double north_latitude = geographic_latitude_of_row(first - 1);
        const double south_latitude = geographic_latitude_of_row(last + 1);
        const double dip_equator =
            tracer.dip_equator_latitude(geographic_longitude_of_column(column), south_latitude, north_latitude);
        double longitude_change = south.longitude_deg - north.longitude_deg;
        if (longitude_change > 180) longitude_change -= 360;
        if (longitude_change < -180) longitude_change += 360;
        for (int row = first; row <= last; ++row) {
            const double latitude = geographic_latitude_of_row(row);
            const double corrected_latitude =
                latitude >= dip_equator
                    ? north.latitude_deg * (latitude - dip_equator) / (north_latitude - dip_equator)
                    : south.latitude_deg * (dip_equator - latitude) / (dip_equator - south_latitude);
            const double fraction = (north_latitude - latitude) / (north_latitude - south_latitude);
            node(column, row) = CorrectedGeomagnetic{
                static_cast<float>(corrected_latitude),
                static_cast<float>(longitude_0_360(north.longitude_deg + fraction * longitude_change))};
        }
    }

    CorrectedGeomagneticTable table{};
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        table[2 * k] = nodes[k]->latitude_deg;
        // A longitude that one decimal would show as 360.0 is the meridian 0.
        const float longitude = nodes[k]->longitude_deg;
        table[2 * k + 1] = longitude >= 359.95f ? longitude - 360.0f : longitude;
    }
    return table;
}

}  // namespace tavo

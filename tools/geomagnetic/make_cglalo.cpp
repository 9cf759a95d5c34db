// Builds the corrected geomagnetic table "cglalo.dat" with this project's
// field model by the apex method: the field line through each ground node is
// traced upward to its apex (its point farthest from the Earth's centre);
// the corrected latitude is +-arccos(sqrt(r0 / ra)), r0 the geocentric radius
// of the node and ra that of the apex, positive where the field points down;
// the corrected longitude is the centred-dipole longitude of the apex.
//
// Taking r0 rather than a fixed Earth radius makes the latitude run
// continuously through 0 on the dip equator, where the apex is the node
// itself; elsewhere the two differ by a few hundredths of a degree.
//
// Usage: make_cglalo IGRF_FILE EPOCH OUTPUT_FILE
//        make_cglalo IGRF_FILE --poles   (corrected coordinates of the
//        geographic poles for every block epoch)
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "magnetic_field/magnetic_field.h"
#include "magnetic_field/util_mag.h"
#include "platform/free_format.h"
#include "platform/text_file.h"

namespace tavo {
namespace {

constexpr double degrees = 180.0 / 3.14159265358979323846;
constexpr double semi_major_km = 6378.137;
constexpr double semi_minor_km = 6356.7523142;
// Steps along the line are this fraction of the distance to the centre; near
// the apex they are halved until they are shorter than the finest step.
constexpr double step_fraction = 0.01;
constexpr double finest_step_km = 1e-4;

struct Vector {
    double x = 0, y = 0, z = 0;
};
Vector operator+(const Vector& a, const Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector operator*(double s, const Vector& a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector cross(const Vector& a, const Vector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double norm(const Vector& a) { return std::sqrt(dot(a, a)); }
Vector unit(const Vector& a) { return (1.0 / norm(a)) * a; }

// Earth-fixed position of a point on the ellipsoid (km).
Vector ground_point(double latitude_deg, double longitude_deg) {
    const double lat = latitude_deg / degrees, lon = longitude_deg / degrees;
    const double e2 = 1.0 - semi_minor_km * semi_minor_km / (semi_major_km * semi_major_km);
    const double normal = semi_major_km / std::sqrt(1.0 - e2 * std::sin(lat) * std::sin(lat));
    return {normal * std::cos(lat) * std::cos(lon), normal * std::cos(lat) * std::sin(lon),
            normal * (1.0 - e2) * std::sin(lat)};
}

// Axes of the centred dipole of the coefficients: z along the dipole's
// northern axis, x in the meridian plane of the geographic south pole.
struct DipoleFrame {
    Vector x, y, z;
};

DipoleFrame dipole_frame(const IgrfBlock& block) {
    const IgrfCoefficientLine& g10 = block.lines[0];
    const IgrfCoefficientLine& g11 = block.lines[1];
    const Vector axis = unit({-g11.g, -g11.h, -g10.g});
    const Vector y = unit(cross({0, 0, 1}, axis));
    return {cross(y, axis), y, axis};
}

class FieldLineTracer {
public:
    FieldLineTracer(const IgrfCoefficientFile& coefficients, float epoch)
        : epoch_(epoch), frame_(dipole_frame(*coefficients.block_for(epoch))) {
        field_.init_geomagnetic_field(coefficients, epoch);
    }

    CorrectedGeomagnetic corrected(double latitude_deg, double longitude_deg) {
        Vector position = ground_point(latitude_deg, longitude_deg);
        const double start_radius = norm(position);
        const Vector start_field = field_at(position);
        // Upward along the line: against the field where it points down (north).
        const double sense = dot(start_field, position) < 0 ? -1.0 : 1.0;
        double step = step_fraction * start_radius;
        while (step > finest_step_km) {
            const Vector next = runge_kutta_step(position, sense * step);
            if (dot(sense * direction(next), next) > 0 && norm(next) > norm(position)) {
                position = next;
                step = std::fmax(step, std::fmin(2.0 * step, step_fraction * norm(position)));
            } else {
                step /= 2.0;
            }
        }
        const double apex_radius = norm(position);
        const double latitude = std::acos(std::sqrt(std::fmin(1.0, start_radius / apex_radius))) * degrees;
        double longitude =
            std::atan2(dot(position, frame_.y), dot(position, frame_.x)) * degrees;
        if (longitude < 0) longitude += 360.0;
        return {static_cast<float>(sense < 0 ? latitude : -latitude), static_cast<float>(longitude)};
    }

private:
    Vector field_at(const Vector& p) {
        const double r = norm(p);
        const double latitude = std::asin(p.z / r) * degrees;
        const double longitude = std::atan2(p.y, p.x) * degrees;
        const SphericalFieldComponents b = field_.spherical_field(
            static_cast<float>(r), static_cast<float>(latitude), static_cast<float>(longitude), epoch_);
        const double theta = (90.0 - latitude) / degrees, phi = longitude / degrees;
        const Vector radial{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
        const Vector south{std::cos(theta) * std::cos(phi), std::cos(theta) * std::sin(phi), -std::sin(theta)};
        const Vector east{-std::sin(phi), std::cos(phi), 0};
        return b.radial_nt * radial + b.theta_nt * south + b.phi_nt * east;
    }
    Vector direction(const Vector& p) { return unit(field_at(p)); }

    Vector runge_kutta_step(const Vector& p, double h) {
        const Vector k1 = direction(p);
        const Vector k2 = direction(p + (h / 2) * k1);
        const Vector k3 = direction(p + (h / 2) * k2);
        const Vector k4 = direction(p + h * k3);
        return p + (h / 6) * (k1 + 2.0 * k2 + 2.0 * k3 + k4);
    }

    float epoch_;
    DipoleFrame frame_;
    GeomagneticField field_;
};

static const Layout table_record{"8F6.1"};

void write_table(const IgrfCoefficientFile& coefficients, float epoch, const std::string& output_path) {
    FieldLineTracer tracer(coefficients, epoch);
    std::vector<FieldValue> values;
    for (int row = 1; row <= cgm_rows; ++row)
        for (int column = 1; column <= cgm_columns; ++column) {
            const CorrectedGeomagnetic node = tracer.corrected(90.0 - 2.0 * row, 10.0 * (column - 1));
            values.emplace_back(node.latitude_deg);
            values.emplace_back(node.longitude_deg);
        }
    TextOutput output = TextOutput::create(output_path);
    output.write(table_record, values);
    output.flush();
}

void print_poles(const IgrfCoefficientFile& coefficients) {
    std::printf("# epoch north_latitude north_longitude south_latitude south_longitude\n");
    for (const IgrfBlock& block : coefficients.blocks()) {
        FieldLineTracer tracer(coefficients, block.epoch);
        const CorrectedGeomagnetic north = tracer.corrected(90.0, 0.0);
        const CorrectedGeomagnetic south = tracer.corrected(-90.0, 0.0);
        std::printf("%.1f %.2f %.2f %.2f %.2f\n", block.epoch, north.latitude_deg, north.longitude_deg,
                    south.latitude_deg, south.longitude_deg);
    }
}

}  // namespace
}  // namespace tavo

int main(int argc, char** argv) {
    double epoch = 0;
    const bool poles = argc == 3 && std::string(argv[2]) == "--poles";
    if (!poles && (argc != 4 || !tavo::parse_real(argv[2], epoch))) {
        std::fprintf(stderr, "usage: make_cglalo IGRF_FILE EPOCH OUTPUT_FILE\n"
                             "       make_cglalo IGRF_FILE --poles\n");
        return 2;
    }
    try {
        tavo::TextInput igrf = tavo::TextInput::open(argv[1]);
        const tavo::IgrfCoefficientFile coefficients = tavo::IgrfCoefficientFile::read(igrf);
        if (poles)
            tavo::print_poles(coefficients);
        else
            tavo::write_table(coefficients, static_cast<float>(epoch), argv[3]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_cglalo: %s\n", error.what());
        return 1;
    }
    return 0;
}

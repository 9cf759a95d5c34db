/*
 * Reads and writes blocks of geomagnetic coefficients and evaluates the field as a sum of
 * spherical harmonics. init_geomagnetic_field picks a block for a date and rescales it; after that
 * geomagnetic_field converts a geodetic point to geocentric coordinates, has synthesize sum the
 * series, and rotates the result back. The time, longitude and Legendre tables are kept from call
 * to call and recomputed when their argument changes. Evaluation therefore modifies the object,
 * and one object must not be used by several threads at once.
 */
#include "magnetic_field/magnetic_field.h"

#include <cmath>
#include <cstddef>
#include <limits>

#include "platform/process.h"
#include "platform/text_file.h"

namespace tavo {

// The reader and the writer share these layouts. The header yields nine fields, since 4X skips
// columns without producing one, and the indices 0 to 8 in read_block_header follow that order.
const Layout igrf_header_record{"4X,A8,F8.2,3I3,2F8.2,2F7.1"};
const Layout igrf_coefficient_record{"2I2,2F8.1,2F8.2"};

namespace {

// WGS-84 ellipsoid and the reference radius of the coefficients (km).
constexpr float semi_major_km = 6378.137f;
constexpr float semi_minor_km = 6356.7523142f;
// The geodetic conversion needs just the squares and fourth powers of the axes, so they are formed
// once at compile time.
constexpr float a2 = semi_major_km * semi_major_km;
constexpr float b2 = semi_minor_km * semi_minor_km;
constexpr float c2 = a2 - b2;
constexpr float a4 = a2 * a2;
constexpr float b4 = b2 * b2;
constexpr float c4 = a4 - b4;
constexpr float reference_radius_km = 6371.2f;
constexpr float degrees_to_radians = 0.0174532925f;

constexpr int n_max = field_max_degree;

// A coefficient line has the last digit of its degree in column 2, so three leading blanks tell a
// header from it.
bool is_block_header(const std::string& line) {
    return line.size() >= 3 && line.compare(0, 3, "   ") == 0;
}

IgrfBlock read_block_header(TextInput& file, const std::string& line) {
    TextInput record = TextInput::from_text(file.name(), line);
    std::vector<ReadField> fields;
    try {
        fields = igrf_header_record.read(record);
    } catch (const InputError&) {
        // The failure is raised on the file itself and not on the one-line record, so that it
        // refers to the file being read. It must not return, because the fields indexed below
        // would be missing.
        file.fail("a block header of layout " + igrf_header_record.notation());
    }
    IgrfBlock block;
    block.name = fields[0].text;
    block.epoch = static_cast<float>(fields[1].number);
    for (std::size_t k = 0; k < block.max_degrees.size(); ++k)
        block.max_degrees[k] = static_cast<int>(fields[2 + k].number);
    block.first_year = static_cast<float>(fields[5].number);
    block.last_year = static_cast<float>(fields[6].number);
    block.min_altitude_km = static_cast<float>(fields[7].number);
    block.max_altitude_km = static_cast<float>(fields[8].number);
    return block;
}

IgrfCoefficientLine read_coefficient_line(TextInput& file) {
    const std::vector<ReadField> fields = igrf_coefficient_record.read(file);
    return {static_cast<int>(fields[0].number), static_cast<int>(fields[1].number),
            static_cast<float>(fields[2].number), static_cast<float>(fields[3].number),
            static_cast<float>(fields[4].number), static_cast<float>(fields[5].number)};
}

}  // namespace

std::string igrf_file_path(std::string_view program_folder) { return geophysical_data_file(program_folder, "igrf"); }

// Writes as many lines as the block holds, while the reader takes exactly igrf_block_lines after a
// header. A block meant to be read back needs that number.
void write_igrf_block(TextOutput& file, const IgrfBlock& block) {
    file.write(igrf_header_record,
               {block.name, block.epoch, block.max_degrees[0], block.max_degrees[1], block.max_degrees[2],
                block.first_year, block.last_year, block.min_altitude_km, block.max_altitude_km});
    for (const IgrfCoefficientLine& line : block.lines)
        file.write(igrf_coefficient_record, {line.degree, line.order, line.g, line.h, line.g_rate, line.h_rate});
}

IgrfCoefficientFile IgrfCoefficientFile::read(TextInput& file) {
    IgrfCoefficientFile result;
    while (const std::optional<std::string> line = file.next_line()) {
        // Lines ahead of a header are skipped, but inside a block each line must parse as
        // coefficients.
        if (!is_block_header(*line)) continue;
        IgrfBlock block = read_block_header(file, *line);
        block.lines.reserve(igrf_block_lines);
        for (int k = 0; k < igrf_block_lines; ++k) block.lines.push_back(read_coefficient_line(file));
        result.blocks_.push_back(std::move(block));
    }
    return result;
}

IgrfCoefficientFile IgrfCoefficientFile::read_program_folder(std::string_view program_folder) {
    TextInput file = TextInput::open(igrf_file_path(program_folder));
    return read(file);
}

// Takes the first match in file order, so blocks must stand in increasing years. With blocks
// starting in 2015 and 2020, the time 2020.0 still gets the 2015 block. A time before the first
// block gets that block, and one more than 5 years past the last start gets null. The pointer
// refers into this object and lasts no longer than its blocks.
const IgrfBlock* IgrfCoefficientFile::block_for(float time) const {
    for (const IgrfBlock& block : blocks_)
        if (block.first_year + 5.0f >= time) return &block;
    return nullptr;
}

GeomagneticField::GeomagneticField() {
    // Factors of the three-term Legendre recursion, for example (4 - 1) / (5 * 3) = 0.2 for degree
    // 3 and order 1. They depend on neither place nor time, so they are computed once.
    for (int n = 2; n <= n_max; ++n)
        for (int m = 0; m <= n; ++m)
            recursion_[n][m] = static_cast<float>((n - 1) * (n - 1) - m * m) /
                               static_cast<float>((2 * n - 1) * (2 * n - 3));
    forget_point();
}

void GeomagneticField::forget_point() {
    constexpr float never = -1000.0f;
    last_time_ = never;
    last_altitude_km_ = never;
    last_latitude_deg_ = never;
    last_longitude_deg_ = never;
    // NaN compares unequal to everything, itself included, so the next call has to rebuild the
    // Legendre functions.
    last_cos_colatitude_ = std::numeric_limits<float>::quiet_NaN();
    last_sin_colatitude_ = std::numeric_limits<float>::quiet_NaN();
    coordinate_conversions_ = 0;
}

void GeomagneticField::init_geomagnetic_field(const IgrfCoefficientFile& coefficients, float time) {
    // The tables must be dropped first, because a call with an unchanged time would otherwise go
    // on using values made from the former coefficients. If no block fits the time, the former
    // coefficients and epoch stay in force.
    forget_point();
    const IgrfBlock* block = coefficients.block_for(time);
    if (block == nullptr) return;
    epoch_ = block->epoch;
    coefficients_ = {};
    rates_ = {};
    for (const IgrfCoefficientLine& line : block->lines) {
        const int n = line.degree;
        const int m = line.order;
        // Checked before the indices are used, so a line outside the arrays or with order above
        // degree is ignored.
        if (m > n || n < 1 || n > n_max || m < 0) continue;
        // One square array holds both sets: g of degree n and order m at [m][n], h at [n][m - 1].
        // For degree 2 and order 1 these are [1][2] and [2][0], so the two never share a place.
        coefficients_[m][n] = line.g;
        rates_[m][n] = line.g_rate;
        if (m > 0) {
            coefficients_[n][m - 1] = line.h;
            rates_[n][m - 1] = line.h_rate;
        }
    }
    // Schmidt semi-normalised coefficients become those of the unnormalised
    // Legendre functions of the recursion.
    float schmidt_order_zero = 1.0f;
    for (int n = 1; n <= n_max; ++n) {
        schmidt_order_zero = schmidt_order_zero * static_cast<float>(2 * n - 1) / static_cast<float>(n);
        float schmidt = schmidt_order_zero;
        coefficients_[0][n] *= schmidt;
        rates_[0][n] *= schmidt;
        for (int m = 1; m <= n; ++m) {
            // The factor 2 enters once, at order 1, and the running product carries it to the
            // higher orders. Degree 2 gives 1.5 for order 0, then 1.5 * sqrt(4 / 3) = 1.732 and
            // 1.732 * sqrt(1 / 4) = 0.866.
            const int factor = m == 1 ? 2 : 1;
            schmidt = schmidt * std::sqrt(static_cast<float>((n - m + 1) * factor) / static_cast<float>(n + m));
            coefficients_[m][n] *= schmidt;
            rates_[m][n] *= schmidt;
            coefficients_[n][m - 1] *= schmidt;
            rates_[n][m - 1] *= schmidt;
        }
    }
    // The rates count too, because a coefficient that is 0 at the epoch grows away from it when
    // its rate is not 0.
    highest_degree_ = 0;
    for (int n = 1; n <= n_max; ++n)
        for (int m = 0; m <= n; ++m)
            if (coefficients_[m][n] != 0.0f || rates_[m][n] != 0.0f ||
                (m > 0 && (coefficients_[n][m - 1] != 0.0f || rates_[n][m - 1] != 0.0f)))
                highest_degree_ = n;
}

// Moves the coefficients linearly from the block's epoch: 2.5 years after it, 2.5 times the yearly
// rate is added. Times before the epoch work the same way with a negative difference.
void GeomagneticField::prepare_time(float time) {
    if (time == last_time_) return;
    const float years = time - epoch_;
    for (int i = 0; i <= n_max; ++i)
        for (int j = 0; j <= n_max; ++j) at_time_[i][j] = coefficients_[i][j] + years * rates_[i][j];
    last_time_ = time;
}

void GeomagneticField::prepare_longitude(float longitude_deg) {
    if (longitude_deg == last_longitude_deg_) return;
    const float longitude = longitude_deg * degrees_to_radians;
    sin_m_longitude_[0] = 0.0f;
    cos_m_longitude_[0] = 1.0f;
    sin_m_longitude_[1] = std::sin(longitude);
    cos_m_longitude_[1] = std::cos(longitude);
    // The angle-addition formulas build the sines and cosines of the multiples of the longitude,
    // so one sine and one cosine call serve all orders.
    for (int m = 2; m <= n_max; ++m) {
        sin_m_longitude_[m] = sin_m_longitude_[1] * cos_m_longitude_[m - 1] + cos_m_longitude_[1] * sin_m_longitude_[m - 1];
        cos_m_longitude_[m] = cos_m_longitude_[1] * cos_m_longitude_[m - 1] - sin_m_longitude_[1] * sin_m_longitude_[m - 1];
    }
    last_longitude_deg_ = longitude_deg;
}

// Fills the functions of the colatitude and their derivatives degree by degree, since each degree
// needs the one or two below it. The derivatives follow from the product rule on the same
// recursion, which is why both tables advance together.
void GeomagneticField::prepare_legendre(const SphericalPosition& position) {
    const float ct = position.cos_colatitude;
    const float st = position.sin_colatitude;
    if (ct == last_cos_colatitude_ && st == last_sin_colatitude_) return;
    legendre_ = {};
    legendre_derivative_ = {};
    legendre_[0][0] = 1.0f;
    for (int n = 1; n <= n_max; ++n) {
        for (int m = 0; m <= n; ++m) {
            if (n == m) {
                legendre_[n][m] = st * legendre_[n - 1][m - 1];
                legendre_derivative_[n][m] = st * legendre_derivative_[n - 1][m - 1] + ct * legendre_[n - 1][m - 1];
            } else if (n == 1) {
                legendre_[n][m] = ct * legendre_[n - 1][m];
                legendre_derivative_[n][m] = ct * legendre_derivative_[n - 1][m] - st * legendre_[n - 1][m];
            } else {
                // Functions of degree n - 2 below their order are 0 (the table starts zeroed).
                legendre_[n][m] = ct * legendre_[n - 1][m] - recursion_[n][m] * legendre_[n - 2][m];
                legendre_derivative_[n][m] = ct * legendre_derivative_[n - 1][m] - st * legendre_[n - 1][m] -
                                             recursion_[n][m] * legendre_derivative_[n - 2][m];
            }
        }
    }
    // At a geographic pole the east component is the limit of P(n, 1)/sin(theta).
    pole_legendre_[0] = 1.0f;
    pole_legendre_[1] = 1.0f;
    for (int n = 2; n <= n_max; ++n)
        pole_legendre_[n] = ct * pole_legendre_[n - 1] - recursion_[n][1] * pole_legendre_[n - 2];
    last_cos_colatitude_ = ct;
    last_sin_colatitude_ = st;
}

SphericalFieldComponents GeomagneticField::synthesize(const SphericalPosition& position, float longitude_deg,
                                                      float time) {
    prepare_time(time);
    prepare_longitude(longitude_deg);
    prepare_legendre(position);
    const float st = position.sin_colatitude;
    const float ratio = reference_radius_km / position.radius_km;
    float radius_power = ratio * ratio;
    float radial = 0.0f;
    float theta = 0.0f;
    float phi = 0.0f;
    float phi_at_pole = 0.0f;
    // The power of the radius ratio lives outside the lambda and goes on from one call to the
    // next. Degree n is thus weighted by ratio^(n + 2), and a second call must start right after
    // the last degree of the first.
    const auto add_degrees = [&](int first, int last) {
        for (int n = first; n <= last; ++n) {
            radius_power = radius_power * ratio;
            for (int m = 0; m <= n; ++m) {
                const float g = at_time_[m][n];
                const float h = m == 0 ? 0.0f : at_time_[n][m - 1];
                const float cos_term = g * cos_m_longitude_[m] + h * sin_m_longitude_[m];
                const float sin_term = g * sin_m_longitude_[m] - h * cos_m_longitude_[m];
                const float scaled = radius_power * legendre_[n][m];
                theta = theta - radius_power * cos_term * legendre_derivative_[n][m];
                phi = phi + static_cast<float>(m) * sin_term * scaled;
                radial = radial + static_cast<float>(n + 1) * cos_term * scaled;
                if (m == 1) phi_at_pole = phi_at_pole + sin_term * radius_power * pole_legendre_[n];
            }
        }
    };
    add_degrees(1, highest_degree_);
    // The degrees above hold only zero coefficients: their terms are zeros,
    // which leave a finite, nonzero sum as it is. A zero sum (whose sign
    // they may change) or one that is not finite takes them as well.
    const auto settled = [](float sum) { return sum != 0.0f && std::isfinite(sum); };
    if (!(settled(radial) && settled(theta) && settled(phi) && settled(phi_at_pole)))
        add_degrees(highest_degree_ + 1, n_max);
    // The sum for the east component still lacks its division by sin(theta), which is impossible
    // at a pole; there the separately summed limit takes its place.
    phi = st == 0.0f ? phi_at_pole : phi / st;
    return {radial, theta, phi};
}

GeomagneticElements GeomagneticField::geomagnetic_field(float altitude_km, float latitude_deg, float longitude_deg,
                                                        float time) {
    // The conversion depends on altitude and latitude alone, so calls that change just the
    // longitude or the time reuse position_.
    if (altitude_km != last_altitude_km_ || latitude_deg != last_latitude_deg_) {
        const float latitude = latitude_deg * degrees_to_radians;
        const float sin_lat = std::sin(latitude);
        const float cos_lat = std::cos(latitude);
        const float sin_lat2 = sin_lat * sin_lat;
        const float cos_lat2 = cos_lat * cos_lat;
        // Converts geodetic latitude and height to the geocentric radius, colatitude and the angle
        // delta between the two verticals. On the equator q is the semi-major axis a, r2 becomes
        // (altitude + a)^2 and delta is 0, as it should be where both verticals coincide.
        const float q = std::sqrt(a2 - c2 * sin_lat2);
        const float q1 = altitude_km * q;
        const float q2 = ((q1 + a2) / (q1 + b2)) * ((q1 + a2) / (q1 + b2));
        const float ct = sin_lat / std::sqrt(q2 * cos_lat2 + sin_lat2);
        const float st = std::sqrt(1.0f - ct * ct);
        const float r2 = altitude_km * altitude_km + 2.0f * q1 + (a4 - c4 * sin_lat2) / (q * q);
        const float r = std::sqrt(r2);
        const float d = std::sqrt(a2 * cos_lat2 + b2 * sin_lat2);
        position_ = {r, ct, st, (altitude_km + d) / r, c2 * cos_lat * sin_lat / (r * d)};
        last_altitude_km_ = altitude_km;
        last_latitude_deg_ = latitude_deg;
        ++coordinate_conversions_;
    }
    const SphericalFieldComponents spherical = synthesize(position_, longitude_deg, time);
    const float theta = spherical.theta_nt;
    // Turns the geocentric components by delta into the geodetic frame. Theta points south and the
    // radial component outwards, hence the minus signs: with delta 0, north is -theta and down is
    // -radial.
    const float north = -theta * position_.cos_delta - spherical.radial_nt * position_.sin_delta;
    const float east = spherical.phi_nt;
    const float down = theta * position_.sin_delta - spherical.radial_nt * position_.cos_delta;
    const float horizontal = std::sqrt(north * north + east * east);

    GeomagneticElements elements;
    elements.total_intensity_nt = std::sqrt(horizontal * horizontal + down * down);
    elements.declination_deg = std::atan2(east, north) / degrees_to_radians;
    // The horizontal part is not negative, so the inclination lies between -90 and 90 degrees,
    // positive where the field points down.
    elements.inclination_deg = std::atan2(down, horizontal) / degrees_to_radians;
    // The value -999 marks latitudes nearer the equator than 55 degrees, where no grid variation
    // is formed.
    elements.grid_variation_deg = -999.0f;
    if (std::fabs(latitude_deg) >= 55.0f) {
        const float d = elements.declination_deg;
        const float lon = longitude_deg;
        float grid = 0.0f;
        // The longitude is subtracted in the north and added in the south, for either sign of it.
        // At latitude 80 and longitude 170, a declination of -30 gives -200, which is folded to
        // 160.
        if (latitude_deg > 0.0f)
            grid = lon >= 0.0f ? d - lon : d + std::fabs(lon);
        else
            grid = lon >= 0.0f ? d + lon : d - std::fabs(lon);
        if (grid > 180.0f) grid = grid - 360.0f;
        if (grid < -180.0f) grid = grid + 360.0f;
        elements.grid_variation_deg = grid;
    }
    return elements;
}

// Takes the latitude as geocentric and returns the components without rotation. The position is
// local, so position_ keeps the last geodetic point while the Legendre tables change.
SphericalFieldComponents GeomagneticField::spherical_field(float radius_km, float latitude_deg, float longitude_deg,
                                                           float time) {
    const float latitude = latitude_deg * degrees_to_radians;
    const SphericalPosition position{radius_km, std::sin(latitude), std::cos(latitude), 1.0f, 0.0f};
    // The geodetic point remembered no longer matches the Legendre functions.
    last_altitude_km_ = std::numeric_limits<float>::quiet_NaN();
    return synthesize(position, longitude_deg, time);
}

}  // namespace tavo

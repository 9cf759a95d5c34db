#include "ionosphere/ccir_maps.h"

#include "ionosphere/radians.h"

#include <cmath>
#include <cstring>
#include <span>
#include <string>

#include "platform/layout.h"
#include "platform/text_file.h"

namespace tavo {

namespace {

const Layout coefficient_record{"4E16.8"};
const Layout file_name_layout{"\"ccir\",I2.2,\".asc\""};


// Highest power of sin(modip) for each longitude order m = 0, 1, ..
constexpr std::array<int, 9> fo_f2_highest_power{11, 11, 8, 4, 1, 0, 0, 0, 0};
constexpr std::array<int, 7> m3000_highest_power{6, 7, 5, 2, 1, 0, 0};

template <std::size_t orders>
constexpr int geographic_terms(const std::array<int, orders>& highest_power) {
    int terms = highest_power[0] + 1;
    for (std::size_t m = 1; m < orders; ++m) terms += 2 * (highest_power[m] + 1);
    return terms;
}
static_assert(geographic_terms(fo_f2_highest_power) == fo_f2_geographic_terms);
static_assert(geographic_terms(m3000_highest_power) == m3000_geographic_terms);

template <std::size_t size>
void copy_values(std::span<const ReadField> fields, std::size_t& next, std::array<double, size>& to) {
    for (double& value : to) value = fields[next++].number;
}

template <std::size_t size>
void interpolate(const std::array<double, size>& low, const std::array<double, size>& high, double r12,
                 std::array<double, size>& to) {
    for (std::size_t k = 0; k < size; ++k) to[k] = (1 - r12 / 100) * low[k] + (r12 / 100) * high[k];
}

template <std::size_t size>
void time_series(const std::array<double, size>& coefficients, int time_terms, double t,
                 std::span<double> terms) {
    const int orders = (time_terms - 1) / 2;
    for (std::size_t i = 0; i < terms.size(); ++i) {
        const double* a = &coefficients[i * static_cast<std::size_t>(time_terms)];
        double d = a[0];
        for (int k = 1; k <= orders; ++k) d += a[2 * k - 1] * std::sin(k * t) + a[2 * k] * std::cos(k * t);
        terms[i] = d;
    }
}

// Two doubles added and multiplied lane by lane: each lane rounds every
// product and sum as a double of its own would.
using DoublePair = double __attribute__((vector_size(2 * sizeof(double))));

// Sum of the time series times the geographic functions. The terms run
// through sin^n(modip) for order 0, then for each order m the pairs
// cos^m(lat) sin^n(modip) cos(m lon) and the same with sin(m lon); each order
// is summed on its own and then weighted, which keeps the additions short.
// The cosine and sine parts of an order are summed side by side, in the
// order of their terms.
template <auto highest_power>
double map_value(std::span<const double> terms, const CcirPosition& position) {
    const auto& sin_power = position.sin_modip_power;
    std::size_t i = 0;
    double value = 0;
    for (int n = 0; n <= highest_power[0]; ++n) value += terms[i++] * sin_power[n];
    // Unrolled: each order's loop then runs a known number of times.
#pragma GCC unroll 16
    for (std::size_t m = 1; m < highest_power.size(); ++m) {
        DoublePair parts{0, 0};  // cosine part, sine part
        for (int n = 0; n <= highest_power[m]; ++n, i += 2) {
            DoublePair pair;
            std::memcpy(&pair, &terms[i], sizeof pair);
            parts += pair * sin_power[n];
        }
        value += position.cos_latitude_power[m] *
                 (parts[0] * position.cos_longitude[m] + parts[1] * position.sin_longitude[m]);
    }
    return value;
}

}  // namespace

CcirMonth CcirMonth::read(TextInput& input, int month) {
    CcirMonth coefficients;
    coefficients.month = month;
    const std::size_t count = 2 * (coefficients.solar_minimum.fo_f2.size() + coefficients.solar_minimum.m3000_f2.size());
    const std::vector<ReadField> fields = coefficient_record.read(input, count);
    std::size_t next = 0;
    copy_values(fields, next, coefficients.solar_minimum.fo_f2);
    copy_values(fields, next, coefficients.solar_maximum.fo_f2);
    copy_values(fields, next, coefficients.solar_minimum.m3000_f2);
    copy_values(fields, next, coefficients.solar_maximum.m3000_f2);
    return coefficients;
}

CcirLevel interpolate_in_r12(const CcirMonth& coefficients, double r12) {
    CcirLevel level;
    interpolate(coefficients.solar_minimum.fo_f2, coefficients.solar_maximum.fo_f2, r12, level.fo_f2);
    interpolate(coefficients.solar_minimum.m3000_f2, coefficients.solar_maximum.m3000_f2, r12, level.m3000_f2);
    return level;
}

std::string ccir_file_name(int month) { return file_name_layout.format({month + 10}).front(); }

CcirPosition::CcirPosition(double modip_deg, double cos_latitude, double longitude_deg) {
    double sin_modip = std::sin(modip_deg * radians_per_degree);
    // A vanishing sine has vanishing powers (and no underflow on the way).
    if (std::fabs(sin_modip) < 1e-30) sin_modip = 0;
    sin_modip_power[0] = 1;
    for (std::size_t n = 1; n < sin_modip_power.size(); ++n) sin_modip_power[n] = sin_modip_power[n - 1] * sin_modip;
    // Multiples of the longitude by angle addition: one sine and cosine per
    // position instead of eight.
    const double longitude = longitude_deg * radians_per_degree;
    const double cos_1 = std::cos(longitude), sin_1 = std::sin(longitude);
    cos_latitude_power[0] = 1;
    cos_longitude[0] = 1;
    sin_longitude[0] = 0;
    for (std::size_t m = 1; m < cos_latitude_power.size(); ++m) {
        cos_latitude_power[m] = cos_latitude_power[m - 1] * cos_latitude;
        cos_longitude[m] = cos_longitude[m - 1] * cos_1 - sin_longitude[m - 1] * sin_1;
        sin_longitude[m] = sin_longitude[m - 1] * cos_1 + cos_longitude[m - 1] * sin_1;
    }
}

CcirTimeSeries::CcirTimeSeries(const CcirLevel& interpolated, double universal_time_hours) {
    const double t = (15 * universal_time_hours - 180) * radians_per_degree;
    time_series(interpolated.fo_f2, fo_f2_time_terms, t, fo_f2_terms_);
    time_series(interpolated.m3000_f2, m3000_time_terms, t, m3000_terms_);
}

CcirValues CcirTimeSeries::ccir_map_value(const CcirPosition& position) const {
    return {map_value<fo_f2_highest_power>(fo_f2_terms_, position),
            map_value<m3000_highest_power>(m3000_terms_, position)};
}

}  // namespace tavo

// The CCIR numerical maps of foF2 and M(3000)F2 (ITU-R P.1239 method).
//
// A monthly file holds both maps at two solar levels (R12 = 0 and R12 = 100).
// What depends only on the month, R12 and UT (the interpolation in R12 and the
// time series of every geographic term) is computed once into CcirTimeSeries;
// a query then pays only for the geographic functions of its position.
#pragma once

#include <array>
#include <string_view>
#include <vector>

namespace tavo {

class TextInput;

// Sizes of the two maps: time-series coefficients, geographic terms.
inline constexpr int fo_f2_time_terms = 13;
inline constexpr int fo_f2_geographic_terms = 76;
inline constexpr int m3000_time_terms = 9;
inline constexpr int m3000_geographic_terms = 49;

// One month's coefficients at one solar level, or interpolated in R12.
// Element (k, i) is time coefficient k of geographic term i, both from 1.
struct CcirLevel {
    std::array<double, fo_f2_time_terms * fo_f2_geographic_terms> fo_f2{};
    std::array<double, m3000_time_terms * m3000_geographic_terms> m3000_f2{};
};

// The coefficients of one monthly file as read.
struct CcirMonth {
    int month = 0;               // 1 = January
    CcirLevel solar_minimum;     // R12 = 0
    CcirLevel solar_maximum;     // R12 = 100

    // Reads the 13 x 76 x 2 foF2 then 9 x 49 x 2 M(3000)F2 coefficients
    // (time coefficient fastest, then term, then solar level), 4E16.8
    // records; raises an InputError naming the file when it is short or
    // malformed.
    static CcirMonth read(TextInput& input, int month);
};

// The coefficients at the sunspot number R12: (1 - R12/100) of the R12 = 0
// level plus R12/100 of the R12 = 100 level.
CcirLevel interpolate_in_r12(const CcirMonth& coefficients, double r12);

// Name of a month's file (month 1 = "ccir11.asc"); a month outside 1 .. 12
// names a file that does not exist.
std::string ccir_file_name(int month);

// Sines and cosines of the position shared by the geographic functions of
// both maps.
struct CcirPosition {
    // modip (degrees), cosine of the geographic latitude, longitude (degrees)
    CcirPosition(double modip_deg, double cos_latitude, double longitude_deg);

    std::array<double, 12> sin_modip_power{};    // sin^n(modip), n = 0 .. 11
    std::array<double, 9> cos_latitude_power{};  // cos^m(latitude), m = 0 .. 8
    std::array<double, 9> cos_longitude{};       // cos(m longitude), m = 0 .. 8
    std::array<double, 9> sin_longitude{};       // sin(m longitude), m = 0 .. 8
};

// foF2 (MHz) and M(3000)F2 (dimensionless) of a position.
struct CcirValues {
    double fo_f2 = 0;
    double m3000_f2 = 0;
};

// The time series of every geographic term of both maps for one month, R12
// and universal time: D_i = a(1, i) + sum_k a(2k, i) sin(kT) + a(2k+1, i) cos(kT)
// with T = 15 UT - 180 degrees.
class CcirTimeSeries {
public:
    // interpolated: the coefficients at R12; universal_time_hours (hours)
    CcirTimeSeries(const CcirLevel& interpolated, double universal_time_hours);

    // Evaluation of both maps at a position.
    CcirValues ccir_map_value(const CcirPosition& position) const;

private:
    std::array<double, fo_f2_geographic_terms> fo_f2_terms_{};
    std::array<double, m3000_geographic_terms> m3000_terms_{};
};

}  // namespace tavo

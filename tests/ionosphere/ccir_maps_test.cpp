/*
 * Checks the reading of monthly CCIR coefficients, their weighting between two solar levels, and
 * the evaluation of the resulting maps at a time and position. Reading is tried on generated text
 * whose values reveal their place in the file, then on the repository's data. Evaluation is tried
 * with one coefficient set to 1 at a time, so that the map value is the product of a single time
 * function and a single geographic function.
 */
#include "ionosphere/ccir_maps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "platform/layout.h"
#include "platform/text_file.h"

namespace tavo {
namespace {

constexpr double to_radians = std::numbers::pi / 180;
// One foF2 map at one solar level holds a full set of time coefficients for each geographic term.
// A month holds two such maps and two of M(3000)F2.
constexpr std::size_t fo_f2_count = fo_f2_time_terms * fo_f2_geographic_terms;
constexpr std::size_t m3000_count = m3000_time_terms * m3000_geographic_terms;

// A monthly file whose value number n (from 1) is n / 1000.
std::string numbered_file() {
    static const Layout record{"4E16.8"};
    std::vector<FieldValue> values;
    // Every value is different, so an expected number also tells the position it was read from.
    // Eight decimals in the exponent form keep n / 1000 without rounding at these sizes.
    for (std::size_t n = 1; n <= 2 * (fo_f2_count + m3000_count); ++n) values.emplace_back(n / 1000.0);
    std::string text;
    for (const std::string& line : record.format(values)) text += line + "\n";
    return text;
}

TEST(CcirMonth, ReadsTheTwoMapsAtBothSolarLevelsInFileOrder) {
    TextInput input = TextInput::from_text("ccir11.asc", numbered_file());
    const CcirMonth month = CcirMonth::read(input, 1);
    EXPECT_EQ(month.month, 1);
    EXPECT_DOUBLE_EQ(month.solar_minimum.fo_f2.front(), 0.001);
    EXPECT_DOUBLE_EQ(month.solar_minimum.fo_f2.back(), fo_f2_count / 1000.0);
    EXPECT_DOUBLE_EQ(month.solar_maximum.fo_f2.front(), (fo_f2_count + 1) / 1000.0);
    // Both foF2 maps come before the first M(3000)F2 map, hence the offset of two foF2 counts
    // rather than one.
    EXPECT_DOUBLE_EQ(month.solar_minimum.m3000_f2.front(), (2 * fo_f2_count + 1) / 1000.0);
    EXPECT_DOUBLE_EQ(month.solar_maximum.m3000_f2.back(), 2 * (fo_f2_count + m3000_count) / 1000.0);
}

TEST(CcirMonth, AShortFileIsAReadErrorNamingIt) {
    const std::string text = numbered_file();
    TextInput input = TextInput::from_text("ccir15.asc", text.substr(0, text.size() / 2));
    try {
        CcirMonth::read(input, 5);
        FAIL() << "half a file was accepted";
    } catch (const InputError& error) {
        EXPECT_NE(std::string(error.what()).find("ccir15.asc"), std::string::npos) << error.what();
    }
}

TEST(CcirMonth, TheRepositoryFilesHoldEveryCoefficientInTheReadLayout) {
    for (int month = 1; month <= 12; ++month) {
        TextInput input = TextInput::open(std::string(TAVO_SOURCE_DIR) + "/data/CCIR/" + ccir_file_name(month));
        const CcirMonth coefficients = CcirMonth::read(input, month);
        // This must follow the read: a line left over means the file is longer than the layout
        // consumes.
        EXPECT_FALSE(input.next_line().has_value()) << ccir_file_name(month) << " holds more than one month";
        // The leading term of each map is its mean value: foF2 of several MHz, M(3000)F2 near 3.
        EXPECT_GT(coefficients.solar_minimum.fo_f2[0], 3);
        EXPECT_LT(coefficients.solar_minimum.fo_f2[0], 10);
        EXPECT_NEAR(coefficients.solar_minimum.m3000_f2[0], 3, 0.5);
    }
}

TEST(CcirFileName, MonthsNameTheirFilesAndOthersNameNoFile) {
    EXPECT_EQ(ccir_file_name(1), "ccir11.asc");
    EXPECT_EQ(ccir_file_name(12), "ccir22.asc");
    // The name is the month plus 10 with no range check, so month 13 gives 23 and the error
    // appears only when that file is opened.
    EXPECT_EQ(ccir_file_name(13), "ccir23.asc");
}

TEST(InterpolateInR12, WeighsTheTwoSolarLevels) {
    CcirMonth month;
    month.solar_minimum.fo_f2[5] = 4;
    month.solar_maximum.fo_f2[5] = 10;
    month.solar_minimum.m3000_f2[7] = 3;
    month.solar_maximum.m3000_f2[7] = 2;
    EXPECT_DOUBLE_EQ(interpolate_in_r12(month, 0).fo_f2[5], 4);
    EXPECT_DOUBLE_EQ(interpolate_in_r12(month, 100).fo_f2[5], 10);
    // A quarter of the way from 4 to 10: 4 + 0.25 * 6 = 5.5.
    EXPECT_DOUBLE_EQ(interpolate_in_r12(month, 25).fo_f2[5], 5.5);
    // Above 100 the line is extended, not clamped: 3 + 1.5 * (2 - 3) = 1.5.
    EXPECT_DOUBLE_EQ(interpolate_in_r12(month, 150).m3000_f2[7], 1.5);
}

// The map value when only time coefficient `k` of geographic term `i` (both from 1) is 1.
double fo_f2_of_term(int k, int i, double ut, const CcirPosition& position) {
    CcirLevel level;
    // Time coefficients of one geographic term lie next to each other, so i = 2, k = 1 lands at
    // index fo_f2_time_terms. The other coefficients must start at zero for the result to be this
    // term alone.
    level.fo_f2[static_cast<std::size_t>((i - 1) * fo_f2_time_terms + (k - 1))] = 1;
    return CcirTimeSeries(level, ut).ccir_map_value(position).fo_f2;
}
double m3000_of_term(int k, int i, double ut, const CcirPosition& position) {
    CcirLevel level;
    level.m3000_f2[static_cast<std::size_t>((i - 1) * m3000_time_terms + (k - 1))] = 1;
    return CcirTimeSeries(level, ut).ccir_map_value(position).m3000_f2;
}

TEST(CcirTimeSeries, TimeCoefficientsAreTheMeanThenSineAndCosinePairsOfT) {
    // Geographic term 1 is 1 everywhere, which leaves the time function alone in the result.
    const CcirPosition equator(0, 1, 0);
    for (const double ut : {0.0, 5.5, 12.0, 23.0}) {
        // The angle is zero at 12 UT and grows 15 degrees an hour: 5.5 UT gives -97.5 degrees.
        // Even k is the sine of k / 2 times t, odd k from 3 the cosine of (k - 1) / 2 times t.
        const double t = (15 * ut - 180) * to_radians;
        EXPECT_DOUBLE_EQ(fo_f2_of_term(1, 1, ut, equator), 1);
        EXPECT_NEAR(fo_f2_of_term(2, 1, ut, equator), std::sin(t), 1e-14);
        EXPECT_NEAR(fo_f2_of_term(3, 1, ut, equator), std::cos(t), 1e-14);
        EXPECT_NEAR(fo_f2_of_term(12, 1, ut, equator), std::sin(6 * t), 1e-14);
        EXPECT_NEAR(fo_f2_of_term(13, 1, ut, equator), std::cos(6 * t), 1e-14);
        EXPECT_NEAR(m3000_of_term(9, 1, ut, equator), std::cos(4 * t), 1e-14);
    }
}

TEST(CcirTimeSeries, GeographicTermsRunThroughPowersOfSinModipThenLongitudeOrders) {
    const double modip = 35, latitude = 20, longitude = 250;
    const CcirPosition position(modip, std::cos(latitude * to_radians), longitude);
    const double s = std::sin(modip * to_radians), c = std::cos(latitude * to_radians);
    const double l = longitude * to_radians;
    struct Case {
        int term;
        double geographic_function;
    };
    // Terms 1 to 12 are powers 0 to 11 of s. Order 1 then takes a cosine and sine pair for each of
    // those powers, terms 13 to 36, so order 2 starts at 37.
    for (const Case e : {Case{1, 1.0}, Case{2, s}, Case{12, std::pow(s, 11)}, Case{13, c * std::cos(l)},
                         Case{14, c * std::sin(l)}, Case{15, c * s * std::cos(l)}, Case{36, c * std::pow(s, 11) * std::sin(l)},
                         Case{37, c * c * std::cos(2 * l)}, Case{76, std::pow(c, 8) * std::sin(8 * l)}}) {
        EXPECT_NEAR(fo_f2_of_term(1, e.term, 12, position), e.geographic_function, 1e-12) << "foF2 term " << e.term;
    }
    // M(3000)F2 has its own layout: powers 0 to 6 fill terms 1 to 7, and order 1 runs to power 7,
    // ending at 8 + 2 * 7 + 1 = 23.
    for (const Case e : {Case{1, 1.0}, Case{7, std::pow(s, 6)}, Case{8, c * std::cos(l)},
                         Case{23, c * std::pow(s, 7) * std::sin(l)}, Case{49, std::pow(c, 6) * std::sin(6 * l)}}) {
        EXPECT_NEAR(m3000_of_term(1, e.term, 12, position), e.geographic_function, 1e-12) << "M(3000)F2 term " << e.term;
    }
}

TEST(CcirTimeSeries, AtZeroModipTheTermsWithoutSinModipStillCount) {
    const CcirPosition position(0, std::cos(10 * to_radians), 30);
    // Power 0 of a zero sine must count as 1, otherwise terms 1 and 13 would vanish at the
    // magnetic equator along with term 2.
    EXPECT_DOUBLE_EQ(fo_f2_of_term(1, 1, 12, position), 1);
    EXPECT_DOUBLE_EQ(fo_f2_of_term(1, 2, 12, position), 0);
    EXPECT_NEAR(fo_f2_of_term(1, 13, 12, position), std::cos(10 * to_radians) * std::cos(30 * to_radians), 1e-15);
}

}  // namespace
}  // namespace tavo

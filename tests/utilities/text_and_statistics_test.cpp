/*
 * Checks the conversion of Cartesian positions to height, latitude and longitude, the handling of
 * blank-padded text, and the statistics of sample series. Text cases treat a string's size as its
 * declared length and its trailing blanks as unused room, which LENTRIM measures and ADDTXT fills.
 * The expected series values are small sums that can be redone by hand. The lagged functions treat
 * a series as a ring, so the last sample is followed by the first.
 */
#include "utilities/text_and_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "utilities/constants.h"

namespace tavo {
namespace {

using Series = std::vector<float>;

TEST(Convert, PointsOnTheAxes) {
    struct Case {
        float position[3];
        SphericalPosition expected;
    };
    // Positions are in metres, heights in km above a sphere of 6371.2 km: 6721200 m gives 350 km.
    // Longitudes are signed, -90 rather than 270, and the poles get longitude 0.
    const Case cases[] = {
        {{6371200.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {{0.0f, 0.0f, 6371200.0f}, {0.0f, 90.0f, 0.0f}},
        {{0.0f, 0.0f, -6371200.0f}, {0.0f, -90.0f, 0.0f}},
        {{0.0f, -6371200.0f, 0.0f}, {0.0f, 0.0f, -90.0f}},
        {{0.0f, 6721200.0f, 0.0f}, {350.0f, 0.0f, 90.0f}},
        {{-6371200.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 180.0f}},
    };
    for (const Case& c : cases) {
        const SphericalPosition p = CONVERT(c.position);
        EXPECT_NEAR(p.height_km, c.expected.height_km, 1e-3) << c.position[0] << " " << c.position[1];
        EXPECT_NEAR(p.latitude_deg, c.expected.latitude_deg, 1e-4) << c.position[2];
        EXPECT_NEAR(p.longitude_deg, c.expected.longitude_deg, 1e-4) << c.position[1];
    }
}

TEST(Convert, GeocentricLatitudeOnTheSphere) {
    // 350 km above 45 S, 135 E, built in double precision.
    const double radius_m = (6371.2 + 350.0) * 1000.0;
    const double latitude = -45.0 * std::numbers::pi / 180.0, longitude = 135.0 * std::numbers::pi / 180.0;
    const float position[3] = {static_cast<float>(radius_m * std::cos(latitude) * std::cos(longitude)),
                               static_cast<float>(radius_m * std::cos(latitude) * std::sin(longitude)),
                               static_cast<float>(radius_m * std::sin(latitude))};
    const SphericalPosition p = CONVERT(position);
    // Near 4.75e6 m neighbouring floats are 0.5 m apart, so the height can only be expected to
    // agree within a metre or two.
    EXPECT_NEAR(p.height_km, 350.0f, 2e-3);
    EXPECT_NEAR(p.latitude_deg, -45.0f, 1e-4);
    EXPECT_NEAR(p.longitude_deg, 135.0f, 1e-4);
}

TEST(Lentrim, TrailingBlanksControlsAnd255) {
    struct Case {
        std::string text;
        int length;
    };
    // Leading and inner blanks count towards the length; a trailing run of blanks, control
    // characters and 255 does not, even when mixed. 0xfe must count, although as a signed char it
    // would compare below a blank. Texts with embedded nulls are given an explicit size, since a
    // plain literal would end at the first null.
    const Case cases[] = {
        {"", 0},
        {"     ", 0},
        {"abc   ", 3},
        {"  abc", 5},
        {"a b  ", 3},
        {"abc\t\t", 3},
        {std::string("abc\0\0 ", 6), 3},
        {std::string("\0\t\n\r ", 5), 0},
        {"abc\xff", 3},
        {"abc \xff\xff ", 3},
        {"abc\xfe", 4},
        {"abc\x7f", 4},
        {"abc!", 4},
    };
    for (const Case& c : cases) EXPECT_EQ(LENTRIM(c.text), c.length) << '"' << c.text << '"';
}

TEST(Addtxt, AppendsAfterTheUsedPartAndCutsAtTheDeclaredLength) {
    struct Case {
        std::string text;
        std::string dest;
        std::string result;
    };
    // The text loses its own trailing blanks but keeps leading ones. In the cut case 7 of 10
    // places are used, so only "123" of "12345" fits.
    const Case cases[] = {
        {"_mean.txt", "folder          ", "folder_mean.txt "},
        {"x   ", "ab    ", "abx   "},
        {"     ", "ab    ", "ab    "},
        {"", "ab    ", "ab    "},
        {" x", "ab    ", "ab x  "},
        {"12345", "abcdefg   ", "abcdefg123"},
        {"more", "full", "full"},
        {"more", "", ""},
        {"name", "          ", "name      "},
        // Characters after the appended part are left as they were.
        {"cd", std::string("ab\0\0\0\0\0", 7), std::string("abcd\0\0\0", 7)},
    };
    for (const Case& c : cases) {
        // ADDTXT changes its destination in place, so it works on a copy and the message can still
        // show the original.
        std::string dest = c.dest;
        ADDTXT(c.text, dest);
        EXPECT_EQ(dest, c.result) << '"' << c.text << "\" to \"" << c.dest << '"';
    }
}

TEST(Addtxt, ResultFileNameFromAProjectFolder) {
    std::string name = fixed_text("../scenarios/demo/", 256);
    ADDTXT("_mean_effects.txt", name);
    // The name keeps its declared length; the suffix only takes the place of padding.
    EXPECT_EQ(name.size(), 256u);
    EXPECT_EQ(trimmed(name), "../scenarios/demo/_mean_effects.txt");
}

TEST(FixedText, CutOrPadded) {
    EXPECT_EQ(fixed_text("abc", 5), "abc  ");
    EXPECT_EQ(fixed_text("abcdef", 4), "abcd");
    EXPECT_EQ(fixed_text("", 0), "");
    EXPECT_EQ(trimmed("abc \t "), "abc");
}

TEST(Stat, MeanAndUnbiasedVariance) {
    const SampleStatistics s = STAT(Series{1, 2, 3, 4});
    EXPECT_FLOAT_EQ(s.mean, 2.5f);
    // The squared deviations from 2.5 add up to 5 and are divided by n - 1 = 3.
    EXPECT_FLOAT_EQ(s.variance, 5.0f / 3.0f);
    const SampleStatistics constant = STAT(Series{7.5f, 7.5f, 7.5f});
    EXPECT_EQ(constant.mean, 7.5f);
    EXPECT_EQ(constant.variance, 0.0f);
}

TEST(Stat, SumsAreHeldIn32Bits) {
    // 2^24 + 1 is not a 32-bit float: both ones are lost from the sum, which a
    // wider accumulator would keep (mean 5592406).
    const SampleStatistics s = STAT(Series{16777216.0f, 1.0f, 1.0f});
    // The order of the samples matters: with the ones first, their sum 2 would survive, as 2^24 +
    // 2 is a 32-bit float.
    EXPECT_EQ(s.mean, 16777216.0f / 3.0f);
}

TEST(Fit, StraightLines) {
    struct Case {
        Series x, y;
        float intercept, slope;
    };
    // The cases include unordered abscissas, a symmetric peak whose best line is flat at its mean
    // of 1/3, and abscissas far from zero.
    const Case cases[] = {
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {2, 5, 8, 11, 14, 17, 20, 23, 26, 29}, 2.0f, 3.0f},
        {{3, -1, 10, 0.5f}, {-7, 5, -28, 0.5f}, 2.0f, -3.0f},
        {{0, 1, 2}, {0, 1, 0}, 1.0f / 3.0f, 0.0f},
        {{100, 101, 102, 103}, {1, 1, 1, 1}, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const StraightLine line = FIT(c.x, c.y);
        // Adding 1 to the magnitude keeps the tolerance above zero where the expected value is
        // zero.
        EXPECT_NEAR(line.intercept, c.intercept, 1e-4f * (1 + std::fabs(c.intercept)));
        EXPECT_NEAR(line.slope, c.slope, 1e-5f * (1 + std::fabs(c.slope)));
    }
}

void expect_series(const Series& actual, const Series& expected) {
    // A size mismatch leaves the helper here, before the loop could read past the end of the
    // shorter series.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_FLOAT_EQ(actual[i], expected[i]) << "lag " << i;
}

TEST(Atcor, CircularLagsWithoutRemovingTheMean) {
    // Lag 1 is 1*2 + 2*3 + 3*4 + 4*1 = 24, lag 2 is 3 + 8 + 3 + 8 = 22. The divisor is n at every
    // lag because the wrap always supplies n products.
    expect_series(ATCOR(Series{1, 2, 3, 4}), {30.0f / 4, 24.0f / 4, 22.0f / 4, 24.0f / 4});
    // With the mean removed, a constant series would give 0 here instead of 9.
    expect_series(ATCOR(Series{3, 3, 3}), {9, 9, 9});
    expect_series(ATCOR(Series{1, 0, 0, 0, 0}), {0.2f, 0, 0, 0, 0});
}

TEST(Struct, CircularDifferences) {
    expect_series(STRUCT(Series{4.5f, 4.5f, 4.5f, 4.5f, 4.5f}), {0, 0, 0, 0, 0});
    expect_series(STRUCT(Series{0, 1, 0, 1}), {0, 1, 0, 1});
    // The wrap joins the last sample to the first: lag 1 holds (0 - 3)^2.
    expect_series(STRUCT(Series{0, 1, 2, 3}), {0, 3, 4, 3});
}

TEST(Xcor, UnitAmplitudeSeries) {
    // u(j) = exp(i 2 pi m j / n): every lag l gives exp(-i 2 pi m l / n), the
    // conjugate being taken of the later sample.
    constexpr int n = 16, m = 3;
    std::vector<std::complex<float>> u;
    // Exactly m = 3 turns fit into the series, so it continues smoothly across the wrap and all n
    // products of a lag are equal.
    for (int j = 0; j < n; ++j) u.push_back(std::polar(1.0f, 2 * pi * m * j / n));
    const auto c = XCOR(u);
    ASSERT_EQ(c.size(), static_cast<std::size_t>(n));
    EXPECT_NEAR(c[0].real(), 1.0f, 1e-6f);
    EXPECT_NEAR(c[0].imag(), 0.0f, 1e-6f);
    for (int lag = 1; lag < n; ++lag) {
        const std::complex<float> expected = std::polar(1.0f, -2 * pi * m * lag / n);
        EXPECT_NEAR(c[lag].real(), expected.real(), 1e-5f) << "lag " << lag;
        EXPECT_NEAR(c[lag].imag(), expected.imag(), 1e-5f) << "lag " << lag;
    }
}

TEST(Xcor, FirstLagIsTheMeanPower) {
    const std::vector<std::complex<float>> u{{1, 2}, {-3, 0.5f}, {0, -1}};
    const auto c = XCOR(u);
    EXPECT_FLOAT_EQ(c[0].real(), (5.0f + 9.25f + 1.0f) / 3);
    // A sample times its own conjugate has no imaginary part, as the two cross terms cancel.
    EXPECT_FLOAT_EQ(c[0].imag(), 0.0f);
    // Lag 1: (u1 conj(u2) + u2 conj(u3) + u3 conj(u1)) / 3.
    const std::complex<float> lag_one = (u[0] * std::conj(u[1]) + u[1] * std::conj(u[2]) + u[2] * std::conj(u[0])) / 3.0f;
    EXPECT_FLOAT_EQ(c[1].real(), lag_one.real());
    // The imaginary part fixes which sample is conjugated: here it is -3.5, and conjugating the
    // earlier sample instead would give +3.5.
    EXPECT_FLOAT_EQ(c[1].imag(), lag_one.imag());
}

}  // namespace
}  // namespace tavo

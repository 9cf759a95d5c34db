/*
 * Compares the numerical routines with values reached by another path: standard library functions,
 * closed forms, sums taken term by term in double precision, or a matrix multiplied by its
 * inverse. The helpers build reproducible inputs and the reference results, and tolerances mostly
 * scale with the expected value or the largest output, since the routines work in 32-bit floats.
 * Exact comparisons are kept for results that rounding cannot blur or whose rounding is itself the
 * point. FFT, FOUR1 and INVERS overwrite their input, so each reference is computed or copied
 * before it is needed. The random generator carries its whole state in a struct, which lets a test
 * restart, replay or preset it.
 */
#include "utilities/numerical.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <sstream>
#include <vector>

#include "platform/text_file.h"

namespace tavo {
namespace {

using std::numbers::pi;

TEST(Gamma, KnownValues) {
    struct Case {
        float x;
        double expected;
    };
    // The half-integer arguments have closed forms in the square root of pi, and Gamma(5) is 4! =
    // 24.
    const Case cases[] = {
        {0.5f, std::sqrt(pi)}, {1.0f, 1.0}, {1.5f, std::sqrt(pi) / 2}, {2.0f, 1.0}, {5.0f, 24.0}, {0.1f, 9.513507698668732},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(GAMMA(c.x), c.expected, 4e-7 * c.expected) << "x = " << c.x;
        // The tolerance is absolute here because the logarithm is zero at x = 1 and x = 2, where a
        // relative one would allow no error at all.
        EXPECT_NEAR(GAMMALN(c.x), std::lgamma(static_cast<double>(c.x)), 1e-6) << "x = " << c.x;
    }
}

TEST(Gamma, LogarithmForLargeArguments) {
    // Gamma(40) overflows a float; its logarithm does not.
    EXPECT_NEAR(GAMMALN(40.0f), std::lgamma(40.0), 1e-5);
}

TEST(CollisionFrequency, NodesAndBounds) {
    struct Case {
        float height_km;
        double expected;
    };
    // Between nodes the exponent is linear in height. At 82.25 km, half of the 27.5 km from 68.5
    // to 96, it lies midway between 7 and 5, giving 1e6. The end heights 68.5 and 200 already
    // belong to the outside and give 0, while 68.6 is just inside.
    const Case cases[] = {
        {68.5f, 0.0},   {200.0f, 0.0}, {10.0f, 0.0}, {300.0f, 0.0}, {96.0f, 1.0e5}, {120.0f, 1.0e4},
        {160.0f, std::pow(10.0, 3.5)}, {82.25f, 1.0e6},  // halfway in exponent between the first two nodes
        {68.6f, std::pow(10.0, 7.0 - 2.0 * 0.1 / 27.5)},
    };
    for (const Case& c : cases) {
        // An expected value of 0 makes the tolerance 0 too, so outside the range the result must
        // be exactly zero.
        EXPECT_NEAR(FCOL(c.height_km), c.expected, 2e-5 * c.expected) << "h = " << c.height_km;
    }
}

// Abramowitz and Stegun 9.8.1, written out independently of the routine.
double small_argument_i0(double x) {
    // Only the square of x enters, so the sum is the same for either sign. At x = -5 it is about
    // 1.78, past the value of 1 where the polynomial's range ends.
    const double t2 = (x / 3.75) * (x / 3.75);
    const double c[] = {1.0, 3.5156229, 3.0899424, 1.2067492, 0.2659732, 0.0360768, 0.0045813};
    double sum = 0, power = 1;
    for (const double coefficient : c) {
        sum += coefficient * power;
        power *= t2;
    }
    return sum;
}

TEST(BesselI0, BothFormsFollowTheFunction) {
    EXPECT_EQ(AI0(0.0f), 1.0f);
    // 3.75 and 3.76 lie on either side of the limit of the small-argument polynomial, so a jump
    // between the two forms would show here.
    for (const float x : {0.5f, 1.0f, 2.0f, 3.0f, 3.75f, 3.76f, 5.0f, 10.0f, 20.0f}) {
        const double exact = std::cyl_bessel_i(0.0, static_cast<double>(x));
        EXPECT_NEAR(AI0(x), exact, 2e-6 * exact) << "x = " << x;
    }
}

TEST(BesselI0, NegativeArgumentsTakeTheSmallArgumentForm) {
    EXPECT_EQ(AI0(-3.0f), AI0(3.0f));
    // At -5 the polynomial is used outside its range: it differs from I0(5).
    EXPECT_NEAR(AI0(-5.0f), small_argument_i0(-5.0), 1e-5 * small_argument_i0(-5.0));
    // Shows that the two forms really differ at this size; otherwise the check above could not
    // tell which one was used.
    EXPECT_GT(std::abs(AI0(-5.0f) - AI0(5.0f)), 1e-3f);
}

// Standard normal real and imaginary parts. The same seed repeats the same samples, so a failure
// can be reproduced.
std::vector<std::complex<float>> random_samples(std::size_t n, unsigned seed) {
    std::mt19937 engine(seed);
    std::normal_distribution<float> normal;
    std::vector<std::complex<float>> samples(n);
    for (auto& sample : samples) sample = {normal(engine), normal(engine)};
    return samples;
}

// Direct transform with the centring, scaling and origin factor of FFT.
std::vector<std::complex<double>> direct_fft(const std::vector<std::complex<float>>& input, double direction,
                                             double spacing, double first_coordinate) {
    const std::size_t n = input.size();
    std::vector<std::complex<double>> output(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Zero frequency belongs at output n / 2, so index 0 stands for bin -n / 2.
        const double bin = static_cast<double>(i) - static_cast<double>(n / 2);
        const double coordinate = bin / (static_cast<double>(n) * spacing);
        std::complex<double> sum = 0;
        for (std::size_t p = 0; p < n; ++p) {
            sum += std::complex<double>(input[p]) *
                   std::polar(1.0, -2.0 * pi * direction * static_cast<double>(p) * bin / static_cast<double>(n));
        }
        // The direction reverses the kernel above but not this origin factor, whose sign is the
        // same both ways.
        output[i] = spacing * sum * std::polar(1.0, -2.0 * pi * coordinate * first_coordinate);
    }
    return output;
}

// Gives the peak that tolerances are scaled by: rounding errors spread over all outputs, so small
// ones cannot be held to their own size.
double largest_magnitude(const std::vector<std::complex<double>>& values) {
    double largest = 0;
    for (const auto& value : values) largest = std::max(largest, std::abs(value));
    return largest;
}

TEST(Fft, MatchesTheDirectTransformInBothDirections) {
    constexpr std::size_t n = 256;
    constexpr int log2_n = 8;
    for (const float direction : {1.0f, -1.0f}) {
        // With these values the frequency step is 1 / (256 * 0.25) = 1/64, and the origin factor
        // advances by a quarter turn per bin: -2 pi * (-16) / 64 = pi / 2.
        const float spacing = 0.25f, first_coordinate = -16.0f;
        auto samples = random_samples(n, direction > 0 ? 1u : 2u);
        // Must come before the call to FFT, which replaces the samples by their transform.
        const auto expected = direct_fft(samples, direction, spacing, first_coordinate);
        std::vector<float> axis(n);
        FFT(samples, log2_n, direction, spacing, first_coordinate, axis);
        // Float twiddle recurrence and origin factor: errors of a few 1e-5 of the peak.
        const double tolerance = 5e-5 * largest_magnitude(expected);
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_NEAR(samples[i].real(), expected[i].real(), tolerance) << "direction " << direction << " i " << i;
            EXPECT_NEAR(samples[i].imag(), expected[i].imag(), tolerance) << "direction " << direction << " i " << i;
        }
        // The axis values are multiples of 1/64, which floats hold exactly, so they are compared
        // without a tolerance. The last is one step short of +2.
        EXPECT_EQ(axis[0], -2.0f);
        EXPECT_EQ(axis[n / 2], 0.0f);
        EXPECT_EQ(axis[n - 1], 2.0f - 1.0f / 64);
    }
}

TEST(Fft, AxisIsARunningSum) {
    // A spacing whose frequency step is not a binary fraction: every axis
    // value is the previous one plus the step, rounded to 32 bits.
    constexpr std::size_t n = 1024;
    // The samples stay zero because only the axis is looked at.
    std::vector<std::complex<float>> samples(n);
    std::vector<float> axis(n);
    const float spacing = 2500.0f / 16383.0f;
    FFT(samples, 10, 1.0f, spacing, 0.0f, axis);
    const float step = 1.0f / (static_cast<float>(n) * spacing);
    EXPECT_EQ(axis[0], -0.5f / spacing);
    // Replacing the sum by a product i * step would round differently in the last bits and fail
    // this exact comparison.
    for (std::size_t i = 1; i < n; ++i) EXPECT_EQ(axis[i], axis[i - 1] + step) << i;
}

TEST(Fft, ConstantGoesToTheCentralSample) {
    constexpr std::size_t n = 64;
    std::vector<std::complex<float>> samples(n, {1.0f, 0.0f});
    std::vector<float> axis(n);
    FFT(samples, 6, 1.0f, 1.0f, 0.0f, axis);
    for (std::size_t i = 0; i < n; ++i) {
        // All 64 ones add up in phase at zero frequency and cancel in the other bins; the unit
        // spacing leaves the sum at 64.
        const float expected = i == n / 2 ? static_cast<float>(n) : 0.0f;
        EXPECT_NEAR(samples[i].real(), expected, 1e-5f) << i;
        EXPECT_NEAR(samples[i].imag(), 0.0f, 1e-5f) << i;
    }
    EXPECT_EQ(axis[n / 2], 0.0f);
    EXPECT_EQ(axis[0], -0.5f);
}

TEST(Four1, MatchesTheDirectTransformWithTheOppositeKernel) {
    constexpr std::size_t count = 512;
    for (const int sign : {1, -1}) {
        const auto values = random_samples(count, 10u + static_cast<unsigned>(sign + 1));
        // FOUR1 takes real and imaginary parts interleaved: sample j sits at 2j and 2j + 1.
        std::vector<float> data(2 * count);
        for (std::size_t j = 0; j < count; ++j) {
            data[2 * j] = values[j].real();
            data[2 * j + 1] = values[j].imag();
        }
        FOUR1(data, sign);
        double largest = 0;
        std::vector<std::complex<double>> expected(count);
        for (std::size_t q = 0; q < count; ++q) {
            for (std::size_t p = 0; p < count; ++p) {
                // Taking p * q modulo count drops whole turns, which keeps the angle below one
                // turn and its sine and cosine accurate. The outputs are neither centred nor
                // scaled, unlike those of FFT.
                expected[q] += std::complex<double>(values[p]) *
                               std::polar(1.0, 2.0 * pi * sign * static_cast<double>(p * q % count) / count);
            }
            largest = std::max(largest, std::abs(expected[q]));
        }
        for (std::size_t q = 0; q < count; ++q) {
            EXPECT_NEAR(data[2 * q], expected[q].real(), 1e-5 * largest) << "sign " << sign << " q " << q;
            EXPECT_NEAR(data[2 * q + 1], expected[q].imag(), 1e-5 * largest) << "sign " << sign << " q " << q;
        }
    }
}

// The generator is taken by reference, so successive calls continue one sequence.
std::vector<float> uniform_draws(RandomGenerator& generator, int count) {
    std::vector<float> draws(static_cast<std::size_t>(count));
    for (auto& draw : draws) draw = RAN1(generator);
    return draws;
}

TEST(Ran1, FollowsTheMinimalStandardGenerator) {
    // Park and Miller's check: from seed 1 the 10000th state is 1043618065.
    // Initialisation takes 40 steps, every draw one more.
    RandomGenerator generator{.state = -1};
    uniform_draws(generator, 10000 - 40);
    EXPECT_EQ(generator.state, 1043618065);
}

TEST(Ran1, NegativeStateRestartsTheSequence) {
    RandomGenerator generator{.state = -4};
    const auto first = uniform_draws(generator, 1000);
    // Only the state is reset; the shuffle table and last output still hold what the first 1000
    // draws left. Equal sequences therefore show that a negative state rebuilds them as well.
    generator.state = -4;
    const auto second = uniform_draws(generator, 1000);
    EXPECT_EQ(first, second);
    RandomGenerator fresh{.state = -4};
    EXPECT_EQ(uniform_draws(fresh, 1000), first);
}

TEST(Ran1, DrawsStayInsideTheOpenInterval) {
    RandomGenerator generator{.state = -7};
    const auto draws = uniform_draws(generator, 100000);
    double sum = 0;
    for (const float draw : draws) {
        ASSERT_GT(draw, 0.0f);
        ASSERT_LT(draw, 1.0f);
        sum += draw;
    }
    // The mean of 100000 uniform draws scatters by about 0.0009, so 0.005 leaves more than five
    // standard deviations.
    EXPECT_NEAR(sum / draws.size(), 0.5, 0.005);
}

TEST(Ran1, LargestWordIsCappedBelowOne) {
    // A positive state avoids the restart, which would refill the table and wipe out the values
    // set below.
    RandomGenerator generator{.state = 1};
    generator.last_output = 2147483646;  // selects the last table slot
    // The draw comes from this slot. Divided by 2147483647 it would round to 1.0 as a float, so
    // the cap has to act.
    generator.shuffle_table[31] = 2147483646;
    EXPECT_EQ(RAN1(generator), 0.99999988f);
}

TEST(Gasdev, NormalMomentsAndSavedDeviate) {
    RandomGenerator generator{.state = -4};
    constexpr int count = 200000;
    double sum = 0, squares = 0;
    for (int i = 0; i < count; ++i) {
        const double deviate = GASDEV(generator);
        // Deviates are made in pairs: an even call computes two and saves one, the next call hands
        // out the saved one.
        EXPECT_EQ(generator.deviate_saved, i % 2 == 0);
        sum += deviate;
        squares += deviate * deviate;
    }
    const double mean = sum / count;
    EXPECT_NEAR(mean, 0.0, 0.01);
    EXPECT_NEAR(squares / count - mean * mean, 1.0, 0.01);
}

TEST(Gasdev, PairsShareOneRadius) {
    // The polar method returns w2 * f, then w1 * f with w1^2 + w2^2 < 1, so
    // the pair's squared sum is -2 ln(rsq) for one rsq in (0, 1).
    RandomGenerator generator{.state = -4};
    // Starts from the same seed to replay the uniform draws that GASDEV consumes.
    RandomGenerator uniform{.state = -4};
    for (int pair = 0; pair < 100; ++pair) {
        float w1, w2, rsq;
        // Must reject the same points as GASDEV does. One draw more or less would put the two
        // generators out of step for every later pair.
        do {
            w1 = 2.0f * RAN1(uniform) - 1.0f;
            w2 = 2.0f * RAN1(uniform) - 1.0f;
            rsq = w1 * w1 + w2 * w2;
        } while (rsq >= 1.0f || rsq == 0.0f);
        const float first = GASDEV(generator), second = GASDEV(generator);
        EXPECT_NEAR(first * first + second * second, -2.0 * std::log(rsq), 1e-4 * (1 - 2.0 * std::log(rsq)));
        // The common factor is positive, so the signs reveal which coordinate is returned first.
        EXPECT_EQ(first > 0, w2 > 0);
        EXPECT_EQ(second > 0, w1 > 0);
    }
}

// Captures the messages of INVERS. The console writes into console_text, so the text must be
// declared first: members are built in that order and destroyed in reverse.
struct Inversion {
    std::ostringstream console_text;
    TextOutput console{console_text};
};

TEST(Invers, BadDimensionsWarnAndLeaveTheMatrix) {
    struct Case {
        int leading_dimension, n;
        const char* line;
    };
    // Zero, larger than the leading dimension, and negative. The message shows n right-aligned in
    // four columns.
    const Case cases[] = {
        {3, 0, "   attention la matrice n est pas inversee  n=   0\n"},
        {2, 3, "   attention la matrice n est pas inversee  n=   3\n"},
        {3, -12, "   attention la matrice n est pas inversee  n= -12\n"},
    };
    for (const Case& c : cases) {
        Inversion inversion;
        std::vector<float> matrix(9, 2.0f);
        std::vector<int> permutation(3, 7);
        EXPECT_EQ(INVERS(matrix, c.leading_dimension, c.n, permutation, inversion.console),
                  InversionStatus::bad_dimensions);
        inversion.console.flush();
        EXPECT_EQ(inversion.console_text.str(), c.line);
        EXPECT_EQ(matrix, std::vector<float>(9, 2.0f));
    }
}

TEST(Invers, SingularMatrixReportsZeroPivot) {
    Inversion inversion;
    // The elimination is exact in binary: with 2 as the first pivot, 2 - 0.5 * 4 leaves exactly 0,
    // not a small remainder.
    std::vector<float> matrix = {1.0f, 2.0f, 2.0f, 4.0f};  // columns (1, 2) and (2, 4)
    std::vector<int> permutation(2);
    EXPECT_EQ(INVERS(matrix, 2, 2, permutation, inversion.console), InversionStatus::zero_pivot);
    EXPECT_TRUE(inversion.console_text.str().empty());
}

TEST(Invers, InverseTimesMatrixIsTheIdentity) {
    // A leading dimension larger than n; rows chosen so that pivoting exchanges rows.
    constexpr int n = 5, ld = 7;
    std::mt19937 engine(3);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    // Storage is by columns, ld apart. The filler 99 marks rows 5 and 6, which lie outside the
    // matrix and show any stray write.
    std::vector<float> original(ld * n, 99.0f);
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) original[i + j * ld] = uniform(engine);
    }
    original[0] = 0.0f;  // the first pivot must come from another row
    // INVERS works in place, so the original is kept for the product below.
    std::vector<float> inverse = original;
    std::vector<int> permutation(n);
    Inversion inversion;
    ASSERT_EQ(INVERS(inverse, ld, n, permutation, inversion.console), InversionStatus::inverted);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            double product = 0;
            for (int k = 0; k < n; ++k) product += double(original[i + k * ld]) * inverse[k + j * ld];
            EXPECT_NEAR(product, i == j ? 1.0 : 0.0, 1e-4) << i << "," << j;
        }
        // Rows beyond n in each column are not touched.
        for (int row = n; row < ld; ++row) EXPECT_EQ(inverse[row + i * ld], 99.0f);
    }
}

TEST(Invers, PermutationMatrixIsItsOwnTranspose) {
    // Cyclic permutation: the inverse is the transpose, reached only through
    // row exchanges and the column unscrambling.
    const std::vector<float> cyclic = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    // By columns the entries are (0, 1, 0), (0, 0, 1) and (1, 0, 0). The diagonal is all zeros, so
    // elimination cannot start without an exchange.
    std::vector<float> matrix = cyclic;
    std::vector<int> permutation(3);
    Inversion inversion;
    ASSERT_EQ(INVERS(matrix, 3, 3, permutation, inversion.console), InversionStatus::inverted);
    for (int i = 0; i < 3; ++i) {
        // The pivots are ones, so nothing is rounded and the entries can be compared exactly.
        for (int j = 0; j < 3; ++j) EXPECT_EQ(matrix[i + 3 * j], cyclic[j + 3 * i]) << i << "," << j;
    }
}

}  // namespace
}  // namespace tavo

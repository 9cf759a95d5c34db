#include "utilities/numerical.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "platform/layout.h"
#include "platform/text_file.h"
#include "utilities/constants.h"

namespace tavo {

namespace {

// One step of the minimal standard generator, by Schrage's method so that
// 16807 * state never overflows 32 bits.
std::int32_t advance(std::int32_t state) {
    constexpr std::int32_t multiplier = 16807, modulus = 2147483647, quotient = 127773, remainder = 2836;
    const std::int32_t k = state / quotient;
    state = multiplier * (state - k * quotient) - remainder * k;
    return state < 0 ? state + modulus : state;
}

const Layout invers_warning{R"(2X," attention la matrice n est pas inversee "," n=",I4)"};

}  // namespace

float GAMMALN(float x) {
    static constexpr double coefficients[6] = {76.18009172947146,     -86.50532032941677,
                                               24.01409824083091,     -1.231739572450155,
                                               0.1208650973866179e-2, -0.5395239384953e-5};
    const double xx = x;
    double y = xx;
    double tmp = xx + 5.5;
    tmp = (xx + 0.5) * std::log(tmp) - tmp;
    double series = 1.000000000190015;
    for (const double c : coefficients) {
        y += 1.0;
        series += c / y;
    }
    return static_cast<float>(tmp + std::log(2.5066282746310007 * series / xx));
}

float GAMMA(float x) { return std::exp(GAMMALN(x)); }

float AI0(float x) {
    if (x <= 3.75f) {
        const float t = x / 3.75f;
        const float y = t * t;
        return 1.0f +
               y * (3.5156229f + y * (3.0899424f + y * (1.2067492f + y * (0.2659732f + y * (0.0360768f + y * 0.0045813f)))));
    }
    const float y = 3.75f / x;  // 1/t
    return std::exp(x) / std::sqrt(x) *
           (0.39894228f +
            y * (0.01328592f +
                 y * (0.00225319f +
                      y * (-0.00157565f +
                           y * (0.00916281f +
                                y * (-0.02057706f + y * (0.02635537f + y * (-0.01647633f + y * 0.00392377f))))))));
}

float FCOL(float height_km) {
    static constexpr float heights[4] = {68.5f, 96.0f, 120.0f, 200.0f};
    static constexpr float exponents[4] = {7.0f, 5.0f, 4.0f, 3.0f};
    if (height_km <= heights[0] || height_km >= heights[3]) return 0.0f;
    int i = 0;
    while (height_km > heights[i + 1]) ++i;
    const float fraction = (height_km - heights[i]) / (heights[i + 1] - heights[i]);
    return std::pow(10.0f, exponents[i] + (exponents[i + 1] - exponents[i]) * fraction);
}

namespace {

// The butterflies of one block: lower half a, upper half b, twiddles u:
// t = b u, b = a - t, a = a + t, the complex product written out as
// (br ur - bi ui, br ui + bi ur), the same as for finite operands.
void butterflies(std::span<std::complex<float>> block, const float* twiddle_real, const float* twiddle_imaginary) {
    const std::size_t half = block.size() / 2;
    float* const values = reinterpret_cast<float*>(block.data());
    float* const lower = values;
    float* const upper = values + 2 * half;
    for (std::size_t k = 0; k < half; ++k) {
        const float br = upper[2 * k], bi = upper[2 * k + 1];
        const float ur = twiddle_real[k], ui = twiddle_imaginary[k];
        const float tr = br * ur - bi * ui;
        const float ti = br * ui + bi * ur;
        const float ar = lower[2 * k], ai = lower[2 * k + 1];
        upper[2 * k] = ar - tr;
        upper[2 * k + 1] = ai - ti;
        lower[2 * k] = ar + tr;
        lower[2 * k + 1] = ai + ti;
    }
}

}  // namespace

void FFT(std::span<std::complex<float>> samples, int log2_n, float direction, float spacing, float first_coordinate,
         std::span<float> axis) {
    const std::size_t n = samples.size();

    // Bit reversal (indices from 1, as the exchange rule is written).
    std::size_t j = 1;
    for (std::size_t i = 1; i < n; ++i) {
        if (j > i) std::swap(samples[i - 1], samples[j - 1]);
        std::size_t k = n / 2;
        while (k < j) {
            j -= k;
            k /= 2;
        }
        j += k;
    }

    // Each twiddle factor is the rounded cosine and sine of its own angle: a
    // 32-bit recurrence u *= w drifts by about half * 6e-8 over a level (5e-4
    // at n = 16384). The last level's factors hold every level's: level l
    // takes every (n / 2^l)-th of them. The butterflies of a level are
    // independent, so they run block by block over contiguous samples, each
    // with the same arithmetic as one by one.
    std::vector<float> last_real(n / 2), last_imaginary(n / 2);
    const double last_theta = -(std::numbers::pi * direction) / static_cast<double>(n / 2);
    for (std::size_t first = 0; first < n / 2; ++first) {
        const double angle = last_theta * static_cast<double>(first);
        last_real[first] = static_cast<float>(std::cos(angle));
        last_imaginary[first] = static_cast<float>(std::sin(angle));
    }
    std::vector<float> twiddle_real(n / 2), twiddle_imaginary(n / 2);
    for (int level = 1; level <= log2_n; ++level) {
        const std::size_t span = std::size_t{1} << level, half = span / 2, stride = n / span;
        for (std::size_t first = 0; first < half; ++first) {
            twiddle_real[first] = last_real[first * stride];
            twiddle_imaginary[first] = last_imaginary[first * stride];
        }
        for (std::size_t start = 0; start < n; start += span)
            butterflies(samples.subspan(start, span), twiddle_real.data(), twiddle_imaginary.data());
    }

    std::swap_ranges(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(n / 2),
                     samples.begin() + static_cast<std::ptrdiff_t>(n / 2));

    // The axis is built by repeated addition, and the origin factor uses it.
    // The factor's phase reaches thousands of turns (a frequency of 3 cycles
    // per m times 1250 m), where a 32-bit product is off by 1e-3 rad at
    // random from sample to sample: it is formed in 64 bits, reduced to its
    // fraction of a turn, then rounded.
    const float step = 1.0f / (static_cast<float>(n) * spacing);
    float coordinate = -0.5f / spacing;
    for (std::size_t i = 0; i < n; ++i) {
        const double turns = static_cast<double>(coordinate) * static_cast<double>(first_coordinate);
        const auto origin_phase = static_cast<float>(-2.0 * std::numbers::pi * (turns - std::round(turns)));
        samples[i] = spacing * samples[i] * std::polar(1.0f, origin_phase);
        axis[i] = coordinate;
        coordinate += step;
    }
}

void FOUR1(std::span<float> data, int sign) {
    const std::size_t n = data.size();

    // Bit reversal over complex pairs (indices from 1 on the floats).
    std::size_t j = 1;
    for (std::size_t i = 1; i < n; i += 2) {
        if (j > i) {
            std::swap(data[j - 1], data[i - 1]);
            std::swap(data[j], data[i]);
        }
        std::size_t k = n / 2;
        while (k >= 2 && j > k) {
            j -= k;
            k /= 2;
        }
        j += k;
    }

    // Twiddles follow a 64-bit recurrence; each butterfly uses them rounded to 32 bits.
    for (std::size_t span = 2; n > span; span *= 2) {
        const std::size_t stride = 2 * span;
        const double theta = 6.28318530717959 / (sign * static_cast<double>(span));
        const double half_sine = std::sin(0.5 * theta);
        const double cr = -2.0 * half_sine * half_sine, ci = std::sin(theta);
        double wr = 1.0, wi = 0.0;
        for (std::size_t m = 1; m < span; m += 2) {
            const float wr32 = static_cast<float>(wr), wi32 = static_cast<float>(wi);
            for (std::size_t i = m - 1; i < n; i += stride) {
                const std::size_t partner = i + span;
                const float tr = wr32 * data[partner] - wi32 * data[partner + 1];
                const float ti = wr32 * data[partner + 1] + wi32 * data[partner];
                data[partner] = data[i] - tr;
                data[partner + 1] = data[i + 1] - ti;
                data[i] += tr;
                data[i + 1] += ti;
            }
            const double wt = wr;
            wr = wr * cr - wi * ci + wr;
            wi = wi * cr + wt * ci + wi;
        }
    }
}

float RAN1(RandomGenerator& generator) {
    constexpr std::int32_t table_divisor = 67108864;  // 1 + (modulus - 1) / 32
    auto& table = generator.shuffle_table;
    if (generator.state <= 0 || generator.last_output == 0) {
        generator.state = std::max(-generator.state, std::int32_t{1});
        // Eight warm-up steps are discarded before the table fills.
        for (int j = 40; j >= 1; --j) {
            generator.state = advance(generator.state);
            if (j <= 32) table[static_cast<std::size_t>(j - 1)] = generator.state;
        }
        generator.last_output = table[0];
    }
    generator.state = advance(generator.state);
    const auto slot = static_cast<std::size_t>(generator.last_output / table_divisor);
    generator.last_output = table[slot];
    table[slot] = generator.state;
    return std::min(4.65661287e-10f * static_cast<float>(generator.last_output), 0.99999988f);
}

float GASDEV(RandomGenerator& generator) {
    if (generator.deviate_saved) {
        generator.deviate_saved = false;
        return generator.saved_deviate;
    }
    float w1, w2, rsq;
    do {
        w1 = 2.0f * RAN1(generator) - 1.0f;
        w2 = 2.0f * RAN1(generator) - 1.0f;
        rsq = w1 * w1 + w2 * w2;
    } while (rsq >= 1.0f || rsq == 0.0f);
    const float factor = std::sqrt(-2.0f * std::log(rsq) / rsq);
    generator.saved_deviate = w1 * factor;
    generator.deviate_saved = true;
    return w2 * factor;
}

InversionStatus INVERS(std::span<float> matrix, int leading_dimension, int n, std::span<int> permutation,
                       TextOutput& console) {
    if (n <= 0 || leading_dimension < n) {
        console.write(invers_warning, {n});
        return InversionStatus::bad_dimensions;
    }
    const auto size = static_cast<std::size_t>(n), ld = static_cast<std::size_t>(leading_dimension);
    const auto a = [&](std::size_t row, std::size_t column) -> float& { return matrix[row + column * ld]; };
    for (std::size_t i = 0; i < size; ++i) permutation[i] = static_cast<int>(i);

    for (std::size_t k = 0; k < size; ++k) {
        std::size_t pivot_row = k;
        float largest = std::abs(a(k, k));
        for (std::size_t i = k + 1; i < size; ++i) {
            if (std::abs(a(i, k)) > largest) {
                pivot_row = i;
                largest = std::abs(a(i, k));
            }
        }
        if (pivot_row != k) {
            std::swap(permutation[k], permutation[pivot_row]);
            for (std::size_t j = 0; j < size; ++j) std::swap(a(k, j), a(pivot_row, j));
        }
        const float pivot = a(k, k);
        if (pivot == 0.0f) return InversionStatus::zero_pivot;
        for (std::size_t j = 0; j < size; ++j) a(k, j) /= pivot;
        for (std::size_t i = 0; i < size; ++i) {
            if (i == k) continue;
            for (std::size_t j = 0; j < size; ++j) {
                if (j != k) a(i, j) -= a(i, k) * a(k, j);
            }
        }
        for (std::size_t i = 0; i < size; ++i) a(i, k) = -a(i, k) / pivot;
        a(k, k) = -a(k, k);
    }

    // The row exchanges come back as column exchanges of the inverse.
    for (std::size_t j = 0; j < size; ++j) {
        std::size_t i = j;
        while (i < size && permutation[i] != static_cast<int>(j)) ++i;
        if (i < size && i != j) {
            permutation[i] = permutation[j];
            for (std::size_t row = 0; row < size; ++row) std::swap(a(row, i), a(row, j));
        }
    }
    return InversionStatus::inverted;
}

}  // namespace tavo

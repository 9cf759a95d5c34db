// Numerical utilities compiled into both deliverables: gamma function, Bessel
// function I0, electron collision frequency, the two complex FFTs, the
// uniform and normal random generators and the in-place matrix inverse.
//
// All arithmetic is in 32-bit floats except where a routine says otherwise.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <span>

namespace tavo {

class TextOutput;

// Natural logarithm of the gamma function for x > 0 (Lanczos series, evaluated
// in 64-bit arithmetic and rounded to 32 bits).
float GAMMALN(float x);
// Gamma function for x > 0.
float GAMMA(float x);

// Modified Bessel function of the first kind, order 0 (polynomial
// approximations; every x up to 3.75, negative values included, takes the
// small-argument form).
float AI0(float x);

// Electron collision frequency (per second) at height_km (km above the
// ground); 0 at and outside the band 68.5 km to 200 km.
float FCOL(float height_km);

// Complex FFT with physical scaling and a centred output.
//   samples: the n input samples (n a power of two), replaced by the transform;
//     output sample i (from 0) holds the bin i - n/2, so the zero coordinate
//     sits at n/2.
//   log2_n: log2 of n.
//   direction: +1 for the kernel exp(-i 2 pi p q / n), -1 for exp(+i 2 pi p q / n).
//   spacing: distance between input samples (m, or cycles per m on the way back).
//   first_coordinate: coordinate of the first input sample (same unit).
//   axis: out, n values, the coordinate of every output sample, starting at
//     -0.5 / spacing in steps of 1 / (n spacing).
// Every output sample is multiplied by spacing and by exp(-i 2 pi f
// first_coordinate), f its own coordinate, whatever the direction.
void FFT(std::span<std::complex<float>> samples, int log2_n, float direction, float spacing,
         float first_coordinate, std::span<float> axis);

// In-place unnormalised complex FFT of data.size() / 2 values stored with real
// and imaginary parts interleaved; the count is a power of two. Value q (from
// 0) becomes sum_p value p * exp(+i 2 pi sign p q / count): sign +1 has the
// kernel opposite to FFT's direction +1.
void FOUR1(std::span<float> data, int sign);

// State of the uniform and normal generators, owned by whoever draws from it.
// A negative `state` restarts the sequence at the next draw, so that the
// numbers that follow depend on the seed only.
struct RandomGenerator {
    std::int32_t state = 0;                      // seed and state word of the minimal standard generator
    std::array<std::int32_t, 32> shuffle_table{};  // Bays-Durham shuffle table
    std::int32_t last_output = 0;                // last output word; 0 before the first draw
    bool deviate_saved = false;                  // GASDEV holds its second deviate
    float saved_deviate = 0.0f;
};

// Uniform deviate in the open interval (0, 1), at most 0.99999988.
float RAN1(RandomGenerator& generator);
// Normal deviate of mean 0 and variance 1 (polar method, the second deviate of
// each pair kept for the next call).
float GASDEV(RandomGenerator& generator);

// Outcome of INVERS.
enum class InversionStatus : int {
    inverted = 0,         // the matrix holds its inverse
    zero_pivot = 1,       // singular: the matrix is left partly transformed
    bad_dimensions = -1,  // n <= 0 or leading_dimension < n: the matrix is untouched
};

// In-place inverse of the n x n matrix stored by columns in `matrix` with the
// given leading dimension (element (i, j), from 0, at i + j * leading_dimension;
// at least leading_dimension * n values), by Gauss-Jordan elimination with row
// pivoting. `permutation` is work space of n integers. Bad dimensions write the
// warning line "attention la matrice n est pas inversee" with n to `console`.
InversionStatus INVERS(std::span<float> matrix, int leading_dimension, int n, std::span<int> permutation,
                       TextOutput& console);

}  // namespace tavo

#include "phase/phase_screen.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "phase/engine_constants.h"
#include "utilities/constants.h"
#include "utilities/numerical.h"
#include "utilities/text_and_statistics.h"

namespace tavo {

namespace {

constexpr std::size_t points = screen_points;
// Distinct starts of the minimal standard generator: 1 .. modulus - 1.
constexpr std::int64_t generator_starts = 2147483646;

// Gaussian white noise of the seed, two sequences interleaved as real and
// imaginary parts, transformed to the wavenumber domain.
std::vector<std::complex<float>> white_spectrum(std::int32_t seed) {
    RandomGenerator generator{.state = -generator_start(seed)};
    std::vector<float> interleaved(2 * points);
    for (float& value : interleaved) value = GASDEV(generator);
    FOUR1(interleaved, +1);
    std::vector<std::complex<float>> white(points);
    for (std::size_t j = 0; j < points; ++j) white[j] = {interleaved[2 * j], interleaved[2 * j + 1]};
    return white;
}

// The real or the imaginary parts of `values`, copied into `scratch` for STAT.
std::span<const float> parts(std::span<const std::complex<float>> values, bool imaginary, std::vector<float>& scratch) {
    std::transform(values.begin(), values.end(), scratch.begin(),
                   [imaginary](std::complex<float> v) { return imaginary ? v.imag() : v.real(); });
    return scratch;
}

// (1 + (kappa/kappa0)^2)^(spectral_index/2) at kappa = j * screen_wavenumber_step(),
// j = 0 .. screen_points / 2.
std::vector<float> spectral_shape() {
    const float step = screen_wavenumber_step();
    const float outer_wavenumber = 2.0f * pi / outer_scale;
    std::vector<float> shape(points / 2 + 1);
    for (std::size_t j = 0; j < shape.size(); ++j) {
        const float ratio = static_cast<float>(j) * step / outer_wavenumber;
        shape[j] = std::pow(1.0f + ratio * ratio, spectral_index / 2.0f);
    }
    return shape;
}

std::vector<float> spectrum_of_shape(std::span<const float> shape, float phase_variance) {
    std::vector<float> spectrum(shape.size());
    for (std::size_t j = 0; j < shape.size(); ++j) spectrum[j] = phase_variance / shape[j];
    return spectrum;
}

}  // namespace

std::int32_t generator_start(std::int32_t seed) {
    // In 64 bits: seed + 3 and the negation of the most negative seed do not overflow.
    const std::int64_t shifted = static_cast<std::int64_t>(seed) + 3;
    const std::int64_t remainder = ((shifted % generator_starts) + generator_starts) % generator_starts;
    return static_cast<std::int32_t>(remainder + 1);
}

float screen_wavenumber_step() { return 2.0f * pi / screen_length; }

std::vector<float> screen_spectrum(float phase_variance) { return spectrum_of_shape(spectral_shape(), phase_variance); }

std::vector<std::complex<float>> screen_filter(std::span<const float> spectrum) {
    const float step = screen_wavenumber_step();
    std::vector<std::complex<float>> filter(points);
    for (std::size_t j = 0; j < spectrum.size(); ++j) filter[j] = {std::sqrt(spectrum[j] / (2.0f * pi * step)), 0.0f};
    const std::size_t nyquist = points / 2;
    for (std::size_t j = 1; j < nyquist; ++j) filter[nyquist + j] = std::conj(filter[nyquist - j]);
    return filter;
}

ScreenNoise::ScreenNoise(std::int32_t seed) : white_(white_spectrum(seed)), spectral_shape_(spectral_shape()) {
    std::vector<float> scratch(points);
    // The noise is normalised by the spread of its parts, after removing the mean of the real parts.
    const float real_mean = STAT(parts(white_, false, scratch)).mean;
    for (auto& w : white_) w.real(w.real() - real_mean);
    const float real_variance = STAT(parts(white_, false, scratch)).variance;
    const float imaginary_variance = STAT(parts(white_, true, scratch)).variance;
    normalisation_ = std::sqrt(imaginary_variance + real_variance);
}

void ScreenNoise::draw(std::span<float> screen, float phase_variance) const {
    // A zero variance asks for a flat screen; scaling the noise would divide 0 by 0.
    if (phase_variance == 0.0f) {
        std::fill(screen.begin(), screen.end(), 0.0f);
        return;
    }
    const std::vector<std::complex<float>> filter = screen_filter(spectrum_of_shape(spectral_shape_, phase_variance));
    std::vector<std::complex<float>> shaped(points);
    for (std::size_t j = 0; j < points; ++j) shaped[j] = filter[j] * white_[j] / normalisation_;
    shaped[0] = {0.0f, 0.0f};  // no mean

    std::vector<float> axis(points);
    FFT(shaped, screen_points_log2, -1.0f, screen_wavenumber_step(), 0.0f, axis);
    for (std::size_t j = 0; j < points; ++j) screen[j] = shaped[j].real();

    const float scale = std::sqrt(phase_variance / STAT(screen).variance);
    for (float& value : screen) value *= scale;
}

}  // namespace tavo

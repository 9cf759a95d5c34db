#include "link/field_statistics.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace tavo {

namespace {

// Lags summed directly before the transform takes over: strong scintillation
// decorrelates within a few samples, weak scintillation may never.
constexpr int directly_summed_lags = 32;

// (1/n) sum u(i) conj(u(i + lag)), accumulated as XCOR accumulates it.
std::complex<float> autocorrelation_at(std::span<const std::complex<float>> u, std::size_t lag) {
    const std::size_t n = u.size();
    float re = 0, im = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t k = i + lag;
        if (k >= n) k -= n;
        // u(i) conj(u(k))
        re += u[i].real() * u[k].real() + u[i].imag() * u[k].imag();
        im += u[i].imag() * u[k].real() - u[i].real() * u[k].imag();
    }
    return {re / static_cast<float>(n), im / static_cast<float>(n)};
}

// In-place radix-2 transform, exp(-2 pi i f j / n), n a power of two.
void forward_transform(std::vector<std::complex<double>>& data) {
    const std::size_t n = data.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(data[i], data[j]);
    }
    std::vector<std::complex<double>> twiddles(n / 2);
    for (std::size_t k = 0; k < n / 2; ++k)
        twiddles[k] = std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n));
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const std::size_t stride = n / length;
        for (std::size_t start = 0; start < n; start += length) {
            for (std::size_t k = 0; k < length / 2; ++k) {
                const std::complex<double> odd = data[start + k + length / 2] * twiddles[k * stride];
                data[start + k + length / 2] = data[start + k] - odd;
                data[start + k] += odd;
            }
        }
    }
}

}  // namespace

std::vector<double> autocorrelation_magnitudes(std::span<const std::complex<float>> field) {
    // c(lag) = (1/n^2) sum_f |U(f)|^2 exp(-2 pi i f lag / n), U the transform of the field.
    const std::size_t n = field.size();
    std::vector<std::complex<double>> spectrum(field.begin(), field.end());
    forward_transform(spectrum);
    for (std::complex<double>& value : spectrum) value = std::norm(value);
    forward_transform(spectrum);
    const double scale = 1.0 / (static_cast<double>(n) * static_cast<double>(n));
    std::vector<double> magnitudes(n);
    for (std::size_t lag = 0; lag < n; ++lag) magnitudes[lag] = std::abs(spectrum[lag]) * scale;
    return magnitudes;
}

int first_lag_below(std::span<const std::complex<float>> field, float threshold) {
    const std::size_t n = field.size();
    const std::size_t direct = std::min<std::size_t>(n, directly_summed_lags);
    for (std::size_t lag = 0; lag < direct; ++lag)
        if (std::abs(autocorrelation_at(field, lag)) < threshold) return static_cast<int>(lag) + 1;
    if (direct == n) return 0;
    const std::vector<double> magnitudes = autocorrelation_magnitudes(field);
    for (std::size_t lag = direct; lag < n; ++lag)
        if (magnitudes[lag] < threshold) return static_cast<int>(lag) + 1;
    return 0;
}

float structure_function_at(std::span<const float> x, int lag) {
    const std::size_t n = x.size();
    float sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t k = i + static_cast<std::size_t>(lag);
        if (k >= n) k -= n;
        const float difference = x[k] - x[i];
        sum += difference * difference;
    }
    return sum / static_cast<float>(n);
}

float arrival_angle_fluctuation(std::span<const float> phase, float sample_spacing_m, float wave_number_rad_m) {
    const float gradient_step = wave_number_rad_m * sample_spacing_m;
    return std::sqrt(structure_function_at(phase, 1) / (gradient_step * gradient_step));
}

}  // namespace tavo

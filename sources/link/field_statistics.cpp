#include "link/field_statistics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace tavo {

namespace {

// Lags summed directly before the transform takes over: strong scintillation
// decorrelates within a few samples, weak scintillation may never.
constexpr std::size_t directly_summed_lags = 32;
// Lags summed side by side in one pass over the field.
constexpr std::size_t lags_per_pass = 8;

// (1/n) sum u(i) conj(u(i + lag)) for lags first .. first + lags_per_pass - 1,
// each accumulated over i in order as XCOR accumulates it. `extended` is the
// field followed by its first samples again, so that i + lag needs no wrap.
std::array<std::complex<float>, lags_per_pass> autocorrelations_from(std::span<const std::complex<float>> extended,
                                                                      std::size_t n, std::size_t first) {
    std::array<float, lags_per_pass> re{}, im{};
    for (std::size_t i = 0; i < n; ++i) {
        const float ur = extended[i].real(), ui = extended[i].imag();
        const std::complex<float>* shifted = extended.data() + i + first;
        for (std::size_t b = 0; b < lags_per_pass; ++b) {
            // u(i) conj(u(i + lag))
            re[b] += ur * shifted[b].real() + ui * shifted[b].imag();
            im[b] += ui * shifted[b].real() - ur * shifted[b].imag();
        }
    }
    std::array<std::complex<float>, lags_per_pass> values;
    for (std::size_t b = 0; b < lags_per_pass; ++b)
        values[b] = {re[b] / static_cast<float>(n), im[b] / static_cast<float>(n)};
    return values;
}

}  // namespace

FieldAutocorrelation::FieldAutocorrelation(std::size_t samples) : samples_(samples), twiddles_(samples / 2) {
    if (samples < 2 || (samples & (samples - 1)) != 0)
        throw std::invalid_argument("field autocorrelation: the length is not a power of two");
    for (std::size_t k = 0; k < samples / 2; ++k)
        twiddles_[k] =
            std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(samples));
}

void FieldAutocorrelation::check_length(std::span<const std::complex<float>> field) const {
    if (field.size() != samples_)
        throw std::invalid_argument("field autocorrelation: the field's length is not the transform's");
}

void FieldAutocorrelation::forward_transform(std::vector<std::complex<double>>& data) const {
    const std::size_t n = data.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(data[i], data[j]);
    }
    // Each level reads its factors from a contiguous copy of every
    // stride-th twiddle; the complex product is written out as
    // (br ur - bi ui, br ui + bi ur), the same as for finite operands.
    std::vector<double> level_real(n / 2), level_imaginary(n / 2);
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const std::size_t stride = n / length, half = length / 2;
        for (std::size_t k = 0; k < half; ++k) {
            level_real[k] = twiddles_[k * stride].real();
            level_imaginary[k] = twiddles_[k * stride].imag();
        }
        for (std::size_t start = 0; start < n; start += length) {
            double* const lower = reinterpret_cast<double*>(data.data() + start);
            double* const upper = lower + 2 * half;
            for (std::size_t k = 0; k < half; ++k) {
                const double br = upper[2 * k], bi = upper[2 * k + 1];
                const double tr = br * level_real[k] - bi * level_imaginary[k];
                const double ti = br * level_imaginary[k] + bi * level_real[k];
                const double ar = lower[2 * k], ai = lower[2 * k + 1];
                upper[2 * k] = ar - tr;
                upper[2 * k + 1] = ai - ti;
                lower[2 * k] = ar + tr;
                lower[2 * k + 1] = ai + ti;
            }
        }
    }
}

std::vector<std::complex<double>> FieldAutocorrelation::spectrum(std::span<const std::complex<float>> field) const {
    check_length(field);
    std::vector<std::complex<double>> transformed(field.begin(), field.end());
    forward_transform(transformed);
    return transformed;
}

void FieldAutocorrelation::check_spectrum(std::span<const std::complex<double>> field_spectrum) const {
    if (field_spectrum.size() != samples_)
        throw std::invalid_argument("field autocorrelation: the spectrum's length is not the transform's");
}

std::vector<double> FieldAutocorrelation::magnitudes(std::span<const std::complex<float>> field) const {
    return magnitudes_of_spectrum(spectrum(field));
}

std::vector<double> FieldAutocorrelation::magnitudes_of_spectrum(
    std::span<const std::complex<double>> field_spectrum) const {
    check_spectrum(field_spectrum);
    // c(lag) = (1/n^2) sum_f |U(f)|^2 exp(-2 pi i f lag / n), U the transform of the field.
    const std::size_t n = field_spectrum.size();
    std::vector<std::complex<double>> spectrum(n);
    for (std::size_t f = 0; f < n; ++f) spectrum[f] = std::norm(field_spectrum[f]);
    forward_transform(spectrum);
    const double scale = 1.0 / (static_cast<double>(n) * static_cast<double>(n));
    std::vector<double> magnitudes(n);
    for (std::size_t lag = 0; lag < n; ++lag) magnitudes[lag] = std::abs(spectrum[lag]) * scale;
    return magnitudes;
}

double FieldAutocorrelation::angular_spread(std::span<const std::complex<float>> field, double sample_spacing_m,
                                           double wave_number_rad_m) const {
    return angular_spread_of_spectrum(spectrum(field), sample_spacing_m, wave_number_rad_m);
}

double FieldAutocorrelation::angular_spread_of_spectrum(std::span<const std::complex<double>> spectrum,
                                                       double sample_spacing_m, double wave_number_rad_m) const {
    check_spectrum(spectrum);
    const std::size_t n = spectrum.size();
    // Bin f holds the wave number 2 pi f / (n dx), the upper half the
    // negative ones (the Nyquist bin taken as negative).
    const double bin_width = 2.0 * std::numbers::pi / (static_cast<double>(n) * sample_spacing_m);
    double power = 0, first_moment = 0;
    for (std::size_t f = 0; f < n; ++f) {
        const double kappa = bin_width * (f < n / 2 ? static_cast<double>(f) : static_cast<double>(f) - static_cast<double>(n));
        const double p = std::norm(spectrum[f]);
        power += p;
        first_moment += p * kappa;
    }
    if (power == 0) return 0;
    const double centroid = first_moment / power;
    double second_moment = 0;
    for (std::size_t f = 0; f < n; ++f) {
        const double kappa = bin_width * (f < n / 2 ? static_cast<double>(f) : static_cast<double>(f) - static_cast<double>(n));
        second_moment += std::norm(spectrum[f]) * (kappa - centroid) * (kappa - centroid);
    }
    return std::sqrt(second_moment / power) / wave_number_rad_m;
}

int FieldAutocorrelation::first_lag_below(std::span<const std::complex<float>> field, float threshold) const {
    return first_lag_below(field, threshold, {});
}

int FieldAutocorrelation::first_lag_below(std::span<const std::complex<float>> field, float threshold,
                                          std::span<const std::complex<double>> field_spectrum) const {
    check_length(field);
    const std::size_t n = field.size();
    const std::size_t direct = std::min(n, directly_summed_lags);
    // The field, then as many of its first samples again as the last pass reaches past its end.
    std::vector<std::complex<float>> extended(field.begin(), field.end());
    const std::size_t passes = (direct + lags_per_pass - 1) / lags_per_pass;
    for (std::size_t k = 0; k < passes * lags_per_pass; ++k) extended.push_back(field[k % n]);
    for (std::size_t first = 0; first < direct; first += lags_per_pass) {
        const auto values = autocorrelations_from(extended, n, first);
        for (std::size_t b = 0; b < lags_per_pass && first + b < direct; ++b)
            if (std::abs(values[b]) < threshold) return static_cast<int>(first + b) + 1;
    }
    if (direct == n) return 0;
    const std::vector<double> all = field_spectrum.empty() ? magnitudes(field) : magnitudes_of_spectrum(field_spectrum);
    for (std::size_t lag = direct; lag < n; ++lag)
        if (all[lag] < threshold) return static_cast<int>(lag) + 1;
    return 0;
}

double arrival_angle_fluctuation(std::span<const std::complex<float>> field, double sample_spacing_m,
                                 double wave_number_rad_m) {
    // Only the n - 1 neighbours within the field: a field that is not
    // periodic would get a false step from its last sample to its first.
    double weight = 0, first_moment = 0, second_moment = 0;
    for (std::size_t j = 0; j + 1 < field.size(); ++j) {
        const std::complex<double> product =
            std::conj(std::complex<double>(field[j])) * std::complex<double>(field[j + 1]);
        const double w = std::abs(product);
        if (w == 0) continue;
        const double local_wave_number = std::arg(product) / sample_spacing_m;
        weight += w;
        first_moment += w * local_wave_number;
        second_moment += w * local_wave_number * local_wave_number;
    }
    if (weight == 0) return 0;
    const double mean = first_moment / weight;
    return std::sqrt(std::max(second_moment / weight - mean * mean, 0.0)) / wave_number_rad_m;
}

float coherence_bandwidth_fraction(float sigma_phi_rad) {
    if (sigma_phi_rad <= 0) return 0;
    const float fraction = std::sqrt(2.0f) / sigma_phi_rad;
    return fraction < 1.0f ? fraction : 0.0f;
}

}  // namespace tavo

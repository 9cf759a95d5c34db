/*
 * Transforms a phase screen once, in the constructor, and predicts its intensity and phase
 * fluctuations at a distance from that stored spectrum. s4 weights each bin by the sine of its
 * Fresnel phase and sums power directly; sigma_phi weights a copy by the cosine, transforms back
 * and measures the spread around a fitted line. Neither changes the spectrum, so distances can be
 * asked in any order.
 */
#include "weak_scattering.h"

#include <cmath>
#include <numbers>

#include "phase/engine_constants.h"
#include "utilities/numerical.h"
#include "utilities/text_and_statistics.h"

namespace tavo {

WeakScatteringPrediction::WeakScatteringPrediction(std::span<const float> screen, float wave_number)
    : spectrum_(2 * screen.size(), 0.0f), wave_number_(wave_number) {
    for (std::size_t j = 0; j < screen.size(); ++j) spectrum_[2 * j] = screen[j];
    FOUR1(spectrum_, -1);
}

// The screen is periodic over screen_length: bin j is the spatial frequency j / screen_length.
double WeakScatteringPrediction::fresnel_phase(std::size_t bin, double distance) const {
    const double n = static_cast<double>(spectrum_.size() / 2), dx = screen_length / n;
    // Upper bins are negative frequencies: with n = 8, bin 6 becomes -2 and gets the same phase as
    // bin 2.
    const double signed_bin = static_cast<double>(bin) <= n / 2 ? static_cast<double>(bin) : static_cast<double>(bin) - n;
    const double angular = 2 * std::numbers::pi * signed_bin / (n * dx);
    return angular * angular * distance / (2 * wave_number_);
}

double WeakScatteringPrediction::s4(double distance) const {
    const std::size_t n = spectrum_.size() / 2;
    double variance = 0;
    for (std::size_t j = 1; j < n; ++j) {
        const double power = double(spectrum_[2 * j]) * spectrum_[2 * j] + double(spectrum_[2 * j + 1]) * spectrum_[2 * j + 1];
        // By Parseval's theorem power / n^2 sums to a mean square; the 4 is the intensity's factor
        // 2, squared.
        variance += 4 * std::pow(std::sin(fresnel_phase(j, distance)), 2) * power / (double(n) * double(n));
    }
    return std::sqrt(variance);
}

double WeakScatteringPrediction::sigma_phi(double distance) const {
    const std::size_t n = spectrum_.size() / 2;
    std::vector<float> filtered = spectrum_;
    for (std::size_t j = 0; j < n; ++j) {
        // The division by n undoes the gain of a forward and inverse FOUR1 pair.
        const auto factor = static_cast<float>(std::cos(fresnel_phase(j, distance)) / static_cast<double>(n));
        filtered[2 * j] *= factor;
        filtered[2 * j + 1] *= factor;
    }
    FOUR1(filtered, +1);
    std::vector<float> phase(n);
    for (std::size_t j = 0; j < n; ++j) phase[j] = filtered[2 * j];
    return detrended_deviation(phase);
}

double detrended_deviation(std::span<const float> series) {
    std::vector<float> numbers(series.size());
    for (std::size_t j = 0; j < numbers.size(); ++j) numbers[j] = static_cast<float>(j);
    const StraightLine line = FIT(numbers, series);
    double sum = 0;
    // A pure ramp such as 1, 3, 5 fits 1 + 2j and adds nothing.
    for (std::size_t j = 0; j < series.size(); ++j) sum += std::pow(series[j] - (line.intercept + line.slope * numbers[j]), 2);
    return std::sqrt(sum / static_cast<double>(series.size()));
}

}  // namespace tavo

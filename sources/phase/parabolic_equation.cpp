#include "phase/parabolic_equation.h"

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

#include "utilities/constants.h"
#include "utilities/numerical.h"

namespace tavo {

void propagate_screen(std::span<float> x_axis, std::span<float> frequency_axis, std::span<float> phase,
                      float screen_length, float distance, std::span<std::complex<float>> field, float wave_number) {
    const std::size_t n = phase.size();
    const int log2_n = static_cast<int>(std::log(static_cast<float>(n)) / 0.6931472f + 0.5f);
    // The screen is periodic over its length (its spectrum has the step
    // 2 pi / screen_length), so its n samples are screen_length / n apart.
    // The inverse transform's step 1 / screen_length then puts the received
    // samples on the same points; any other forward spacing leaves a phase
    // ramp across the field.
    const float dx = screen_length / static_cast<float>(n);
    const float first_x = -screen_length / 2.0f;

    std::vector<std::complex<float>> screen_field(n);
    for (std::size_t j = 0; j < n; ++j) screen_field[j] = std::polar(1.0f, -phase[j]);
    FFT(screen_field, log2_n, +1.0f, dx, first_x, frequency_axis);

    // Fresnel propagator exp(i (2 pi nu)^2 z / 2k) on the spectrum. Its phase
    // reaches 1e7 rad at the highest wave numbers, where a 32-bit product is
    // off by a radian: it is formed in 64 bits and reduced to one turn.
    for (std::size_t j = 0; j < n; ++j) {
        const double angular = 2.0 * std::numbers::pi * static_cast<double>(frequency_axis[j]);
        const double fresnel_phase = std::fmod(angular * angular * static_cast<double>(distance) /
                                                   (2.0 * static_cast<double>(wave_number)),
                                               2.0 * std::numbers::pi);
        field[j] = std::polar(1.0f, static_cast<float>(fresnel_phase)) * screen_field[j];
    }
    FFT(field, log2_n, -1.0f, 1.0f / screen_length, frequency_axis[0], x_axis);

    const std::complex<float> carrier = std::polar(1.0f, wave_number * distance);
    for (auto& sample : field) sample = carrier * sample;
    unwrap_phase(field, phase);
}

void unwrap_phase(std::span<const std::complex<float>> field, std::span<float> phase) {
    float previous_wrapped = std::atan2(field[0].imag(), field[0].real());
    phase[0] = previous_wrapped;
    for (std::size_t j = 1; j < field.size(); ++j) {
        const float wrapped = std::atan2(field[j].imag(), field[j].real());
        const float step = wrapped - previous_wrapped;
        if (std::abs(step) <= pi) {
            phase[j] = phase[j - 1] + step;
        } else {
            const float short_way = 2.0f * pi - std::abs(step);
            phase[j] = previous_wrapped >= 0.0f ? phase[j - 1] + short_way : phase[j - 1] - short_way;
        }
        previous_wrapped = wrapped;
    }
}

}  // namespace tavo

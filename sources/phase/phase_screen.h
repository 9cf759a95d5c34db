// Random phase screens with a power-law spectrum.
#pragma once

#include <complex>
#include <cstdint>
#include <span>
#include <vector>

namespace tavo {

// Wavenumber step of the screen spectrum, 2 pi / screen_length (rad/m).
float screen_wavenumber_step();

// Power spectrum of the screen at wavenumbers j * screen_wavenumber_step(),
// j = 0 .. screen_points / 2: phase_variance / (1 + (kappa/kappa0)^2)^1.5 with
// kappa0 = 2 pi / outer_scale.
std::vector<float> screen_spectrum(float phase_variance);

// Shaping filter of screen_points complex values: sqrt(S / (2 pi dk)) from the
// zero to the Nyquist wavenumber, then the negative wavenumbers in descending
// order as complex conjugates of their mirrors, so that the screen is real.
std::vector<std::complex<float>> screen_filter(std::span<const float> spectrum);

// Where the uniform generator starts for the screen seed `seed`: in
// 1 .. 2147483646 (the states of the minimal standard generator other than
// its fixed points), 1 + ((seed + 3) mod 2147483646) with the remainder from
// 0, so that seed 0 starts at 4, the state of the library's fixed screen.
// The start is handed to the generator negated, which restarts it whatever
// its state: a positive state would only continue the sequence.
std::int32_t generator_start(std::int32_t seed);

// What the screens of one seed share: the Gaussian white noise of the seed in
// the wavenumber domain, the mean of its real parts removed, with its
// normalisation, and the shape (1 + (kappa/kappa0)^2)^1.5 of the spectrum.
// Once built, it draws any number of screens, from several threads at once.
class ScreenNoise {
public:
    explicit ScreenNoise(std::int32_t seed = 0);

    // Draws a screen of screen_points phases (rad) with sample variance
    // phase_variance (rad^2, not negative) into `screen`. Every screen comes
    // from the same noise, so equal variances give identical screens and
    // other variances screens scaled by the square root of the ratio.
    void draw(std::span<float> screen, float phase_variance) const;

private:
    std::vector<std::complex<float>> white_;
    float normalisation_ = 0;
    std::vector<float> spectral_shape_;
};

}  // namespace tavo

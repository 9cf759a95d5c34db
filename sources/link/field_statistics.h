// The few lags of the field autocorrelation and of the phase structure
// function that a link needs, with the definitions and normalisation of XCOR
// and STRUCT but without their n^2 sums over every lag.
#pragma once

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

namespace tavo {

// The autocorrelation of fields of one length (a power of two), with the
// twiddle factors of its double-precision transform computed once: the
// caller keeps one per thread.
class FieldAutocorrelation {
public:
    explicit FieldAutocorrelation(std::size_t samples);

    // The first lag number j (1 for lag 0, as XCOR numbers them) at which the
    // magnitude of the circular autocorrelation (1/n) sum u(i) conj(u(i + j - 1))
    // falls below `threshold`; 0 when it never does. The first lags are
    // summed directly, each as XCOR sums it; the rest come from the
    // transform. The field has the length of the object.
    int first_lag_below(std::span<const std::complex<float>> field, float threshold) const;

    // Magnitudes of that autocorrelation at every lag (lag 0 first), from the
    // double-precision transform.
    std::vector<double> magnitudes(std::span<const std::complex<float>> field) const;

private:
    void check_length(std::span<const std::complex<float>> field) const;
    // In place, exp(-2 pi i f j / n).
    void forward_transform(std::vector<std::complex<double>>& data) const;

    std::size_t samples_;
    std::vector<std::complex<double>> twiddles_;
};

// Arrival-angle fluctuation (rad): the r.m.s. difference of neighbouring
// phase samples over the wave number times their spacing, that is the r.m.s.
// phase gradient over k.
//   phase: the (detrended) phase of the field (rad), at samples
//     `sample_spacing_m` apart (m).
//   wave_number_rad_m: the carrier's wave number (rad/m).
float arrival_angle_fluctuation(std::span<const float> phase, float sample_spacing_m, float wave_number_rad_m);

// One value of the circular structure function, (1/n) sum (x(i + lag) - x(i))^2,
// summed as STRUCT sums it (`lag` in samples).
float structure_function_at(std::span<const float> x, int lag);

}  // namespace tavo

// The few lags of the field autocorrelation that a link needs, with the
// definition and normalisation of XCOR but without its n^2 sums over every
// lag; the angular spread and arrival angle of one received field.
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
    // The same with the field's spectrum already at hand (empty: none), which
    // saves the first of the transform's two passes.
    int first_lag_below(std::span<const std::complex<float>> field, float threshold,
                        std::span<const std::complex<double>> field_spectrum) const;

    // The field's discrete transform U(f) = sum_j u(j) exp(-2 pi i f j / n), in
    // double precision: what the magnitudes and the angular spread start from.
    std::vector<std::complex<double>> spectrum(std::span<const std::complex<float>> field) const;

    // Magnitudes of that autocorrelation at every lag (lag 0 first), from the
    // double-precision transform.
    std::vector<double> magnitudes(std::span<const std::complex<float>> field) const;
    std::vector<double> magnitudes_of_spectrum(std::span<const std::complex<double>> field_spectrum) const;

    // Angular spread (rad): the r.m.s. width about its centroid of the
    // field's angular spectrum |U(kappa)|^2, U the transform of the field
    // over its periodic length, at the angles kappa / k. By Parseval its
    // square is <|du/dx|^2> / <|u|^2> less the squared centroid, over k^2.
    //   sample_spacing_m: spacing of the field's samples (m).
    //   wave_number_rad_m: the carrier's wave number (rad/m).
    double angular_spread(std::span<const std::complex<float>> field, double sample_spacing_m,
                          double wave_number_rad_m) const;
    double angular_spread_of_spectrum(std::span<const std::complex<double>> field_spectrum, double sample_spacing_m,
                                      double wave_number_rad_m) const;

private:
    void check_length(std::span<const std::complex<float>> field) const;
    void check_spectrum(std::span<const std::complex<double>> field_spectrum) const;
    // In place, exp(-2 pi i f j / n).
    void forward_transform(std::vector<std::complex<double>>& data) const;

    std::size_t samples_;
    std::vector<std::complex<double>> twiddles_;
};

// Arrival-angle fluctuation (rad): the intensity-weighted r.m.s. of the
// field's local wave number about its intensity-weighted mean, over k. The
// local wave number between neighbours j and j + 1 is
// arg(conj(u_j) u_(j+1)) / spacing, which needs no unwrapped phase, weighted
// by |u_j| |u_(j+1)|, so that the phase slips at deep fades count for
// nothing. It is the angular spread less its amplitude-gradient part.
//   field: the received field, samples `sample_spacing_m` apart (m).
//   wave_number_rad_m: the carrier's wave number (rad/m).
double arrival_angle_fluctuation(std::span<const std::complex<float>> field, double sample_spacing_m,
                                 double wave_number_rad_m);

// Coherence bandwidth as a fraction of the carrier, sqrt(2) / sigma-phi;
// 0 (no finite value) without phase scintillation and from 1 on, where it
// would reach past the carrier itself.
float coherence_bandwidth_fraction(float sigma_phi_rad);

}  // namespace tavo

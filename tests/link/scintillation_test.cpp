// Scintillation effects of a link: the few correlation lags the link needs,
// the tracking model, and a whole link through the phase library.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <span>
#include <stdexcept>

#include "link/field_statistics.h"
#include "link/scintillation_effects.h"
#include "link/screen_seed.h"
#include "ionosphere/electron_density_model.h"
#include "magnetic_field/magnetic_field.h"
#include "phase/phase.h"
#include "platform/text_file.h"
#include "utilities/numerical.h"
#include "utilities/text_and_statistics.h"

namespace tavo {
namespace {

// A unit-amplitude field whose phase is a random walk of step `roughness`:
// small steps decorrelate slowly, large ones within a few samples.
std::vector<std::complex<float>> random_field(std::size_t n, float roughness, unsigned seed) {
    std::mt19937 generator(seed);
    std::normal_distribution<float> step(0.0f, roughness);
    std::uniform_real_distribution<float> amplitude(0.5f, 1.5f);
    std::vector<std::complex<float>> field(n);
    float phase = 0;
    for (auto& value : field) {
        phase += step(generator);
        value = std::polar(amplitude(generator), phase);
    }
    return field;
}

int first_lag_of_xcor(std::span<const std::complex<float>> field, float threshold) {
    const std::vector<std::complex<float>> c = XCOR(field);
    for (std::size_t j = 0; j < c.size(); ++j)
        if (std::abs(c[j]) < threshold) return static_cast<int>(j) + 1;
    return 0;
}

TEST(FieldStatistics, FastAutocorrelationAgreesWithTheDirectSums) {
    struct Case {
        float roughness;
        const char* what;
    };
    for (const Case c : {Case{2.0f, "strong scintillation"}, Case{0.05f, "slow decorrelation"},
                         Case{0.0f, "never decorrelates"}}) {
        const std::vector<std::complex<float>> field = random_field(2048, c.roughness, 7);
        const std::vector<std::complex<float>> direct = XCOR(field);
        const FieldAutocorrelation autocorrelation(field.size());
        const std::vector<double> fast = autocorrelation.magnitudes(field);
        const double power = std::abs(direct[0]);
        for (std::size_t lag = 0; lag < field.size(); ++lag)
            ASSERT_NEAR(fast[lag], std::abs(direct[lag]), 1e-5 * power) << c.what << " lag " << lag;
        EXPECT_EQ(autocorrelation.first_lag_below(field, 0.5f), first_lag_of_xcor(field, 0.5f)) << c.what;
    }
    // A constant field stays correlated: no coherence length.
    const std::vector<std::complex<float>> flat(1024, {1.0f, 0.0f});
    EXPECT_EQ(FieldAutocorrelation(flat.size()).first_lag_below(flat, 0.5f), 0);
    // A decorrelation beyond the directly summed lags is found by the transform.
    const std::vector<std::complex<float>> slow = random_field(2048, 0.05f, 11);
    EXPECT_GT(FieldAutocorrelation(slow.size()).first_lag_below(slow, 0.5f), 32);
}

TEST(FieldStatistics, SharedSpectrumGivesTheSameStatisticsAsTheField) {
    struct Case {
        float roughness;
        const char* what;
    };
    for (const Case c : {Case{2.0f, "strong scintillation"}, Case{0.05f, "slow decorrelation"},
                         Case{0.0f, "never decorrelates"}}) {
        const std::vector<std::complex<float>> field = random_field(2048, c.roughness, 5);
        const FieldAutocorrelation autocorrelation(field.size());
        const std::vector<std::complex<double>> spectrum = autocorrelation.spectrum(field);
        // The same operations in the same order: equal to the last bit.
        EXPECT_EQ(autocorrelation.first_lag_below(field, 0.5f, spectrum), autocorrelation.first_lag_below(field, 0.5f))
            << c.what;
        EXPECT_EQ(autocorrelation.magnitudes_of_spectrum(spectrum), autocorrelation.magnitudes(field)) << c.what;
        EXPECT_EQ(autocorrelation.angular_spread_of_spectrum(spectrum, 0.5, 30.0),
                  autocorrelation.angular_spread(field, 0.5, 30.0))
            << c.what;
    }
    const std::vector<std::complex<float>> field = random_field(1024, 0.05f, 5);
    const std::vector<std::complex<double>> short_spectrum = FieldAutocorrelation(512).spectrum(
        std::span<const std::complex<float>>(field).first(512));
    EXPECT_THROW(FieldAutocorrelation(1024).first_lag_below(field, 0.5f, short_spectrum), std::invalid_argument);
    EXPECT_THROW(FieldAutocorrelation(1024).angular_spread_of_spectrum(short_spectrum, 0.5, 30.0),
                 std::invalid_argument);
}

// Coherence length (m) that the statistics of a Gaussian phase screen of
// variance `variance` (rad^2) predict: the field's coherence is
// exp(-variance (1 - rho(l))) whatever the distance, rho the screen's phase
// autocorrelation, here summed from its spectrum (1 + (kappa/kappa0)^2)^-1.5
// over the harmonics j 2 pi / 2500 m (j >= 1; kappa0 = 2 pi / 500 m). 0 when
// the coherence never falls below one half.
double expected_coherence_length(double variance) {
    const auto spectrum = [](int j) { return std::pow(1.0 + (j / 5.0) * (j / 5.0), -1.5); };
    double total = 0;
    for (int j = 1; j <= 8192; ++j) total += spectrum(j);
    for (double lag = 0; lag <= 1250.0; lag += 0.25) {
        double correlation = 0;
        for (int j = 1; j <= 8192; ++j) correlation += spectrum(j) * std::cos(2 * M_PI * j * lag / 2500.0);
        if (std::exp(-variance * (1 - correlation / total)) < 0.5) return lag;
    }
    return 0;
}

TEST(FieldStatistics, CoherenceLengthFollowsTheScreenStatistics) {
    // Free-space propagation keeps the autocorrelation of the field (it only
    // turns the phases of its Fourier components), so the received field
    // decorrelates at the lag of the field just past the screen,
    // exp(-i screen). That one drawn screen stands for the ensemble within
    // its sampling error (a few coherence lengths over 2500 m: 25 %); weak
    // screens never decorrelate, whatever the distance.
    const float k = wave_number(1.57542e9f);
    const FieldAutocorrelation autocorrelation(screen_points);
    for (const float variance : {0.01f, 0.25f, 1.0f, 2.0f, 4.0f}) {
        std::vector<float> screen(screen_points);
        const int32_t seed = 0;  // the fixed screen
        PHASE(screen.data(), &variance, &seed, "", 0);
        std::vector<std::complex<float>> screen_field(screen_points);
        for (std::size_t j = 0; j < screen.size(); ++j) screen_field[j] = std::polar(1.0f, -screen[j]);
        const int screen_lag = autocorrelation.first_lag_below(screen_field, 0.5f);
        const double expected = expected_coherence_length(variance);
        for (const float distance : {50000.0f, 350000.0f}) {
            const ReceivedField received = receive_through_screen(variance, distance, k, "");
            const int lag = autocorrelation.first_lag_below(received.field, 0.5f);
            EXPECT_EQ(lag, screen_lag) << variance << " " << distance;
            const double length = lag > 0 ? (lag - 1) * double(screen_sample_spacing_m) : 0.0;
            if (expected == 0) {
                EXPECT_EQ(length, 0.0) << variance << " " << distance;
            } else {
                EXPECT_NEAR(length / expected, 1.0, 0.25) << variance << " " << distance;
            }
        }
    }
}

TEST(FieldStatistics, ArrivalAngleIsTheRmsPhaseGradientOverK) {
    // A unit field of phase b x + a cos(K x): the local wave number is
    // b - a K sin(K x), whose r.m.s. about its mean b is a K / sqrt(2); the
    // angle is that over k. The spacing is the samples' own, not a
    // coordinate, and the tilt b is the mean arrival direction, not its
    // fluctuation.
    const float k = wave_number(1.57542e9f);
    struct Case {
        double amplitude_rad, period_m, spacing_m, tilt_rad_m;
    };
    for (const Case c : {Case{0.5, 500.0, 2500.0 / 16384, 0.0}, Case{2.0, 100.0, 2500.0 / 16384, 1.5},
                         Case{0.1, 40.0, 0.05, -3.0}, Case{1.0, 250.0, 2500.0 / 16384, 12.0}}) {
        const double big_k = 2 * M_PI / c.period_m;
        const auto samples = static_cast<std::size_t>(std::lround(100 * c.period_m / c.spacing_m));
        std::vector<std::complex<float>> field(samples);
        for (std::size_t j = 0; j < samples; ++j) {
            const double x = j * c.spacing_m;
            field[j] = std::polar(1.0f, static_cast<float>(std::remainder(
                                            c.tilt_rad_m * x + c.amplitude_rad * std::cos(big_k * x), 2 * M_PI)));
        }
        const double expected = c.amplitude_rad * big_k / (std::sqrt(2.0) * k);
        EXPECT_NEAR(arrival_angle_fluctuation(field, c.spacing_m, k), expected, 2e-3 * expected)
            << "period " << c.period_m << " m, tilt " << c.tilt_rad_m << " rad/m";
    }
}

TEST(FieldStatistics, ArrivalAngleIgnoresThePhaseOfDeepNulls) {
    // The same sinusoidal phase under an amplitude |sin(Q x)| that falls to
    // 0 on samples: where the field vanishes its phase means nothing, and
    // there the phase may take any value (an unwrapping would slip by 2 pi).
    // Weighted by the intensity, the r.m.s. is still a K / sqrt(2) (the
    // weight sin^2(Q x) averages sin^2(K x) to 1/2 over whole periods).
    const float k = wave_number(1.57542e9f);
    const std::size_t n = 16384;
    const double dx = 2500.0 / n, a = 1.2, big_k = 2 * M_PI * 40 / 2500.0, q = 2 * M_PI * 64 / 2500.0;
    std::mt19937 generator(5);
    std::uniform_real_distribution<float> any_phase(-3.14159f, 3.14159f);
    for (const bool noisy_nulls : {false, true}) {
        std::vector<std::complex<float>> field(n);
        int nulls = 0;
        for (std::size_t j = 0; j < n; ++j) {
            const double x = j * dx, amplitude = std::abs(std::sin(q * x));
            float phase = static_cast<float>(std::remainder(a * std::cos(big_k * x), 2 * M_PI));
            if (amplitude < 1e-3) {
                ++nulls;
                if (noisy_nulls) phase = any_phase(generator);
            }
            field[j] = std::polar(amplitude < 1e-6 ? 0.0f : static_cast<float>(amplitude), phase);
        }
        ASSERT_GE(nulls, 64) << "the amplitude has no deep nulls";
        const double expected = a * big_k / (std::sqrt(2.0) * k);
        EXPECT_NEAR(arrival_angle_fluctuation(field, dx, k), expected, 2e-3 * expected)
            << (noisy_nulls ? "random phases at the nulls" : "smooth phase through the nulls");
    }
}

TEST(FieldStatistics, TwoWavesSplitTheSpreadIntoArrivalAngleAndAmplitude) {
    // u = 1 + r exp(i beta x): its angular spectrum is two lines, of powers
    // 1 and r^2, so the spread is beta r / (1 + r^2) / k exactly. The local
    // wave number of the continuous field, weighted by the intensity, has
    // the variance beta^2 r^2 (1 - r^2) / (2 (1 + r^2)^2) for r < 1 and
    // beta^2 (r^2 - 1) / (2 (1 + r^2)^2) for r > 1: the arrival angle, never
    // above the spread, the rest being the amplitude's gradient. Near r = 1
    // the nulls are deep and narrower than a sample; the unwrapped phase
    // winds once more per period for r > 1 than for r < 1, and a sampled
    // null adds about beta^2 pi^2 dx / 4 per period to the weighted
    // variance, the same on both sides: no jump across r = 1.
    const float k = wave_number(1.57542e9f);
    const std::size_t n = 16384;
    const double dx = 2500.0 / n, beta = 2 * M_PI * 125 / 2500.0;
    const FieldAutocorrelation transform(n);
    const auto two_waves = [&](double r) {
        std::vector<std::complex<float>> field(n);
        for (std::size_t j = 0; j < n; ++j)
            field[j] = std::complex<float>(std::complex<double>(1.0) + r * std::polar(1.0, beta * j * dx));
        return field;
    };
    const auto continuous_arrival = [&](double r) {
        const double r2 = r * r;
        return beta * std::sqrt((r < 1 ? r2 * (1 - r2) : r2 - 1) / 2) / (1 + r2) / k;
    };
    for (const double r : {0.5, 0.9, 1.1, 2.0}) {
        const std::vector<std::complex<float>> field = two_waves(r);
        const double spread = transform.angular_spread(field, dx, k), arrival = arrival_angle_fluctuation(field, dx, k);
        EXPECT_NEAR(spread, beta * r / (1 + r * r) / k, 1e-5 * spread) << "r = " << r;
        EXPECT_NEAR(arrival, continuous_arrival(r), 0.02 * continuous_arrival(r)) << "r = " << r;
        EXPECT_LT(arrival, spread) << "r = " << r;
    }
    const double below = arrival_angle_fluctuation(two_waves(0.99), dx, k),
                 above = arrival_angle_fluctuation(two_waves(1.01), dx, k);
    EXPECT_NEAR(below / above, 1.0, 0.01) << "across r = 1";
    const double sampled_null = std::sqrt(beta * beta * M_PI * M_PI * dx / 4 / (2 * 2500.0 / 125)) / k;
    EXPECT_LT(below, std::hypot(continuous_arrival(0.99), sampled_null)) << "r = 0.99";
    EXPECT_LT(below, 0.2 * transform.angular_spread(two_waves(0.99), dx, k)) << "r = 0.99";
}

TEST(FieldStatistics, AngularSpreadIsTheWidthOfTheAngularSpectrum) {
    // A field built from a Gaussian angular spectrum of r.m.s. width w
    // about kappa0 (random phases, amplitudes exact): the spread is w / k,
    // whatever the centroid and the field's level.
    const float k = wave_number(1.57542e9f);
    const std::size_t n = 4096;
    const double dx = 2500.0 / 16384, bin = 2 * M_PI / (n * dx);
    const FieldAutocorrelation transform(n);
    struct Case {
        double width_rad_m, centroid_rad_m, level;
    };
    for (const Case c : {Case{0.3, 0.0, 1.0}, Case{1.0, 2.0, 1.0}, Case{0.5, -4.0, 1e-3}, Case{2.5, 0.7, 30.0}}) {
        std::mt19937 generator(17);
        std::uniform_real_distribution<double> any_phase(0, 2 * M_PI);
        std::vector<float> spectrum(2 * n);
        for (std::size_t f = 0; f < n; ++f) {
            const double kappa = bin * (f < n / 2 ? double(f) : double(f) - double(n));
            const double z = (kappa - c.centroid_rad_m) / c.width_rad_m;
            const std::complex<double> value = std::polar(c.level * std::exp(-z * z / 4), any_phase(generator));
            spectrum[2 * f] = static_cast<float>(value.real());
            spectrum[2 * f + 1] = static_cast<float>(value.imag());
        }
        FOUR1(spectrum, +1);
        std::vector<std::complex<float>> field(n);
        for (std::size_t j = 0; j < n; ++j) field[j] = {spectrum[2 * j], spectrum[2 * j + 1]};
        const double expected = c.width_rad_m / k;
        EXPECT_NEAR(transform.angular_spread(field, dx, k), expected, 1e-3 * expected)
            << "width " << c.width_rad_m << " rad/m about " << c.centroid_rad_m << " rad/m";
    }
    // A plane wave, however tilted, has no spread.
    std::vector<std::complex<float>> plane(n);
    for (std::size_t j = 0; j < n; ++j) plane[j] = std::polar(1.0f, static_cast<float>(std::remainder(bin * 37 * j * dx, 2 * M_PI)));
    EXPECT_LT(transform.angular_spread(plane, dx, k), 1e-6);
}

// R.m.s. phase gradient (rad/m) per rad of phase of the screen spectrum of
// expected_coherence_length, over the same harmonics.
double screen_gradient_per_radian() {
    double total = 0, gradient = 0;
    for (int j = 1; j <= 8192; ++j) {
        const double spectrum = std::pow(1.0 + (j / 5.0) * (j / 5.0), -1.5), kappa = 2 * M_PI * j / 2500.0;
        total += spectrum;
        gradient += kappa * kappa * spectrum;
    }
    return std::sqrt(gradient / total);
}

TEST(FieldStatistics, StrongScatterSpreadIsThatOfTheScreen) {
    // Free propagation keeps |U(kappa)|^2, so the received field has the
    // spread of exp(-i screen), whose square is <screen'^2> / k^2
    // (Parseval, unit amplitude): it grows as sigma-phi, like 1 / L_c, not
    // as sigma-phi^2. For a correlation exp(-D(s) / 2) with D quadratic up
    // to L_c it would be sqrt(2 ln 2) / (k L_c); the screen's kappa^-3
    // spectrum makes D grow as s^2 ln(1/s), whose small-lag part widens the
    // spectrum's wings: the ensemble gives 2.2 times that at a screen
    // variance of 4 rad^2, falling to 1.5 at 100 rad^2, and one screen
    // follows within 15 %.
    const float k = wave_number(1.57542e9f);
    const FieldAutocorrelation transform(screen_points);
    const double gradient_per_radian = screen_gradient_per_radian(), dx = screen_sample_spacing_m;
    double spread_per_radian = 0;
    for (const float variance : {4.0f, 9.0f, 25.0f, 64.0f, 100.0f}) {
        std::vector<float> screen(screen_points);
        const int32_t seed = 0;  // the fixed screen
        PHASE(screen.data(), &variance, &seed, "", 0);
        std::vector<std::complex<float>> screen_field(screen_points);
        double gradient_sum = 0;
        for (std::size_t j = 0; j < screen.size(); ++j) {
            screen_field[j] = std::polar(1.0f, -screen[j]);
            const double step = screen[(j + 1) % screen.size()] - screen[j];
            gradient_sum += step * step / (dx * dx);
        }
        const double screen_gradient = std::sqrt(gradient_sum / double(screen.size()));

        const ReceivedField received = receive_through_screen(variance, 350000.0f, k, "");
        const double spread = transform.angular_spread(received.field, dx, k);
        // The propagation adds no floor of its own: the received spread is
        // the screen field's to rounding.
        const double screen_spread = transform.angular_spread(screen_field, dx, k);
        EXPECT_NEAR(spread / screen_spread, 1.0, 1e-3) << "variance " << variance;
        // Differences between neighbours miss a little of the top octave.
        EXPECT_NEAR(spread * k / screen_gradient, 1.0, 0.06) << "variance " << variance;

        const int lag = transform.first_lag_below(received.field, 0.5f);
        ASSERT_GT(lag, 1) << "variance " << variance;
        const double coherence_length = (lag - 1) * dx;
        const double ratio = spread * k * coherence_length / std::sqrt(2 * std::log(2.0));
        const double ensemble_ratio = std::sqrt(double(variance)) * gradient_per_radian *
                                      expected_coherence_length(variance) / std::sqrt(2 * std::log(2.0));
        EXPECT_GT(ratio, 1.0) << "variance " << variance;
        EXPECT_LT(ratio, 2.3) << "variance " << variance;
        EXPECT_NEAR(ratio / ensemble_ratio, 1.0, 0.15) << "variance " << variance << ", L_c " << coherence_length;
        EXPECT_LE(arrival_angle_fluctuation(received.field, dx, k), spread) << "variance " << variance;

        // Linear in sigma-phi: the spread per radian of screen stays put
        // while the variance grows 25 times.
        const double per_radian = spread / std::sqrt(double(variance));
        if (spread_per_radian == 0) spread_per_radian = per_radian;
        EXPECT_NEAR(per_radian / spread_per_radian, 1.0, 0.05) << "variance " << variance;
    }
}

TEST(FieldStatistics, CoherenceBandwidthOfTheCarrierOrMoreHasNoFiniteValue) {
    struct Case {
        float sigma_phi_rad, fraction;
        const char* what;
    };
    for (const Case c : {Case{0.0f, 0.0f, "no phase scintillation"}, Case{0.05f, 0.0f, "weak: 28 carriers"},
                         Case{1.0f, 0.0f, "sqrt(2) carriers"}, Case{std::sqrt(2.0f), 0.0f, "one carrier"},
                         Case{1.5f, std::sqrt(2.0f) / 1.5f, "just below the carrier"},
                         Case{4.0f, std::sqrt(2.0f) / 4.0f, "strong"}})
        EXPECT_FLOAT_EQ(coherence_bandwidth_fraction(c.sigma_phi_rad), c.fraction) << c.what;
}

Receiver receiver() { return Receiver{}; }

// The loop model, computed here on its own: the carrier to noise-density
// ratio C/N0 = P - insertion loss - 10 log10(k T) (Hz, linear), the thermal
// variances of a steady carrier, and their averages over Nakagami-m fading,
// E[1/x^2] = m / (m - 1) and E[1/x^4] = m^2 / ((m - 1)(m - 2)).
struct LoopModel {
    Receiver r = receiver();
    double power_db;

    double carrier_to_noise_db() const {
        return power_db - r.insertion_loss_db - 10 * std::log10(1.38e-23 * (r.temperature_c + 273.18) * r.bandwidth_pll_hz);
    }
    double carrier_to_noise_density() const { return std::pow(10.0, (power_db - r.insertion_loss_db - 10 * std::log10(1.38e-23 * (r.temperature_c + 273.18))) / 10); }
    double inverse_square_mean(double m) const { return std::isinf(m) ? 1.0 : m / (m - 1); }
    double inverse_fourth_mean(double m) const { return std::isinf(m) ? 1.0 : m * m / ((m - 1) * (m - 2)); }
    double pll_variance(double m) const {
        const double s = carrier_to_noise_density();
        return r.bandwidth_pll_hz / s * inverse_square_mean(m) +
               r.bandwidth_pll_hz / (2 * r.integration_time_s * s * s) * inverse_fourth_mean(m);
    }
    double dll_jitter_m(double m) const {
        const double s = carrier_to_noise_density(), bd = r.bandwidth_dll_hz, d = r.correlator_spacing;
        return std::sqrt(bd * d / (2 * s) * inverse_square_mean(m) +
                         bd * d / (2 * r.integration_time_s * s * s) * inverse_fourth_mean(m)) * r.chip_length_m;
    }
    double scintillation_variance(double sigma_phi) const {
        const double strength = sigma_phi * sigma_phi * 2.0 / (2.0 * 100.0), kl = r.loop_order;
        return M_PI * strength / (kl * std::pow(r.loop_natural_frequency_hz, 2.0) * std::sin((2 * kl + 1 - 3) * M_PI / (2 * kl)));
    }
    double pll_jitter_deg(double m, double sigma_phi) const {
        return std::sqrt(scintillation_variance(sigma_phi) + pll_variance(m) + r.oscillator_noise * r.oscillator_noise) * 180 / M_PI;
    }
    // Signal power (relative to the mean) below which the thermal PLL jitter exceeds 15 degrees.
    double threshold() const {
        const double b = r.bandwidth_pll_hz, theta2 = std::pow(M_PI / 12, 2);
        return b * (1 + std::sqrt(1 + 2 * theta2 / (b * r.integration_time_s))) / (2 * carrier_to_noise_density() * theta2);
    }
    // P(x^2 < u) of Nakagami-m fading: the regularised lower incomplete gamma P(m, m u), by its series.
    static double fading_probability(double m, double u) {
        const double z = m * u;
        double term = 1 / m, sum = term;
        for (int n = 1; n < 500; ++n) sum += (term *= z / (m + n));
        return std::exp(m * std::log(z) - z - std::lgamma(m)) * sum;
    }
};

TEST(TrackingPerformance, CarrierToNoiseIsThatOfThePllBandwidth) {
    for (const float power_db : {-130.0f, -155.0f, -170.0f}) {
        const LoopModel model{receiver(), power_db};
        for (const float s4 : {0.0f, 0.4f, 0.9f})
            EXPECT_NEAR(tracking_performance(s4, 0.3f, model.r, power_db, 3.0f).carrier_to_noise_db,
                        model.carrier_to_noise_db(), 1e-3)
                << power_db;
    }
}

TEST(TrackingPerformance, FadingAveragesFollowTheNakagamiMoments) {
    // The loops take C/N0; 1/x^2 and 1/x^4 averaged over the fading have
    // closed forms for m > 2, which the integration grid reaches within 1 %.
    struct Case {
        float s4, sigma_phi, power_db;
    };
    for (const Case c : {Case{0.3f, 0.2f, -174.0f}, Case{0.5f, 0.6f, -170.0f}, Case{0.6f, 0.4f, -166.0f},
                         Case{0.65f, 0.9f, -162.0f}, Case{0.4f, 0.3f, -172.0f}, Case{0.25f, 0.1f, -175.0f}}) {
        const LoopModel model{receiver(), c.power_db};
        const double m = 1.0 / (double(c.s4) * c.s4);
        const TrackingPerformance t = tracking_performance(c.s4, c.sigma_phi, model.r, c.power_db, 3.0f);
        const double jitter = model.pll_jitter_deg(m, c.sigma_phi), dll = model.dll_jitter_m(m);
        EXPECT_NEAR(t.pll_jitter_deg, jitter, 0.01 * jitter) << c.s4 << " " << c.power_db;
        EXPECT_NEAR(t.dll_jitter_m, dll, 0.01 * dll) << c.s4 << " " << c.power_db;
        // The probability is read at the first grid point above the
        // threshold, whose power lies up to 10^0.01 above it, and summed by
        // the right-point rule (a few % over a steep density).
        const double lowest = LoopModel::fading_probability(m, model.threshold()),
                     highest = LoopModel::fading_probability(m, model.threshold() * std::pow(10.0, 0.01));
        EXPECT_GE(t.loss_of_lock_probability, 0.97 * lowest) << c.s4 << " " << c.power_db;
        EXPECT_LE(t.loss_of_lock_probability, 1.05 * highest) << c.s4 << " " << c.power_db;
        EXPECT_GT(lowest, 1e-4) << c.s4 << " " << c.power_db;
    }
}

TEST(TrackingPerformance, RayleighFadingGivesTheExponentialLossOfLock) {
    // S4 = 1 lies beyond the model (m = 1: the average of 1/x^4 has no
    // finite value): the loop is taken as lost whatever the power, and no
    // jitter is written. So for every S4 from sqrt(1/2) on.
    for (const float s4 : {0.7072f, 0.8f, 1.0f, 1.4f})
        for (const float power_db : {-130.0f, -158.0f}) {
            const TrackingPerformance t = tracking_performance(s4, 0.5f, receiver(), power_db, 3.0f);
            EXPECT_EQ(t.loss_of_lock_probability, 1.0f) << s4;
            EXPECT_EQ(t.pll_jitter_deg, 0.0f) << s4;
            EXPECT_EQ(t.dll_jitter_m, 0.0f) << s4;
            EXPECT_NEAR(t.carrier_to_noise_db, (LoopModel{receiver(), power_db}.carrier_to_noise_db()), 1e-3);
        }
}

TEST(TrackingPerformance, SteadyCarrierIsTheUndisturbedReceiver) {
    // No fading (S4 = 0) or too little to count (S4 <= sqrt(1/20)): the
    // thermal terms of amplitude 1, and the loop lost only when the carrier
    // itself is below the threshold (C/N0 below about 22.7 dB-Hz here).
    struct Case {
        float s4, sigma_phi, power_db;
        float loss_of_lock;
    };
    for (const Case c : {Case{0.0f, 0.0f, -130.0f, 0}, Case{0.0f, 0.0f, -160.0f, 0}, Case{0.2f, 0.3f, -160.0f, 0},
                         Case{0.22f, 0.1f, -175.0f, 0}, Case{0.0f, 0.0f, -185.0f, 1}, Case{0.1f, 0.1f, -250.0f, 1}}) {
        const LoopModel model{receiver(), c.power_db};
        const double infinite_m = std::numeric_limits<double>::infinity();
        const TrackingPerformance t = tracking_performance(c.s4, c.sigma_phi, model.r, c.power_db, 3.0f);
        const double jitter = model.pll_jitter_deg(infinite_m, c.sigma_phi), dll = model.dll_jitter_m(infinite_m);
        EXPECT_NEAR(t.pll_jitter_deg, jitter, 1e-4 * jitter) << c.s4 << " " << c.power_db;
        EXPECT_NEAR(t.dll_jitter_m, dll, 1e-4 * dll) << c.s4 << " " << c.power_db;
        EXPECT_EQ(t.loss_of_lock_probability, c.loss_of_lock) << c.s4 << " " << c.power_db;
    }
    // Across S4 = sqrt(1/20) the thermal PLL variance moves by m / (m - 1),
    // about 5 %, not down to the scintillation terms alone.
    const float edge = std::sqrt(1.0f / 20.0f);
    const float below = tracking_performance(edge * 0.999f, 0.1f, receiver(), -168.0f, 3.0f).pll_jitter_deg;
    const float above = tracking_performance(edge * 1.001f, 0.1f, receiver(), -168.0f, 3.0f).pll_jitter_deg;
    EXPECT_NEAR(above / below, 1.0, 0.03);
}

// The traced ray of a night link from a station near the magnetic equator.
class LinkScintillation : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string folder = std::string(TAVO_STAGE_BIN) + "/";
        ElectronDensityModel ionosphere(folder);
        const IgrfCoefficientFile coefficients = IgrfCoefficientFile::read_program_folder(folder);
        GeomagneticField field;
        field.init_geomagnetic_field(coefficients, 2020.0f);
        TextInput table_file = TextInput::open(folder + "geophysical data/cglalo.dat");
        table_ = RDCGDB(table_file);
        station_ = station_frame(-2.5f, 315.7f, 0.05f);
        const float k = wave_number(1.57542e9f);
        geometry_ = link_geometry(station_, {Placement::position, 10.0f, 300.0f, 20200.0f, 0, 0}, k, 5.0f);
        path_ = RayPath{};
        mean_ = trace_mean_effects(geometry_, {{1, 180.0f, 23.0f, k}, 1.57542e9f, 2020.0f}, ionosphere, field, path_);
    }

    ScintillationInputs inputs(float local_time_hours) const {
        ScintillationInputs in;
        in.path = &path_;
        in.local_time_hours = local_time_hours;
        in.wave_number_rad_m = wave_number(1.57542e9f);
        in.link_distance_m = geometry_.distance_m;
        in.transmitter_altitude_km = 20200.0f;
        in.received_power_db = -150.0f;
        in.receiver = &receiver_;
        in.corrected_geomagnetic = &table_;
        in.project_folder = fixed_text("../scenarios/test/", 256);
        in.field_autocorrelation = &autocorrelation_;
        return in;
    }

    static inline const FieldAutocorrelation autocorrelation_{screen_points};
    static inline CorrectedGeomagneticTable table_{};
    static inline StationFrame station_;
    static inline LinkGeometry geometry_;
    static inline RayPath path_;
    static inline MeanEffects mean_;
    Receiver receiver_ = receiver();
};

TEST_F(LinkScintillation, DaytimeLinkIsTheUndisturbedReceiver) {
    // No irregularity: S4, sigma-phi and the spreads 0; C/N and the loops
    // those of the steady carrier.
    const ScintillationEffects e = scintillation_effects(inputs(12.0f));
    EXPECT_FALSE(e.layer_active);
    for (float value : {e.s4, e.sigma_phi_rad, e.angular_spread_mrad, e.coherence_length_m, e.coherence_time_s,
                        e.arrival_angle_mrad, e.loss_of_lock_probability})
        EXPECT_EQ(value, 0.0f);
    const LoopModel model{receiver_, -150.0f};
    const double infinite_m = std::numeric_limits<double>::infinity();
    EXPECT_NEAR(e.carrier_to_noise_db, model.carrier_to_noise_db(), 1e-3);
    EXPECT_NEAR(e.pll_jitter_deg, model.pll_jitter_deg(infinite_m, 0.0), 1e-4 * e.pll_jitter_deg);
    EXPECT_NEAR(e.dll_jitter_m, model.dll_jitter_m(infinite_m), 1e-4 * e.dll_jitter_m);
}

TEST_F(LinkScintillation, NightLinkValuesFollowFromItsPrintedResults) {
    // Early in the night the field stays correlated over the whole screen
    // (no finite coherence length: written 0, as the time it would give);
    // near midnight it decorrelates. The angles come from the received
    // field whether it decorrelates or not. Up to sigma-phi sqrt(2) the
    // coherence bandwidth reaches the carrier: no finite value, written 0;
    // the early link's screen stays below it, the midnight link's (its own
    // screen) may pass it.
    struct Case {
        float local_time_hours;
        bool decorrelates;
    };
    for (const Case c : {Case{20.0f, false}, Case{23.0f, true}}) {
        const ScintillationInputs in = inputs(c.local_time_hours);
        const ScintillationEffects e = scintillation_effects(in);
        ASSERT_TRUE(e.layer_active) << c.local_time_hours;
        EXPECT_GT(e.s4, 0.0f);
        EXPECT_LT(e.s4, 1.5f);
        EXPECT_GT(e.sigma_phi_rad, 0.0f);
        const float k = in.wave_number_rad_m;
        EXPECT_NEAR(e.range_fluctuation_m, e.sigma_phi_rad / k, 1e-6 * e.range_fluctuation_m);
        if (!c.decorrelates) {
            ASSERT_LT(e.sigma_phi_rad, std::sqrt(2.0f)) << c.local_time_hours;
        }
        if (e.sigma_phi_rad <= std::sqrt(2.0f)) {
            EXPECT_EQ(e.coherence_bandwidth, 0.0f) << c.local_time_hours;
        } else {
            EXPECT_NEAR(e.coherence_bandwidth, std::sqrt(2.0f) / e.sigma_phi_rad, 1e-6) << c.local_time_hours;
        }

        // The same layer's field, received here: the link's angles are its
        // spread and arrival angle, in mrad.
        float distance = 0, variance = 0;
        EQLAYER(&path_.point_count, &in.local_time_hours, &distance, &variance, path_.columns.data(),
                path_.density.data(), &in.wave_number_rad_m, table_.data());
        const ReceivedField received = receive_through_screen(variance, distance, k, in.project_folder,
                                                              realisation_seed(in.screen_identity, 0));
        const double spread = autocorrelation_.angular_spread(received.field, screen_sample_spacing_m, k) * 1000;
        const double arrival = arrival_angle_fluctuation(received.field, screen_sample_spacing_m, k) * 1000;
        EXPECT_NEAR(e.angular_spread_mrad, spread, 1e-5 * spread) << c.local_time_hours;
        EXPECT_NEAR(e.arrival_angle_mrad, arrival, 1e-5 * arrival) << c.local_time_hours;
        EXPECT_LE(e.arrival_angle_mrad, e.angular_spread_mrad) << c.local_time_hours;
        if (!c.decorrelates) {
            EXPECT_EQ(e.coherence_length_m, 0.0f) << c.local_time_hours;
            EXPECT_EQ(e.coherence_time_s, 0.0f) << c.local_time_hours;
        } else {
            ASSERT_GT(e.coherence_length_m, 0.0f) << c.local_time_hours;
            // The coherence length is a whole number of field samples.
            const float samples = e.coherence_length_m / screen_sample_spacing_m;
            EXPECT_NEAR(samples, std::round(samples), 1e-3);
            EXPECT_GT(e.coherence_time_s, 0.0f) << c.local_time_hours;
        }
        const TrackingPerformance t = tracking_performance(e.s4, e.sigma_phi_rad, receiver_, -150.0f, 3.0f);
        EXPECT_EQ(e.pll_jitter_deg, t.pll_jitter_deg);
        EXPECT_EQ(e.carrier_to_noise_db, t.carrier_to_noise_db);
        // The same link gives the same screen: the results repeat exactly.
        EXPECT_EQ(scintillation_effects(in).s4, e.s4);
    }
}

// The equivalent layer of the fixture's ray: its screen distance and variance.
struct Layer {
    float distance_m = 0, variance = 0;
};
Layer layer_of(const ScintillationInputs& in) {
    Layer layer;
    EQLAYER(&in.path->point_count, &in.local_time_hours, &layer.distance_m, &layer.variance,
            in.path->columns.data(), in.path->density.data(), &in.wave_number_rad_m, in.corrected_geomagnetic->data());
    return layer;
}

TEST_F(LinkScintillation, EachLinkStepItsOwnScreenTheSameLinkAlwaysTheSame) {
    // The same ray, the same night: only what identifies the link differs
    // (two satellites, or one at two steps), and so must the screen.
    ScintillationInputs in = inputs(23.0f);
    in.screen_identity = link_screen_identity("Sao_Luis", "gps", 8, 1.57542e9f, "2020-01-01T21:00:00Z");
    const ScintillationEffects first = scintillation_effects(in);
    ASSERT_TRUE(first.layer_active);
    const ScintillationEffects again = scintillation_effects(in);
    EXPECT_EQ(again.s4, first.s4);
    EXPECT_EQ(again.sigma_phi_rad, first.sigma_phi_rad);
    EXPECT_EQ(again.coherence_length_m, first.coherence_length_m);
    EXPECT_EQ(again.arrival_angle_mrad, first.arrival_angle_mrad);
    struct Other {
        const char* name;
        std::uint32_t identity;
    };
    for (const Other other :
         {Other{"another satellite", link_screen_identity("Sao_Luis", "gps", 9, 1.57542e9f, "2020-01-01T21:00:00Z")},
          Other{"the next step", link_screen_identity("Sao_Luis", "gps", 8, 1.57542e9f, "2020-01-01T21:15:00Z")},
          Other{"another carrier", link_screen_identity("Sao_Luis", "gps", 8, 1.2276e9f, "2020-01-01T21:00:00Z")},
          Other{"another station", link_screen_identity("Natal", "gps", 8, 1.57542e9f, "2020-01-01T21:00:00Z")}}) {
        ScintillationInputs other_in = in;
        other_in.screen_identity = other.identity;
        const ScintillationEffects e = scintillation_effects(other_in);
        EXPECT_NE(e.s4, first.s4) << other.name;
        EXPECT_NE(e.sigma_phi_rad, first.sigma_phi_rad) << other.name;
    }
}

TEST_F(LinkScintillation, RealisationsAreAveragedWithTheSpreadOfS4AndSigmaPhi) {
    ScintillationInputs in = inputs(23.0f);
    in.screen_identity = 12345u;
    const Layer layer = layer_of(in);
    ASSERT_GT(layer.variance, 0.0f);
    const float drift_speed =
        screen_drift(*in.path, layer.distance_m, in.link_distance_m, in.transmitter_altitude_km).speed_m_s;
    for (const int count : {1, 2, 5}) {
        in.screen_realisations = count;
        const ScintillationEffects e = scintillation_effects(in);
        // Each realisation by itself, from the seeds of the identity.
        double s4 = 0, s4_squares = 0, sigma = 0, sigma_squares = 0, range = 0;
        for (int r = 0; r < count; ++r) {
            const ScintillationEffects one = realisation_field_effects(in, layer.distance_m, layer.variance, drift_speed,
                                                                       realisation_seed(in.screen_identity, r));
            s4 += one.s4;
            s4_squares += double(one.s4) * one.s4;
            sigma += one.sigma_phi_rad;
            sigma_squares += double(one.sigma_phi_rad) * one.sigma_phi_rad;
            range += one.range_fluctuation_m;
        }
        const double n = count;
        EXPECT_NEAR(e.s4, s4 / n, 1e-6) << count;
        EXPECT_NEAR(e.sigma_phi_rad, sigma / n, 1e-6) << count;
        EXPECT_NEAR(e.range_fluctuation_m, range / n, 1e-6 * range / n) << count;
        EXPECT_NEAR(e.s4_spread, std::sqrt(std::max(0.0, s4_squares / n - s4 * s4 / (n * n))), 1e-5) << count;
        EXPECT_NEAR(e.sigma_phi_spread_rad, std::sqrt(std::max(0.0, sigma_squares / n - sigma * sigma / (n * n))),
                    1e-5)
            << count;
        if (count == 1) {
            EXPECT_EQ(e.s4_spread, 0.0f);
            EXPECT_EQ(e.sigma_phi_spread_rad, 0.0f);
        } else {
            EXPECT_GT(e.s4_spread, 0.0f) << count;  // the realisations differ
        }
        // The tracking model sees the mean indices.
        const TrackingPerformance tracking =
            tracking_performance(e.s4, e.sigma_phi_rad, receiver_, in.received_power_db, phase_spectral_index);
        EXPECT_EQ(e.pll_jitter_deg, tracking.pll_jitter_deg) << count;
        EXPECT_EQ(e.loss_of_lock_probability, tracking.loss_of_lock_probability) << count;
    }
}

TEST(ScreenRealisations, StatisticsWithoutValueAreLeftOutOfTheirMean) {
    // A coherence length, time or bandwidth of 0 has no value: the mean is
    // over the realisations that have one. The angular spread, which has a
    // value on every active link, is the mean over all.
    std::vector<ScintillationEffects> realisations(4);
    const float s4[] = {0.1f, 0.2f, 0.3f, 0.4f}, length[] = {0.0f, 30.0f, 0.0f, 50.0f};
    for (std::size_t r = 0; r < realisations.size(); ++r) {
        realisations[r].layer_active = true;
        realisations[r].s4 = s4[r];
        realisations[r].sigma_phi_rad = 2 * s4[r];
        realisations[r].coherence_length_m = length[r];
        realisations[r].coherence_time_s = length[r] / 100;
        realisations[r].coherence_bandwidth = length[r] / 1000;
        realisations[r].angular_spread_mrad = length[r] / 10;
        realisations[r].arrival_angle_mrad = 1.0f + static_cast<float>(r);
    }
    const ScintillationEffects mean = average_realisations(realisations);
    EXPECT_TRUE(mean.layer_active);
    EXPECT_NEAR(mean.s4, 0.25, 1e-7);
    // Deviations from 0.25 of 0.15, 0.05, 0.05, 0.15: variance 0.0125.
    EXPECT_NEAR(mean.s4_spread, std::sqrt(0.0125), 1e-7);
    EXPECT_NEAR(mean.sigma_phi_spread_rad, 2 * std::sqrt(0.0125), 2e-7);
    EXPECT_NEAR(mean.coherence_length_m, 40.0, 1e-5);
    EXPECT_NEAR(mean.coherence_time_s, 0.4, 1e-7);
    EXPECT_NEAR(mean.coherence_bandwidth, 0.04, 1e-8);
    EXPECT_NEAR(mean.angular_spread_mrad, 2.0, 1e-6);
    EXPECT_NEAR(mean.arrival_angle_mrad, 2.5, 1e-6);
    for (ScintillationEffects& r : realisations) r.coherence_length_m = 0;
    EXPECT_EQ(average_realisations(realisations).coherence_length_m, 0.0f);
}

TEST(ScreenRealisations, MeanS4OfWeakLinksIsTheRytovEnsembleValue) {
    // First order in the screen phase phi(x) = sum_j a_j exp(i kappa_j x)
    // (a_-j = conj a_j, kappa_j = j 2 pi / 2500 m): the Fresnel propagator
    // turns each component by theta_j = kappa_j^2 z / 2k, and the intensity
    // of exp(-i phi) propagated is 1 - 2 sum_j a_j sin(theta_j) exp(i kappa_j x),
    // so S4^2 = 4 sum_j P_j sin^2(theta_j) over j != 0, where P_j = <|a_j|^2>
    // is the discrete spectrum with sum_j P_j = the phase variance. Checked by
    // hand: far from the screen sin^2 averages 1/2 and S4^2 tends to
    // 2 variance, the weak-scatter limit. The screen's shape is
    // (1 + (kappa/kappa0)^2)^-1.5, kappa0 = 2 pi / 500 m, from j = -8191 to
    // 8192. Each link's screen scatters around it (a few outer scales over
    // the screen); the mean of 96 links is within 5 %.
    const float k = wave_number(1.57542e9f);
    const float distance = 350000.0f;
    const double dk = 2 * M_PI / 2500.0, outer = 2 * M_PI / 500.0;
    for (const float variance : {0.02f, 0.04f}) {
        double weights = 0, weighted = 0;
        for (int j = -8191; j <= 8192; ++j) {
            if (j == 0) continue;
            const double kappa = j * dk;
            const double w = std::pow(1 + (kappa / outer) * (kappa / outer), -1.5);
            const double theta = kappa * kappa * distance / (2.0 * k);
            weights += w;
            weighted += w * std::sin(theta) * std::sin(theta);
        }
        const double rytov_s4 = std::sqrt(4 * variance * weighted / weights);
        ASSERT_GT(rytov_s4, 0.1);
        ASSERT_LT(rytov_s4, 0.3);
        const int links = 96;
        double sum = 0, smallest = 1e9, largest = 0;
        for (int link = 0; link < links; ++link) {
            const std::int32_t seed = realisation_seed(link_screen_identity("Rytov", "fixed_point", link + 1, 1.57542e9f,
                                                                           "2020-01-01T22:00:00Z"),
                                                      0);
            const double s4 = receive_through_screen(variance, distance, k, "", seed).s4;
            sum += s4;
            smallest = std::min(smallest, s4);
            largest = std::max(largest, s4);
        }
        EXPECT_NEAR(sum / links / rytov_s4, 1.0, 0.05) << "variance " << variance << ": Rytov S4 " << rytov_s4;
        // The links are not one screen: their S4 spread over several percent.
        EXPECT_GT((largest - smallest) / rytov_s4, 0.05) << variance;
    }
}

// Low links whose screen and satellite sub-point lie on either side of 55
// degrees of latitude, traced through the model ionosphere near midnight.
class ScreenDriftOfLowLinks : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string folder = std::string(TAVO_STAGE_BIN) + "/";
        ionosphere_ = std::make_unique<ElectronDensityModel>(folder);
        field_.init_geomagnetic_field(IgrfCoefficientFile::read_program_folder(folder), 2020.0f);
        TextInput table_file = TextInput::open(folder + "geophysical data/cglalo.dat");
        table_ = RDCGDB(table_file);
    }
    static void TearDownTestSuite() { ionosphere_.reset(); }

    struct Case {
        const char* what;
        float latitude_deg, longitude_deg, azimuth_deg, ut_hours;
        bool screen_above_55;
    };
    struct TracedLink {
        StationFrame station;
        LinkGeometry geometry;
        RayPath path;
        float screen_distance_m = 0;
    };

    static TracedLink trace(const Case& c) {
        const float k = wave_number(1.57542e9f);
        TracedLink link;
        link.station = station_frame(c.latitude_deg, c.longitude_deg, 0.0f);
        link.geometry = link_geometry(link.station, {Placement::direction, 0, 0, gps_altitude_km, 15.0f, c.azimuth_deg},
                                      k, 5.0f);
        trace_mean_effects(link.geometry, {{3, 180.0f, c.ut_hours, k}, 1.57542e9f, 2020.0f}, *ionosphere_, field_,
                           link.path);
        const float local_time = 23.5f;
        float variance = 0;
        EQLAYER(&link.path.point_count, &local_time, &link.screen_distance_m, &variance, link.path.columns.data(),
                link.path.density.data(), &k, table_.data());
        return link;
    }

    // Orbital speed (m/s) of a circular orbit at the GPS height, from the
    // Earth's gravitational parameter.
    static double satellite_speed() { return std::sqrt(3.986004e14 / ((6371.2 + gps_altitude_km) * 1000.0)); }

    static constexpr float gps_altitude_km = 20200.0f;
    static inline std::unique_ptr<ElectronDensityModel> ionosphere_;
    static inline GeomagneticField field_;
    static inline CorrectedGeomagneticTable table_{};
};

TEST_F(ScreenDriftOfLowLinks, TheScreensOwnLatitudeSetsTheLeastDrift) {
    // At 15 degrees of elevation a GPS satellite's sub-point lies about 62
    // degrees of arc from the station, the layer's point 8 to 10: looking
    // north from Sao Luis the screen is near 6 N under a satellite near
    // 59 N, looking south from Tromso the screen is near 60 N under one near
    // 8 N. The screen's latitude decides: the apparent motion (170 to 200
    // m/s) at low latitude, 1000 m/s at high latitude.
    const Case cases[] = {
        {"Sao Luis, north", -2.53f, 315.7f, 0.0f, 2.45f, false},
        {"Tromso, south", 69.66f, 18.94f, 180.0f, 22.24f, true},
    };
    for (const Case& c : cases) {
        const TracedLink link = trace(c);
        EXPECT_EQ(std::fabs(link.geometry.transmitter_latitude_deg) > 55.0f, !c.screen_above_55)
            << c.what << ": sub-point at " << link.geometry.transmitter_latitude_deg;
        // The screen on the straight line of sight (the ray bends by
        // milliradians, metres at the layer).
        const double d = link.screen_distance_m;
        double place[3];
        for (std::size_t j = 0; j < 3; ++j) place[j] = link.station.position_m[j] + d * link.geometry.line_of_sight[j];
        const double geocentric_latitude =
            std::atan2(place[2], std::hypot(place[0], place[1])) * 180.0 / M_PI;
        const ScreenDrift drift =
            screen_drift(link.path, link.screen_distance_m, link.geometry.distance_m, gps_altitude_km);
        // Geodetic and geocentric latitude differ by at most 0.2 degrees.
        EXPECT_NEAR(drift.latitude_deg, geocentric_latitude, 0.25) << c.what;
        EXPECT_EQ(std::fabs(drift.latitude_deg) > 55.0f, c.screen_above_55) << c.what << ": " << drift.latitude_deg;
        const double apparent = satellite_speed() * d / link.geometry.distance_m;
        EXPECT_GT(apparent, 150.0) << c.what;
        EXPECT_LT(apparent, 250.0) << c.what;
        const double expected = c.screen_above_55 ? 1000.0 : apparent;
        EXPECT_NEAR(drift.speed_m_s, expected, 0.005 * expected) << c.what;
    }
}

TEST_F(ScreenDriftOfLowLinks, CoherenceTimeIsTheCoherenceLengthOverTheScreensDrift) {
    // Sao Luis near midnight: strong enough to decorrelate; the satellite
    // above 55 N must not set the drift to 1000 m/s.
    const Case c{"Sao Luis, north", -2.53f, 315.7f, 0.0f, 2.45f, false};
    const TracedLink link = trace(c);
    const Receiver station_receiver = receiver();
    ScintillationInputs in;
    in.path = &link.path;
    in.local_time_hours = 23.5f;
    in.wave_number_rad_m = wave_number(1.57542e9f);
    in.link_distance_m = link.geometry.distance_m;
    in.transmitter_altitude_km = gps_altitude_km;
    in.received_power_db = -150.0f;
    in.receiver = &station_receiver;
    in.corrected_geomagnetic = &table_;
    in.project_folder = fixed_text("../scenarios/test/", 256);
    const FieldAutocorrelation autocorrelation(screen_points);
    in.field_autocorrelation = &autocorrelation;
    const ScintillationEffects e = scintillation_effects(in);
    ASSERT_GT(e.coherence_length_m, 0.0f) << c.what;
    const double drift = satellite_speed() * link.screen_distance_m / link.geometry.distance_m;
    EXPECT_NEAR(e.coherence_time_s, e.coherence_length_m / drift, 0.005 * e.coherence_time_s) << c.what;
}

}  // namespace
}  // namespace tavo

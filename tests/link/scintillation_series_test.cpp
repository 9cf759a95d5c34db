// The scintillation time series of a link: its statistics are the link's
// own (S4, sigma-phi, coherence time), its intensity spectrum falls with the
// screen's spectral index, its amplitude follows the Nakagami-m of its S4,
// and its bytes do not depend on the threads that made it.
//
// Sampling errors: a series of N screens holds N independent realisations of
// the screen, so a statistic averaged along it has the standard error
// sd / sqrt(N), sd the spread of that statistic from one screen to the next
// (measured on the link's own realisations). The link's value, the mean of
// its R realisations, has sd / sqrt(R). The tests allow three combined
// standard errors, sd sqrt(1/N + 1/R).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <numeric>
#include <string>
#include <vector>

#include "link/field_statistics.h"
#include "link/scintillation_effects.h"
#include "link/scintillation_series.h"
#include "link/screen_seed.h"
#include "platform/parallel.h"
#include "utilities/constants.h"

namespace tavo {
namespace {

constexpr float gps_l1_wave_number = 2.0f * pi * 1575.42e6f / 3.0e8f;

struct Moments {
    double mean = 0, deviation = 0;
};
Moments moments(const std::vector<double>& values) {
    const double mean = std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
    double sum = 0;
    for (const double v : values) sum += (v - mean) * (v - mean);
    return {mean, std::sqrt(sum / static_cast<double>(values.size() - 1))};
}

// The link's scintillation step, one realisation at a time.
struct LinkRealisations {
    std::vector<double> s4, sigma_phi, coherence_time;
};
LinkRealisations link_realisations(const ScreenLayer& layer, std::uint32_t identity, int count,
                                   const FieldAutocorrelation& autocorrelation) {
    ScintillationInputs inputs;
    inputs.wave_number_rad_m = layer.wave_number_rad_m;
    inputs.project_folder = std::string(80, ' ');
    inputs.field_autocorrelation = &autocorrelation;
    LinkRealisations link;
    for (int r = 0; r < count; ++r) {
        const ScintillationEffects e =
            realisation_field_effects(inputs, layer.screen_distance_m, layer.phase_variance, layer.drift_speed_m_s,
                                      realisation_seed(identity, r));
        link.s4.push_back(e.s4);
        link.sigma_phi.push_back(e.sigma_phi_rad);
        link.coherence_time.push_back(e.coherence_time_s);
    }
    return link;
}

// What the series shows, measured as the link's step measures one screen.
struct SeriesStatistics {
    double mean_intensity = 0, s4 = 0, sigma_phi = 0, coherence_time_s = 0;
};
SeriesStatistics series_statistics(const ScintillationSeries& series) {
    const auto& a = series.amplitude;
    const std::size_t n = a.size();
    SeriesStatistics out;
    double sum = 0, sum2 = 0;
    for (const auto& v : a) {
        const double i = std::norm(std::complex<double>(v));
        sum += i;
        sum2 += i * i;
    }
    out.mean_intensity = sum / static_cast<double>(n);
    out.s4 = std::sqrt(sum2 / static_cast<double>(n) - out.mean_intensity * out.mean_intensity);

    // Phase over windows of one screen's length, less each window's straight line.
    const std::vector<float> phase = series_phase_rad(a);
    const auto window = static_cast<std::size_t>(screen_length / series.drift_speed_m_s * series.sample_rate_hz);
    double variance_sum = 0;
    int windows = 0;
    for (std::size_t first = 0; first + window <= n; first += window, ++windows) {
        double st = 0, sp = 0, stt = 0, stp = 0;
        for (std::size_t j = 0; j < window; ++j) {
            const double t = static_cast<double>(j), p = phase[first + j];
            st += t, sp += p, stt += t * t, stp += t * p;
        }
        const double w = static_cast<double>(window);
        const double slope = (w * stp - st * sp) / (w * stt - st * st);
        const double intercept = (sp - slope * st) / w;
        double v = 0;
        for (std::size_t j = 0; j < window; ++j) {
            const double r = phase[first + j] - (intercept + slope * static_cast<double>(j));
            v += r * r;
        }
        variance_sum += v / w;
    }
    out.sigma_phi = std::sqrt(variance_sum / windows);

    // First lag where the field's autocorrelation magnitude falls below half
    // its power, within one screen's length as the link's step looks.
    for (std::size_t lag = 1; lag < std::min(n / 2, window); ++lag) {
        std::complex<double> c = 0;
        for (std::size_t j = 0; j + lag < n; ++j)
            c += std::complex<double>(a[j]) * std::conj(std::complex<double>(a[j + lag]));
        if (std::abs(c) / static_cast<double>(n - lag) < 0.5 * out.mean_intensity) {
            out.coherence_time_s = static_cast<double>(lag - 1) / series.sample_rate_hz;
            break;
        }
    }
    return out;
}

// A strong night-time equatorial layer on GPS L1: S4 near 1, sigma-phi of
// 2 to 3 rad (and widely spread from screen to screen: the phase winds by
// 2 pi at deep fades), the field decorrelating within ten metres.
ScreenLayer equatorial_layer(float drift_speed_m_s) {
    return {true, 2.5f, 400e3f, drift_speed_m_s, gps_l1_wave_number};
}

TEST(ScintillationSeries, StatisticsAreTheLinks) {
    const FieldAutocorrelation autocorrelation(screen_points);
    struct Case {
        const char* what;
        ScreenLayer layer;
        double duration_s, rate_hz;
    };
    for (const Case c : {Case{"strong, slow drift, 100 Hz", equatorial_layer(100.0f), 240.0, 100.0},
                         Case{"strong, fast drift, 1 kHz", equatorial_layer(400.0f), 60.0, 1000.0},
                         Case{"moderate, 100 Hz", {true, 0.3f, 350e3f, 100.0f, gps_l1_wave_number}, 240.0, 100.0}}) {
        const std::uint32_t identity = 0x5eed1234u;
        const ScintillationSeries series =
            scintillation_series(c.layer, {c.duration_s, c.rate_hz}, identity, std::string(80, ' '));
        const int screens = series.screens;
        ASSERT_GE(screens, 8) << c.what;
        // The link's step averaging the very screens of the series.
        const LinkRealisations link = link_realisations(c.layer, identity, screens, autocorrelation);
        const SeriesStatistics measured = series_statistics(series);
        const double error_factor = 3.0 / std::sqrt(screens);

        const Moments s4 = moments(link.s4);
        EXPECT_NEAR(measured.mean_intensity, 1.0, 3.0 * s4.deviation / std::sqrt(screens)) << c.what;
        EXPECT_NEAR(measured.s4, s4.mean, error_factor * s4.deviation) << c.what << ": S4";
        const Moments sigma_phi = moments(link.sigma_phi);
        EXPECT_NEAR(measured.sigma_phi, sigma_phi.mean, error_factor * sigma_phi.deviation) << c.what << ": sigma-phi";
        const Moments coherence = moments(link.coherence_time);
        std::printf("%s: screens %d mean I %.4f S4 %.4f link %.4f+-%.4f sigma-phi %.4f link %.4f+-%.4f tau %.5f link %.5f+-%.5f\n",
                    c.what, screens, measured.mean_intensity, measured.s4, s4.mean, s4.deviation, measured.sigma_phi,
                    sigma_phi.mean, sigma_phi.deviation, measured.coherence_time_s, coherence.mean,
                    coherence.deviation);
        // Where the coherent part of the field keeps its correlation above
        // one half, neither the link nor the series has a coherence time.
        if (coherence.mean == 0) {
            EXPECT_EQ(measured.coherence_time_s, 0.0) << c.what << ": the link's field never decorrelates";
            continue;
        }
        // One sample of the series is the resolution of its coherence time.
        EXPECT_NEAR(measured.coherence_time_s, coherence.mean, error_factor * coherence.deviation + 1.0 / c.rate_hz)
            << c.what << ": coherence time";
    }
}

// Welch estimate of the intensity spectrum (Hann windows of `segment`
// samples, half overlapping) and its number of segments averaged.
struct Spectrum {
    std::vector<double> frequency_hz, power;
    int segments = 0;
};
Spectrum intensity_spectrum(const ScintillationSeries& series, std::size_t segment) {
    const auto& a = series.amplitude;
    Spectrum spectrum;
    spectrum.power.assign(segment / 2, 0.0);
    std::vector<double> window(segment);
    for (std::size_t j = 0; j < segment; ++j)
        window[j] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(j) / static_cast<double>(segment));
    for (std::size_t first = 0; first + segment <= a.size(); first += segment / 2, ++spectrum.segments) {
        double mean = 0;
        for (std::size_t j = 0; j < segment; ++j) mean += std::norm(a[first + j]);
        mean /= static_cast<double>(segment);
        // A direct transform at the few hundred frequencies needed.
        for (std::size_t f = 1; f < segment / 2; ++f) {
            std::complex<double> sum = 0;
            for (std::size_t j = 0; j < segment; ++j)
                sum += window[j] * (std::norm(a[first + j]) - mean) *
                       std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(f * j) / static_cast<double>(segment));
            spectrum.power[f] += std::norm(sum);
        }
    }
    for (std::size_t f = 0; f < segment / 2; ++f)
        spectrum.frequency_hz.push_back(static_cast<double>(f) * series.sample_rate_hz / static_cast<double>(segment));
    return spectrum;
}

// Slope of log power against log frequency over [low, high] Hz by least
// squares, and its standard error: the log of an average of K periodograms
// scatters by about 1 / sqrt(K) about its expectation (for K of 20 or more).
struct Slope {
    double value = 0, standard_error = 0;
};
Slope log_slope(const Spectrum& spectrum, double low_hz, double high_hz) {
    std::vector<double> x, y;
    for (std::size_t f = 1; f < spectrum.power.size(); ++f)
        if (spectrum.frequency_hz[f] >= low_hz && spectrum.frequency_hz[f] <= high_hz) {
            x.push_back(std::log(spectrum.frequency_hz[f]));
            y.push_back(std::log(spectrum.power[f]));
        }
    const double mx = std::accumulate(x.begin(), x.end(), 0.0) / static_cast<double>(x.size());
    const double my = std::accumulate(y.begin(), y.end(), 0.0) / static_cast<double>(y.size());
    double sxx = 0, sxy = 0;
    for (std::size_t j = 0; j < x.size(); ++j) sxx += (x[j] - mx) * (x[j] - mx), sxy += (x[j] - mx) * (y[j] - my);
    // Neighbouring bins of a Hann window share half their power: about half the bins are independent.
    return {sxy / sxx, std::sqrt(2.0 / spectrum.segments / sxx)};
}

TEST(ScintillationSeries, IntensitySpectrumFallsWithTheScreensSpectralIndex) {
    // Well above the Fresnel frequency (v / sqrt(lambda z), near 0.4 Hz here)
    // the intensity spectrum follows the phase spectrum, kappa^-3, and below
    // a fifth of the Nyquist frequency aliasing adds under 1 %.
    const ScintillationSeries series =
        scintillation_series(equatorial_layer(100.0f), {240.0, 100.0}, 0x0badcafeu, std::string(80, ' '));
    const Spectrum spectrum = intensity_spectrum(series, 512);
    const Slope slope = log_slope(spectrum, 3.0, 10.0);
    std::printf("spectral slope %.3f +- %.3f over %d segments\n", slope.value, slope.standard_error, spectrum.segments);
    // 0.15 more for the approach to the asymptote: the Fresnel filter's
    // oscillation averages out over the band only to a few per cent.
    EXPECT_NEAR(slope.value, -spectral_index, 3.0 * slope.standard_error + 0.15)
        << "slope of the intensity spectrum from 3 to 10 Hz";
}

// Nakagami-m distribution of the amplitude of unit mean power, by the
// trapezoid rule on its density.
double nakagami_cdf(double amplitude, double m) {
    const int steps = 4000;
    const double h = amplitude / steps;
    const auto density = [m](double x) {
        return x <= 0 ? 0.0
                      : std::exp(std::log(2.0) + m * std::log(m) + (2 * m - 1) * std::log(x) - m * x * x -
                                 std::lgamma(m));
    };
    double sum = 0.5 * (density(0) + density(amplitude));
    for (int j = 1; j < steps; ++j) sum += density(j * h);
    return sum * h;
}

TEST(ScintillationSeries, AmplitudeFollowsTheNakagamiOfItsS4) {
    // Weak to moderate scintillation, where a phase screen's amplitude is
    // near Nakagami: the Kolmogorov-Smirnov distance to m = 1/S4^2 is within
    // the 1 % critical value 1.63 / sqrt(N_eff), N_eff the independent
    // samples of the series, its length over the intensity decorrelation
    // length (about the Fresnel scale sqrt(lambda z), 250 m here).
    for (const float variance : {0.3f, 1.0f}) {
        const ScreenLayer layer{true, variance, 350e3f, 100.0f, gps_l1_wave_number};
        const ScintillationSeries series = scintillation_series(layer, {240.0, 100.0}, 77u, std::string(80, ' '));
        std::vector<double> amplitude;
        double power = 0;
        for (const auto& a : series.amplitude) amplitude.push_back(std::abs(a)), power += std::norm(a);
        power /= static_cast<double>(amplitude.size());
        double s4sum = 0;
        for (const double a : amplitude) s4sum += (a * a / power - 1) * (a * a / power - 1);
        const double s4 = std::sqrt(s4sum / static_cast<double>(amplitude.size()));
        const double m = 1.0 / (s4 * s4);
        std::sort(amplitude.begin(), amplitude.end());
        double distance = 0;
        const std::size_t n = amplitude.size();
        for (std::size_t j = 0; j < n; j += 50) {
            const double model = nakagami_cdf(amplitude[j] / std::sqrt(power), m);
            distance = std::max(distance, std::abs(model - static_cast<double>(j + 1) / static_cast<double>(n)));
        }
        const double fresnel_scale = std::sqrt(2.0 * pi / layer.wave_number_rad_m * layer.screen_distance_m);
        const double independent = 240.0 * layer.drift_speed_m_s / fresnel_scale;
        std::printf("variance %.2f S4 %.3f KS %.4f critical %.4f\n", variance, s4, distance, 1.63 / std::sqrt(independent));
        EXPECT_LT(distance, 1.63 / std::sqrt(independent)) << "phase variance " << variance << ", S4 " << s4;
    }
}

TEST(ScintillationSeries, JoinsKeepTheMeanIntensityAndDecorrelate) {
    // Ten minutes at 100 Hz through a screen drifting at 1000 m/s: 256
    // screens, 255 joins. At the middle of a cross-fade the two independent
    // fields weigh equally: without the normalisation the mean intensity
    // there would be 1/2. Over J joins it is 1 within 3 S4 / sqrt(J) (one
    // independent sample per join: the fade is shorter than the Fresnel scale).
    const ScreenLayer layer = equatorial_layer(1000.0f);
    const ScintillationSeries series = scintillation_series(layer, {600.0, 100.0}, 99u, std::string(80, ' '));
    const double per_m = series.sample_rate_hz / series.drift_speed_m_s;
    const double overlap_m = series_overlap_points * static_cast<double>(screen_length) / screen_points;
    double middle_intensity = 0, across = 0, within = 0, power = 0;
    int joins = 0;
    for (int r = 1; r < series.screens - 1; ++r, ++joins) {
        const double start = r * series_screen_advance_m;
        const auto at = [&](double position_m) {
            return std::complex<double>(series.amplitude[static_cast<std::size_t>(std::lround(position_m * per_m))]);
        };
        middle_intensity += std::norm(at(start + overlap_m / 2));
        // The field at the fade's two ends (screen r - 1 alone, screen r
        // alone), and the same distance apart inside screen r.
        across += std::real(at(start) * std::conj(at(start + overlap_m)));
        within += std::real(at(start + overlap_m) * std::conj(at(start + 2 * overlap_m)));
        power += std::norm(at(start + overlap_m));
    }
    const double s4 = 1.0;
    std::printf("joins %d mean intensity at fade middles %.3f; correlation across a join %.3f, within a screen %.3f\n",
                joins, middle_intensity / joins, across / power, within / power);
    EXPECT_NEAR(middle_intensity / joins, 1.0, 3.0 * s4 / std::sqrt(joins)) << "mean intensity at the fades' middles";
    // Beyond the field's coherence length (under 10 m here) both are 0 within 3 / sqrt(J).
    EXPECT_NEAR(across / power, 0.0, 3.0 / std::sqrt(joins)) << "correlation across a join";
    EXPECT_NEAR(within / power, 0.0, 3.0 / std::sqrt(joins)) << "correlation within a screen";
}

TEST(ScintillationSeries, SameBytesAtAnyThreadCount) {
    // Several links' series made on 1 and on 4 threads.
    const int links = 6;
    const auto make = [&](int threads) {
        std::vector<ScintillationSeries> made(links);
        parallel_for<int>(
            links, threads, [] { return 0; },
            [&](int k, int&) {
                made[static_cast<std::size_t>(k)] =
                    scintillation_series(equatorial_layer(100.0f + 50.0f * static_cast<float>(k)), {60.0, 100.0},
                                         link_screen_identity("ASC", "gps", k + 1, 1575.42e6f, "2020-03-21T21:00:00Z"),
                                         std::string(80, ' '));
            });
        return made;
    };
    const std::vector<ScintillationSeries> one = make(1), four = make(4);
    for (int k = 0; k < links; ++k) {
        const auto& a = one[static_cast<std::size_t>(k)].amplitude;
        const auto& b = four[static_cast<std::size_t>(k)].amplitude;
        ASSERT_EQ(a.size(), b.size()) << "link " << k + 1;
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])), 0) << "link " << k + 1;
    }
}

TEST(ScintillationSeries, UndisturbedCarrierWithoutIrregularities) {
    const ScintillationSeries series = scintillation_series(ScreenLayer{}, {10.0, 100.0}, 1u, std::string(80, ' '));
    EXPECT_EQ(series.amplitude.size(), 1001u) << "0 to 10 s at 100 Hz, both ends";
    EXPECT_EQ(series.screens, 0);
    for (const auto& a : series.amplitude) ASSERT_EQ(a, std::complex<float>(1.0f, 0.0f));
}

}  // namespace
}  // namespace tavo

/*
 * Geocentric conversion, fixed-length text fields and sample statistics, as free functions that
 * share no state. ADDTXT and trimmed measure a field with LENTRIM, and ADDTXT never changes the
 * size of the field it writes to. ATCOR, XCOR and STRUCT pair every sample with its shifted
 * partner at every lag through circular, so their cost grows with the square of the series length.
 */
#include "utilities/text_and_statistics.h"

#include <algorithm>
#include <cmath>

#include "utilities/constants.h"

namespace tavo {

namespace {

// Index of sample j shifted by lag (both from 0), wrapped around the series.
std::size_t circular(std::size_t j, std::size_t lag, std::size_t n) {
    // With j and lag both below n the sum stays below 2n, so one subtraction wraps it: n = 8, j =
    // 6, lag = 3 gives 9 - 8 = 1.
    const std::size_t k = j + lag;
    return k >= n ? k - n : k;
}

}  // namespace

SphericalPosition CONVERT(const float position[3]) {
    const float x = position[0], y = position[1], z = position[2];
    const float r = std::sqrt(x * x + y * y + z * z);
    // Rounding can carry the quotient just past 1 near a pole, where acos would return NaN.
    const float cosine = std::clamp(z / r, -1.0f, 1.0f);
    const float colatitude = std::acos(cosine);
    return {r / 1000.0f - earth_radius_km, (pi / 2 - colatitude) * 180.0f / pi, std::atan2(y, x) * 180.0f / pi};
}

int LENTRIM(std::string_view text) {
    std::size_t length = text.size();
    while (length > 0) {
        // As a signed char, codes above 127 would be negative and would be trimmed like blanks.
        const unsigned char last = static_cast<unsigned char>(text[length - 1]);
        if (last >= 33 && last != 255) break;
        --length;
    }
    return static_cast<int>(length);
}

void ADDTXT(std::string_view text, std::string& dest) {
    const std::size_t used = static_cast<std::size_t>(LENTRIM(dest));
    const std::size_t added = static_cast<std::size_t>(LENTRIM(text));
    if (added == 0 || used >= dest.size()) return;
    // With dest "ab   " (size 5) and text "wxyz", used is 2 and fits is 3, which gives "abwxy".
    const std::size_t fits = std::min(added, dest.size() - used);
    dest.replace(used, fits, text.substr(0, fits));
}

std::string fixed_text(std::string_view text, std::size_t width) {
    std::string field(text.substr(0, std::min(text.size(), width)));
    field.resize(width, ' ');
    return field;
}

// The view points into the caller's characters, which must outlive it.
std::string_view trimmed(std::string_view text) { return text.substr(0, static_cast<std::size_t>(LENTRIM(text))); }

SampleStatistics STAT(std::span<const float> x) {
    const float n = static_cast<float>(x.size());
    float sum = 0;
    for (float value : x) sum += value;
    const float mean = sum / n;
    float squares = 0;
    for (float value : x) squares += (value - mean) * (value - mean);
    // Needs two samples or more: a single one makes this 0 / 0.
    return {mean, squares / (n - 1.0f)};
}

StraightLine FIT(std::span<const float> x, std::span<const float> y) {
    float sx = 0, sy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sx += x[i];
        sy += y[i];
    }
    const float ss = static_cast<float>(x.size());
    const float x_mean = sx / ss;
    float st2 = 0, b = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const float t = x[i] - x_mean;
        st2 += t * t;
        // The deviations t sum to zero, so y needs no centring: x = 0, 1, 2 and y = 1, 3, 5 give
        // st2 = 2, b = 4, slope 2 and intercept (9 - 3 * 2) / 3 = 1.
        b += t * y[i];
    }
    b /= st2;
    return {(sy - sx * b) / ss, b};
}

std::vector<float> ATCOR(std::span<const float> x) {
    const std::size_t n = x.size();
    std::vector<float> r(n, 0.0f);
    for (std::size_t lag = 0; lag < n; ++lag) {
        float sum = 0;
        for (std::size_t j = 0; j < n; ++j) sum += x[j] * x[circular(j, lag, n)];
        r[lag] = sum / static_cast<float>(n);
    }
    return r;
}

std::vector<std::complex<float>> XCOR(std::span<const std::complex<float>> u) {
    const std::size_t n = u.size();
    std::vector<std::complex<float>> c(n);
    for (std::size_t lag = 0; lag < n; ++lag) {
        std::complex<float> sum = 0;
        for (std::size_t j = 0; j < n; ++j) sum += u[j] * std::conj(u[circular(j, lag, n)]);
        c[lag] = sum / static_cast<float>(n);
    }
    return c;
}

std::vector<float> STRUCT(std::span<const float> x) {
    const std::size_t n = x.size();
    std::vector<float> d(n, 0.0f);
    for (std::size_t lag = 0; lag < n; ++lag) {
        float sum = 0;
        for (std::size_t j = 0; j < n; ++j) {
            // At lag 0 every difference is 0; the series 1, 3 gives (4 + 4) / 2 = 4 at lag 1.
            const float difference = x[circular(j, lag, n)] - x[j];
            sum += difference * difference;
        }
        d[lag] = sum / static_cast<float>(n);
    }
    return d;
}

}  // namespace tavo

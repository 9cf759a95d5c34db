// Text and signal-statistics utilities, compiled into both deliverables.
#pragma once

#include <complex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavo {

// A geocentric position on the spherical Earth.
struct SphericalPosition {
    float height_km;      // height above the sphere of radius earth_radius_km (km)
    float latitude_deg;   // geocentric latitude (degrees)
    float longitude_deg;  // longitude, -180 to 180 (degrees)
};

// Earth-centred Cartesian position (m) to height, latitude and longitude.
SphericalPosition CONVERT(const float position[3]);

// Used length of a fixed-length text field: trailing blanks, control
// characters and character 255 do not count.
int LENTRIM(std::string_view text);

// Appends the used part of `text` to the used part of `dest`, in place; the
// result is cut at the declared length of `dest` (its size).
void ADDTXT(std::string_view text, std::string& dest);

// A fixed-length, blank-padded text field of `width` characters.
std::string fixed_text(std::string_view text, std::size_t width);
// The used part of a fixed-length text field.
std::string_view trimmed(std::string_view text);

struct SampleStatistics {
    float mean;
    float variance;  // unbiased (divided by n - 1)
};
// Mean and unbiased variance of x, accumulated in 32-bit arithmetic.
SampleStatistics STAT(std::span<const float> x);

struct StraightLine {
    float intercept;
    float slope;
};
// Least-squares straight line y = intercept + slope * x.
StraightLine FIT(std::span<const float> x, std::span<const float> y);

// Circular autocorrelation r(i) = (1/n) sum_j x(j) x(j + i - 1), lag i - 1; the mean is kept.
std::vector<float> ATCOR(std::span<const float> x);
// Circular autocorrelation of a complex series: c(i) = (1/n) sum_j u(j) conj(u(j + i - 1)).
std::vector<std::complex<float>> XCOR(std::span<const std::complex<float>> u);
// Circular structure function d(i) = (1/n) sum_j (x(j + i - 1) - x(j))^2.
std::vector<float> STRUCT(std::span<const float> x);

}  // namespace tavo

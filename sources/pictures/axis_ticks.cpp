#include "pictures/axis_ticks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace tavo {

namespace {

constexpr std::array<double, 12> clock_steps_minutes{1, 2, 5, 10, 15, 20, 30, 60, 120, 180, 360, 720};

constexpr std::array<const char*, 12> month_names{"January", "February", "March",     "April",   "May",      "June",
                                                  "July",    "August",   "September", "October", "November", "December"};

// The ticks an axis can hold: beyond, a range far from zero against its
// extent (where n + 1 == n in doubles) or beyond a clock's largest step
// would make ticks without end.
constexpr int max_ticks = 100;

// n * step for n from first to last, at most max_ticks of them.
std::vector<double> multiples(double first, double last, double step) {
    std::vector<double> ticks;
    if (!(std::isfinite(first) && std::isfinite(last) && step > 0)) return ticks;
    for (int k = 0; k < max_ticks && first + k <= last; ++k) ticks.push_back((first + k) * step);
    return ticks;
}

}  // namespace

std::vector<double> round_ticks(double low, double high, int wanted) {
    if (!(high > low)) return {low};
    const double rough = (high - low) / std::max(wanted - 1, 1);
    const double decade = std::pow(10.0, std::floor(std::log10(rough)));
    double step = 10 * decade;
    for (const double factor : {1.0, 2.0, 5.0})
        if (factor * decade >= rough * 0.999) {
            step = factor * decade;
            break;
        }
    // Tick n is n * step, so that accumulated sums never drift off round values.
    return multiples(std::ceil(low / step - 1e-9), std::floor(high / step + 1e-9), step);
}

std::vector<double> clock_ticks(double low, double high, int wanted) {
    if (!(high > low)) return {low};
    const double rough_minutes = (high - low) * 60 / std::max(wanted - 1, 1);
    // Beyond the largest step, whole multiples of it: days of ticks stay few.
    const double largest = clock_steps_minutes.back();
    double step_minutes = largest * std::ceil(rough_minutes / largest * 0.999);
    for (const double candidate : clock_steps_minutes)
        if (candidate >= rough_minutes * 0.999) {
            step_minutes = candidate;
            break;
        }
    const double first = std::ceil(low * 60 / step_minutes - 1e-9);
    const double last = std::floor((high * 60 + 1e-9) / step_minutes);
    std::vector<double> ticks = multiples(first, last, step_minutes);
    for (double& tick : ticks) tick /= 60;
    return ticks;
}

double tick_step(const std::vector<double>& ticks) { return ticks.size() < 2 ? 0 : ticks[1] - ticks[0]; }

std::string tick_label(double value, double step) {
    const int decimals = step > 0 ? std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9))) : 3;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, std::fabs(value) < step * 1e-6 ? 0.0 : value);
    return text;
}

std::string clock_label(double hours) {
    const long minutes = std::lround(hours * 60);
    const long of_day = ((minutes % 1440) + 1440) % 1440;
    char text[16];
    std::snprintf(text, sizeof text, "%02ld:%02ld", of_day / 60, of_day % 60);
    return text;
}

std::string date_label(int day_of_month, int month, int year) {
    const std::string month_text = month >= 1 && month <= 12 ? month_names[static_cast<std::size_t>(month - 1)]
                                                             : "month " + std::to_string(month);
    return std::to_string(day_of_month) + " " + month_text + " " + std::to_string(year);
}

}  // namespace tavo

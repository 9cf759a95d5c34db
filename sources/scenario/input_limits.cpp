// The messages and the listing of the table of input limits.
#include "scenario/input_limits.h"

#include <cmath>
#include <cstdio>

namespace tavo {

namespace {

std::string range_text(const InputLimit& limit, double low, double high) {
    return limit_number(low) + " to " + limit_number(high) + " (" + std::string(limit.unit) + ")";
}

// Works in the caller's own type: the limits are narrowed to Real rather than the value widened.
// Widened to double, the float nearest 0.01 is about 0.00999999978 and would fall below a limit of
// 0.01.
template <typename Real>
std::optional<std::string> fault_of(const InputLimit& limit, Real value) {
    const Real low = static_cast<Real>(limit.low), high = static_cast<Real>(limit.high);
    const bool inside = value >= low && value <= high;  // false for a NaN
    if (inside && (!limit.whole || value == std::floor(value))) return std::nullopt;
    const std::string head = std::string(limit.quantity) + " " + limit_number(value);
    // The range is reported ahead of wholeness: month 12.5 is "outside 1 to 12", while month 6.5
    // "is not a whole number from 1 to 12".
    if (!inside) return head + " is outside " + range_text(limit, limit.low, limit.high);
    return head + " is not a whole number from " + limit_number(limit.low) + " to " + limit_number(limit.high);
}

// Clamps to the used span without checking low and high, so refusing a value is left to
// limit_fault. Flux 40 gives 65 and 250 gives 193. A row that keeps the infinite defaults returns
// its value unchanged, and so does a NaN, which fails both comparisons.
template <typename Real>
Real used_of(const InputLimit& limit, Real value) {
    if (value < static_cast<Real>(limit.used_low)) return static_cast<Real>(limit.used_low);
    if (value > static_cast<Real>(limit.used_high)) return static_cast<Real>(limit.used_high);
    return value;
}

}  // namespace

std::string limit_number(double value) {
    // The C library may print a NaN with a sign or in another spelling; this keeps the messages
    // the same.
    if (std::isnan(value)) return "nan";
    char text[40];
    std::snprintf(text, sizeof text, "%.7g", value);
    return text;
}

std::optional<std::string> limit_fault(const InputLimit& limit, double value) { return fault_of(limit, value); }
std::optional<std::string> limit_fault(const InputLimit& limit, float value) { return fault_of(limit, value); }

double used_value(const InputLimit& limit, double value) { return used_of(limit, value); }
float used_value(const InputLimit& limit, float value) { return used_of(limit, value); }

std::optional<std::string> limit_warning(const InputLimit& limit, double value) {
    const double used = used_of(limit, value);
    // A NaN never equals itself, so without the second test it would get a warning.
    if (used == value || std::isnan(value)) return std::nullopt;
    return std::string(limit.quantity) + " " + limit_number(value) + " is outside " +
           range_text(limit, limit.used_low, limit.used_high) + ", the span the models take: used as " +
           limit_number(used);
}

// The position in map_integration_names becomes the enum value, so the two orders must match. The
// comparison is exact, including case.
std::optional<MapIntegration> map_integration_of(std::string_view name) {
    for (std::size_t k = 0; k < map_integration_names.size(); ++k)
        if (map_integration_names[k] == name) return static_cast<MapIntegration>(k);
    return std::nullopt;
}

// The pointer refers to a constant of the table, so the caller must not free it.
const InputLimit* input_limit(std::string_view key) {
    for (const InputLimit* limit : input_limits)
        if (limit->key == key) return limit;
    return nullptr;
}

std::string input_limits_markdown() {
    std::string text = "| name | quantity | unit | refused outside | used as given within | why |\n"
                       "|---|---|---|---|---|---|\n";
    for (const InputLimit* limit : input_limits) {
        std::string refused = limit_number(limit->low) + " to " + limit_number(limit->high);
        if (limit->whole) refused += ", or not whole";
        const std::string used = limit->clamps()
                                     ? limit_number(limit->used_low) + " to " + limit_number(limit->used_high) +
                                           " (warned, used as the nearer bound outside)"
                                     : "the whole range";
        // The texts go into the cells unescaped: a vertical bar in a row's quantity, unit or
        // reason would split its column.
        text += "| `" + std::string(limit->key) + "` | " + std::string(limit->quantity) + " | " +
                std::string(limit->unit) + " | " + refused + " | " + used + " | " + std::string(limit->why) + " |\n";
    }
    return text;
}

}  // namespace tavo

/*
 * Builds a 256-entry colour palette and turns values into indices of such a palette. A caller
 * first runs the whole grid through the scale function, then passes that scale with each value to
 * get an index. Signs are dropped in both steps, so -6 and 6 get the same colour. The functions
 * share no state beyond the constant control colours.
 */
#include "map_values/map_colours.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tavo {

namespace {

// Control colours of the viridis palette (0 to 255 per channel) at equal
// steps from its first entry to its last; between two of them the palette
// is interpolated in sRGB, which keeps the lightness rising.
constexpr std::array<std::array<int, 3>, 16> perceptual_controls{{{68, 1, 84},
                                                                  {72, 26, 108},
                                                                  {71, 47, 125},
                                                                  {65, 68, 135},
                                                                  {57, 86, 140},
                                                                  {49, 104, 142},
                                                                  {42, 120, 142},
                                                                  {35, 136, 142},
                                                                  {31, 152, 139},
                                                                  {34, 168, 132},
                                                                  {53, 183, 121},
                                                                  {84, 197, 104},
                                                                  {122, 209, 81},
                                                                  {165, 219, 54},
                                                                  {210, 226, 27},
                                                                  {253, 231, 37}}};
constexpr int perceptual_intervals = static_cast<int>(perceptual_controls.size()) - 1;

// Undoes the sRGB transfer curve for one channel in 0 to 1: a straight line near black, a power
// law above it. Luminance weights hold only for linear light, so each channel passes through here
// before it is weighted.
double linear_light(float channel) {
    const double c = channel;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

ColourPalette perceptual_palette() {
    ColourPalette palette;
    for (int n = 0; n < palette_entries; ++n) {
        // With 15 intervals over 255 steps, each 17th entry falls on a control colour: n = 17
        // gives position 1.
        const double position = static_cast<double>(n) * perceptual_intervals / (palette_entries - 1);
        // The last entry has position 15; capping at 14 keeps `below + 1` inside the table, and
        // the fraction of 1 then yields the last control colour.
        const int below = std::min(static_cast<int>(position), perceptual_intervals - 1);
        const double fraction = position - below;
        const auto& low = perceptual_controls[static_cast<std::size_t>(below)];
        const auto& high = perceptual_controls[static_cast<std::size_t>(below + 1)];
        const auto channel = [&](int c) {
            return static_cast<float>(((1 - fraction) * low[c] + fraction * high[c]) / 255.0);
        };
        palette[static_cast<std::size_t>(n)] = {channel(0), channel(1), channel(2)};
    }
    return palette;
}

double relative_luminance(const Rgb& colour) {
    return 0.2126 * linear_light(colour.red) + 0.7152 * linear_light(colour.green) + 0.0722 * linear_light(colour.blue);
}

ValueScale magnitude_scale(std::span<const float> values) {
    if (values.empty()) return {};
    // Starting from the first magnitude, not from 0, keeps `lowest` from sticking at 0 when every
    // magnitude is larger.
    ValueScale scale{std::fabs(values.front()), std::fabs(values.front())};
    for (const float value : values) {
        scale.lowest = std::min(scale.lowest, std::fabs(value));
        scale.highest = std::max(scale.highest, std::fabs(value));
    }
    return scale;
}

int palette_index(float value, const ValueScale& scale) {
    // Also avoids dividing by a zero range below.
    if (scale.uniform()) return 0;
    // On a scale of 2 to 10, -6 gives 255 * 4 / 8 = 127.5, so index 127.
    const float position = std::floor(255.0f * (std::fabs(value) - scale.lowest) / (scale.highest - scale.lowest));
    // Clamping comes before the cast, so values outside the scale take an end colour; a NaN or
    // infinite position gives 0.
    return std::isfinite(position) ? static_cast<int>(std::clamp(position, 0.0f, 255.0f)) : 0;
}

}  // namespace tavo

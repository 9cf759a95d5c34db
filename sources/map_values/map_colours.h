// How a map colours its values, in its picture and in its scene's coloured
// surface: by magnitude, from the smallest magnitude of the grid (palette
// entry 1) to the largest (entry 256).
#pragma once

#include <span>

namespace tavo {

// Smallest and largest magnitude of the grid values.
struct ValueScale {
    float lowest = 0;
    float highest = 0;

    bool uniform() const { return !(highest > lowest); }
};

// The scale of `values` (0, 0 without values).
ValueScale magnitude_scale(std::span<const float> values);

// Palette index 0 .. 255 of a value: floor(255 (|value| - lowest) / (highest - lowest)),
// 0 on a uniform scale.
int palette_index(float value, const ValueScale& scale);

}  // namespace tavo

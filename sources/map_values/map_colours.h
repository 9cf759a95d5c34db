// How a map colours its values, in its picture and in its scene's coloured
// surface: by magnitude, from the smallest magnitude of the grid (palette
// entry 1) to the largest (entry 256).
#pragma once

#include <span>

#include "map_values/map_values.h"

namespace tavo {

// The palette of the map pictures unless the rainbow of the scenes is asked
// for: dark violet through blue, teal and green to yellow, its lightness
// rising all the way, so that it reads in grey and to colour-blind eyes.
ColourPalette perceptual_palette();

// Relative luminance of a colour given in sRGB: the linear-light weights of
// the ITU-R BT.709 primaries, 0 for black to 1 for white.
double relative_luminance(const Rgb& colour);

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

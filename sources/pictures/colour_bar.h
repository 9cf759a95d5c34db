// The colour bar of the maps and sky plots: the palette from the scale's
// lowest value (bottom) to its highest, ticks with their values, and the unit
// written upright on its right.
#pragma once

#include "map_values/map_colours.h"
#include "map_values/map_values.h"
#include "pictures/canvas.h"
#include "pictures/map_frame.h"

namespace tavo {

void draw_colour_bar(const Canvas& canvas, const PixelBox& bar, const ValueScale& scale, const ColourPalette& palette,
                     const char* unit);

}  // namespace tavo

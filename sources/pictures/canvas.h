// A white picture drawn through Cairo and written as PNG, with the few
// drawing steps the maps and plots share.
#pragma once

#include <cairo.h>

#include <string>
#include <string_view>

#include "map_values/map_values.h"

namespace tavo {

enum class TextAlign { left, centre, right };

class Canvas {
public:
    // A white picture of width x height pixels.
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* context() const { return context_; }

    // Colours are taken to the nearest of 256 levels per channel, the levels
    // of the PNG file, so that a colour reads back as it was given.
    void set_colour(const Rgb& colour, double alpha = 1.0) const;

    // A straight line of `width` pixels in the current colour.
    void line(double x1, double y1, double x2, double y2, double width) const;

    // Text of `size` pixels whose middle height is at y, aligned on x.
    void text(double x, double y, std::string_view text, double size, TextAlign align, bool bold = false) const;
    // The same turned a quarter anticlockwise, centred on (x, y) (axis titles).
    void upright_text(double x, double y, std::string_view text, double size) const;

    // Writes the picture; raises InputError naming the file when it cannot.
    void save_png(const std::string& path) const;

private:
    cairo_surface_t* surface_;
    cairo_t* context_;
};

// Ink of the axes, frames and text.
inline constexpr Rgb ink{0.1f, 0.1f, 0.1f};

// Text sizes (pixels) of the titles and of the labels and legends.
inline constexpr double title_text_size = 22;
inline constexpr double label_text_size = 16;

}  // namespace tavo

// A white picture drawn through Cairo and written as PNG, PDF or SVG, with
// the few drawing steps the maps and plots share.
#pragma once

#include <cairo.h>

#include <functional>
#include <string>
#include <string_view>

#include "map_values/map_values.h"

namespace tavo {

enum class TextAlign { left, centre, right };

// The kinds of file a picture is written as: a raster of pixels, or vector
// pages (one pixel a PostScript point) for papers and slides.
enum class PictureFormat { png, pdf, svg };

// The file of `format` beside the PNG file `png_path`: its name with the
// extension .png (or any other) changed to .pdf or .svg.
std::string picture_path(const std::string& png_path, PictureFormat format);

class Canvas {
public:
    // A white picture of width x height pixels, drawn for a file of `format`.
    Canvas(int width, int height, PictureFormat format = PictureFormat::png);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* context() const { return context_; }
    // PDF or SVG: drawn by the viewer at any scale, not on this canvas's pixels.
    bool is_vector() const { return format_ != PictureFormat::png; }

    // Colours are taken to the nearest of 256 levels per channel, the levels
    // of the PNG file, so that a colour reads back as it was given.
    void set_colour(const Rgb& colour, double alpha = 1.0) const;

    // A straight line of `width` pixels in the current colour.
    void line(double x1, double y1, double x2, double y2, double width) const;

    // Text of `size` pixels whose middle height is at y, aligned on x.
    void text(double x, double y, std::string_view text, double size, TextAlign align, bool bold = false) const;
    // The same turned a quarter anticlockwise, centred on (x, y) (axis titles).
    void upright_text(double x, double y, std::string_view text, double size) const;

    // Writes the picture in its format (once; the canvas takes no more
    // drawing after); raises InputError naming the file when it cannot.
    void save(const std::string& path);

private:
    PictureFormat format_;
    std::string vector_bytes_;  // what the PDF or SVG surface has written
    cairo_surface_t* surface_;
    cairo_t* context_;
};

// Draws a picture; called once for each format, the same every time.
using PictureDrawing = std::function<void(const Canvas&)>;

// Draws `draw` on a width x height canvas of each format and writes the PNG
// file `png_path` and the PDF and SVG files beside it (picture_path).
void write_picture(int width, int height, const PictureDrawing& draw, const std::string& png_path);

// Ink of the axes, frames and text.
inline constexpr Rgb ink{0.1f, 0.1f, 0.1f};

// Text sizes (pixels) of the titles and of the labels and legends.
inline constexpr double title_text_size = 22;
inline constexpr double label_text_size = 16;

}  // namespace tavo

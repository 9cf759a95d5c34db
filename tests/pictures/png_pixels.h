// A PNG picture read back through Cairo, pixel by pixel.
#pragma once

#include <cairo.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "maps/vrml_blocks.h"

namespace tavo::testing {

using Pixel = std::array<int, 3>;  // red, green, blue, 0 to 255

// A colour as a PNG file holds it: each channel to the nearest of 256 levels.
inline Pixel pixel_of(const Rgb& colour) {
    return {static_cast<int>(std::lround(colour.red * 255.0)), static_cast<int>(std::lround(colour.green * 255.0)),
            static_cast<int>(std::lround(colour.blue * 255.0))};
}

struct PngPicture {
    int width = 0;
    int height = 0;
    std::vector<Pixel> pixels;  // rows from the top

    const Pixel& at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }

    // Pixels of exactly `colour` within the rectangle [x0, x1) x [y0, y1).
    int count(const Pixel& colour, int x0, int y0, int x1, int y1) const {
        int found = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) found += at(x, y) == colour ? 1 : 0;
        return found;
    }
};

// Width and height 0 when the file is missing or is no PNG.
inline PngPicture read_png(const std::filesystem::path& path) {
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    PngPicture picture;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        picture.width = cairo_image_surface_get_width(surface);
        picture.height = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                std::uint32_t word;
                std::memcpy(&word, data + y * stride + 4 * x, sizeof word);
                picture.pixels.push_back({static_cast<int>(word >> 16 & 0xff), static_cast<int>(word >> 8 & 0xff),
                                          static_cast<int>(word & 0xff)});
            }
    }
    cairo_surface_destroy(surface);
    return picture;
}

}  // namespace tavo::testing

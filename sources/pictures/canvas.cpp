#include "pictures/canvas.h"

#include <cmath>
#include <numbers>

#include "platform/text_file.h"

namespace tavo {

namespace {

constexpr const char* font_family = "DejaVu Sans";

double to_png_level(float channel) { return std::round(static_cast<double>(channel) * 255.0) / 255.0; }

void select_font(cairo_t* context, double size, bool bold) {
    cairo_select_font_face(context, font_family, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(context, size);
}

}  // namespace

Canvas::Canvas(int width, int height)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)), context_(cairo_create(surface_)) {
    cairo_set_source_rgb(context_, 1, 1, 1);
    cairo_paint(context_);
}

Canvas::~Canvas() {
    cairo_destroy(context_);
    cairo_surface_destroy(surface_);
}

void Canvas::set_colour(const Rgb& colour, double alpha) const {
    cairo_set_source_rgba(context_, to_png_level(colour.red), to_png_level(colour.green), to_png_level(colour.blue),
                          alpha);
}

void Canvas::line(double x1, double y1, double x2, double y2, double width) const {
    cairo_set_line_width(context_, width);
    cairo_move_to(context_, x1, y1);
    cairo_line_to(context_, x2, y2);
    cairo_stroke(context_);
}

void Canvas::text(double x, double y, std::string_view text, double size, TextAlign align, bool bold) const {
    const std::string characters(text);
    select_font(context_, size, bold);
    cairo_text_extents_t extents;
    cairo_text_extents(context_, characters.c_str(), &extents);
    cairo_font_extents_t font;
    cairo_font_extents(context_, &font);
    const double shift = align == TextAlign::left ? 0 : align == TextAlign::centre ? extents.x_advance / 2 : extents.x_advance;
    cairo_move_to(context_, x - shift, y + (font.ascent - font.descent) / 2);
    cairo_show_text(context_, characters.c_str());
    cairo_new_path(context_);
}

void Canvas::upright_text(double x, double y, std::string_view text, double size) const {
    cairo_save(context_);
    cairo_translate(context_, x, y);
    cairo_rotate(context_, -std::numbers::pi / 2);
    this->text(0, 0, text, size, TextAlign::centre);
    cairo_restore(context_);
}

void Canvas::save_png(const std::string& path) const {
    cairo_surface_flush(surface_);
    const cairo_status_t status = cairo_surface_write_to_png(surface_, path.c_str());
    if (status != CAIRO_STATUS_SUCCESS)
        throw InputError(path + ": cannot write the picture (" + cairo_status_to_string(status) + ")");
}

}  // namespace tavo

// Fontconfig, which Cairo asks for the fonts, keeps its configuration until
// the process ends; a sanitized build is told that this is not a leak, and not
// to list the suppression on standard error, which the runs keep for messages.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVO_ADDRESS_SANITIZER
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(TAVO_ADDRESS_SANITIZER)
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

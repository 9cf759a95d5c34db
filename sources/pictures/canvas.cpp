/*
 * Draws through Cairo on one surface per picture and turns that surface into a file. A PNG surface
 * holds pixels until save writes them, while a PDF or SVG surface sends its bytes through
 * append_bytes into the canvas's own string, which save completes and writes out. The drawing
 * methods share one Cairo context, so a colour, dash or clip set by one call stays in force for
 * the next. write_picture runs the same drawing on a fresh canvas for each format, and a failure
 * to write ends in an InputError.
 */
#include "pictures/canvas.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>
#include <numbers>

#include "platform/text_file.h"

namespace tavo {

namespace {

constexpr const char* font_family = "DejaVu Sans";

// Rounds a channel to a whole number of 255ths: 0.85 gives 216.75, so level 217, and Cairo
// receives 217/255.
double to_png_level(float channel) { return std::round(static_cast<double>(channel) * 255.0) / 255.0; }

void select_font(cairo_t* context, double size, bool bold) {
    cairo_select_font_face(context, font_family, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(context, size);
}

// Cairo calls this whenever a vector surface has output ready; `bytes` is the string given when
// the surface was created.
cairo_status_t append_bytes(void* bytes, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(bytes)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// A PDF otherwise carries the time it was made: a fixed date keeps a run's
// files the same from one run to the next.
constexpr const char* fixed_pdf_date = "2000-01-01T00:00:00Z";

// `bytes` must outlive a PDF or SVG surface, which keeps its address; a PNG leaves it untouched.
// Cairo reports a failed creation through the surface's status and not by a null pointer, so the
// failure comes to light in Canvas::save.
cairo_surface_t* create_surface(int width, int height, PictureFormat format, std::string& bytes) {
    switch (format) {
        case PictureFormat::pdf: {
            cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(append_bytes, &bytes, width, height);
            cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, fixed_pdf_date);
            cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "tavo");
            return surface;
        }
        case PictureFormat::svg: return cairo_svg_surface_create_for_stream(append_bytes, &bytes, width, height);
        case PictureFormat::png: break;
    }
    return cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
}

// Cairo names an SVG picture's surfaces by a count kept across the process
// ("surface132"), which would make a picture's bytes depend on what was drawn
// before it, on which thread; the names are counted anew in each file.
std::string with_own_surface_names(const std::string& svg) {
    static constexpr std::string_view prefix = "surface";
    std::vector<std::string> seen;
    std::string renamed;
    renamed.reserve(svg.size());
    // `from` marks the start of the text not yet copied. Names are numbered by first appearance,
    // and a repeated name keeps its number so that references still match: surface132, surface140,
    // surface132 become surface1, surface2, surface1.
    std::size_t from = 0;
    for (std::size_t at = svg.find(prefix); at != std::string::npos; at = svg.find(prefix, at)) {
        std::size_t end = at + prefix.size();
        while (end < svg.size() && svg[end] >= '0' && svg[end] <= '9') ++end;
        // The word without digits is no numbered name: it stays in the uncopied text and is copied
        // later with what surrounds it.
        if (end == at + prefix.size()) {
            at = end;
            continue;
        }
        const std::string name = svg.substr(at, end - at);
        auto known = std::find(seen.begin(), seen.end(), name);
        if (known == seen.end()) known = seen.insert(seen.end(), name);
        renamed.append(svg, from, at - from);
        renamed += std::string(prefix) + std::to_string(known - seen.begin() + 1);
        from = at = end;
    }
    renamed.append(svg, from, std::string::npos);
    return renamed;
}

// Does not return, so the code after a call runs only when the write has succeeded.
void fail_to_write(const std::string& path, cairo_status_t status) {
    throw InputError(path + ": cannot write the picture (" + cairo_status_to_string(status) + ")");
}

}  // namespace

std::string picture_path(const std::string& png_path, PictureFormat format) {
    const char* extension = format == PictureFormat::pdf ? ".pdf" : format == PictureFormat::svg ? ".svg" : ".png";
    const std::size_t dot = png_path.rfind('.');
    const std::size_t slash = png_path.find_last_of("/\\");
    // A dot counts only after the last separator: "out/map.png" becomes "out/map.svg", but
    // "a.b/map" has no extension and becomes "a.b/map.svg".
    const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (has_extension ? png_path.substr(0, dot) : png_path) + extension;
}

// The member order matters: vector_bytes_ must exist before the surface that writes to it, and the
// surface before its context.
Canvas::Canvas(int width, int height, PictureFormat format)
    : format_(format), surface_(create_surface(width, height, format, vector_bytes_)), context_(cairo_create(surface_)) {
    // A new RGB24 surface is black and a new vector page is empty, so both are painted white.
    cairo_set_source_rgb(context_, 1, 1, 1);
    cairo_paint(context_);
}

// Destroying a vector surface can still send bytes to append_bytes; vector_bytes_ is alive then,
// since members go after this body.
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
    // Cairo needs a terminated string, which a string_view does not promise.
    const std::string characters(text);
    select_font(context_, size, bold);
    cairo_text_extents_t extents;
    cairo_text_extents(context_, characters.c_str(), &extents);
    cairo_font_extents_t font;
    cairo_font_extents(context_, &font);
    const double shift = align == TextAlign::left ? 0 : align == TextAlign::centre ? extents.x_advance / 2 : extents.x_advance;
    // Cairo places text by its baseline, and y grows downwards. The font's ascent and descent are
    // used, not those of the characters, so labels at the same y share a baseline: ascent 15 and
    // descent 4 put it 5.5 below y.
    cairo_move_to(context_, x - shift, y + (font.ascent - font.descent) / 2);
    cairo_show_text(context_, characters.c_str());
    // Showing text leaves a current point behind it, which the next path could otherwise start
    // from.
    cairo_new_path(context_);
}

void Canvas::upright_text(double x, double y, std::string_view text, double size) const {
    // The turn and shift apply to the whole context, so they are undone after the text. With y
    // downwards, a negative angle turns anticlockwise.
    cairo_save(context_);
    cairo_translate(context_, x, y);
    cairo_rotate(context_, -std::numbers::pi / 2);
    this->text(0, 0, text, size, TextAlign::centre);
    cairo_restore(context_);
}

void Canvas::save(const std::string& path) {
    if (format_ == PictureFormat::png) {
        cairo_surface_flush(surface_);
        const cairo_status_t status = cairo_surface_write_to_png(surface_, path.c_str());
        if (status != CAIRO_STATUS_SUCCESS) fail_to_write(path, status);
        return;
    }
    // A vector surface writes its last bytes when it is finished.
    cairo_surface_finish(surface_);
    // Errors met while drawing or finishing stay in the surface's status, so this one check covers
    // them before the file is opened.
    if (const cairo_status_t status = cairo_surface_status(surface_); status != CAIRO_STATUS_SUCCESS)
        fail_to_write(path, status);
    const std::string bytes = format_ == PictureFormat::svg ? with_own_surface_names(vector_bytes_) : vector_bytes_;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing first pushes out buffered data, so the check below catches a failed opening, write
    // or flush alike.
    file.close();
    if (!file) fail_to_write(path, CAIRO_STATUS_WRITE_ERROR);
}

// An exception from one format skips those after it, and files already written stay.
void write_picture(int width, int height, const PictureDrawing& draw, const std::string& png_path) {
    for (const PictureFormat format : {PictureFormat::png, PictureFormat::pdf, PictureFormat::svg}) {
        Canvas canvas(width, height, format);
        draw(canvas);
        canvas.save(picture_path(png_path, format));
    }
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
// The leak checker finds these two functions by their exact unmangled names, hence extern "C".
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

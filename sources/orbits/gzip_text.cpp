/*
 * Reads a whole file through zlib into one string and hands it on as a TextInput under its path,
 * raising InputError on failure.
 */
#include "orbits/gzip_text.h"

#include <zlib.h>

#include <filesystem>
#include <string>

namespace tavo {

TextInput read_text_maybe_gzip(std::string_view path) {
    const std::string name(path);
    std::error_code error;
    if (!std::filesystem::is_regular_file(name, error)) {
        const bool folder = std::filesystem::is_directory(name, error);
        throw InputError(name + ": cannot open the file for reading (" +
                         (folder ? "it is a folder" : "no such readable file") + ")");
    }
    // gzread passes a file that is not compressed through as it is.
    gzFile file = gzopen(name.c_str(), "rb");
    if (file == nullptr) throw InputError(name + ": cannot open the file for reading");
    std::string text;
    char buffer[1 << 16];
    for (;;) {
        const int count = gzread(file, buffer, sizeof buffer);
        if (count < 0) {
            int code = 0;
            // The message belongs to the stream, so it is copied before gzclose frees it.
            const std::string reason = gzerror(file, &code);
            gzclose(file);
            throw InputError(name + ": cannot be decompressed (" + reason + ")");
        }
        if (count == 0) break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    // Compressed data that end in the middle of a stream can read without an error. gzclose
    // reports it, so its result is checked before the text is used.
    const int closed = gzclose(file);
    if (closed != Z_OK) throw InputError(name + ": cannot be decompressed (truncated compressed data)");
    return TextInput::from_text(name, text);
}

}  // namespace tavo

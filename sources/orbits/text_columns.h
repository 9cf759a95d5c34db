// The text of the orbit files' fields: columns of a line, blanks around a value.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavo {

// `text` without the blanks (spaces, tabs) before and after it.
inline std::string stripped(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// The `width` columns of `line` from `start` (0-based), fewer at its end, none beyond it.
inline std::string columns(const std::string& line, std::size_t start, std::size_t width) {
    if (start >= line.size()) return {};
    return line.substr(start, width);
}

}  // namespace tavo

// Free-format lines and free-format reading.
//
// A free-format output line is one blank followed by its items separated by
// blanks: texts as they are, integers without leading zeros, reals with about
// seven significant digits; a line with no items is an empty line.
//
// Free-format input takes numbers or words separated by blanks, commas or line
// ends. A value group may span lines; whatever follows its last value on its
// last line is discarded. A text value is one word or a quoted string.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/layout.h"
#include "platform/text_file.h"

namespace tavo {

std::string free_format_line(std::initializer_list<FieldValue> items);

// Reads a value group of `count` words from the next lines of `input`;
// `expected` says what the group holds, for the error message at the end of
// the file.
std::vector<std::string> read_words(TextInput& input, std::size_t count, std::string_view expected);

// A value group of `count` words, or nothing when the file ends before the
// group is complete (readers that stop quietly at the end of their file).
std::optional<std::vector<std::string>> read_words_or_end(TextInput& input, std::size_t count);

// Value groups of numbers. A word that is not a number of the kind asked for
// is a read error naming the file, the line and `expected`.
std::vector<double> read_reals(TextInput& input, std::size_t count, std::string_view expected);
std::vector<int> read_integers(TextInput& input, std::size_t count, std::string_view expected);
inline double read_real(TextInput& input, std::string_view expected) {
    return read_reals(input, 1, expected)[0];
}
inline int read_integer(TextInput& input, std::string_view expected) {
    return read_integers(input, 1, expected)[0];
}

// The next line as text of `width` characters: cut, or blank padded.
std::string read_text_line(TextInput& input, std::size_t width, std::string_view expected);

// Splits one line into free-format words (blanks and commas separate; quoted
// strings are one word without their quotes).
std::vector<std::string> split_words(std::string_view line);

// Number parsing shared by the readers: the whole word must be the number.
// Reals accept Fortran exponents (1.5E3, 1.5D3, 1.5+3).
bool parse_real(std::string_view word, double& value);
bool parse_integer(std::string_view word, int& value);

}  // namespace tavo

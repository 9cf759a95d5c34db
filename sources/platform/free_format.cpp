/*
 * Turns values into blank-separated output lines, and input lines into words and numbers. A group
 * is read by fetching a line from the TextInput, cutting it with split_words and handing on its
 * words, with further lines fetched until the count is met. Number groups also run parse_real or
 * parse_integer on a word while its line is still the current one. No state is kept here between
 * calls: the place reached lives in the TextInput, so the next group starts on a fresh line.
 */
#include "platform/free_format.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace tavo {

namespace {

std::string free_item(const FieldValue& item) {
    const auto& v = item.get();
    if (const auto* i = std::get_if<long long>(&v)) return std::to_string(*i);
    if (const auto* s = std::get_if<std::string_view>(&v)) return std::string(*s);
    char buffer[64];
    // The integer and text cases have returned, so the variant holds a double here. %g drops
    // trailing zeros and turns to an exponent for large values: 0.5 gives "0.5", 12345678.0 gives
    // "1.234568e+07".
    std::snprintf(buffer, sizeof buffer, "%.7g", std::get<double>(v));
    return buffer;
}

bool is_separator(char c) { return c == ' ' || c == ',' || c == '\t'; }

// Hands each word of a value group to `take` while its line is the current
// one, so that an error names the line that holds the word.
template <typename Take>
void for_each_word(TextInput& input, std::size_t count, std::string_view expected, Take take) {
    std::size_t taken = 0;
    // A count of 0 reads no line, and a line without words just leads to the next one.
    while (taken < count) {
        const std::string line = input.read_line(expected);
        for (std::string& word : split_words(line)) {
            if (taken == count) break;  // the rest of the last line is discarded
            take(std::move(word));
            ++taken;
        }
    }
}

template <typename Number, typename Parse>
std::vector<Number> read_numbers(TextInput& input, std::size_t count, std::string_view expected, Parse parse) {
    std::vector<Number> values;
    values.reserve(count);
    for_each_word(input, count, expected, [&](const std::string& word) {
        Number value{};
        if (!parse(word, value)) input.fail(std::string(expected) + ", found \"" + word + "\"");
        values.push_back(value);
    });
    return values;
}

}  // namespace

// Texts are written without quotes, so one that holds a blank or a comma comes back from
// split_words as several words.
std::string free_format_line(std::initializer_list<FieldValue> items) {
    std::string line;
    for (const FieldValue& item : items) {
        line += ' ';
        line += free_item(item);
    }
    return line;
}

std::vector<std::string> split_words(std::string_view line) {
    std::vector<std::string> words;
    std::size_t k = 0;
    while (k < line.size()) {
        // Runs of separators collapse: "1,,2" gives two words, with no empty one between them. An
        // empty word comes from a pair of quotes alone.
        if (is_separator(line[k])) {
            ++k;
            continue;
        }
        std::string word;
        // A quote opens a string just at the start of a word; inside an unquoted word it is an
        // ordinary character. Text directly after a closing quote starts a new word, and a string
        // left open runs to the end of the line.
        if (line[k] == '\'' || line[k] == '"') {
            const char quote = line[k++];
            while (k < line.size()) {
                if (line[k] == quote) {
                    // A doubled quote stands for one quote character: 'it''s' gives it's.
                    if (k + 1 < line.size() && line[k + 1] == quote) {
                        word += quote;
                        k += 2;
                        continue;
                    }
                    ++k;
                    break;
                }
                word += line[k++];
            }
        } else {
            while (k < line.size() && !is_separator(line[k])) word += line[k++];
        }
        words.push_back(std::move(word));
    }
    return words;
}

std::optional<std::vector<std::string>> read_words_or_end(TextInput& input, std::size_t count) {
    std::vector<std::string> words;
    words.reserve(count);
    while (words.size() < count) {
        const std::optional<std::string> line = input.next_line();
        // The words gathered so far are dropped, so a caller cannot tell a partial group from a
        // file that had already ended.
        if (!line) return std::nullopt;
        for (std::string& word : split_words(*line)) {
            if (words.size() == count) break;  // the rest of the last line is discarded
            words.push_back(std::move(word));
        }
    }
    return words;
}

std::vector<std::string> read_words(TextInput& input, std::size_t count, std::string_view expected) {
    std::vector<std::string> words;
    words.reserve(count);
    for_each_word(input, count, expected, [&](std::string word) { words.push_back(std::move(word)); });
    return words;
}

bool parse_real(std::string_view word, double& value) {
    if (word.empty() || word.size() > 64) return false;
    std::string text(word);
    // Fortran exponent letters D and Q, and an exponent written with its sign only (1.5+3).
    for (std::size_t k = 1; k < text.size(); ++k) {
        // The reference lets the letter be replaced in place. A sign starts an exponent just after
        // a digit or a point: "1.5+3" becomes "1.5E+3", while in "1.5D+3" the sign follows the new
        // E and gets no second one. Starting at index 1 leaves the sign of the number itself
        // alone.
        char& c = text[k];
        if (c == 'd' || c == 'D' || c == 'q' || c == 'Q') c = 'E';
        else if ((c == '+' || c == '-') && (std::isdigit(static_cast<unsigned char>(text[k - 1])) || text[k - 1] == '.'))
            text.insert(k, 1, 'E'), ++k;
    }
    // Only decimal notation: no hexadecimal, infinities or NaN words.
    for (char c : text)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '+' || c == '-' || c == 'E' || c == 'e'))
            return false;
    char* end = nullptr;
    // strtod sets errno on failure but does not clear it, so an old ERANGE would refuse a good
    // number.
    errno = 0;
    // `value` is written before the checks below, so it may have changed even when the result is
    // false.
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && end != text.c_str() && errno != ERANGE;
}

bool parse_integer(std::string_view word, int& value) {
    if (word.empty() || word.size() > 20) return false;
    const std::string text(word);
    char* end = nullptr;
    errno = 0;
    // Parsing in the wider type lets 3000000000 be seen as out of range for an int instead of
    // wrapping.
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (end != text.c_str() + text.size() || errno == ERANGE || parsed > std::numeric_limits<int>::max() ||
        parsed < std::numeric_limits<int>::min())
        return false;
    // strtoll skips leading white space, which a quoted word such as ' 12' can hold; this loop
    // refuses it.
    for (char c : text)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-')) return false;
    value = static_cast<int>(parsed);
    return true;
}

std::vector<double> read_reals(TextInput& input, std::size_t count, std::string_view expected) {
    return read_numbers<double>(input, count, expected, parse_real);
}

std::vector<int> read_integers(TextInput& input, std::size_t count, std::string_view expected) {
    return read_numbers<int>(input, count, expected, parse_integer);
}

std::string read_text_line(TextInput& input, std::size_t width, std::string_view expected) {
    std::string line = input.read_line(expected);
    line.resize(width, ' ');
    return line;
}

}  // namespace tavo

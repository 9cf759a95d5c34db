// Fixed-column record layouts: one engine for every record the program writes
// or reads back.
//
// The notation, read left to right and separated by commas:
//   nX       n blanks                      "text"  the literal as written
//   Iw       integer right-aligned in w     Iw.m    ... with at least m digits
//   Fw.d     fixed point, d decimals        Ew.d    exponent form 0.12E+04
//   Aw / A   text of w characters (or the text's own width)
//   /        end the current line and start a new one
//   k(...)   the group repeated k times     kI4     the item repeated k times
// A number that does not fit its field fills it with asterisks. When values
// remain after the last item, a new line starts and the layout resumes at its
// last top-level group (or at its start), as Fortran formats do.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavo {

class TextInput;

// One value handed to a layout: an integer, a real or a text.
class FieldValue {
public:
    FieldValue(int value) : value_(static_cast<long long>(value)) {}
    FieldValue(long long value) : value_(value) {}
    FieldValue(float value) : value_(static_cast<double>(value)) {}
    FieldValue(double value) : value_(value) {}
    FieldValue(std::string_view value) : value_(value) {}
    FieldValue(const char* value) : value_(std::string_view(value)) {}
    FieldValue(const std::string& value) : value_(std::string_view(value)) {}

    const std::variant<long long, double, std::string_view>& get() const { return value_; }

private:
    std::variant<long long, double, std::string_view> value_;
};

// One field read back from a record: its number (0 for a text field) and its
// columns as text.
struct ReadField {
    double number = 0.0;
    std::string text;
    bool is_number = true;  // false for a numeric field that does not hold a number (asterisks)
};

// How a numeric field that does not hold a number is taken when reading.
enum class UnreadableField {
    error,   // a read error naming the file and the line
    marked,  // kept with is_number false, for the caller to replace
};

class Layout {
public:
    // Parses the notation once; throws std::invalid_argument on a malformed one.
    explicit Layout(std::string_view notation);

    // The lines the values produce, without line terminators.
    std::vector<std::string> format(std::span<const FieldValue> values) const;
    std::vector<std::string> format(std::initializer_list<FieldValue> values) const {
        return format(std::span<const FieldValue>(values.begin(), values.size()));
    }

    // Reads `count` fields from the next lines of `input` (by default one
    // pass over the layout's data items). Blanks inside a numeric field are
    // ignored, an all-blank field reads as 0, a number without a decimal
    // point takes the decimals of its descriptor; anything else is a read
    // error naming the file and the line.
    std::vector<ReadField> read(TextInput& input, std::size_t count = 0,
                                UnreadableField unreadable = UnreadableField::error) const;

    // Number of data items (I, F, E, A) in one pass over the layout.
    std::size_t data_items() const { return data_items_; }

    const std::string& notation() const { return notation_; }

    enum class Kind { blanks, literal, integer, fixed, exponent, text, new_line };
    struct Item {
        Kind kind = Kind::blanks;
        int width = 0;     // columns (for A without a width: -1, the text's own)
        int decimals = 0;  // d of Fw.d and Ew.d, m of Iw.m (1 for Iw)
        std::string literal;
    };

private:
    std::string notation_;
    std::vector<Item> items_;  // repeat counts expanded
    std::size_t resume_at_ = 0;
    std::size_t data_items_ = 0;
};

// Formatting of single fields, shared with the free-format writer.
std::string format_integer(long long value, int width, int min_digits = 1);
std::string format_fixed(double value, int width, int decimals);
std::string format_exponent(double value, int width, int decimals);

}  // namespace tavo

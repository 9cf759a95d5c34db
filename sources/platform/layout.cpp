/*
 * Compiles a Fortran-style format notation into a flat list of items, then uses it to write values
 * into fixed columns or to read them back. The constructor runs Parser once, which expands repeat
 * counts and notes where later passes begin; format and read leave the Layout unchanged. Both walk
 * the items, one value for each data item, and when the items run out before the values they start
 * a new line and go on from resume_at_. A malformed notation raises invalid_argument and a misused
 * layout logic_error, while unreadable input goes to TextInput::fail unless the caller wants it
 * marked.
 */
#include "platform/layout.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/free_format.h"
#include "platform/text_file.h"

namespace tavo {

namespace {

// `width` must not be negative: the cast would turn it into a huge length.
std::string asterisks(int width) { return std::string(static_cast<std::size_t>(width), '*'); }

// The result has exactly `width` characters, which keeps the following columns in place. A text
// that is too long becomes asterisks instead of being cut, since a cut number would read as
// another number.
std::string right_aligned(const std::string& text, int width) {
    if (static_cast<int>(text.size()) > width) return asterisks(width);
    return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

// NaN and infinities as a Fortran runtime writes them, right-aligned.
std::string non_finite(double value, int width) {
    if (std::isnan(value)) return right_aligned("NaN", width);
    const bool negative = value < 0;
    // The long spelling needs 9 columns with its sign and 8 without. A field too narrow even for
    // the short one gets asterisks from right_aligned.
    if (negative) return right_aligned(width >= 9 ? "-Infinity" : "-Inf", width);
    return right_aligned(width >= 8 ? "Infinity" : "Inf", width);
}

Layout::Item item_of(Layout::Kind kind) {
    Layout::Item item;
    item.kind = kind;
    return item;
}

// Recursive-descent parser of the notation; repeat counts are expanded.
// Nested counts multiply ("9999(9999(I1))"), so the expansion is bounded,
// and so are the columns of one pass, which reading holds in memory.
constexpr std::size_t max_expanded_items = 100000;
constexpr std::size_t max_pass_columns = 1000000;

// Reads one notation, once. position_ is the shared cursor: parse_item leaves it just past its
// item, parse_list on the closing parenthesis or the end that stopped it. text_ is a view, so the
// notation must outlive the parser.
class Parser {
public:
    explicit Parser(std::string_view notation) : text_(notation) {}

    // `resume_at` is set just when the top level holds a group; without one it keeps the caller's
    // value.
    void parse(std::vector<Layout::Item>& items, std::size_t& resume_at) {
        parse_list(items, /*top_level=*/true, resume_at);
        skip_separators();
        // parse_list also stops at a ')', so one without its '(' is caught here.
        if (position_ != text_.size()) fail("unexpected character");
    }

private:
    [[noreturn]] void fail(const char* what) const {
        // Columns are counted from 1, and position_ should stand on the offending character when
        // this is called.
        throw std::invalid_argument(std::string("layout \"") + std::string(text_) + "\": " + what +
                                    " at column " + std::to_string(position_ + 1));
    }

    void skip_blanks() {
        while (position_ < text_.size() && text_[position_] == ' ') ++position_;
    }
    void skip_separators() {
        while (position_ < text_.size() && (text_[position_] == ' ' || text_[position_] == ','))
            ++position_;
    }
    bool at_digit() const {
        return position_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[position_]));
    }
    int number() {
        if (!at_digit()) fail("a number is expected");
        int value = 0;
        while (at_digit()) {
            value = value * 10 + (text_[position_] - '0');
            // Checked after each digit, so the int cannot overflow: the largest value formed is
            // 1000009.
            if (value > 100000) fail("number too large");
            ++position_;
        }
        return value;
    }

    // Appends items until a ')' or the end of the text, and leaves that character to the caller,
    // who knows whether a group is open. It calls itself for each group.
    void parse_list(std::vector<Layout::Item>& items, bool top_level, std::size_t& resume_at) {
        for (;;) {
            skip_separators();
            if (position_ >= text_.size() || text_[position_] == ')') return;
            // Slashes separate items as commas do.
            if (text_[position_] == '/') {
                items.push_back(item_of(Layout::Kind::new_line));
                ++position_;
                continue;
            }
            int repeat = 1;
            bool counted = false;
            if (at_digit()) {
                repeat = number();
                counted = true;
                // Blanks may stand between a count and its item, but a comma may not: "3 I5" is
                // three items, "3,I5" an error.
                skip_blanks();
            }
            if (position_ >= text_.size()) fail("an item is expected");
            const char c = text_[position_];
            if (c == '(') {
                ++position_;
                // The group is collected apart so that it can be copied `repeat` times. The resume
                // point of a nested group is thrown away, as just top-level groups matter for it.
                std::vector<Layout::Item> group;
                std::size_t unused = 0;
                parse_list(group, false, unused);
                if (position_ >= text_.size() || text_[position_] != ')') fail("missing )");
                ++position_;
                // Each top-level group overwrites this, so the last one wins. In "I5,2(F6.2,F7.3)"
                // it becomes 1: later passes skip I5 and start at the group, with its repeat count
                // applied.
                if (top_level) resume_at = items.size();
                // The size is checked before the copies are made, so a huge expansion fails
                // without taking its memory.
                expand(items, group.size() * static_cast<std::size_t>(repeat));
                for (int k = 0; k < repeat; ++k) items.insert(items.end(), group.begin(), group.end());
                continue;
            }
            // -1 tells parse_item that no count was written, which differs from a written 0.
            Layout::Item item = parse_item(counted ? repeat : -1);
            // nX takes its count as its width, not as a repeat.
            const int copies = (item.kind == Layout::Kind::blanks) ? 1 : repeat;
            expand(items, static_cast<std::size_t>(copies));
            for (int k = 0; k < copies; ++k) items.push_back(item);
        }
    }

    // Expands nothing itself: it checks that `added` more items stay within the limit.
    void expand(const std::vector<Layout::Item>& items, std::size_t added) const {
        if (items.size() + added > max_expanded_items) fail("too many items once the repeat counts are expanded");
    }

    Layout::Item parse_item(int count_before) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text_[position_])));
        if (c == '"' || c == '\'') return literal(text_[position_]);
        ++position_;
        Layout::Item item;
        switch (c) {
            case 'X':
                // Returns ahead of the zero-width check below, so "0X" is accepted and takes no
                // columns.
                item.kind = Layout::Kind::blanks;
                item.width = count_before < 0 ? 1 : count_before;
                return item;
            case 'I':
                item.kind = Layout::Kind::integer;
                item.width = number();
                // Iw is Iw.1: zero is written "0" (under Iw.0 it is all blanks).
                item.decimals = 1;
                if (position_ < text_.size() && text_[position_] == '.') {
                    ++position_;
                    // For an integer, `decimals` holds the least number of digits: 7 under I5.3 is
                    // written "  007".
                    item.decimals = number();
                }
                break;
            case 'F':
            case 'E':
                item.kind = c == 'F' ? Layout::Kind::fixed : Layout::Kind::exponent;
                item.width = number();
                if (position_ >= text_.size() || text_[position_] != '.') fail("missing .d");
                ++position_;
                item.decimals = number();
                break;
            case 'A':
                item.kind = Layout::Kind::text;
                // Width -1 marks an A without a number: the whole text when writing, the rest of
                // the line when reading.
                item.width = at_digit() ? number() : -1;
                break;
            default:
                // Steps back onto the unknown letter so that the message gives its column.
                --position_;
                fail("unknown item");
        }
        if (item.width == 0 && item.kind != Layout::Kind::text) fail("zero width");
        return item;
    }

    // A doubled quote inside the text stands for one: 'it''s' gives it's with width 4. That width
    // counts as columns to skip when reading.
    Layout::Item literal(char quote) {
        ++position_;
        Layout::Item item = item_of(Layout::Kind::literal);
        for (;;) {
            if (position_ >= text_.size()) fail("unterminated text");
            const char c = text_[position_++];
            if (c == quote) {
                if (position_ < text_.size() && text_[position_] == quote) {
                    item.literal += quote;
                    ++position_;
                    continue;
                }
                break;
            }
            item.literal += c;
        }
        item.width = static_cast<int>(item.literal.size());
        return item;
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

// The kinds that use up a value; the others just write or skip columns or change the line.
bool is_data(Layout::Kind kind) {
    return kind == Layout::Kind::integer || kind == Layout::Kind::fixed ||
           kind == Layout::Kind::exponent || kind == Layout::Kind::text;
}

// Reports a mismatch between the layout and the calling code, not bad input, hence logic_error.
[[noreturn]] void wrong_value(const Layout& layout, const char* what) {
    throw std::logic_error("layout \"" + layout.notation() + "\": " + what);
}

// A real item also takes an integer, but an integer item refuses a double instead of rounding it.
// The cases that end in wrong_value need no break because it does not return.
std::string format_value(const Layout& layout, const Layout::Item& item, const FieldValue& value) {
    const auto& v = value.get();
    switch (item.kind) {
        case Layout::Kind::integer:
            if (const auto* i = std::get_if<long long>(&v)) return format_integer(*i, item.width, item.decimals);
            wrong_value(layout, "an integer item received a value that is not an integer");
        case Layout::Kind::fixed:
        case Layout::Kind::exponent: {
            double number = 0;
            if (const auto* d = std::get_if<double>(&v)) number = *d;
            else if (const auto* i = std::get_if<long long>(&v)) number = static_cast<double>(*i);
            else wrong_value(layout, "a real item received a text");
            return item.kind == Layout::Kind::fixed ? format_fixed(number, item.width, item.decimals)
                                                    : format_exponent(number, item.width, item.decimals);
        }
        case Layout::Kind::text: {
            const auto* s = std::get_if<std::string_view>(&v);
            if (!s) wrong_value(layout, "a text item received a number");
            if (item.width < 0) return std::string(*s);
            const std::size_t width = static_cast<std::size_t>(item.width);
            // A long text keeps its left part and a short one moves to the right: under A5,
            // "abcdefg" gives "abcde" and "ab" gives "   ab".
            if (s->size() >= width) return std::string(s->substr(0, width));
            return std::string(width - s->size(), ' ') + std::string(*s);
        }
        default:
            wrong_value(layout, "not a data item");
    }
}

// Fortran rules of numeric input: blanks ignored, all blanks read as 0, no
// decimal point means the descriptor's decimals.
bool read_number(std::string_view columns, const Layout::Item& item, double& value) {
    // Blanks inside the field go as well, so "1 2" reads as 12.
    std::string packed;
    for (char c : columns)
        if (c != ' ' && c != '\t') packed += c;
    if (packed.empty()) {
        value = 0;
        return true;
    }
    if (item.kind == Layout::Kind::integer) {
        int integer = 0;
        if (!parse_integer(packed, integer)) return false;
        value = integer;
        return true;
    }
    // Checks the whole field; with a point in it, or with no decimals in the descriptor, this
    // value stands.
    if (!parse_real(packed, value)) return false;
    if (packed.find('.') == std::string::npos && item.decimals > 0) {
        // Without a decimal point the digits of the mantissa carry the
        // descriptor's decimals: "12345" in F6.2 reads 123.45, "12E2" 12.
        std::size_t exponent_start = packed.find_first_of("EeDdQq");
        // An exponent may be a bare sign, as in "12+3". The search starts at 1 so that the sign of
        // the mantissa is not taken for it.
        if (exponent_start == std::string::npos) exponent_start = packed.find_first_of("+-", 1);
        double mantissa = 0;
        if (!parse_real(packed.substr(0, exponent_start), mantissa)) return false;
        double exponent = 0;
        if (exponent_start != std::string::npos) {
            std::size_t digits = exponent_start;
            // Steps over the letter, if there is one, so that "E+3" and "+3" both leave "+3" to
            // parse.
            if (std::isalpha(static_cast<unsigned char>(packed[digits]))) ++digits;
            if (!parse_real(packed.substr(digits), exponent)) return false;
        }
        value = mantissa * std::pow(10.0, exponent - item.decimals);
    }
    return true;
}

}  // namespace

std::string format_integer(long long value, int width, int min_digits) {
    // The magnitude in unsigned arithmetic, where the most negative value has one.
    const unsigned long long magnitude =
        value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    // Zero with no required digits is an empty text, which right_aligned turns into a blank field.
    std::string digits = value == 0 && min_digits == 0 ? std::string() : std::to_string(magnitude);
    // Zeros go in before the sign does, so -7 with three digits becomes "-007" and the sign does
    // not count as a digit.
    if (static_cast<int>(digits.size()) < min_digits)
        digits.insert(0, static_cast<std::size_t>(min_digits) - digits.size(), '0');
    if (value < 0) digits.insert(0, 1, '-');
    return right_aligned(digits, width);
}

std::string format_fixed(double value, int width, int decimals) {
    if (!std::isfinite(value)) return non_finite(value, width);
    char buffer[512];
    const double magnitude = std::fabs(value);
    // Larger values give asterisks whatever the width; below this limit at most 300 digits stand
    // before the point in the buffer.
    if (magnitude >= 1e300) return asterisks(width);
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, magnitude);
    std::string text = buffer;
    // printf leaves the point out when there are no decimals, but a Fortran F field keeps it: 3
    // under F5.0 is "   3.".
    if (decimals == 0) text += '.';
    // signbit also sees the sign of -0.0, and a small value keeps its sign when it rounds to zero:
    // -0.001 under F6.2 gives " -0.00".
    const std::string sign = std::signbit(value) ? "-" : "";
    // The leading zero of a value below 1 is dropped when the field is too narrow for it.
    if (static_cast<int>(sign.size() + text.size()) > width && text.size() > 1 && text[0] == '0' &&
        text[1] == '.')
        text.erase(0, 1);
    // The sign is kept apart until here so that the leading zero can be dropped behind it: -0.25
    // under F4.2 gives "-.25".
    return right_aligned(sign + text, width);
}

std::string format_exponent(double value, int width, int decimals) {
    if (!std::isfinite(value)) return non_finite(value, width);
    const std::string sign = std::signbit(value) ? "-" : "";
    const double magnitude = std::fabs(value);
    std::string mantissa;
    int exponent = 0;
    // Without decimals the mantissa would have no digits, and the precision of -1 passed below
    // would make printf use its default of six.
    if (decimals == 0) return asterisks(width);
    if (magnitude == 0) {
        // Zero keeps exponent 0, so under E10.3 it is written " 0.000E+00".
        mantissa = std::string(static_cast<std::size_t>(decimals), '0');
    } else {
        // d significant digits, correctly rounded: d.ddd e±x gives the mantissa 0.dddd.
        char buffer[64];
        // 1234 with four decimals prints as "1.234e+03", which gives mantissa 1234 and exponent 4:
        // 0.1234E+04. printf also handles a carry: 9.996 with three decimals prints as "1.00e+01"
        // and becomes 0.100E+02.
        std::snprintf(buffer, sizeof buffer, "%.*e", decimals - 1, magnitude);
        const std::string text = buffer;
        const std::size_t e = text.find('e');
        for (std::size_t k = 0; k < e; ++k)
            if (text[k] != '.') mantissa += text[k];
        // One is added because the point moves from behind the first digit to before it.
        exponent = std::atoi(text.c_str() + e + 1) + 1;
    }
    // A three-digit exponent drops the E to keep the same four characters: 1e120 with three
    // decimals is 0.100+121. parse_real reads that form back.
    char exponent_text[16];
    if (std::abs(exponent) <= 99)
        std::snprintf(exponent_text, sizeof exponent_text, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    else if (std::abs(exponent) <= 999)
        std::snprintf(exponent_text, sizeof exponent_text, "%c%03d", exponent < 0 ? '-' : '+', std::abs(exponent));
    else
        return asterisks(width);
    std::string text = "0." + mantissa + exponent_text;
    // Dropping the zero gains one column: -1234 under E9.3 is "-.123E+04". If that is still too
    // long, the field becomes asterisks.
    if (static_cast<int>(sign.size() + text.size()) > width) text.erase(0, 1);
    return right_aligned(sign + text, width);
}

Layout::Layout(std::string_view notation) : notation_(notation) {
    // Fills items_ and resume_at_ together; the counts below depend on the expanded list.
    Parser(notation).parse(items_, resume_at_);
    std::size_t columns = 0;
    for (const Item& item : items_) {
        if (is_data(item.kind)) ++data_items_;
        // An A without a number has width -1 and is left out, as its length is known only once
        // there is a text or a line.
        if (item.width > 0) columns += static_cast<std::size_t>(item.width);
    }
    if (columns > max_pass_columns)
        throw std::invalid_argument("layout \"" + notation_ + "\": more than " + std::to_string(max_pass_columns) +
                                    " columns in one pass");
}

std::vector<std::string> Layout::format(std::span<const FieldValue> values) const {
    // One line exists from the start, so the result is never empty, even without values.
    std::vector<std::string> lines(1);
    std::size_t next_value = 0;
    if (!values.empty() && data_items_ == 0) wrong_value(*this, "values given to a layout without data items");
    std::size_t start = 0;
    for (;;) {
        const std::size_t taken_before_pass = next_value;
        for (std::size_t k = start; k < items_.size(); ++k) {
            const Item& item = items_[k];
            switch (item.kind) {
                case Kind::blanks:
                    lines.back().append(static_cast<std::size_t>(item.width), ' ');
                    break;
                case Kind::literal:
                    lines.back() += item.literal;
                    break;
                case Kind::new_line:
                    lines.emplace_back();
                    break;
                default:
                    // Output stops at the first data item that has no value left, after the blanks
                    // and literals before it are written: "a=",I3,"b=",I3 with the single value 1
                    // gives "a=  1b=".
                    if (next_value == values.size()) return lines;
                    lines.back() += format_value(*this, item, values[next_value++]);
            }
        }
        // Checked before reversion, so values that end exactly with the items do not add an empty
        // line.
        if (next_value == values.size()) return lines;
        // Without this check a repeated part that holds no data items, as in I5,("x") with two
        // values, would add lines for ever.
        if (next_value == taken_before_pass) wrong_value(*this, "the reverted part of the layout takes no values");
        // Reversion starts a new line: I5,2(F6.2) with five values puts three on the first line
        // and two on the second, where the F6.2 fields begin at column 1.
        lines.emplace_back();
        start = resume_at_;
    }
}

std::vector<ReadField> Layout::read(TextInput& input, std::size_t count, UnreadableField unreadable) const {
    // A count of 0 asks for one pass: one field for each data item.
    if (count == 0) count = data_items_;
    std::vector<ReadField> fields;
    if (count == 0) {
        // A layout without data items still uses up a line, which lets it skip a heading.
        input.read_line("a record of layout " + notation_);
        return fields;
    }
    if (data_items_ == 0) wrong_value(*this, "reading a layout without data items");
    fields.reserve(count);
    std::string line = input.read_line("a record of layout " + notation_);
    std::size_t column = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t read_before_pass = fields.size();
        // The walk ends as soon as `count` fields are read, so a slash after the last wanted item
        // fetches no further line.
        for (std::size_t k = start; k < items_.size() && fields.size() < count; ++k) {
            const Item& item = items_[k];
            if (item.kind == Kind::new_line) {
                // Whatever is left of the current line is dropped.
                line = input.read_line("a record of layout " + notation_);
                column = 0;
                continue;
            }
            std::size_t width = static_cast<std::size_t>(item.width);
            // Replaces the huge number that the cast above makes of width -1. At or past the end
            // of the line the rest is 0 columns wide.
            if (item.kind == Kind::text && item.width < 0) width = line.size() > column ? line.size() - column : 0;
            // Lines may be shorter than the layout: substr would throw for a start past the end,
            // so missing columns count as empty, which reads as 0 for a number and as blanks for a
            // text.
            const std::string columns =
                column < line.size() ? line.substr(column, width) : std::string();
            // Blanks and literals move the column too; the characters standing there are not
            // compared with the literal.
            column += width;
            if (!is_data(item.kind)) continue;
            ReadField field;
            field.text = columns;
            field.text.resize(width, ' ');
            if (item.kind != Kind::text && !read_number(columns, item, field.number)) {
                field.is_number = false;
                field.number = 0;
                if (unreadable == UnreadableField::marked) {
                    // The marked field keeps its place in the result with number 0 and its text,
                    // so the fields after it do not shift.
                    fields.push_back(std::move(field));
                    continue;
                }
                // `column` is already past the field: an I5 after 10X has column 15 and width 5,
                // reported as columns 11-15.
                input.fail("a number in columns " + std::to_string(column - width + 1) + "-" +
                           std::to_string(column) + " (layout " + notation_ + "), found \"" + columns + "\"");
            }
            fields.push_back(std::move(field));
        }
        if (fields.size() == count) return fields;
        // Guards against an endless loop as in format; here it would use up the input line by
        // line.
        if (fields.size() == read_before_pass) wrong_value(*this, "the reverted part of the layout reads no values");
        // The next line is fetched only once more fields are known to be wanted, so a finished
        // read leaves it for the next caller.
        line = input.read_line("a record of layout " + notation_);
        column = 0;
        start = resume_at_;
    }
}

}  // namespace tavo

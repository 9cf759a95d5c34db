#include "orbits/two_line_elements.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

#include "platform/text_file.h"

namespace tavo {

namespace {

// One field of a line: its columns (1-based, inclusive, as the format
// publishes them) and what it holds, for the messages.
struct Field {
    int first;
    int last;
    const char* what;
};

// Reads the fields of one line that check_line has already accepted. It keeps views of the line
// and of its place, so both must outlive the reader. Every parsing method reports bad text through
// fail(), which throws, so no method returns a value for a field it could not read.
class LineReader {
public:
    LineReader(std::string_view line, std::string_view where, int number)
        : line_(line), where_(where), number_(number) {}

    [[noreturn]] void fail(const Field& field, std::string_view expected) const {
        throw InputError(std::string(where_) + ": expected " + std::string(expected) + " for the " + field.what +
                         " in columns " + std::to_string(field.first) + " to " + std::to_string(field.last) +
                         " of line " + std::to_string(number_) + ", found \"" + std::string(text(field)) + "\"");
    }

    std::string_view text(const Field& field) const {
        // Columns 19 to 20 become offset 18 and length 2.
        return line_.substr(static_cast<std::size_t>(field.first - 1),
                            static_cast<std::size_t>(field.last - field.first + 1));
    }

    // Removes spaces only, so a tab inside a field stays there and makes the number parsers refuse
    // it.
    std::string_view trimmed(const Field& field) const {
        std::string_view t = text(field);
        while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
        while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
        return t;
    }

    // A whole number without sign; blank reads as `blank` when one is allowed.
    int whole(const Field& field, bool blank_allowed = false) const {
        std::string_view t = trimmed(field);
        if (t.empty()) {
            if (blank_allowed) return 0;
            fail(field, "a whole number");
        }
        int value = 0;
        for (char c : t) {
            if (!std::isdigit(static_cast<unsigned char>(c))) fail(field, "a whole number");
            value = value * 10 + (c - '0');
        }
        return value;
    }

    // A decimal number such as "34.2682" or "-.00000084".
    double decimal(const Field& field) const {
        std::string_view t = trimmed(field);
        std::string_view digits = t;
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
        bool any_digit = false;
        int points = 0;
        for (char c : digits) {
            if (c == '.') {
                ++points;
            } else if (std::isdigit(static_cast<unsigned char>(c))) {
                any_digit = true;
            } else {
                fail(field, "a decimal number");
            }
        }
        if (!any_digit || points > 1) fail(field, "a decimal number");
        return std::stod(std::string(t));
    }

    // Digits after an implied "0." (the eccentricity).
    double implied_fraction(const Field& field) const {
        std::string_view t = text(field);
        double value = 0;
        double scale = 0.1;
        for (char c : t) {
            if (!std::isdigit(static_cast<unsigned char>(c))) fail(field, "digits after an implied decimal point");
            value += (c - '0') * scale;
            scale *= 0.1;
        }
        return value;
    }

    // The implied-decimal exponent form of 8 columns: a sign (blank, + or -),
    // five digits after an implied "0.", the exponent's sign and its digit:
    // " 12345-3" is 0.12345e-3.
    double implied_exponent(const Field& field) const {
        std::string_view t = text(field);
        const char* expected = "a sign, five digits, and a signed exponent digit (\" 12345-3\")";
        if (t.size() != 8) fail(field, expected);
        double sign = 1;
        if (t[0] == '-') {
            sign = -1;
        } else if (t[0] != ' ' && t[0] != '+') {
            fail(field, expected);
        }
        double mantissa = 0;
        double scale = 0.1;
        for (std::size_t i = 1; i < 6; ++i) {
            // Leading blanks stand for zeros in some writers' output.
            char c = t[i] == ' ' ? '0' : t[i];
            if (!std::isdigit(static_cast<unsigned char>(c))) fail(field, expected);
            mantissa += (c - '0') * scale;
            scale *= 0.1;
        }
        // A blank exponent sign counts as plus, so it is accepted here and leaves the exponent
        // positive below.
        if ((t[6] != '-' && t[6] != '+' && t[6] != ' ') || !std::isdigit(static_cast<unsigned char>(t[7]))) {
            fail(field, expected);
        }
        int exponent = t[7] - '0';
        if (t[6] == '-') exponent = -exponent;
        return sign * mantissa * std::pow(10.0, exponent);
    }

private:
    std::string_view line_;
    std::string_view where_;
    int number_;
};

// Five digits, or from 100000 on the "alpha-5" form: a letter for the
// ten-thousands from A = 10 to Z = 33 (I and O left out) and four digits.
int catalogue_number(const LineReader& line, const Field& field) {
    std::string_view text = line.text(field);
    char first = text[0];
    if (first < 'A' || first > 'Z') return line.whole(field);
    if (first == 'I' || first == 'O') line.fail(field, "five digits, or a letter other than I and O and four digits");
    // Each skipped letter lowers the ones after it by one: H is 17, J is 18, N is 22, P is 23 and
    // Z is 33. "A0000" is therefore 100000 and "Z9999" is 339999.
    int ten_thousands = 10 + (first - 'A') - (first > 'I' ? 1 : 0) - (first > 'O' ? 1 : 0);
    for (char c : text.substr(1)) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            line.fail(field, "five digits, or a letter other than I and O and four digits");
        }
    }
    return ten_thousands * 10000 + std::stoi(std::string(text.substr(1)));
}

// The length is tested first, because the tests after it read columns 1, 2 and 69 directly and
// LineReader later relies on the same 69 columns.
void check_line(std::string_view line, std::string_view where, char number, TleChecksum checksum) {
    if (line.size() < 69) {
        throw InputError(std::string(where) + ": expected line " + number + " of an element set in 69 columns, found " +
                         std::to_string(line.size()) + " columns");
    }
    if (line[0] != number || line[1] != ' ') {
        throw InputError(std::string(where) + ": expected the line number \"" + number + "\" in column 1 of line " +
                         number + " of an element set, found \"" + std::string(line.substr(0, 2)) + "\"");
    }
    if (checksum == TleChecksum::checked) {
        char written = line[68];
        int computed = tle_checksum(line);
        // The written character must be a digit before it is compared, so a blank checksum column
        // is an error whenever checking is on.
        if (!std::isdigit(static_cast<unsigned char>(written)) || written - '0' != computed) {
            throw InputError(std::string(where) + ": expected the checksum " + std::to_string(computed) +
                             " in column 69 of line " + number + ", found \"" + std::string(1, written) + "\"");
        }
    }
}

// Unlike LineReader::trimmed this removes tabs as well; it serves names and the test for blank
// lines. It returns a copy, which stays valid when the input line is replaced.
std::string trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return std::string(text);
}

}  // namespace

// Adds the digits of the first 68 columns, counts a minus as 1 and other characters as 0, and
// keeps the last digit of the sum. Column 69 is left out because it holds the checksum itself. "1
// 25544U" alone adds up to 21, which would give 1.
int tle_checksum(std::string_view line) {
    int sum = 0;
    for (char c : line.substr(0, 68)) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            sum += c - '0';
        } else if (c == '-') {
            sum += 1;
        }
    }
    return sum % 10;
}

// The day of the year starts at 1 on 1 January, so it is added to the date of the day before. For
// 2000, y is 1999, a is 19, b is -13 and december_31 is 2451543.5; day 1.5 then gives 2451545.0,
// noon on 1 January.
double TwoLineElements::epoch_julian_date() const {
    // Julian date of 0 January (31 December of the year before) at 0 h.
    int y = epoch_year - 1;
    int a = y / 100;
    int b = 2 - a + a / 4;  // Gregorian calendar
    // The term with 14 is 428 after rounding down: the 397 days the calendar formula gives for
    // December plus its day 31.
    double december_31 = std::floor(365.25 * (y + 4716)) + std::floor(30.6001 * (12 + 1 + 1)) + b - 1524.5;
    return december_31 + epoch_day;
}

TwoLineElements parse_two_line_elements(std::string_view line_1, std::string_view line_2, std::string_view where_1,
                                        std::string_view where_2, TleChecksum checksum) {
    check_line(line_1, where_1, '1', checksum);
    check_line(line_2, where_2, '2', checksum);
    LineReader one(line_1, where_1, 1);
    LineReader two(line_2, where_2, 2);
    TwoLineElements elements;

    elements.catalogue_number = catalogue_number(one, {3, 7, "catalogue number"});
    elements.classification = line_1[7];
    elements.international_designator = std::string(one.trimmed({10, 17, "international designator"}));
    Field year{19, 20, "epoch year"};
    // Needed because whole() would read a single digit with a blank beside it as a year.
    if (one.trimmed(year).size() != 2) one.fail(year, "two digits");
    int two_digit_year = one.whole(year);
    // The two digits cover 1957 to 2056: 57 is 1957, 99 is 1999, 00 is 2000 and 56 is 2056.
    elements.epoch_year = two_digit_year < 57 ? 2000 + two_digit_year : 1900 + two_digit_year;
    Field day{21, 32, "epoch day of the year"};
    elements.epoch_day = one.decimal(day);
    // The upper limit admits all of day 366, for example 366.99, whether or not the year is a leap
    // year.
    if (!(elements.epoch_day >= 1 && elements.epoch_day < 367)) one.fail(day, "a day of the year from 1 to below 367");
    elements.mean_motion_dot = one.decimal({34, 43, "first derivative of the mean motion"});
    elements.mean_motion_ddot = one.implied_exponent({45, 52, "second derivative of the mean motion"});
    elements.bstar = one.implied_exponent({54, 61, "drag term B*"});
    Field type{63, 63, "ephemeris type"};
    elements.ephemeris_type = one.whole(type, true);
    elements.element_set_number = one.whole({65, 68, "element set number"}, true);

    Field number_2{3, 7, "catalogue number"};
    int catalogue_2 = catalogue_number(two, number_2);
    // Guards against joining the lines of two different satellites, which could each pass their
    // own checks.
    if (catalogue_2 != elements.catalogue_number) {
        two.fail(number_2, "the catalogue number of line 1 (" + std::to_string(elements.catalogue_number) + ")");
    }
    Field inclination{9, 16, "inclination"};
    elements.inclination = two.decimal(inclination);
    if (!(elements.inclination >= 0 && elements.inclination <= 180)) two.fail(inclination, "degrees from 0 to 180");
    Field node{18, 25, "right ascension of the ascending node"};
    elements.right_ascension = two.decimal(node);
    if (!(elements.right_ascension >= 0 && elements.right_ascension <= 360)) two.fail(node, "degrees from 0 to 360");
    elements.eccentricity = two.implied_fraction({27, 33, "eccentricity"});
    Field perigee{35, 42, "argument of perigee"};
    elements.argument_of_perigee = two.decimal(perigee);
    if (!(elements.argument_of_perigee >= 0 && elements.argument_of_perigee <= 360)) {
        two.fail(perigee, "degrees from 0 to 360");
    }
    Field anomaly{44, 51, "mean anomaly"};
    elements.mean_anomaly = two.decimal(anomaly);
    if (!(elements.mean_anomaly >= 0 && elements.mean_anomaly <= 360)) two.fail(anomaly, "degrees from 0 to 360");
    Field motion{53, 63, "mean motion"};
    elements.mean_motion = two.decimal(motion);
    if (!(elements.mean_motion > 0)) two.fail(motion, "revolutions per day above 0");
    elements.revolution_number = two.whole({64, 68, "revolution number"}, true);
    return elements;
}

std::vector<TwoLineElements> read_two_line_elements(TextInput& input, TleChecksum checksum) {
    std::vector<TwoLineElements> sets;
    std::string name;
    std::string name_where;
    while (auto line = input.next_line()) {
        std::string_view text = *line;
        if (trim(text).empty() || text.front() == '#') continue;
        if (text.size() >= 2 && text[0] == '2' && text[1] == ' ') {
            input.fail("line 1 of an element set (\"1 ...\") before its line 2");
        }
        if (!(text.size() >= 2 && text[0] == '1' && text[1] == ' ')) {
            if (!name_where.empty()) {
                throw InputError(name_where + ": expected line 1 of an element set after the name line \"" + name +
                                 "\"");
            }
            name = trim(text);
            // Space-track's three-line form numbers the name line 0.
            if (name.starts_with("0 ")) name = trim(std::string_view(name).substr(2));
            name_where = input.where();
            continue;
        }
        std::string line_1 = *line;
        std::string where_1 = input.where();
        int first_line = input.line_number();
        auto next = input.next_line();
        if (!next || next->size() < 2 || (*next)[0] != '2' || (*next)[1] != ' ') {
            throw InputError(where_1 + ": expected line 2 of the element set (\"2 ...\") on the next line");
        }
        TwoLineElements elements = parse_two_line_elements(line_1, *next, where_1, input.where(), checksum);
        // The parser knows nothing of names or places, so both are filled in here. A set without a
        // name line gets an empty name.
        elements.name = name;
        elements.first_line = first_line;
        sets.push_back(std::move(elements));
        // Clearing both keeps the name from passing to a following set that has none, and ends the
        // wait that name_where marks.
        name.clear();
        name_where.clear();
    }
    if (!name_where.empty()) {
        throw InputError(name_where + ": expected line 1 of an element set after the name line \"" + name + "\"");
    }
    if (sets.empty()) {
        throw InputError(input.name() + ": expected element sets (lines \"1 ...\" and \"2 ...\"), found none");
    }
    return sets;
}

}  // namespace tavo

/*
 * Checks an engine for Fortran-style layouts, which writes values into lines of fixed columns and
 * reads such lines back. A Layout is parsed from its notation and then formats or reads. The
 * tables pair a notation with the exact lines or numbers expected, first for single fields and
 * then for rules that span fields and lines. When TAVO_GFORTRAN is defined, the last two tests
 * generate Fortran programs from tables, compile and run them, and compare their output with the
 * engine case by case; otherwise they are skipped.
 */
#include "platform/layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/free_format.h"
#include "platform/text_file.h"

namespace tavo {
namespace {

using Lines = std::vector<std::string>;

// Serves both the tables with hand-written lines and the comparison with gfortran, where the lines
// stay empty because the Fortran program supplies them.
struct FormatCase {
    const char* notation;
    std::vector<FieldValue> values;
    Lines lines;
};

// The layout is built from its notation for each case, so a notation that is refused throws here,
// before anything is compared.
void expect_lines(const FormatCase& c) {
    EXPECT_EQ(Layout(c.notation).format(c.values), c.lines) << "layout " << c.notation;
}

TEST(LayoutFormat, Integers) {
    // Numbers stand at the right of their field, and one that does not fit turns the whole field
    // into asterisks. In I5.3 the 3 is the least number of digits, so 7 becomes 007. The sign
    // needs a column besides those digits: -1 in I4.4 would take five, hence asterisks.
    const FormatCase cases[] = {
        {"I5", {42}, {"   42"}},
        {"I5", {-42}, {"  -42"}},
        {"I1", {0}, {"0"}},
        {"I3", {1234}, {"***"}},
        {"I3", {-100}, {"***"}},
        {"I5.3", {7}, {"  007"}},
        {"I5.3", {-7}, {" -007"}},
        {"I5.3", {12345}, {"12345"}},
        {"I4.4", {-1}, {"****"}},
        {"I12", {-9876543210LL}, {" -9876543210"}},
        {"I20", {std::numeric_limits<long long>::min()}, {"-9223372036854775808"}},
        // Iw.0 writes zero as blanks only.
        {"I3.0", {0}, {"   "}},
        {"I3.0", {5}, {"  5"}},
    };
    for (const FormatCase& c : cases) expect_lines(c);
}

TEST(LayoutFormat, FixedPoint) {
    // The value is rounded before its width is judged: 99.999 with two decimals is 100.00, which
    // fills F6.2 but is one character too long for F5.2.
    const FormatCase cases[] = {
        {"F8.3", {3.14159}, {"   3.142"}},
        {"F8.3", {-3.14159}, {"  -3.142"}},
        {"F5.2", {0.0}, {" 0.00"}},
        {"F5.0", {123.0}, {" 123."}},
        {"F5.2", {123.456}, {"*****"}},
        {"F6.2", {99.999}, {"100.00"}},
        {"F5.2", {99.999}, {"*****"}},
        {"F4.2", {0.5}, {"0.50"}},
        // Too narrow for the leading zero: it is dropped, not the digits.
        {"F3.2", {0.5}, {".50"}},
        {"F4.2", {-0.5}, {"-.50"}},
        {"F3.2", {-0.5}, {"***"}},
        {"F10.4", {1.0e-5}, {"    0.0000"}},
        {"F15.2", {1.0e10}, {" 10000000000.00"}},
        {"F7.2", {2.5f}, {"   2.50"}},
    };
    for (const FormatCase& c : cases) expect_lines(c);
}

TEST(LayoutFormat, ExponentFormHasItsMantissaBelowOne) {
    // Rounding can push the mantissa up to one, and then the exponent has to grow: 9.9996 is
    // 0.99996E+01, rounds to 1.000 at three digits and is written 0.100E+02. Since the mantissa
    // starts after the point, 1.0e-100 still has the two-digit exponent -99, while 1.0e-101 needs
    // three digits.
    const FormatCase cases[] = {
        {"E10.2", {1234.0}, {"  0.12E+04"}},
        {"E10.3", {0.0}, {" 0.000E+00"}},
        {"E10.3", {-1.0}, {"-0.100E+01"}},
        {"E10.3", {0.5}, {" 0.500E+00"}},
        {"E10.3", {1.5e-5}, {" 0.150E-04"}},
        {"E10.3", {9.9996}, {" 0.100E+02"}},
        {"E13.6", {150.0}, {" 0.150000E+03"}},
        // Without room for the leading zero it goes first; without room
        // for the sign either, the field is asterisks.
        {"E8.3", {1234.0}, {".123E+04"}},
        {"E9.3", {-1234.0}, {"-.123E+04"}},
        {"E8.3", {-1234.0}, {"********"}},
        {"E7.3", {1234.0}, {"*******"}},
        // A three-digit exponent takes the place of the letter.
        {"E11.4", {1.5e100}, {" 0.1500+101"}},
        {"E11.4", {1.0e-100}, {" 0.1000E-99"}},
        {"E11.4", {1.0e-101}, {" 0.1000-100"}},
    };
    for (const FormatCase& c : cases) expect_lines(c);
}

TEST(LayoutFormat, TextsLiteralsAndBlanks) {
    // A text shorter than its field is moved to the right, a longer one keeps its first
    // characters, and A without a width takes the text's own length. Inside a literal a doubled
    // quote stands for one.
    const FormatCase cases[] = {
        {"A5", {"ab"}, {"   ab"}},
        {"A3", {"abcdef"}, {"abc"}},
        {"A", {"as it is "}, {"as it is "}},
        {"\"x=\",I3,2X,\"y=\",F6.2", {5, 2.5}, {"x=  5  y=  2.50"}},
        {"F5.1,\"\xB0\"", {12.5}, {" 12.5\xB0"}},
        {"\"d'entree\",1X,\"say \"\"a\"\"\"", {}, {"d'entree say \"a\""}},
        // nX writes its blanks even at the end of a line.
        {"I2,3X", {1}, {" 1   "}},
        {"5X", {}, {"     "}},
    };
    for (const FormatCase& c : cases) expect_lines(c);
}

TEST(LayoutFormat, RepeatsGroupsAndNewLines) {
    // A slash ends the current line and starts another, and the line being built is written even
    // if it is empty; a lone slash therefore gives two empty lines. Repeating a group adds no
    // separator: 1:2:3 and 4:5:6 join to 1:2:34:5:6.
    const FormatCase cases[] = {
        {"3I3", {1, 2, 3}, {"  1  2  3"}},
        {"2(I2,\"-\"),I2", {1, 2, 3}, {" 1- 2- 3"}},
        {"2(I1,2(\":\",I1))", {1, 2, 3, 4, 5, 6}, {"1:2:34:5:6"}},
        {"I2,/,I2", {1, 2}, {" 1", " 2"}},
        {"/,I2", {5}, {"", " 5"}},
        {"/", {}, {"", ""}},
        {"I2,/", {7}, {" 7", ""}},
        {"/,/,5X,\"P = \",F7.3,\" dB\",/,/", {3.0}, {"", "", "     P =   3.000 dB", "", ""}},
    };
    for (const FormatCase& c : cases) expect_lines(c);
}

TEST(LayoutFormat, ValuesRunningOutEndTheLineBeforeTheNextDataItem) {
    // After the last value, literals and slashes are still carried out until an item would need
    // another value. In the first case " a" is written, the second I3 stops the line, and " b" is
    // left out.
    const FormatCase cases[] = {
        {"I3,\" a\",I3,\" b\"", {1}, {"  1 a"}},
        {"I3,\" end\"", {1}, {"  1 end"}},
        {"\"head\",I3", {}, {"head"}},
        {"I3,/,\"next\",I3", {1}, {"  1", "next"}},
    };
    for (const FormatCase& c : cases) expect_lines(c);
}

TEST(LayoutFormat, ReversionResumesAtTheLastTopLevelGroup) {
    // In the first case a full pass takes three values. The four left go through 2(1X,I2) alone,
    // two to a line, without the leading I3. In the second case the literals "t" and "|" stand
    // before the last group and so are not repeated.
    const FormatCase cases[] = {
        // The repeat count of the group holds on each new line.
        {"I3,2(1X,I2)", {1, 2, 3, 4, 5, 6, 7}, {"  1  2  3", "  4  5", "  6  7"}},
        {"\"t\",2(I2),\"|\",3(I1)", {1, 2, 3, 4, 5, 6, 7}, {"t 1 2|345", "67"}},
        // Without a group, the whole layout again.
        {"\"v\",I2,F5.1", {1, 2.0, 3, 4.0, 5}, {"v 1  2.0", "v 3  4.0", "v 5"}},
        {"4E16.8", {1.0, 2.0, 3.0, 4.0, 5.0},
         {"  0.10000000E+01  0.20000000E+01  0.30000000E+01  0.40000000E+01", "  0.50000000E+01"}},
    };
    for (const FormatCase& c : cases) expect_lines(c);
}

TEST(LayoutFormat, WrongValuesAndLayoutsAreRejected) {
    // A notation is refused when it is built, before any value is seen. These lack a width or
    // decimals, leave a bracket or a quote open, use an unknown letter or have a width of zero.
    EXPECT_THROW(Layout("I"), std::invalid_argument);
    EXPECT_THROW(Layout("F6"), std::invalid_argument);
    EXPECT_THROW(Layout("2(I3"), std::invalid_argument);
    EXPECT_THROW(Layout("\"open"), std::invalid_argument);
    EXPECT_THROW(Layout("Q4"), std::invalid_argument);
    EXPECT_THROW(Layout("I0"), std::invalid_argument);
    // Nested repeat counts multiply: refused before the expansion exhausts the memory.
    EXPECT_THROW(Layout("9999(9999(I1))"), std::invalid_argument);
    EXPECT_THROW(Layout("3(9999(9999X,9999I1))"), std::invalid_argument);
    // Wide fields within the item bound: reading one pass would hold 1.8e9 columns (found by fuzzing).
    EXPECT_THROW(Layout("9999(9I19999())"), std::invalid_argument);
    // The counterpart of the refusals above: 100 * 100 is 10000 items, which must still be
    // accepted, so the limit may not be set below that.
    EXPECT_EQ(Layout("100(100(I1))").data_items(), 10000u);
    // A value has to be of the kind its item writes: a real is not cut to fit I, and an integer is
    // not turned into text for A. Such a mismatch shows only when values are given, so it is
    // thrown by format and not by the constructor.
    EXPECT_THROW(Layout("I3").format({1.5}), std::logic_error);
    EXPECT_THROW(Layout("F5.1").format({"text"}), std::logic_error);
    EXPECT_THROW(Layout("A4").format({3}), std::logic_error);
    // Without a data item no pass could use up the value, and going round the layout again would
    // not end.
    EXPECT_THROW(Layout("\"only text\"").format({3}), std::logic_error);
    // A reverted group with nothing to take the remaining values.
    EXPECT_THROW(Layout("I3,2(1X)").format({1, 2}), std::logic_error);
}

TEST(LayoutFormat, ParsedOnceAndReusable) {
    // The layout is const and used twice, so a call may leave no position or value behind for the
    // next. In I2.2 the 2 is filled up to 02.
    const Layout layout{"I2,\":\",I2.2"};
    EXPECT_EQ(layout.data_items(), 2u);
    EXPECT_EQ(layout.format({1, 2}), Lines{" 1:02"});
    EXPECT_EQ(layout.format({3, 4}), Lines{" 3:04"});
}

// --- reading back -------------------------------------------------------

std::vector<ReadField> read_fields(const char* notation, std::string_view text, std::size_t count = 0) {
    // With a count of 0 the layout is gone through once and gives one field for each data item. A
    // larger count makes it go round again and read further lines.
    TextInput input = TextInput::from_text("records.txt", text);
    return Layout(notation).read(input, count);
}

// Keeps just the number of each field, so it suits layouts without A items.
std::vector<double> read_numbers(const char* notation, std::string_view text, std::size_t count = 0) {
    std::vector<double> numbers;
    for (const ReadField& field : read_fields(notation, text, count)) numbers.push_back(field.number);
    return numbers;
}

struct ReadCase {
    const char* notation;
    const char* record;
    std::vector<double> numbers;
};

TEST(LayoutRead, NumbersByTheRulesOfFixedColumns) {
    // The decimals of the layout apply only when the field has no point: " 12345" in F6.2 is
    // 123.45, but "  1.5 " stays 1.5. An exponent comes on top of that: "  12E2" is 0.12 * 100 =
    // 12, and "  12-1" is 0.12 / 10 = 0.012.
    const ReadCase cases[] = {
        {"I5", "   42", {42}},
        {"I5", "  -42", {-42}},
        {"I5", " 4 2 ", {42}},     // blanks inside a field are ignored
        {"I5", "     ", {0}},      // an all-blank field is 0
        {"I3,I3", "  1", {1, 0}},  // a short line reads as blank-padded
        {"2X,I3", "99 12", {12}},
        {"F6.2", "  1.5 ", {1.5}},
        {"F6.2", " 12345", {123.45}},  // no point: the descriptor's decimals
        {"F6.2", "  -125", {-1.25}},
        {"F6.2", "  12E2", {12.0}},
        {"F6.2", "  12-1", {0.012}},
        {"F6.0", "   150", {150.0}},
        {"E16.8", "  0.15000000E+03", {150.0}},
        {"E10.3", "  1.5D-2  ", {0.015}},
        {"E10.3", "      1234", {1.234}},
        {"E10.3", "   1.5+3  ", {1500.0}},
        {"I3,F5.1,E10.3", "  7 -2.5 0.100E+01", {7, -2.5, 1.0}},
    };
    for (const ReadCase& c : cases) {
        const std::vector<double> numbers = read_numbers(c.notation, c.record);
        // The counts must agree first, because the loop below uses the same index for both lists.
        ASSERT_EQ(numbers.size(), c.numbers.size()) << c.notation << " \"" << c.record << "\"";
        for (std::size_t k = 0; k < numbers.size(); ++k)
            EXPECT_DOUBLE_EQ(numbers[k], c.numbers[k]) << c.notation << " \"" << c.record << "\" field " << k + 1;
    }
}

TEST(LayoutRead, TextFieldsKeepTheirColumns) {
    // Columns 1 to 4 give "name", column 5 is skipped, and columns 6 to 8 give "x a" with the
    // blank between. A without a width takes what is left of the line.
    const auto fields = read_fields("A4,1X,A3,A", "name x ab rest of it");
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].text, "name");
    EXPECT_EQ(fields[1].text, "x a");
    EXPECT_EQ(fields[2].text, "b rest of it");
    // A line shorter than the field is filled with blanks on the right, so the text has the full
    // width of six.
    const auto short_line = read_fields("A6", "ab");
    EXPECT_EQ(short_line[0].text, "ab    ");
}

TEST(LayoutRead, GroupsSpanLinesThroughReversionAndSlashes) {
    // The layout has four items and six values are asked for, so it is used a second time on the
    // second line and stops after two fields.
    EXPECT_EQ(read_numbers("4E16.8", "  0.10000000E+01  0.20000000E+01  0.30000000E+01  0.40000000E+01\n"
                                     "  0.50000000E+01  0.60000000E+01\n",
                           6),
              (std::vector<double>{1, 2, 3, 4, 5, 6}));
    // The slash moves on to the next line and drops what was not read, here the 9.
    EXPECT_EQ(read_numbers("I2,/,I2", " 1 9\n 2\n"), (std::vector<double>{1, 2}));
    // Each read starts on a new line of the same input, so two reads leave the third line
    // untouched.
    TextInput input = TextInput::from_text("records.txt", " 1\n 2\n 3\n");
    const Layout one{"I2"};
    EXPECT_EQ(one.read(input)[0].number, 1);
    EXPECT_EQ(one.read(input)[0].number, 2);
    EXPECT_EQ(input.line_number(), 2);
}

TEST(LayoutRead, UnreadableFieldsCanBeMarkedInsteadOfFailing) {
    // The asterisks are what a field too narrow for its number looks like. When marked, such a
    // field counts as 0, keeps its text and has is_number false; it still takes its six columns,
    // so the field after it is read from the right place.
    TextInput input = TextInput::from_text("records.txt", "  7****** 2.5\n");
    const auto fields = Layout("I3,F6.1,F4.1").read(input, 0, UnreadableField::marked);
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_TRUE(fields[0].is_number);
    EXPECT_EQ(fields[0].number, 7);
    EXPECT_FALSE(fields[1].is_number);
    EXPECT_EQ(fields[1].number, 0);
    EXPECT_EQ(fields[1].text, "******");
    EXPECT_TRUE(fields[2].is_number);
    EXPECT_DOUBLE_EQ(fields[2].number, 2.5);
}

TEST(LayoutRead, ErrorsNameTheFileAndTheLine) {
    struct ErrorCase {
        const char* notation;
        const char* text;
        std::size_t count;
        const char* message_part;
    };
    // The part looked for differs from case to case: the line, the columns, the text found or the
    // end of the file. The last two run out of lines in different ways, one at a slash and one
    // when the layout is used again for the second value.
    const ErrorCase cases[] = {
        {"I3", "abc", 0, "records.txt, line 1"},
        {"I3", "1.5", 0, "columns 1-3"},
        {"F6.2,F6.2", "   1.0  x.5", 0, "columns 7-12"},
        {"I3", "  1\nabc", 2, "records.txt, line 2"},
        {"E10.3", "1.2.3E+01", 0, "found \"1.2.3E+01\""},
        {"I3,/,I3", "  1", 0, "end of file"},
        {"I3", "  1", 2, "records.txt, after line 1"},
    };
    for (const ErrorCase& c : cases) {
        try {
            read_fields(c.notation, c.text, c.count);
            // Reached only when the read succeeds, which would otherwise pass unnoticed, since the
            // check of the message stands in the catch block.
            ADD_FAILURE() << c.notation << " read \"" << c.text << "\" without an error";
        } catch (const InputError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message_part), std::string::npos)
                << "message \"" << error.what() << "\" lacks \"" << c.message_part << "\"";
        }
    }
}

// --- against a Fortran runtime ------------------------------------------

#ifdef TAVO_GFORTRAN
// Values and layouts written by our engine and by gfortran with the same
// FORMAT. None of these layouts ends a line with nX: gfortran drops blanks
// of X at the end of a record, whereas our nX always writes its n blanks (a
// deliberate difference, checked above).
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

const FormatCase fortran_cases[] = {
    {"I5", {42, -42, 0, 99999, 100000, -9999, -10000}, {}},
    {"I5.3", {7, -7, 1234, 0}, {}},
    {"I4.4", {-1, 12}, {}},
    {"I3.0", {0, 5}, {}},
    {"I1", {0, 9, 10}, {}},
    {"F8.3", {3.14159, -3.14159, 0.0, 0.0005, 0.00049, 1234.5678, 12345.678}, {}},
    {"F5.2", {0.125, 0.375, -0.001, 99.994, 99.996}, {}},
    {"F3.0", {2.5, 3.5, 0.4}, {}},
    {"F5.2", {-0.0, 0.0}, {}},
    {"E10.3", {-0.0}, {}},
    {"F4.2", {0.5, -0.5, 1.0}, {}},
    {"F3.2", {0.5, -0.5, 0.0}, {}},
    {"F15.2", {1.0e10, -1.0e12, 123456789.125}, {}},
    {"F10.4", {1.0e-5, -1.0e-5, 0.00005}, {}},
    {"F7.2", {2.5f, 0.1f, 1.1f, -273.15f}, {}},
    {"E12.4", {1234.5, 1234.56, 0.0, -1.0, 1.0e-5, 1.5e100, 1.0e-100, 1.0e-101, 9.99996}, {}},
    {"E10.3", {0.5, 1.0, 9.9996, 9.9994, 123456789.0, -0.001}, {}},
    {"E9.3", {1234.0, -1234.0}, {}},
    {"E8.3", {1234.0, -1234.0, 0.0}, {}},
    {"E15.8", {9.87654321e-3, -6.02214076e23, 1.0f / 3.0f}, {}},
    {"E16.8", {0.1f, 2.0e-7f, -45.678f}, {}},
    {"E13.6", {150.0, 1575.42e6, -0.5}, {}},
    {"F10.3", {not_a_number, infinity, -infinity}, {}},
    {"F8.2", {not_a_number, infinity, -infinity}, {}},
    {"F4.1", {not_a_number, infinity, -infinity}, {}},
    {"F2.0", {not_a_number, infinity, -infinity}, {}},
    {"E9.2", {not_a_number, infinity, -infinity}, {}},
    {"A5", {"ab", "abcdef", "12345"}, {}},
    {"A", {"own width", "x"}, {}},
    {"\"x=\",I3,2X,\"y=\",F6.2", {5, 2.5, -12, -0.125}, {}},
    {"F6.1,\" \xB0 \",A2", {45.25, "N"}, {}},
    {"\"d'entree : \",I2", {3}, {}},
    {"3I4", {1, 2, 3, 4, 5, 6, 7}, {}},
    {"2(I3,1X,F5.1)", {1, 1.5, 2, 2.5, 3, 3.5}, {}},
    {"I3,2(1X,I2)", {1, 2, 3, 4, 5, 6, 7}, {}},
    {"\"t\",2(I2),\"|\",3(I1)", {1, 2, 3, 4, 5, 6, 7}, {}},
    {"\"v\",I2,F5.1", {1, 2.0, 3, 4.0, 5}, {}},
    {"2(I1,2(\":\",I1))", {1, 2, 3, 4, 5, 6}, {}},
    {"I3,/,I3", {1, 2}, {}},
    {"/,I3", {5}, {}},
    {"I3,/", {7, 8}, {}},
    {"/,I3", {5, 6}, {}},
    {"I3,\" a\",I3,\" b\"", {1}, {}},
    {"I3,/,\"next\",I3", {1}, {}},
    {"1X,4E15.8", {1.0, -2.0e-3, 3.0e5, 0.0, 5.5}, {}},
    {"4E16.8", {1.0, 2.0, 3.0, 4.0, 5.0}, {}},
    {"5X,A32,A30,3X,\"(\",F6.2,\"%)\"", {"label", "duration", 12.345}, {}},
    {"3X,I4,\" h, \",I2,\" mn, \",F5.2,\" s\"", {1, 2, 5.5, 10000, 59, 59.999}, {}},
    {"/,/,5X,\"Transmitted power = \",F7.3,\" dB\",/,\"end\"", {13.0}, {}},
    {"I4,2X,F6.2,1X,F6.2,3X,2(F7.2,5X),F11.1", {2024, 12.5, -7.25, 1.0, 2.0, 123456.78}, {}},
};

// Fortran ends a text at an apostrophe and reads two of them as one, so d'entree is written as
// 'd''entree'. The double quotes of a layout's own literals pass through unchanged, as Fortran
// accepts them too.
std::string fortran_text(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c;
        if (c == '\'') quoted += '\'';
    }
    return quoted + "'";
}

std::string fortran_value(const FieldValue& value) {
    const auto& v = value.get();
    // The suffix _8 makes the constant a 64-bit integer in gfortran, the size of the long long it
    // comes from.
    if (const auto* i = std::get_if<long long>(&v)) return std::to_string(*i) + "_8";
    if (const auto* s = std::get_if<std::string_view>(&v)) return fortran_text(*s);
    const double number = std::get<double>(v);
    // NaN and the infinities have no Fortran constant, so they are built by a function. They must
    // be dealt with before the number is printed, as their printed text holds no 'e' to replace
    // further down.
    if (std::isnan(number)) return "ieee_value(0.0_8, ieee_quiet_nan)";
    if (std::isinf(number)) return number > 0 ? "ieee_value(0.0_8, ieee_positive_inf)" : "ieee_value(0.0_8, ieee_negative_inf)";
    // Seventeen digits give the same double back.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17e", number);
    std::string text = buffer;
    // In Fortran the letter D marks a double-precision constant. With E it would be read in single
    // precision, and digits would be lost before the FORMAT is even applied.
    text[text.find('e')] = 'D';
    return text;
}

// Separates the cases in the output, since their number of lines varies. No case may itself write
// a line that consists of just this text.
constexpr const char* case_end = "@@";

// A program that writes every case with its FORMAT, each followed by a line "@@".
std::string fortran_program() {
    std::ostringstream program;
    // The ieee_arithmetic module provides ieee_value and the names used for NaN and the infinities
    // in fortran_value.
    program << "program layouts\n  use, intrinsic :: ieee_arithmetic\n  implicit none\n";
    for (const FormatCase& c : fortran_cases) {
        // Fortran expects the format in brackets, which our notation leaves out. The whole is
        // passed as a quoted text, so apostrophes in its literals are doubled.
        program << "  write(*, " << fortran_text(std::string("(") + c.notation + ")") << ")";
        for (std::size_t k = 0; k < c.values.size(); ++k)
            program << (k == 0 ? " " : ", ") << fortran_value(c.values[k]);
        program << "\n  write(*, '(A)') '" << case_end << "'\n";
    }
    program << "end program layouts\n";
    return program.str();
}

// The single quotes keep a path with blanks together as one word for the shell; the path itself
// must not contain a single quote.
std::string quoted_path(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// Compiles and runs a Fortran program; its output lines.
Lines run_fortran(const std::string& name, const std::string& program_text) {
    const std::filesystem::path folder = std::filesystem::path(TAVO_TEST_WORK_DIR) / "layout_fortran";
    std::filesystem::create_directories(folder);
    const std::filesystem::path source = folder / (name + ".f90");
    const std::filesystem::path program = folder / name;
    const std::filesystem::path output = folder / (name + ".out");
    // The stream is a temporary that is closed at the end of this statement, so the source is
    // complete on disk before the compiler opens it.
    std::ofstream(source, std::ios::binary) << program_text;
    // Free-form Fortran lines are limited to 132 columns by default, and a generated write
    // statement with many values can be longer.
    const std::string compile = std::string("'") + TAVO_GFORTRAN + "' -ffree-line-length-none -o " +
                                quoted_path(program) + " " + quoted_path(source);
    // A failed compilation or run throws, which fails the test and shows the command, rather than
    // comparing with output that is absent or out of date.
    if (std::system(compile.c_str()) != 0) throw std::runtime_error("failed: " + compile);
    const std::string run = quoted_path(program) + " > " + quoted_path(output);
    if (std::system(run.c_str()) != 0) throw std::runtime_error("failed: " + run);
    TextInput written = TextInput::open(output.string());
    Lines lines;
    while (auto line = written.next_line()) lines.push_back(*line);
    return lines;
}

// The output of one case: the lines up to the next "@@".
Lines next_case(const Lines& lines, std::size_t& next) {
    // The caller keeps `next` between calls, so cases must be taken in the order in which the
    // program wrote them.
    Lines case_lines;
    while (next < lines.size() && lines[next] != case_end) case_lines.push_back(lines[next++]);
    EXPECT_LT(next, lines.size()) << "the Fortran output ends early";
    // Steps over the marker. If the output ended early this moves past the end, and the bound in
    // the loop then gives empty cases for the calls that follow.
    ++next;
    return case_lines;
}
// Records read with the same FORMAT by our engine and by gfortran; `kinds`
// gives the Fortran variable of each data item: I (integer) or R (real).
struct FortranReadCase {
    const char* notation;
    const char* record;
    const char* kinds;
};

// No numbers are given here, as gfortran's own reading is the reference. Each kinds text needs one
// letter for each data item, in their order. Blanks occur inside the digits, as in " 1 2 3", and
// inside an exponent, as in "1.0E 2".
const FortranReadCase fortran_read_cases[] = {
    {"I5", "   42", "I"},
    {"I5", " 4 2 ", "I"},
    {"I5", "     ", "I"},
    {"I4", "  -0", "I"},
    {"I3,I3", "  1", "II"},
    {"2X,I3", "99 12", "I"},
    {"F6.2", " 12345", "R"},
    {"F6.2", "  -125", "R"},
    {"F6.2", " 1 2 3", "R"},
    {"F6.2", "  12E2", "R"},
    {"F6.2", "  12-1", "R"},
    {"F5.2", "1.5e3", "R"},
    {"F7.3", "  +1.25", "R"},
    {"F8.0", "   -0.5 ", "R"},
    {"F10.4", "  3.14159265", "R"},
    {"E6.3", "1.0E 2", "R"},
    {"E10.3", "      1234", "R"},
    {"E10.3", "   1.5+3  ", "R"},
    {"E10.3", "  1.5D-2  ", "R"},
    {"E10.3", "   15D2   ", "R"},
    {"E16.8", "  0.15000000E+03", "R"},
    {"I3,F5.1,E10.3", "  7 -2.5 0.100E+01", "IRR"},
    {"1X,4E15.8", "  0.12345678E+01-0.98765432E-03 0.10000000E+11", "RRRR"},
};

// Reads every record with its FORMAT and writes each value on a line of its
// own, integers as they are and reals with seventeen digits.
std::string fortran_read_program() {
    std::ostringstream program;
    // Assigning to the longer variable fills the record with blanks, so a short one such as "  1"
    // has blank columns for its second field. The sizes limit a case to 200 characters and 20 data
    // items.
    program << "program reads\n  implicit none\n  character(len=200) :: record\n"
            << "  integer(8) :: i(20)\n  real(8) :: r(20)\n";
    for (const FortranReadCase& c : fortran_read_cases) {
        program << "  record = " << fortran_text(c.record) << "\n  read(record, "
                << fortran_text(std::string("(") + c.notation + ")") << ")";
        const std::string kinds = c.kinds;
        // Item k goes into i(k) or r(k) according to its letter, with one numbering for both
        // arrays. For "IRR" these are i(1), r(2) and r(3), and the loop that writes them uses the
        // same indices.
        for (std::size_t k = 0; k < kinds.size(); ++k)
            program << (k == 0 ? " " : ", ") << (kinds[k] == 'I' ? "i(" : "r(") << k + 1 << ")";
        program << "\n";
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            if (kinds[k] == 'I') program << "  write(*, '(I0)') i(" << k + 1 << ")\n";
            else program << "  write(*, '(ES26.17E3)') r(" << k + 1 << ")\n";
        }
        program << "  write(*, '(A)') '" << case_end << "'\n";
    }
    program << "end program reads\n";
    return program.str();
}

#endif

TEST(LayoutAgainstFortran, SameLinesAsGfortranForTheSameFormats) {
#ifndef TAVO_GFORTRAN
    GTEST_SKIP() << "gfortran was not found when the tests were configured; comparison skipped";
#else
    // The program is generated from the same table in the same order as the loop below, which is
    // what lets one running index pair each case with its output.
    const Lines written = run_fortran("layout_writes", fortran_program());
    std::size_t next = 0;
    for (const FormatCase& c : fortran_cases)
        EXPECT_EQ(Layout(c.notation).format(c.values), next_case(written, next)) << "layout " << c.notation;
    // Nothing may be left over: extra lines would mean that the program wrote more than the table
    // accounts for.
    EXPECT_EQ(next, written.size());
#endif
}

TEST(LayoutAgainstFortran, SameNumbersAsGfortranReadsForTheSameFormats) {
#ifndef TAVO_GFORTRAN
    GTEST_SKIP() << "gfortran was not found when the tests were configured; comparison skipped";
#else
    const Lines written = run_fortran("layout_reads", fortran_read_program());
    std::size_t next = 0;
    for (const FortranReadCase& c : fortran_read_cases) {
        // Taken before the checks, so that the index moves past this case and its marker whatever
        // the engine reads.
        const Lines fortran_values = next_case(written, next);
        const std::vector<double> numbers = read_numbers(c.notation, c.record);
        ASSERT_EQ(numbers.size(), fortran_values.size()) << c.notation << " \"" << c.record << "\"";
        for (std::size_t k = 0; k < numbers.size(); ++k) {
            double fortran_number = 0;
            // split_words removes the blanks that pad the wide real format, and integers are
            // parsed as reals too, because the engine returns every number as a double. On an
            // empty line at(0) throws instead of reading past the end.
            ASSERT_TRUE(parse_real(split_words(fortran_values[k]).at(0), fortran_number)) << fortran_values[k];
            EXPECT_DOUBLE_EQ(numbers[k], fortran_number)
                << c.notation << " \"" << c.record << "\" field " << k + 1;
        }
    }
    EXPECT_EQ(next, written.size());
#endif
}

}  // namespace
}  // namespace tavo

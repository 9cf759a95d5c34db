/*
 * Checks free-format text in both directions: items joined into a line, and words, numbers and
 * whole lines taken back from an input held in memory. The readers move the position of the
 * TextInput they are given, so where a test calls several in a row, the order of the calls decides
 * which line is read. A group that ends partway through a line gives up the rest of that line.
 * Refusals are compared as complete messages, with error_of turning the exception into text.
 */
#include "platform/free_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavo {
namespace {

using Words = std::vector<std::string>;

// Only InputError becomes text; another exception passes through and fails the test. "no error" is
// returned when the action succeeds, so a comparison with an expected message then fails with a
// readable difference.
std::string error_of(const auto& action) {
    try {
        action();
    } catch (const InputError& error) {
        return error.what();
    }
    return "no error";
}

TEST(FreeFormatLine, OneBlankThenItemsSeparatedByBlanks) {
    EXPECT_EQ(free_format_line({}), "");
    EXPECT_EQ(free_format_line({"end of job"}), " end of job");
    EXPECT_EQ(free_format_line({"PRN", 12, -3}), " PRN 12 -3");
    // Reals keep seven significant digits; a float shows its own digits, not
    // those of its double widening.
    EXPECT_EQ(free_format_line({3.14159265358979}), " 3.141593");
    EXPECT_EQ(free_format_line({0.1f, 2.5f}), " 0.1 2.5");
    // With seven digits kept, a number of ten digits before the point goes to exponent form, and
    // its trailing zeros are dropped.
    EXPECT_EQ(free_format_line({1575.42e6}), " 1.57542e+09");
}

TEST(SplitWords, BlanksCommasTabsAndQuotes) {
    struct Case {
        const char* line;
        Words words;
    };
    // A comma with blanks on either side still separates once, as in "2, 3 ,4". Inside quotes a
    // doubled quote stands for one, and a missing closing quote lets the text run to the end of
    // the line.
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"1 2  3", {"1", "2", "3"}},
        {"1,2, 3 ,4", {"1", "2", "3", "4"}},
        {"a\tb", {"a", "b"}},
        {"'hello world' next", {"hello world", "next"}},
        {"\"two words\",x", {"two words", "x"}},
        {"'it''s'", {"it's"}},
        {"'unterminated text", {"unterminated text"}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_words(c.line), c.words) << '"' << c.line << '"';
}

TEST(ReadWords, GroupsSpanLinesAndDiscardTheRestOfTheLastLine) {
    TextInput input = TextInput::from_text("data.txt", "1 2\n\n3 4 5 ignored\n6 'a b' c\n");
    EXPECT_EQ(read_words(input, 4, "four values"), (Words{"1", "2", "3", "4"}));
    EXPECT_EQ(input.line_number(), 3);
    EXPECT_EQ(read_words(input, 2, "a value and a name"), (Words{"6", "a b"}));
    EXPECT_TRUE(input.at_end());
}

TEST(ReadNumbers, RealsAndIntegersFromWords) {
    // An exponent may be marked with E or D, or by its sign alone: 1.5+3 is 1500. The seven reals
    // use up the first line, which leaves the second to the integers.
    TextInput input = TextInput::from_text("data.txt", "1.5 2E3 -4, 1.5D2 .5 7. 1.5+3\n12 -7 +3\n");
    EXPECT_EQ(read_reals(input, 7, "seven reals"), (std::vector<double>{1.5, 2000, -4, 150, 0.5, 7, 1500}));
    EXPECT_EQ(read_integers(input, 3, "three integers"), (std::vector<int>{12, -7, 3}));
    // Reading one value also gives up the rest of its line, so the year is looked for on the
    // second line and not in "rest".
    TextInput single = TextInput::from_text("data.txt", "  0.150000E+03 rest\n 2024 rest\n");
    EXPECT_DOUBLE_EQ(read_real(single, "the altitude"), 150.0);
    EXPECT_EQ(read_integer(single, "the year"), 2024);
}

TEST(ParseNumbers, WholeWordOnly) {
    struct Case {
        const char* word;
        bool real_ok;
        bool integer_ok;
    };
    // Infinity, NaN and hexadecimal are refused although the C library's strtod takes them. 1e999
    // is beyond the range of a double; 12345678901 fits a double but not a 32-bit integer.
    const Case cases[] = {
        {"42", true, true},       {"-42", true, true},   {"+42", true, true},     {"4.5", true, false},
        {"1e3", true, false},     {"1.5d-2", true, false}, {"", false, false},    {"-", false, false},
        {"abc", false, false},    {"1.5.3", false, false}, {"1e", false, false},  {"inf", false, false},
        {"nan", false, false},    {"0x10", false, false}, {"1e999", false, false}, {"12345678901", true, false},
        {"4 2", false, false},    {"42x", false, false},
    };
    for (const Case& c : cases) {
        double real = 0;
        int integer = 0;
        EXPECT_EQ(parse_real(c.word, real), c.real_ok) << '"' << c.word << '"';
        EXPECT_EQ(parse_integer(c.word, integer), c.integer_ok) << '"' << c.word << '"';
    }
    double real = 0;
    ASSERT_TRUE(parse_real("-2.5D+1", real));
    EXPECT_DOUBLE_EQ(real, -25.0);
}

TEST(ReadNumbers, ErrorsNameTheFileTheLineAndWhatWasExpected) {
    EXPECT_EQ(error_of([] {
                  TextInput input = TextInput::from_text("data.txt", "1 2\n3 x 5\n");
                  read_reals(input, 4, "the station position");
              }),
              "data.txt, line 2: expected the station position, found \"x\"");
    EXPECT_EQ(error_of([] {
                  TextInput input = TextInput::from_text("data.txt", "12.5\n");
                  read_integer(input, "the year");
              }),
              "data.txt, line 1: expected the year, found \"12.5\"");
    // The line named is the one that holds the word, not the group's last.
    EXPECT_EQ(error_of([] {
                  TextInput input = TextInput::from_text("data.txt", "1 x\n3 4\n");
                  read_reals(input, 4, "four values");
              }),
              "data.txt, line 1: expected four values, found \"x\"");
    // The file ends inside a group.
    EXPECT_EQ(error_of([] {
                  // Three of the four values are there, so the message gives the last line read
                  // and says "after" it.
                  TextInput input = TextInput::from_text("data.txt", "1 2\n3\n");
                  read_reals(input, 4, "four flux values");
              }),
              "data.txt, after line 2: end of file, expected four flux values");
}

TEST(ReadTextLine, WholeLineCutOrPadded) {
    // Leading blanks count towards the width: two blanks and "GPS alma" make the ten characters.
    // What was cut off is not left for the next call, which starts at "short".
    TextInput input = TextInput::from_text("data.txt", "  GPS almanac.txt  \nshort\n");
    EXPECT_EQ(read_text_line(input, 10, "a file name"), "  GPS alma");
    EXPECT_EQ(read_text_line(input, 8, "a file name"), "short   ");
    EXPECT_EQ(error_of([&] { read_text_line(input, 8, "a station name"); }),
              "data.txt, after line 2: end of file, expected a station name");
}

}  // namespace
}  // namespace tavo

/*
 * Checks the reading of two-line element sets, from single fields up to whole files. Two valid
 * sets serve as the base, and many tests overwrite some columns of a copy, then write a new
 * checksum into column 69 so that the changed field is what the parser judges. Single sets go
 * through parse_two_line_elements, which takes the text naming each line's place for its messages.
 * Whole texts go through read_two_line_elements, which also handles names, comments and blank
 * lines. Faults must arrive as InputError, and where the message matters a part or the start of it
 * is compared.
 */
#include "orbits/two_line_elements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text_file.h"

namespace tavo {
namespace {

// Two sets of the verification file: the original SGP4 test orbit, and a
// Molniya with a negative B*.
const std::string line_1 = "1 88888U          80275.98708465  .00073094  13844-3  66816-4 0    87";
const std::string line_2 = "2 88888  72.8435 115.9689 0086731  52.6988 110.5714 16.05824518  1058";
const std::string molniya_1 = "1 21897U 92011A   06176.02341244 -.00001273  00000-0 -13525-3 0  3044";
// The revolution number fills its five columns here, so it follows the mean motion with no blank:
// 2.01269994, then 10488, then the checksum 0.
const std::string molniya_2 = "2 21897  62.1749 198.0096 7421690 253.0462  20.1561  2.01269994104880";

TEST(TwoLineElements, FieldsInTheUnitsOfTheFormat) {
    TwoLineElements e = parse_two_line_elements(line_1, line_2, "t.tle, line 1", "t.tle, line 2");
    EXPECT_EQ(e.catalogue_number, 88888);
    EXPECT_EQ(e.classification, 'U');
    EXPECT_EQ(e.international_designator, "");
    EXPECT_EQ(e.epoch_year, 1980);
    EXPECT_DOUBLE_EQ(e.epoch_day, 275.98708465);
    EXPECT_DOUBLE_EQ(e.mean_motion_dot, 0.00073094);
    // These fields have an implied decimal point before the digits and end in a signed power of
    // ten: 13844-3 is 0.13844e-3 and 66816-4 is 0.66816e-4.
    EXPECT_DOUBLE_EQ(e.mean_motion_ddot, 0.13844e-3);
    EXPECT_DOUBLE_EQ(e.bstar, 0.66816e-4);
    EXPECT_EQ(e.ephemeris_type, 0);
    EXPECT_EQ(e.element_set_number, 8);
    EXPECT_DOUBLE_EQ(e.inclination, 72.8435);
    EXPECT_DOUBLE_EQ(e.right_ascension, 115.9689);
    // Eccentricity is written without its decimal point: 0086731 means 0.0086731.
    EXPECT_DOUBLE_EQ(e.eccentricity, 0.0086731);
    EXPECT_DOUBLE_EQ(e.argument_of_perigee, 52.6988);
    EXPECT_DOUBLE_EQ(e.mean_anomaly, 110.5714);
    EXPECT_DOUBLE_EQ(e.mean_motion, 16.05824518);
    EXPECT_EQ(e.revolution_number, 105);

    TwoLineElements m = parse_two_line_elements(molniya_1, molniya_2, "t.tle, line 1", "t.tle, line 2");
    EXPECT_EQ(m.international_designator, "92011A");
    EXPECT_EQ(m.epoch_year, 2006);
    EXPECT_DOUBLE_EQ(m.mean_motion_dot, -0.00001273);
    EXPECT_DOUBLE_EQ(m.mean_motion_ddot, 0.0);
    // The leading minus belongs to the value and the second one to the exponent: -13525-3 is
    // -0.13525e-3.
    EXPECT_DOUBLE_EQ(m.bstar, -0.13525e-3);
    EXPECT_DOUBLE_EQ(m.eccentricity, 0.7421690);
    EXPECT_EQ(m.revolution_number, 10488);
}

TEST(TwoLineElements, EpochYearsAndJulianDate) {
    // Two-digit years 57 to 99 are of the 1900s, 00 to 56 of the 2000s.
    const struct {
        const char* year;
        int expected;
    } years[] = {{"57", 1957}, {"99", 1999}, {"00", 2000}, {"56", 2056}};
    for (const auto& y : years) {
        std::string one = line_1;
        one.replace(18, 2, y.year);
        // Column 69 is index 68. The checksum covers the columns before it, so the old digit still
        // standing there does not matter.
        one[68] = static_cast<char>('0' + tle_checksum(one));
        EXPECT_EQ(parse_two_line_elements(one, line_2, "a", "b").epoch_year, y.expected) << y.year;
    }
    // 2000, day 179.78495062 is 27 June 2000 18:50:19.73 UTC: 27 June 0 h is
    // JD 2451722.5 (J2000.0, 1 January 12 h, is 2451545.0; 178 days later).
    TwoLineElements e;
    e.epoch_year = 2000;
    e.epoch_day = 179.78495062;
    // Days count from 1, so day 1.0 is 1 January 0 h and day 179 adds 178 days. The tolerance of
    // 1e-9 days is about 86 microseconds, some two steps of a double at this size.
    EXPECT_NEAR(e.epoch_julian_date(), 2451545.0 - 0.5 + 178 + 0.78495062, 1e-9);
    e.epoch_year = 1980;
    e.epoch_day = 1.0;  // 1 January 1980 0 h
    EXPECT_NEAR(e.epoch_julian_date(), 2444239.5, 1e-9);
}

TEST(TwoLineElements, AlphaFiveCatalogueNumbers) {
    // A letter for the ten-thousands, I and O left out: A = 10, H = 17,
    // J = 18, N = 22, P = 23, Z = 33.
    const struct {
        const char* written;
        int number;
    } numbers[] = {{"A0000", 100000}, {"H9999", 179999}, {"J0001", 180001},
                   {"N1234", 221234}, {"P0000", 230000}, {"Z9999", 339999}};
    // Both lines carry the catalogue number and have to agree, so both are changed and both get
    // new checksums. N1234 gives 22 x 10000 + 1234 = 221234.
    for (const auto& n : numbers) {
        std::string one = line_1;
        std::string two = line_2;
        one.replace(2, 5, n.written);
        two.replace(2, 5, n.written);
        one[68] = static_cast<char>('0' + tle_checksum(one));
        two[68] = static_cast<char>('0' + tle_checksum(two));
        EXPECT_EQ(parse_two_line_elements(one, two, "a", "b").catalogue_number, n.number) << n.written;
    }
    for (const char* wrong : {"I0000", "O1234", "A12B4"}) {
        std::string one = line_1;
        one.replace(2, 5, wrong);
        // With the checksum made to hold, column 69 is not the reason for the refusal.
        one[68] = static_cast<char>('0' + tle_checksum(one));
        EXPECT_THROW(parse_two_line_elements(one, line_2, "a", "b"), InputError) << wrong;
    }
}

TEST(TwoLineElements, ChecksumCountsDigitsAndMinusSigns) {
    EXPECT_EQ(tle_checksum(line_1), 7);
    EXPECT_EQ(tle_checksum(molniya_1), 4);
    EXPECT_EQ(tle_checksum(molniya_2), 0);
    std::string wrong = line_2;
    // The true checksum of this line is 8. The same wrong line is refused by default and accepted
    // when the caller asks for no check.
    wrong[68] = '9';
    EXPECT_THROW(parse_two_line_elements(line_1, wrong, "a", "b"), InputError);
    EXPECT_NO_THROW(parse_two_line_elements(line_1, wrong, "a", "b", TleChecksum::not_checked));
}

// A malformed field is named with its columns and line, after the file and
// line of the text.
TEST(TwoLineElements, MalformedFieldsNamed) {
    // Some entries cannot be read as a number. Others are well formed but out of range, such as
    // day 400 or an inclination of 192.8435, and then the message names the allowed range.
    const struct {
        int line;           // 1 or 2
        int column;         // first column changed (1-based)
        const char* text;   // written there
        const char* named;  // expected in the message
    } cases[] = {
        {1, 3, "8x888", "catalogue number in columns 3 to 7 of line 1"},
        {1, 19, " 8", "epoch year in columns 19 to 20 of line 1"},
        {1, 21, "275.9870B465", "epoch day of the year in columns 21 to 32 of line 1"},
        {1, 21, "400.00000000", "a day of the year from 1 to below 367"},
        {1, 34, " .0007.094", "first derivative of the mean motion in columns 34 to 43"},
        {1, 45, " 13844/3", "second derivative of the mean motion in columns 45 to 52"},
        {1, 54, " 6681e-4", "drag term B* in columns 54 to 61 of line 1"},
        {1, 65, "  x8", "element set number in columns 65 to 68"},
        {2, 3, "88889", "the catalogue number of line 1 (88888)"},
        {2, 9, " 72,8435", "inclination in columns 9 to 16 of line 2"},
        {2, 9, "192.8435", "degrees from 0 to 180"},
        {2, 18, "115.96-9", "right ascension of the ascending node in columns 18 to 25"},
        {2, 27, "0.86731", "eccentricity in columns 27 to 33 of line 2"},
        {2, 35, "   .    ", "argument of perigee in columns 35 to 42"},
        {2, 44, "410.5714", "mean anomaly in columns 44 to 51"},
        {2, 53, " 0.00000000", "revolutions per day above 0"},
        {2, 64, " 1O5", "revolution number in columns 64 to 68"},
        {1, 1, "3", "the line number \"1\" in column 1 of line 1"},
    };
    for (const auto& c : cases) {
        std::string one = line_1;
        std::string two = line_2;
        // Just one line is changed and the other stays valid, so the message has to point at the
        // changed one.
        std::string& edited = c.line == 1 ? one : two;
        // The text overwrites as many characters as it has, so the line keeps its 69 columns and
        // later fields stay in place.
        edited.replace(static_cast<std::size_t>(c.column - 1), std::string(c.text).size(), c.text);
        // This must come after the edit: a stale checksum could be reported instead of the field.
        edited[68] = static_cast<char>('0' + tle_checksum(edited));
        try {
            parse_two_line_elements(one, two, "sats.tle, line 7", "sats.tle, line 8");
            ADD_FAILURE() << c.named << ": no error";
        } catch (const InputError& error) {
            std::string message = error.what();
            EXPECT_NE(message.find(c.named), std::string::npos) << message;
            // rfind with position 0 matches at the very start or not at all, so this asks whether
            // the message begins with the place given for the faulty line.
            EXPECT_EQ(message.rfind(c.line == 1 ? "sats.tle, line 7: " : "sats.tle, line 8: ", 0), 0u) << message;
        }
    }
    // The shortened line has no column 69 to write a checksum into, so it cannot go through the
    // loop above.
    try {
        parse_two_line_elements(line_1.substr(0, 60), line_2, "sats.tle, line 7", "sats.tle, line 8");
        ADD_FAILURE() << "short line: no error";
    } catch (const InputError& error) {
        EXPECT_NE(std::string(error.what()).find("sats.tle, line 7: expected line 1 of an element set in 69 columns"),
                  std::string::npos)
            << error.what();
    }
}

TEST(TwoLineElements, FileOfTwoAndThreeLineSets) {
    TextInput input = TextInput::from_text("sats.tle",
                                           "# two sets\n"
                                           "TEST SAT 88888  \n" +
                                               line_1 + "\n" + line_2 + "\n\n0 MOLNIYA 1-83\n" + molniya_1 + "\r\n" +
                                               molniya_2 + "\n");
    std::vector<TwoLineElements> sets = read_two_line_elements(input);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].name, "TEST SAT 88888");
    EXPECT_EQ(sets[0].first_line, 3);
    EXPECT_EQ(sets[0].catalogue_number, 88888);
    EXPECT_EQ(sets[1].name, "MOLNIYA 1-83");
    EXPECT_EQ(sets[1].first_line, 7);
    EXPECT_DOUBLE_EQ(sets[1].eccentricity, 0.7421690);
}

TEST(TwoLineElements, MalformedFilesNamed) {
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"", "sats.tle: expected element sets"},
        {"# only a comment\n", "sats.tle: expected element sets"},
        {"NAME\nOTHER NAME\n" + line_1 + "\n" + line_2 + "\n",
         "sats.tle, line 1: expected line 1 of an element set after the name line \"NAME\""},
        {line_1 + "\n" + line_2 + "\nLAST NAME\n", "sats.tle, line 3: expected line 1 of an element set after"},
        {line_1 + "\n\n" + line_2 + "\n", "sats.tle, line 1: expected line 2 of the element set"},
        {line_2 + "\n", "sats.tle, line 1: expected line 1 of an element set (\"1 ...\") before its line 2"},
        {"NAME\n" + line_1 + "\n" + line_2.substr(0, 40) + "\n",
         "sats.tle, line 3: expected line 2 of an element set in 69 columns"},
    };
    for (const auto& c : cases) {
        TextInput input = TextInput::from_text("sats.tle", c.text);
        try {
            read_two_line_elements(input);
            ADD_FAILURE() << c.message << ": no error";
        } catch (const InputError& error) {
            // The table holds the start of each message, so wording after it is free to differ.
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what() << "\nexpected: " << c.message;
        }
    }
}

}  // namespace
}  // namespace tavo

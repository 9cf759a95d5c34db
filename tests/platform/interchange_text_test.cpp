/*
 * Checks the conversions that turn values into text for exchange: numbers, character encoding, CSV
 * records and UTC instants. Most tests walk a table of inputs with the exact text expected, so a
 * changed digit, quote or line end shows as a mismatch. The test of number texts adds a round trip
 * over pseudo-random floats, since a table covers few magnitudes. A value that is not finite gives
 * empty text, and the CSV records write an empty field as nothing between its commas.
 */
#include "platform/interchange_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace tavo {
namespace {

TEST(ShortestText, ReadsBackToTheSameValueInFewDigits) {
    struct Case {
        double value;
        bool as_float;
        const char* text;
    };
    // as_float chooses the overload, and with it how many digits are needed: 0.1 is enough to find
    // the nearest float or double again. The table also holds the form on both sides of the change
    // to exponents: 0.00001 against 1.25e-07, and 1e15 in full against 2e+16.
    const Case cases[] = {
        {0.0, true, "0"},
        {-1234.5, true, "-1234.5"},
        {0.1, true, "0.1"},  // the float nearest 0.1, not its double widening 0.100000001490116
        {0.1, false, "0.1"},
        {18.508333, true, "18.508333"},
        {1575420000.0, true, "1575420000"},  // not the float's exact integer 1575420032
        {23093682.0, true, "23093682"},
        {-0.052445054, true, "-0.052445054"},
        {1.0 / 3.0, false, "0.3333333333333333"},
        {1e-5, true, "0.00001"},
        {1.25e-7, true, "1.25e-07"},
        {-2.5e-6, false, "-2.5e-06"},
        {1e15, false, "1000000000000000"},
        {2e16, false, "2e+16"},
        {-0.0, true, "-0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.as_float ? shortest_text(static_cast<float>(c.value)) : shortest_text(c.value), c.text) << c.value;

    // Every float of a sweep over many magnitudes reads back exactly.
    std::mt19937 generator(21);
    // The mantissa is scaled by a power of two, which changes the exponent and keeps its bits, so
    // the sweep reaches from tiny values to about 1e9 with full-length mantissas.
    std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-30, 30);
    for (int k = 0; k < 20000; ++k) {
        const float value = std::ldexp(mantissa(generator), exponent(generator));
        EXPECT_EQ(std::stof(shortest_text(value)), value) << shortest_text(value);
    }
}

TEST(ShortestText, NoTextForWhatIsNotANumber) {
    for (const double value :
         {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(shortest_text(value), "");
        // The cast to float keeps NaN and infinity as they are, so both overloads are checked with
        // the same three values.
        EXPECT_EQ(shortest_text(static_cast<float>(value)), "");
    }
}

TEST(Utf8Text, KeepsUtf8AndConvertsIso88591) {
    struct Case {
        std::string text, utf8;
    };
    // The choice is made for the text as a whole: it is kept if it is valid UTF-8, and otherwise
    // each byte from 0x80 up becomes two bytes. That is why the three bytes of the overlong form
    // turn into six.
    const Case cases[] = {
        {"Sao_Luis", "Sao_Luis"},
        {"S\xE3o Lu\xEDs", "S\xC3\xA3o Lu\xC3\xADs"},          // ISO-8859-1
        {"S\xC3\xA3o Lu\xC3\xADs", "S\xC3\xA3o Lu\xC3\xADs"},  // already UTF-8
        {"n\xB0", "n\xC2\xB0"},                                // the degree sign of the track titles
        {"\xC3", "\xC3\x83"},                                  // a lone lead byte is ISO-8859-1
        {"\xE0\x80\x80", "\xC3\xA0\xC2\x80\xC2\x80"},          // an overlong form is not UTF-8
    };
    for (const Case& c : cases) EXPECT_EQ(utf8_text(c.text), c.utf8) << c.text;
}

TEST(CsvRecord, QuotesOnlyWhatMustBeQuoted) {
    struct Case {
        std::vector<std::string> fields;
        const char* record;
    };
    // A comma, a quote, a line feed or a carriage return calls for quotes; a blank or an empty
    // field does not. Quotes inside a field are doubled. Every record ends with CR LF, even one
    // without fields.
    const Case cases[] = {
        {{}, "\r\n"},
        {{"a"}, "a\r\n"},
        {{"time_utc", "prn", "tec_tecu"}, "time_utc,prn,tec_tecu\r\n"},
        {{"", "1.5", ""}, ",1.5,\r\n"},
        {{"Sao Luis"}, "Sao Luis\r\n"},
        {{"a,b", "x"}, "\"a,b\",x\r\n"},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\"\r\n"},
        {{"two\nlines", "cr\r"}, "\"two\nlines\",\"cr\r\"\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(csv_record(c.fields), c.record);
}

TEST(UtcInstantText, CountsFromMidnightOfTheDateAcrossDaysMonthsAndYears) {
    struct Case {
        int year, month, day;
        double seconds;
        const char* text;
    };
    // The seconds are rounded before they are split into date and time, so the carry can go all
    // the way up: 59.6 seconds at 23:59 on 31 December gives midnight of 1 January. Negative
    // seconds lead back into the day before.
    const Case cases[] = {
        {2020, 1, 3, 0.0, "2020-01-03T00:00:00Z"},
        {2020, 1, 3, 18.5 * 3600 + 30, "2020-01-03T18:30:30Z"},
        {2020, 1, 3, 66629.9996, "2020-01-03T18:30:30Z"},  // a 32-bit time rounds to its second
        {2020, 1, 3, 86400.0, "2020-01-04T00:00:00Z"},
        {2020, 2, 28, 86400.0 + 3600, "2020-02-29T01:00:00Z"},  // leap year
        {2019, 2, 28, 86400.0 + 3600, "2019-03-01T01:00:00Z"},
        {2020, 12, 31, 23 * 3600 + 59 * 60 + 59.6, "2021-01-01T00:00:00Z"},
        {2001, 3, 19, -3600.0, "2001-03-18T23:00:00Z"},
        {2020, 1, 1, 7 * 86400.0 + 45, "2020-01-08T00:00:45Z"},
    };
    for (const Case& c : cases) EXPECT_EQ(utc_instant_text(c.year, c.month, c.day, c.seconds), c.text) << c.text;
    EXPECT_EQ(iso_date_text(2001, 3, 19), "2001-03-19");
}

}  // namespace
}  // namespace tavo

/*
 * Makes the texts for data exchange: number digits, UTF-8 strings, CSV records and UTC times. The
 * functions keep no state, and a caller combines them: csv_record quotes its fields but leaves
 * their encoding alone, so text of doubtful encoding goes through utf8_text first. Numbers are
 * taken apart into digits and exponent and put together again without an exponent where that stays
 * readable. Dates are computed on the calendar of std::chrono, and iso_date_text cuts its result
 * out of utc_instant_text.
 */
#include "platform/interchange_text.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace tavo {

namespace {

// The shortest digits that read back to `value` exactly (to_chars without a
// precision), written without an exponent from 1e-5 up to 1e15 and with one
// beyond: 1575420000 for the 32-bit carrier of L1, rather than its exact
// integer 1575420032 or 1.57542e+09.
template <typename Real>
std::string shortest(Real value) {
    // to_chars would write "nan" or "inf", which have no 'e' for the code below to find.
    if (!std::isfinite(value)) return {};
    char text[64];
    // The scientific form has one digit before the point and an 'e' after the digits, so both
    // parts can be picked out. The shortest form of a double fits easily in the buffer, hence no
    // error check.
    const char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
    const std::string_view scientific(text, static_cast<std::size_t>(end - text));
    const std::size_t e = scientific.find('e');
    const bool negative = scientific.front() == '-';
    std::string digits;
    for (const char c : scientific.substr(0, e))
        if (c >= '0' && c <= '9') digits += c;
    int exponent = 0;
    // from_chars accepts a minus sign but no plus sign, so a '+' is stepped over.
    std::from_chars(scientific.data() + e + (scientific[e + 1] == '+' ? 2 : 1), scientific.data() + scientific.size(),
                    exponent);
    if (exponent < -5 || exponent > 15) return std::string(scientific);
    const int count = static_cast<int>(digits.size());
    std::string fixed = negative ? "-" : "";
    if (exponent < 0) {
        // Digits "12" with exponent -4 get three zeros after the point: 0.00012.
        fixed += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else if (exponent + 1 >= count) {
        // Digits "157542" with exponent 9 need 10 places, so four zeros follow: 1575420000. Zero
        // has the digit "0" and exponent 0 and comes out as "0".
        fixed += digits + std::string(static_cast<std::size_t>(exponent + 1 - count), '0');
    } else {
        // Digits "12345" with exponent 2 split after the third: 123.45.
        fixed += digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
                 digits.substr(static_cast<std::size_t>(exponent + 1));
    }
    return fixed;
}

// Length of the UTF-8 sequence that starts at `text[0]`, or 0 when none does.
std::size_t utf8_sequence_length(std::string_view text) {
    // `text` must not be empty, since the lead byte is read unchecked; the loop in valid_utf8 sees
    // to that.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    if (lead < 0x80) return 1;
    // C0 and C1 are left out because they could start nothing but overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    else
        return 0;
    // A sequence cut off by the end of the text is refused before its missing bytes would be read.
    if (text.size() < length) return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((byte(k) & 0xC0) != 0x80) return 0;
    // Overlong forms, surrogates and code points beyond U+10FFFF are not UTF-8.
    if (lead == 0xE0 && byte(1) < 0xA0) return 0;
    if (lead == 0xED && byte(1) >= 0xA0) return 0;
    if (lead == 0xF0 && byte(1) < 0x90) return 0;
    if (lead == 0xF4 && byte(1) >= 0x90) return 0;
    return length;
}

bool valid_utf8(std::string_view text) {
    while (!text.empty()) {
        const std::size_t length = utf8_sequence_length(text);
        if (length == 0) return false;
        text.remove_prefix(length);
    }
    return true;
}

}  // namespace

std::string shortest_text(float value) { return shortest(value); }
std::string shortest_text(double value) { return shortest(value); }

std::string utf8_text(std::string_view text) {
    // The choice is made for the whole text: a single bad byte makes every byte count as
    // ISO-8859-1, including those that would form valid UTF-8 sequences.
    if (valid_utf8(text)) return std::string(text);
    std::string converted;
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x80) {
            converted += c;
        } else {
            // Codes 0x80 to 0xFF equal their Unicode code points and take two bytes: 0xE9 becomes
            // C3 A9.
            converted += static_cast<char>(0xC0 | (code >> 6));
            converted += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return converted;
}

std::string csv_record(std::span<const std::string> fields) {
    std::string record;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        if (k > 0) record += ',';
        const std::string& field = fields[k];
        if (field.find_first_of(",\"\r\n") == std::string::npos) {
            record += field;
            continue;
        }
        record += '"';
        for (const char c : field) {
            if (c == '"') record += '"';
            record += c;
        }
        record += '"';
    }
    record += "\r\n";
    return record;
}

std::string utc_instant_text(int year, int month, int day, double seconds) {
    using namespace std::chrono;
    // `month` must be 1 to 12. A day past the end of its month runs on into the next one.
    const sys_days date{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                        std::chrono::day{static_cast<unsigned>(day)}};
    // Rounding comes before the split into date and clock, so 86399.6 seconds give 00:00:00 of the
    // next day and never a second 60.
    const sys_seconds instant = date + std::chrono::seconds{std::llround(seconds)};
    // floor, unlike a cast, goes down for negative times too: -1 second gives 23:59:59 of the day
    // before, and the clock part stays within 0 to 24 h.
    const sys_days instant_day = floor<days>(instant);
    const year_month_day calendar{instant_day};
    const hh_mm_ss clock{instant - instant_day};
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lldZ", static_cast<int>(calendar.year()),
                  static_cast<unsigned>(calendar.month()), static_cast<unsigned>(calendar.day()),
                  static_cast<long long>(clock.hours().count()), static_cast<long long>(clock.minutes().count()),
                  static_cast<long long>(clock.seconds().count()));
    return text;
}

std::string iso_date_text(int year, int month, int day) {
    // The date fills the first ten characters as long as the year has no more than four.
    return utc_instant_text(year, month, day, 0.0).substr(0, 10);
}

}  // namespace tavo

// Texts of the interchange formats that scripts read (CSV records, NetCDF
// attributes): numbers that read back to the same value, UTF-8 text, ISO 8601
// instants.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tavo {

// The shortest decimal text that reads back to exactly `value` (the 32-bit
// value for a float, the 64-bit one for a double); empty for a value that is
// not a finite number, which a CSV reader takes as a missing value.
std::string shortest_text(float value);
std::string shortest_text(double value);

// `text` in UTF-8: kept as it is when it is valid UTF-8, otherwise read as
// ISO-8859-1, the encoding of the fixed-column files.
std::string utf8_text(std::string_view text);

// One CSV record (RFC 4180): the fields joined by commas, a field quoted when
// it holds a comma, a double quote or a line break (its quotes doubled),
// ended by CR LF.
std::string csv_record(std::span<const std::string> fields);

// The ISO 8601 UTC instant "YYYY-MM-DDThh:mm:ssZ" that lies `seconds` (any
// sign, rounded to the nearest second) after 0 h of the date year-month-day.
std::string utc_instant_text(int year, int month, int day, double seconds);

// The date "YYYY-MM-DD".
std::string iso_date_text(int year, int month, int day);

}  // namespace tavo

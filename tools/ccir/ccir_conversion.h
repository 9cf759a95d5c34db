// Conversion of the published CCIR numerical-map files into the layout the
// density model reads.
//
// The published files hold each month's 2858 coefficients (13 x 76 x 2 for
// foF2, then 9 x 49 x 2 for M(3000)F2) as 1X,4E15.8 records: a negative value
// has no blank before it and runs into the previous field, so they are read
// by columns. The program's files hold the same values, unchanged, as 4E16.8
// records.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/text_file.h"

namespace tavo {

// Coefficients in one monthly file: foF2 then M(3000)F2, both solar levels.
inline constexpr std::size_t ccir_coefficient_count = 13 * 76 * 2 + 9 * 49 * 2;

// Reads the coefficients of one published file; raises an InputError naming
// the file when it is short, malformed or holds anything after them.
std::vector<double> read_published_ccir(TextInput& input);

// The records of the program's file for these coefficients.
std::vector<std::string> ccir_records(const std::vector<double>& coefficients);

}  // namespace tavo

// The tables of tests/reference/: a '#' header line naming the columns, then
// one case a line of blank-separated numbers ("NaN" where the outside model
// gives no value).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tavo::testing {

struct ReferenceCase {
    int line = 0;              // line number in the table file
    std::string text;          // the line as written, to name the case
    std::vector<double> values;

    double operator[](std::size_t column) const { return values[column]; }
    // "table.txt:12 (0 45 201 2012.3 ...)", for failure messages.
    std::string name(const std::string& table) const { return table + ":" + std::to_string(line) + " (" + text + ")"; }
};

// The cases of tests/reference/`table`, each with exactly `columns` values.
// A missing file, a line of another width or a word that is not a number
// fails the calling test and returns what was read before it.
inline std::vector<ReferenceCase> read_reference_table(const std::string& table, std::size_t columns) {
    std::vector<ReferenceCase> cases;
    const std::string path = std::string(TAVO_SOURCE_DIR) + "/tests/reference/" + table;
    std::ifstream file(path);
    if (!file) {
        ADD_FAILURE() << "cannot open " << path;
        return cases;
    }
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        ReferenceCase entry;
        entry.line = number;
        entry.text = line;
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            char* end = nullptr;
            const double value = std::strtod(word.c_str(), &end);
            if (end == word.c_str() || *end != '\0') {
                ADD_FAILURE() << table << ":" << number << ": \"" << word << "\" is not a number";
                return cases;
            }
            entry.values.push_back(value);
        }
        if (entry.values.size() != columns) {
            ADD_FAILURE() << table << ":" << number << ": " << entry.values.size() << " values, expected " << columns;
            return cases;
        }
        cases.push_back(std::move(entry));
    }
    if (cases.empty()) ADD_FAILURE() << path << " holds no case";
    return cases;
}

// Difference of two angles (degrees) brought into [-180, 180).
inline double angle_difference_deg(double a, double b) {
    const double d = std::fmod(a - b, 360.0);
    if (d >= 180) return d - 360;
    if (d < -180) return d + 360;
    return d;
}

}  // namespace tavo::testing

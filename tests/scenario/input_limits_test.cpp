// The table of input limits: its rules as every face applies them, and its
// listing in the documentation.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include "scenario/input_limits.h"

namespace tavo {
namespace {

TEST(InputLimits, ValuesAreRefusedOutsideTheirRangeInTheTablesWords) {
    struct Case {
        const InputLimit* limit;
        double value;
        std::string fault;  // empty: taken
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases{
        {&flux_limit, 0, "solar flux F10.7 0 is outside 1 to 1000 (solar flux units)"},
        {&flux_limit, 50, ""},  // warned about and used as 65, not refused
        {&flux_limit, nan, "solar flux F10.7 nan is outside 1 to 1000 (solar flux units)"},
        {&latitude_limit, 90, ""},
        {&latitude_limit, -90.0001, "latitude -90.0001 is outside -90 to 90 (degrees)"},
        {&universal_time_limit, inf, "universal time inf is outside 0 to 24 (hours)"},
        {&universal_time_limit, -inf, "universal time -inf is outside 0 to 24 (hours)"},
        {&loop_order_limit, 1, "PLL order 1 is outside 2 to 9 (whole number)"},
        {&loop_order_limit, 2.5, "PLL order 2.5 is not a whole number from 2 to 9"},
        {&loop_order_limit, 9, ""},
        {&month_limit, 12, ""},
        {&month_limit, 0.5, "month 0.5 is outside 1 to 12 (whole number)"},
        {&carrier_limit, 99.99, "carrier frequency 99.99 is outside 100 to 100000 (MHz)"},
        {&station_altitude_limit, 1e300, "station altitude 1e+300 is outside -1000 to 50000 (m)"},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> fault = limit_fault(*c.limit, c.value);
        EXPECT_EQ(fault.value_or(""), c.fault) << c.limit->key << " " << c.value;
    }
}

// data.txt reads 32-bit reals: "0.01" read into one lies below the 64-bit
// 0.01 and must still be taken, as its bounds are compared in 32 bits.
TEST(InputLimits, A32BitValueIsComparedWithTheLimitsIn32Bits) {
    for (const InputLimit* limit : input_limits) {
        for (const double bound : {limit->low, limit->high}) {
            const float value = static_cast<float>(bound);
            EXPECT_EQ(limit_fault(*limit, value), std::nullopt) << limit->key << " at " << bound;
        }
    }
}

TEST(InputLimits, AFluxOutsideTheMapsIsUsedAtTheNearerBoundWithAWarning) {
    EXPECT_EQ(used_value(flux_limit, 50.0), 65.0);
    EXPECT_EQ(used_value(flux_limit, 250.0f), 193.0f);
    EXPECT_EQ(used_value(flux_limit, 120.0), 120.0);
    EXPECT_EQ(limit_warning(flux_limit, 120.0), std::nullopt);
    EXPECT_EQ(limit_warning(flux_limit, 250.0).value_or(""),
              "solar flux F10.7 250 is outside 65 to 193 (solar flux units), the span the models take: used as 193");
    // A row without a span of its own warns about nothing it takes.
    EXPECT_EQ(limit_warning(latitude_limit, 89.0), std::nullopt);
}

TEST(InputLimits, EveryRowIsListedOnceWithARangeAndAUnit) {
    std::set<std::string_view> keys;
    for (const InputLimit* limit : input_limits) {
        ASSERT_NE(limit, nullptr);
        EXPECT_TRUE(keys.insert(limit->key).second) << "twice: " << limit->key;
        EXPECT_LT(limit->low, limit->high) << limit->key;
        EXPECT_FALSE(limit->unit.empty()) << limit->key;
        EXPECT_FALSE(limit->why.empty()) << limit->key;
        if (limit->clamps()) {
            EXPECT_LE(limit->low, limit->used_low) << limit->key;
            EXPECT_GE(limit->high, limit->used_high) << limit->key;
        }
        EXPECT_EQ(input_limit(limit->key), limit);
    }
}

// The documentation lists the table as the program has it: regenerate the
// listing with `tavo-query limits` when a row changes.
TEST(InputLimits, TheDocumentationListsTheTable) {
    const std::string path = std::string(TAVO_SOURCE_DIR) + "/docs/input_limits.md";
    std::ifstream file(path);
    ASSERT_TRUE(file) << path;
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find(input_limits_markdown()), std::string::npos)
        << path << " does not hold the table as the program has it; it is:\n"
        << input_limits_markdown();
}

}  // namespace
}  // namespace tavo

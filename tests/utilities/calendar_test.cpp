// Dates of the Gregorian calendar and the leap seconds of GPS time.
#include "utilities/calendar.h"

#include <gtest/gtest.h>

#include <string>

namespace tavo {
namespace {

// The Gregorian calendar: which dates exist (century years are leap years
// only every 400 years), and the day numbers and weekdays of dates around
// the ends of February and of the 30- and 31-day months (the day numbers
// from 1 January 1970 and the weekdays as a calendar gives them).
TEST(Calendar, DatesThatExistTheirDayNumbersAndWeekdays) {
    struct Existing {
        CalendarDate date;
        bool exists;
    };
    for (const Existing& c : {Existing{{2000, 2, 29}, true}, Existing{{1900, 2, 29}, false},
                              Existing{{2100, 2, 29}, false}, Existing{{2024, 2, 29}, true},
                              Existing{{2023, 2, 29}, false}, Existing{{2021, 8, 31}, true},
                              Existing{{2021, 9, 31}, false}, Existing{{2021, 7, 31}, true},
                              Existing{{2021, 4, 31}, false}, Existing{{2021, 12, 31}, true},
                              Existing{{2021, 11, 31}, false}, Existing{{2021, 13, 1}, false}})
        EXPECT_EQ(is_calendar_date(c.date), c.exists)
            << c.date.day_of_month << " " << c.date.month << " " << c.date.year;
    struct Numbered {
        CalendarDate date;
        long long day_number;
        int weekday;  // 0 sunday
    };
    for (const Numbered& c : {Numbered{{1970, 1, 1}, 0, 4}, Numbered{{1980, 1, 6}, 3657, 0},
                              Numbered{{2000, 1, 1}, 10957, 6}, Numbered{{2000, 3, 1}, 11017, 3},
                              Numbered{{1900, 3, 1}, -25508, 4}, Numbered{{2100, 3, 1}, 47541, 1},
                              Numbered{{2024, 3, 1}, 19783, 5}, Numbered{{2021, 8, 31}, 18870, 2},
                              Numbered{{2021, 9, 1}, 18871, 3}}) {
        const std::string name = std::to_string(c.date.day_of_month) + " " + std::to_string(c.date.month) + " " +
                                 std::to_string(c.date.year);
        EXPECT_EQ(day_number(c.date), c.day_number) << name;
        EXPECT_EQ(weekday_of(c.date), c.weekday) << name;
        const CalendarDate back = date_after({1970, 1, 1}, c.day_number);
        EXPECT_TRUE(back.year == c.date.year && back.month == c.date.month && back.day_of_month == c.date.day_of_month)
            << name << ": " << back.day_of_month << " " << back.month << " " << back.year;
    }
}

// GPS time less UTC from the IERS table of leap seconds: 0 in 1980, one
// more at 0 h UTC of each insertion date, 18 from 1 January 2017 on.
TEST(LeapSeconds, GpsTimeLessUtcAtAnInstantOfGpsTime) {
    struct Case {
        CalendarDate date;
        double seconds_of_day;  // GPS time
        int leap_seconds;
    };
    for (const Case& c : {Case{{1980, 1, 6}, 0, 0}, Case{{1981, 6, 30}, 86399, 0}, Case{{1981, 7, 1}, 1, 1},
                          Case{{1988, 1, 1}, 12 * 3600, 5}, Case{{1999, 8, 22}, 0, 13}, Case{{2005, 12, 31}, 86399, 13},
                          Case{{2006, 1, 1}, 14, 14}, Case{{2008, 12, 31}, 0, 14}, Case{{2009, 1, 1}, 15, 15},
                          Case{{2016, 12, 31}, 86399, 17}, Case{{2017, 1, 1}, 16, 17}, Case{{2017, 1, 1}, 18, 18},
                          Case{{2020, 1, 3}, 71808, 18}, Case{{2026, 12, 20}, 0, 18}})
        EXPECT_EQ(gps_leap_seconds(c.date, c.seconds_of_day), c.leap_seconds)
            << c.date.day_of_month << " " << c.date.month << " " << c.date.year << " " << c.seconds_of_day << " s";
}

}  // namespace
}  // namespace tavo

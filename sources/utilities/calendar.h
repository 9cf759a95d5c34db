// Dates of the Gregorian calendar, for time spans that cross midnight and
// last several days.
#pragma once

namespace tavo {

struct CalendarDate {
    int year = 0;
    int month = 0;         // 1 .. 12
    int day_of_month = 0;  // 1 .. 31

    bool operator==(const CalendarDate&) const = default;
};

// Days in `month` (1 .. 12) of `year`.
int days_in_month(int year, int month);

// A date that exists (years 1 to 9999).
bool is_calendar_date(const CalendarDate& date);

// Days from 1 January 1970 to `date` (negative before).
long long day_number(const CalendarDate& date);

// The date `days` days after `date` (before when negative).
CalendarDate date_after(const CalendarDate& date, long long days);

// Weekday of `date`: 0 sunday .. 6 saturday.
int weekday_of(const CalendarDate& date);

// GPS time less UTC (s) at the GPS-time instant `gps_seconds_of_day` (s)
// of `gps_date`: the leap seconds inserted into UTC since 6 January 1980
// (0 before the first, on 1 July 1981).
int gps_leap_seconds(const CalendarDate& gps_date, double gps_seconds_of_day);

}  // namespace tavo

/*
 * Converts between calendar dates, week numbers and one continuous count of GPS time, held as
 * whole seconds since 1980-01-06 and a fraction from 0 up to 1. Calendar input becomes a day
 * count, then seconds, and is then shifted by the fixed or leap-second offset of its time scale;
 * output takes the reverse path. Both directions read the same constant leap-second table, so they
 * agree around an inserted second. There is no changing state, and the functions can be called in
 * any order.
 */
#include "orbits/gnss_time.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace tavo {

namespace {

constexpr std::int64_t seconds_per_day = 86400;
constexpr std::int64_t seconds_per_week = 7 * seconds_per_day;
constexpr std::int64_t glonass_ahead_of_utc = 3 * 3600;

// Days from 1970-01-01 to the GPS epoch, 1980-01-06.
std::int64_t gps_epoch_days() { return days_from_civil(1980, 1, 6); }

struct LeapStep {
    int year;
    int month;  // GPS - UTC takes `value` from the first of this month, 00:00:00 UTC
    int value;
};

// Every leap second since the GPS epoch (IERS Bulletin C), each inserted as
// 23:59:60 UTC on the last day of the month before.
constexpr std::array<LeapStep, 18> leap_steps{{{1981, 7, 1},  {1982, 7, 2},  {1983, 7, 3},  {1985, 7, 4},
                                               {1988, 1, 5},  {1990, 1, 6},  {1991, 1, 7},  {1992, 7, 8},
                                               {1993, 7, 9},  {1994, 7, 10}, {1996, 1, 11}, {1997, 7, 12},
                                               {1999, 1, 13}, {2006, 1, 14}, {2009, 1, 15}, {2012, 7, 16},
                                               {2015, 7, 17}, {2017, 1, 18}}};

// Seconds from the GPS epoch to 00:00:00 of a day, counted without leap seconds.
std::int64_t day_start(int year, int month, int day) {
    return (days_from_civil(year, month, day) - gps_epoch_days()) * seconds_per_day;
}

// The GPS time at which a step takes effect.
std::int64_t step_start(const LeapStep& step) { return day_start(step.year, step.month, 1) + step.value; }

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    // Integer division in C++ cuts towards zero, which would put times before an epoch in the
    // wrong day. Here -1 / 86400 gives -1, not 0, so one second before the epoch is second 86399
    // of the previous day.
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

void civil_from_days(std::int64_t days, int& year, int& month, int& day) {
    // Moves the origin from 1970-01-01 to 0000-03-01. With years starting in March, the leap day
    // is the last day of its year and the month lengths follow one formula. 146097 is the number
    // of days in 400 Gregorian years.
    days += 719468;
    const std::int64_t era = floor_div(days, 146097);
    const std::int64_t day_of_era = days - era * 146097;
    // The divisions take out the leap days before dividing by 365, so that the last day of a leap
    // year stays in its year; the result runs from 0 to 399.
    const std::int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    // Months count from March = 0. Day 306 gives (1530 + 2) / 153 = 10, January, and the next line
    // gives day 306 - 306 + 1 = 1. January and February belong to the following civil year, hence
    // the 1 added to the year.
    const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;
    day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
    month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
    year = static_cast<int>(year_of_era + era * 400 + (month <= 2 ? 1 : 0));
}

// The calendar of a count of seconds from the GPS epoch without leap seconds.
CalendarTime calendar_of_count(std::int64_t count, double fraction) {
    const std::int64_t days = floor_div(count, seconds_per_day);
    const std::int64_t of_day = count - days * seconds_per_day;
    CalendarTime time;
    civil_from_days(days + gps_epoch_days(), time.year, time.month, time.day);
    time.hour = static_cast<int>(of_day / 3600);
    time.minute = static_cast<int>(of_day % 3600 / 60);
    time.second = static_cast<double>(of_day % 60) + fraction;
    return time;
}

const char* scale_name(TimeScale scale) {
    switch (scale) {
    case TimeScale::gps: return "GPST";
    case TimeScale::galileo: return "GST";
    case TimeScale::beidou: return "BDT";
    case TimeScale::glonass: return "GLONASST";
    case TimeScale::utc: return "UTC";
    }
    return "";
}

}  // namespace

GpsTime GpsTime::from_seconds(std::int64_t whole, double fraction) {
    // Brings the fraction into the range from 0 up to 1 by moving whole seconds out of it: (10,
    // -0.25) becomes 9 and 0.75. With -1e-20 the subtraction rounds to 1.0, which the check below
    // carries back into the whole seconds.
    const double carried = std::floor(fraction);
    GpsTime time;
    time.whole = whole + static_cast<std::int64_t>(carried);
    time.fraction = fraction - carried;
    if (time.fraction >= 1.0) {  // a fraction just below an integer rounds up to it
        time.whole += 1;
        time.fraction = 0.0;
    }
    return time;
}

GpsTime GpsTime::plus(double seconds) const {
    // Only the part below one second goes through the fraction, which keeps its precision for long
    // spans. 10.25 s plus -1.5 s passes 9 and -0.25 on, which becomes 8.75 s.
    const double whole_seconds = std::trunc(seconds);
    return from_seconds(whole + static_cast<std::int64_t>(whole_seconds), fraction + (seconds - whole_seconds));
}

double seconds_between(const GpsTime& a, const GpsTime& b) {
    // The whole seconds are subtracted as integers first. As a single double, a count above a
    // thousand million seconds would resolve only about 0.2 microseconds. The result is positive
    // when `a` is the later.
    return static_cast<double>(a.whole - b.whole) + (a.fraction - b.fraction);
}

std::int64_t days_from_civil(int year, int month, int day) {
    // The inverse of civil_from_days, with the same March-based year. 1970-01-01 is day 306 of
    // year 1969, which totals 719468 and so returns 0.
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    const std::int64_t era = floor_div(y, 400);
    const std::int64_t year_of_era = y - era * 400;
    const std::int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

int gps_minus_utc_on(int year, int month, int day) {
    const std::int64_t start = day_start(year, month, day);
    int value = 0;
    // The last step that has begun wins, so the table must stay in ascending order. Dates before
    // the first step give 0; 2016-12-31 gives 17 and 2017-01-01 gives 18.
    for (const LeapStep& step : leap_steps) {
        if (day_start(step.year, step.month, 1) <= start) value = step.value;
    }
    return value;
}

int gps_minus_utc(const GpsTime& time) {
    int value = 0;
    for (const LeapStep& step : leap_steps) {
        // Compared in GPS time, a step counts only after the inserted second is over. For the
        // first step, 46828800 still gives 0 and 46828801 gives 1.
        if (step_start(step) <= time.whole) value = step.value;
    }
    return value;
}

GpsTime gps_time_from_calendar(const CalendarTime& time, TimeScale scale) {
    const double whole_second = std::floor(time.second);
    std::int64_t count = day_start(time.year, time.month, time.day) + time.hour * 3600 + time.minute * 60 +
                         static_cast<std::int64_t>(whole_second);
    const double fraction = time.second - whole_second;
    switch (scale) {
    case TimeScale::gps:
    case TimeScale::galileo: break;
    case TimeScale::beidou: count += beidou_seconds_behind_gps; break;
    case TimeScale::glonass:
    case TimeScale::utc: {
        // Must precede the lookup of the UTC day: 02:59 Glonass time on 2017-01-01 is still
        // 2016-12-31 in UTC, where the offset is 17.
        if (scale == TimeScale::glonass) count -= glonass_ahead_of_utc;
        // The UTC day the time falls on; a leap second (second 60) counts
        // as the end of its own day, not the start of the next.
        const std::int64_t within = time.second >= 60.0 ? count - 1 : count;
        int year = 0, month = 0, day = 0;
        civil_from_days(floor_div(within, seconds_per_day) + gps_epoch_days(), year, month, day);
        count += gps_minus_utc_on(year, month, day);
        break;
    }
    }
    return GpsTime::from_seconds(count, fraction);
}

CalendarTime calendar_from_gps_time(const GpsTime& time, TimeScale scale) {
    switch (scale) {
    case TimeScale::gps:
    case TimeScale::galileo: return calendar_of_count(time.whole, time.fraction);
    case TimeScale::beidou: return calendar_of_count(time.whole - beidou_seconds_behind_gps, time.fraction);
    case TimeScale::glonass:
    case TimeScale::utc: break;
    }
    const std::int64_t shift = scale == TimeScale::glonass ? glonass_ahead_of_utc : 0;
    for (const LeapStep& step : leap_steps) {
        const std::int64_t start = step_start(step);
        // Without this case the inserted second would come out as 00:00:00 of the next day, the
        // same text as the second after it. In Glonass time the shift turns it into 02:59:60.
        if (time.whole == start - 1) {
            // The inserted second: 23:59:60 UTC of the day before the step.
            CalendarTime last = calendar_of_count(day_start(step.year, step.month, 1) - 1 + shift, 0.0);
            last.second = 60.0 + time.fraction;
            return last;
        }
    }
    return calendar_of_count(time.whole - gps_minus_utc(time) + shift, time.fraction);
}

WeekTime week_time(const GpsTime& time, TimeScale scale) {
    std::int64_t count = time.whole;
    int offset = 0;
    if (scale == TimeScale::galileo) offset = galileo_week_offset;
    if (scale == TimeScale::beidou) {
        count -= beidou_seconds_behind_gps;
        offset = beidou_week_offset;
    }
    if (scale == TimeScale::glonass || scale == TimeScale::utc) {
        throw std::invalid_argument("weeks are counted in GPS, Galileo and BeiDou time only");
    }
    // Rounding down keeps the seconds of the week non-negative even before the scale's first week,
    // where the week number turns negative.
    const std::int64_t week = floor_div(count, seconds_per_week);
    return {static_cast<int>(week) - offset, static_cast<double>(count - week * seconds_per_week) + time.fraction};
}

GpsTime gps_time_from_week(int week, double seconds, TimeScale scale) {
    std::int64_t start = 0;
    switch (scale) {
    case TimeScale::gps: start = std::int64_t{week} * seconds_per_week; break;
    case TimeScale::galileo: start = std::int64_t{week + galileo_week_offset} * seconds_per_week; break;
    case TimeScale::beidou:
        start = std::int64_t{week + beidou_week_offset} * seconds_per_week + beidou_seconds_behind_gps;
        break;
    case TimeScale::glonass:
    case TimeScale::utc: throw std::invalid_argument("weeks are counted in GPS, Galileo and BeiDou time only");
    }
    // The seconds may be negative or exceed a week, as `plus` carries them: GPS week 1 with -10 s
    // gives 604790.
    return GpsTime::from_seconds(start, 0.0).plus(seconds);
}

std::string time_text(const GpsTime& time, TimeScale scale) {
    // Rounded to the millisecond first, so that 59.9996 s is not written "60.000".
    const double milliseconds = std::round(time.fraction * 1000.0);
    const GpsTime rounded = GpsTime::from_seconds(time.whole, milliseconds / 1000.0);
    const CalendarTime calendar = calendar_from_gps_time(rounded, scale);
    // This can be 60, within an inserted second in UTC or Glonass time.
    const int whole_second = static_cast<int>(std::floor(calendar.second));
    const int millisecond = static_cast<int>(std::lround((calendar.second - whole_second) * 1000.0)) % 1000;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d %s", calendar.year, calendar.month,
                  calendar.day, calendar.hour, calendar.minute, whole_second, millisecond, scale_name(scale));
    return text;
}

}  // namespace tavo

/*
 * Calendar arithmetic built on one running day count. day_number turns a date into that count and
 * date_after turns a shifted count back, while weekday_of and gps_leap_seconds work from the count
 * alone. The functions keep no state and do not check their dates, so callers test doubtful ones
 * with is_calendar_date first.
 */
#include "utilities/calendar.h"

namespace tavo {

namespace {

bool leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Rounds down where plain division rounds towards zero: -1 by 7 gives -1, not 0. Days before 1970
// need this.
long long floor_division(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

}  // namespace

int days_in_month(int year, int month) {
    static constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Tested before the table is indexed; 0 days means that no day of such a month exists.
    if (month < 1 || month > 12) return 0;
    return month == 2 && leap_year(year) ? 29 : lengths[month - 1];
}

bool is_calendar_date(const CalendarDate& date) {
    return date.year >= 1 && date.year <= 9999 && date.month >= 1 && date.month <= 12 && date.day_of_month >= 1 &&
           date.day_of_month <= days_in_month(date.year, date.month);
}

// Counted in 400-year eras from 1 March of year 0, where the leap day ends the year.
long long day_number(const CalendarDate& date) {
    // January and February belong to the year before, as years here start in March.
    const long long year = date.month <= 2 ? date.year - 1 : date.year;
    const long long era = floor_division(year, 400);
    const long long year_of_era = year - era * 400;
    const long long month_from_march = (date.month + 9) % 12;
    // The fraction gives the days before each month counted from March: 0, 31, 61, 92 and so on.
    const long long day_of_year = (153 * month_from_march + 2) / 5 + date.day_of_month - 1;
    const long long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // An era has 146097 days. For 1 January 1970 the era is 4 and its day 135080, together 719468,
    // so the result is 0.
    return era * 146097 + day_of_era - 719468;
}

CalendarDate date_after(const CalendarDate& date, long long days) {
    const long long shifted = day_number(date) + days + 719468;
    const long long era = floor_division(shifted, 146097);
    const long long day_of_era = shifted - era * 146097;
    // Takes out the leap days before dividing by 365. The last term keeps an era's final day,
    // 146096, in year 399 instead of spilling into year 400.
    const long long year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const long long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    // Inverts the month formula of day_number.
    const long long month_from_march = (5 * day_of_year + 2) / 153;
    CalendarDate result;
    result.day_of_month = static_cast<int>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
    result.month = static_cast<int>(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
    result.year = static_cast<int>(year_of_era + era * 400 + (result.month <= 2 ? 1 : 0));
    return result;
}

// The remainder of a floor division by 7, never negative: day -5 gives -1 + 7 = 6, a Saturday.
int weekday_of(const CalendarDate& date) {
    // 1 January 1970 was a Thursday.
    return static_cast<int>(floor_division(day_number(date) + 4, 7) * -7 + day_number(date) + 4);
}

int gps_leap_seconds(const CalendarDate& gps_date, double gps_seconds_of_day) {
    // The UTC dates at whose 0 h one more second had been inserted
    // (IERS Bulletin C); none since 1 January 2017.
    static constexpr CalendarDate insertions[] = {
        {1981, 7, 1}, {1982, 7, 1}, {1983, 7, 1}, {1985, 7, 1}, {1988, 1, 1}, {1990, 1, 1},
        {1991, 1, 1}, {1992, 7, 1}, {1993, 7, 1}, {1994, 7, 1}, {1996, 1, 1}, {1997, 7, 1},
        {1999, 1, 1}, {2006, 1, 1}, {2009, 1, 1}, {2012, 7, 1}, {2015, 7, 1}, {2017, 1, 1}};
    const double gps_seconds = static_cast<double>(day_number(gps_date)) * 86400.0 + gps_seconds_of_day;
    int leap_seconds = 0;
    // The table must stay in ascending order, since the loop stops at the first insertion not yet
    // reached. On 1 January 2017 in GPS time, 16 s still gives 17 and 17 s gives 18.
    for (const CalendarDate& insertion : insertions) {
        // The instant in UTC with the seconds inserted so far.
        if (gps_seconds - leap_seconds < static_cast<double>(day_number(insertion)) * 86400.0) break;
        ++leap_seconds;
    }
    return leap_seconds;
}

}  // namespace tavo

// The time scales of satellite navigation: GPS time, Galileo system time,
// BeiDou time, Glonass time and UTC with its leap seconds.
//
// Every instant is held as GPS time, whole seconds since the GPS epoch
// (1980-01-06 00:00:00) in 64 bits and the fraction of the second beside
// them: metre-level orbits need the time to a microsecond over decades.
#pragma once

#include <cstdint>
#include <string>

namespace tavo {

struct GpsTime {
    std::int64_t whole = 0;  // seconds since 1980-01-06 00:00:00 GPS
    double fraction = 0.0;   // in [0, 1)

    // The same instant from seconds since the GPS epoch.
    static GpsTime from_seconds(std::int64_t whole, double fraction);
    // This instant moved by `seconds`.
    GpsTime plus(double seconds) const;
    friend bool operator==(const GpsTime&, const GpsTime&) = default;
    friend auto operator<=>(const GpsTime&, const GpsTime&) = default;
};

// a - b in seconds.
double seconds_between(const GpsTime& a, const GpsTime& b);

enum class TimeScale { gps, galileo, beidou, glonass, utc };

// A date and time of day as a time scale writes it. The second reaches 60
// only inside a leap second of UTC (and of Glonass time, which follows UTC).
struct CalendarTime {
    int year = 1980;
    int month = 1;
    int day = 6;
    int hour = 0;
    int minute = 0;
    double second = 0.0;
    friend bool operator==(const CalendarTime&, const CalendarTime&) = default;
};

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t days_from_civil(int year, int month, int day);

// The instant a time scale's calendar names. GPS time and Galileo system
// time share their seconds (their offset of a few nanoseconds is not
// modelled); BeiDou time is GPS time - 14 s; Glonass time is UTC(SU) + 3 h;
// UTC is GPS time minus the leap seconds in force.
GpsTime gps_time_from_calendar(const CalendarTime& time, TimeScale scale);
CalendarTime calendar_from_gps_time(const GpsTime& time, TimeScale scale);

// GPS time - UTC in seconds at an instant of GPS time (0 before 1981-07-01,
// 18 since 2017-01-01). Inside a leap second it is still the old value.
int gps_minus_utc(const GpsTime& time);
// GPS time - UTC in force on a UTC day.
int gps_minus_utc_on(int year, int month, int day);

// Weeks and seconds of week. GPS weeks count from 1980-01-06, Galileo weeks
// from 1999-08-22 (GPS week 1024), BeiDou weeks from 2006-01-01 00:00:00 BDT
// (GPS week 1356 and 14 s), each without roll-over.
struct WeekTime {
    int week = 0;
    double seconds = 0.0;  // of the week, in [0, 604800)
};
inline constexpr int galileo_week_offset = 1024;
inline constexpr int beidou_week_offset = 1356;
inline constexpr int beidou_seconds_behind_gps = 14;

WeekTime week_time(const GpsTime& time, TimeScale scale);
// The instant of a week and seconds of a scale; seconds may lie outside
// [0, 604800) (a reference time given with the neighbouring week).
GpsTime gps_time_from_week(int week, double seconds, TimeScale scale);

// "2010-07-01 00:00:00.000 GPST" (the scale's name after the time), as
// messages name an instant.
std::string time_text(const GpsTime& time, TimeScale scale = TimeScale::gps);

}  // namespace tavo

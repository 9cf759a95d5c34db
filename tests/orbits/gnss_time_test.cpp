// Time scales: weeks of each system, UTC's leap seconds at their boundaries,
// Glonass time, and the names of instants in messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orbits/gnss_time.h"

namespace tavo {
namespace {

CalendarTime at(int year, int month, int day, int hour = 0, int minute = 0, double second = 0.0) {
    return {year, month, day, hour, minute, second};
}

std::string text(const CalendarTime& time) {
    return std::to_string(time.year) + "-" + std::to_string(time.month) + "-" + std::to_string(time.day) + " " +
           std::to_string(time.hour) + ":" + std::to_string(time.minute) + ":" + std::to_string(time.second);
}

// Weeks and seconds as the shipped files write them beside their dates: the
// SP3 headers (GPS week and seconds of their first epoch), the RINEX 3
// file's GPS and BeiDou records (week and toe of the same day).
TEST(GnssTime, WeeksOfTheFilesDates) {
    struct Case {
        const char* name;
        CalendarTime time;
        TimeScale scale;
        int week;
        double seconds;
    };
    const std::vector<Case> cases = {
        {"GPS epoch", at(1980, 1, 6), TimeScale::gps, 0, 0.0},
        {"igs15904.sp3 first epoch", at(2010, 7, 1), TimeScale::gps, 1590, 345600.0},
        {"esa15253.sp3 first epoch", at(2009, 4, 1), TimeScale::gps, 1525, 259200.0},
        {"VILL G01 toe", at(2018, 6, 19), TimeScale::gps, 2006, 172800.0},
        {"VILL C05 toe (BDT)", at(2018, 6, 18, 23), TimeScale::beidou, 650, 169200.0},
        {"BeiDou epoch", at(2006, 1, 1), TimeScale::beidou, 0, 0.0},
        {"Galileo epoch", at(1999, 8, 22), TimeScale::galileo, 0, 0.0},
        {"end of a GPS week", at(2010, 7, 3, 23, 59, 59.5), TimeScale::gps, 1590, 604799.5},
    };
    for (const Case& c : cases) {
        const GpsTime time = gps_time_from_calendar(c.time, c.scale);
        const WeekTime week = week_time(time, c.scale);
        EXPECT_EQ(week.week, c.week) << c.name;
        EXPECT_DOUBLE_EQ(week.seconds, c.seconds) << c.name;
        const GpsTime back = gps_time_from_week(c.week, c.seconds, c.scale);
        EXPECT_EQ(back, time) << c.name;
        EXPECT_EQ(calendar_from_gps_time(time, c.scale), c.time) << c.name << ": " << text(calendar_from_gps_time(time, c.scale));
    }
}

TEST(GnssTime, BeiDouAndGalileoAgainstGps) {
    // BDT = GPST - 14 s; BDT week 0 began at GPS week 1356, 14 s.
    const GpsTime bdt_epoch = gps_time_from_calendar(at(2006, 1, 1), TimeScale::beidou);
    const WeekTime in_gps = week_time(bdt_epoch, TimeScale::gps);
    EXPECT_EQ(in_gps.week, 1356);
    EXPECT_DOUBLE_EQ(in_gps.seconds, 14.0);
    const GpsTime instant = gps_time_from_calendar(at(2018, 6, 19, 12), TimeScale::gps);
    EXPECT_EQ(week_time(instant, TimeScale::beidou).week, week_time(instant, TimeScale::gps).week - 1356);
    EXPECT_DOUBLE_EQ(week_time(instant, TimeScale::beidou).seconds, week_time(instant, TimeScale::gps).seconds - 14.0);
    EXPECT_EQ(week_time(instant, TimeScale::galileo).week, 2006 - 1024);
    // A reference time written with the week before (seconds beyond 604800).
    EXPECT_EQ(gps_time_from_week(2005, 604800.0 + 172800.0, TimeScale::gps), instant.plus(-12 * 3600.0));
}

// GPS - UTC before and after each leap second, and the inserted second
// 23:59:60 between them: consecutive GPS seconds.
TEST(GnssTime, EveryLeapSecondAtItsBoundary) {
    struct Step {
        int year, month;  // the first day with the new value
        int value;
    };
    // IERS Bulletin C: leap seconds inserted at the end of June or December.
    const std::vector<Step> steps = {{1981, 7, 1},  {1982, 7, 2},  {1983, 7, 3},  {1985, 7, 4},  {1988, 1, 5},
                                     {1990, 1, 6},  {1991, 1, 7},  {1992, 7, 8},  {1993, 7, 9},  {1994, 7, 10},
                                     {1996, 1, 11}, {1997, 7, 12}, {1999, 1, 13}, {2006, 1, 14}, {2009, 1, 15},
                                     {2012, 7, 16}, {2015, 7, 17}, {2017, 1, 18}};
    for (const Step& step : steps) {
        const int last_year = step.month == 1 ? step.year - 1 : step.year;
        const int last_month = step.month == 1 ? 12 : 6;
        const int last_day = step.month == 1 ? 31 : 30;
        const std::string name = std::to_string(step.year) + "-" + std::to_string(step.month);
        const CalendarTime before = at(last_year, last_month, last_day, 23, 59, 59.0);
        const CalendarTime inserted = at(last_year, last_month, last_day, 23, 59, 60.0);
        const CalendarTime after = at(step.year, step.month, 1);
        EXPECT_EQ(gps_minus_utc_on(last_year, last_month, last_day), step.value - 1) << name;
        EXPECT_EQ(gps_minus_utc_on(step.year, step.month, 1), step.value) << name;
        const GpsTime t_before = gps_time_from_calendar(before, TimeScale::utc);
        const GpsTime t_inserted = gps_time_from_calendar(inserted, TimeScale::utc);
        const GpsTime t_after = gps_time_from_calendar(after, TimeScale::utc);
        EXPECT_EQ(t_inserted.whole, t_before.whole + 1) << name;
        EXPECT_EQ(t_after.whole, t_before.whole + 2) << name;
        EXPECT_EQ(gps_minus_utc(t_before), step.value - 1) << name;
        EXPECT_EQ(gps_minus_utc(t_inserted), step.value - 1) << name;
        EXPECT_EQ(gps_minus_utc(t_after), step.value) << name;
        for (const CalendarTime& time : {before, inserted, after, at(last_year, last_month, last_day, 23, 59, 60.25)}) {
            const CalendarTime back = calendar_from_gps_time(gps_time_from_calendar(time, TimeScale::utc), TimeScale::utc);
            EXPECT_EQ(back, time) << name << ": " << text(time) << " came back as " << text(back);
        }
    }
    EXPECT_EQ(gps_minus_utc_on(1980, 1, 6), 0);
    EXPECT_EQ(gps_minus_utc_on(2026, 12, 20), 18);
}

// The leap seconds the shipped navigation files' headers give for their days,
// and an instant whose GPS seconds follow from Unix time (1483228800 at
// 2017-01-01 00:00:00 UTC; the GPS epoch at 315964800).
TEST(GnssTime, LeapSecondsOfTheFilesAndUnixTime) {
    EXPECT_EQ(gps_minus_utc_on(2010, 7, 1), 15);   // brdc1820.10n
    EXPECT_EQ(gps_minus_utc_on(2009, 4, 1), 15);   // brdc0910.09g
    EXPECT_EQ(gps_minus_utc_on(2018, 6, 19), 18);  // VILL00ESP_R_20181700000_01D_MN.rnx.gz
    EXPECT_EQ(gps_time_from_calendar(at(2017, 1, 1), TimeScale::utc).whole, 1483228800LL - 315964800LL + 18);
}

// Glonass time is UTC(SU) + 3 h, leap seconds included: its leap second is
// 02:59:60 Moscow time.
TEST(GnssTime, GlonassTimeIsUtcPlusThreeHours) {
    EXPECT_EQ(gps_time_from_calendar(at(2010, 7, 1, 3), TimeScale::glonass),
              gps_time_from_calendar(at(2010, 7, 1), TimeScale::utc));
    EXPECT_EQ(gps_time_from_calendar(at(2010, 7, 1, 1), TimeScale::glonass),
              gps_time_from_calendar(at(2010, 6, 30, 22), TimeScale::utc));
    const GpsTime inserted = gps_time_from_calendar(at(2016, 12, 31, 23, 59, 60.0), TimeScale::utc);
    EXPECT_EQ(gps_time_from_calendar(at(2017, 1, 1, 2, 59, 60.0), TimeScale::glonass), inserted);
    EXPECT_EQ(calendar_from_gps_time(inserted, TimeScale::glonass), at(2017, 1, 1, 2, 59, 60.0));
    EXPECT_EQ(calendar_from_gps_time(inserted.plus(1.0), TimeScale::glonass), at(2017, 1, 1, 3));
}

TEST(GnssTime, InstantsMoveAndNameThemselves) {
    const GpsTime start = gps_time_from_calendar(at(2010, 7, 1), TimeScale::gps);
    const GpsTime later = start.plus(1.25).plus(-0.5).plus(3600.0);
    EXPECT_DOUBLE_EQ(seconds_between(later, start), 3600.75);
    EXPECT_EQ(later.whole, start.whole + 3600);
    EXPECT_DOUBLE_EQ(later.fraction, 0.75);
    EXPECT_EQ(time_text(later), "2010-07-01 01:00:00.750 GPST");
    EXPECT_EQ(time_text(start, TimeScale::utc), "2010-06-30 23:59:45.000 UTC");
    EXPECT_EQ(time_text(start.plus(-0.0004)), "2010-07-01 00:00:00.000 GPST");
    EXPECT_EQ(time_text(start.plus(-0.0006)), "2010-06-30 23:59:59.999 GPST");
}

}  // namespace
}  // namespace tavo

// Round tick values for the axes and colour bars of the pictures.
#pragma once

#include <string>
#include <vector>

namespace tavo {

// Multiples of a round step (1, 2 or 5 times a power of ten) within
// [low, high], about `wanted` of them (at least 2 when low < high). A range
// without extent gives its one value.
std::vector<double> round_ticks(double low, double high, int wanted);

// Times (hours) at a whole number of minutes that a clock shows well (1, 2,
// 5, 10, 15, 20 or 30 minutes, 1, 2, 3, 6 or 12 hours) within [low, high],
// about `wanted` of them.
std::vector<double> clock_ticks(double low, double high, int wanted);

// The distance between consecutive ticks of round_ticks (0 for fewer than two).
double tick_step(const std::vector<double>& ticks);

// A tick value with as many decimals as its step needs ("0.25", "30"); a
// value within rounding of 0 has no minus sign.
std::string tick_label(double value, double step);

// Universal time (hours, any number of days on) as "hh:mm" of its day.
std::string clock_label(double hours);

// A date as "19 March 2001" (a month outside 1 .. 12 as "month 13").
std::string date_label(int day_of_month, int month, int year);

}  // namespace tavo

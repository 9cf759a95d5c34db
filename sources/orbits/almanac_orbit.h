// Satellite orbits from almanac records: the built-in Galileo constellation,
// Kepler's equation, the GPS weeks of an almanac and the positions and
// velocities of the satellites of every slot.
//
// Frame: Earth-centred Earth-fixed (x towards longitude 0 on the equator,
// z towards the north pole), the frame of WGS-84.
#pragma once

#include <array>
#include <optional>

#include "orbits/constellation.h"
#include "utilities/calendar.h"
#include "utilities/vectors.h"

namespace tavo {

// The built-in Galileo constellation: 30 satellites in three planes of nine
// with one spare per plane (PRN 28, 29, 30); satellite_count is 30.
Constellation build_galileo_constellation();

// Eccentric anomaly E (rad) of Kepler's equation E - e sin E = M for the mean
// anomaly `mean_anomaly` (rad) and the eccentricity `eccentricity` (0 <= e < 1),
// by Newton iteration from E = M. Nothing for an eccentricity outside [0, 1),
// a value that is not a finite number, or an iteration that does not settle
// within a bounded number of steps.
std::optional<float> solve_kepler(float mean_anomaly, float eccentricity);

struct SatellitePosition {
    int prn = 0;            // integer part of the slot's PRN; 0 for an empty slot
    Vector3 position_m{};   // Earth-centred Earth-fixed (m); zero when prn <= 0
    Vector3 velocity_m_s{}; // Earth-fixed velocity at the same instant (m/s), the orbit's time derivative
};
using SlotPositions = std::array<SatellitePosition, constellation_slots>;

// The GPS week (weeks from Sunday 6 January 1980) that holds `date`.
int gps_week_of(const CalendarDate& date);

// The full week of an almanac's week number `almanac_week` (written modulo
// 1024 in a YUMA file): the one of its 1024-week cycles nearest `run_week`.
int resolved_almanac_week(int almanac_week, int run_week);

// The date and the seconds of that day of the instant `week_seconds` into the
// GPS week `gps_week`.
struct GpsDate {
    CalendarDate date;
    double seconds_of_day = 0;
};
GpsDate gps_date(int gps_week, double week_seconds);

// Positions and velocities at `t` (seconds of the week) of the satellites of every slot
// (almanac orbit without harmonic corrections). With `gps_week`, the GPS
// week of `t`, the orbits of an almanac read from a file (`dated`) are
// propagated from each record's reference time (its week resolved to the
// cycle nearest `gps_week`, and its time of applicability) over the whole
// time between; otherwise, and for the built-in constellation, the time
// from the time of applicability is wrapped into half a week either side
// (the instant of that time of the week nearest the reference). Slots whose PRN is
// not positive are not computed. An eccentricity outside [0, 1), an orbit
// value that is not a finite number, or a Kepler iteration that does not
// settle raises InputError naming the source of the constellation and the
// record.
SlotPositions satellite_positions(float t, const Constellation& constellation,
                                  std::optional<int> gps_week = std::nullopt);

}  // namespace tavo

// Earth-fixed satellite positions from the almanac of tests/scenario against
// a 64-bit propagation of the same almanac.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "link/geometry.h"
#include "orbits/almanac_orbit.h"
#include "platform/text_file.h"
#include "reference/reference_table.h"
#include "scenario/almanac.h"

namespace tavo {
namespace {

// The almanac path is 32-bit: the mean anomaly and the node's turn with the
// Earth grow to some 45 rad over half a week, where a float resolves 4e-6 rad
// (100 m on the orbit). Within a day of the time of applicability the
// differences stay below 60 m (the reference's 127 m holds); 3.3 days away
// they reach 213 m, so beyond a day the bound is that of the whole week.
constexpr double within_a_day_tolerance_m = 127;
constexpr double within_the_week_tolerance_m = 250;
constexpr double seconds_per_day = 86400;
constexpr double week_seconds = 604800;
constexpr double earth_rotation_rate = 7.2921151467e-5;  // rad/s

TEST(OrbitReference, EarthFixedPositionsOfAYumaAlmanac) {
    const std::string table = "orbit_yuma_week0377_2006.txt";
    Constellation constellation;
    read_almanac(std::string(TAVO_SOURCE_DIR) + "/tests/scenario/yuma_week0377_2006.txt", constellation);
    // Week 377 of the file is GPS week 1401 (2006).
    const int almanac_week = 1401;
    ASSERT_EQ(resolved_almanac_week(constellation.almanac_weeks[0], almanac_week), almanac_week);
    int compared = 0;
    for (const testing::ReferenceCase& c : testing::read_reference_table(table, 8)) {
        const int prn = static_cast<int>(c[1]);
        int slot = 0;
        while (slot < constellation.satellite_count && constellation.slots[slot].prn != prn) ++slot;
        if (slot == constellation.satellite_count) {
            ADD_FAILURE() << c.name(table) << ": no satellite of PRN " << prn << " in the almanac";
            continue;
        }
        // The reference takes the time within half a week of the time of
        // applicability (in the neighbouring week beyond), and turns the
        // Earth by the time of the week alone: a week's turn of the Earth
        // (6.9 degrees about the polar axis) away from IS-GPS-200, which
        // turns it by tk + time of applicability, the time since the start
        // of the almanac's week. Here the step is placed in that same week,
        // and the reference's week turn is undone.
        double tk = c[0] - constellation.slots[slot].time_of_applicability;
        int week = almanac_week;
        double week_turn = 0;
        if (tk > week_seconds / 2) {
            tk -= week_seconds;
            week -= 1;
            week_turn = earth_rotation_rate * week_seconds;
        } else if (tk < -week_seconds / 2) {
            tk += week_seconds;
            week += 1;
            week_turn = -earth_rotation_rate * week_seconds;
        }
        const Vector3 p = satellite_positions(static_cast<float>(c[0]), constellation, week)[slot].position_m;
        const double x = c[2] * std::cos(week_turn) - c[3] * std::sin(week_turn);
        const double y = c[2] * std::sin(week_turn) + c[3] * std::cos(week_turn);
        const double distance = std::hypot(p[0] - x, p[1] - y, p[2] - c[4]);
        const double tolerance =
            std::fabs(tk) <= seconds_per_day ? within_a_day_tolerance_m : within_the_week_tolerance_m;
        EXPECT_LE(distance, tolerance) << c.name(table) << ": " << p[0] << " " << p[1] << " " << p[2] << " m, "
                                       << tk << " s from the time of applicability";
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace tavo

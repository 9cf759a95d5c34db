// Almanac orbits: Kepler's equation, the GPS weeks of an almanac, the
// positions and velocities of the satellites and the satellite list of a step.
#include "orbits/almanac_orbit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "orbits/satellite_list.h"
#include "platform/text_file.h"
#include "scenario/almanac.h"

namespace tavo {
namespace {

constexpr double degree = 3.14159265358979323846 / 180.0;

double distance(const Vector3& a, const Vector3& b) {
    return std::hypot(double(a[0]) - b[0], double(a[1]) - b[1], double(a[2]) - b[2]);
}
double norm(const Vector3& a) { return std::hypot(double(a[0]), double(a[1]), double(a[2])); }
double angle_between(const Vector3& a, const Vector3& b) {
    const double cosine = (double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2]) / (norm(a) * norm(b));
    return std::acos(std::clamp(cosine, -1.0, 1.0));
}

// WGS-84, from its defining constants: geodetic latitude, longitude
// (degrees) and height above the ellipsoid (m) to Earth-fixed x, y, z (m).
constexpr double wgs84_a = 6378137.0;
constexpr double wgs84_e2 = (2.0 - 1.0 / 298.257223563) / 298.257223563;
std::array<double, 3> wgs84_position(double latitude_deg, double longitude_deg, double height_m) {
    const double lat = latitude_deg * degree, lon = longitude_deg * degree;
    const double n = wgs84_a / std::sqrt(1.0 - wgs84_e2 * std::sin(lat) * std::sin(lat));
    return {(n + height_m) * std::cos(lat) * std::cos(lon), (n + height_m) * std::cos(lat) * std::sin(lon),
            (n * (1.0 - wgs84_e2) + height_m) * std::sin(lat)};
}

// PRN 1 and PRN 32 of the GPS almanac of week 38 (January 2020).
AlmanacRecord gps_prn_1() {
    AlmanacRecord r;
    r.prn = 1;
    r.eccentricity = 0.9250164032e-2f;
    r.time_of_applicability = 503808.0f;
    r.inclination = 0.9785563052f;
    r.rate_of_right_ascension = -0.7771752296e-8f;
    r.sqrt_semi_major_axis = 5153.594238f;
    r.right_ascension_at_week = -0.5806106047f;
    r.argument_of_perigee = 0.758720904f;
    r.mean_anomaly = 2.779790776f;
    r.week = 38;
    return r;
}
AlmanacRecord gps_prn_32() {
    AlmanacRecord r;
    r.prn = 32;
    r.eccentricity = 0.3396034241e-2f;
    r.time_of_applicability = 503808.0f;
    r.inclination = 0.9563555285f;
    r.rate_of_right_ascension = -0.7828897534e-8f;
    r.sqrt_semi_major_axis = 5153.613770f;
    r.right_ascension_at_week = 1.499550110f;
    r.argument_of_perigee = -2.550577495f;
    r.mean_anomaly = -0.5398672361f;
    r.week = 38;
    return r;
}

Constellation constellation_of(std::initializer_list<AlmanacRecord> records) {
    Constellation c;
    c.source = "test almanac";
    int slot = 0;
    for (const AlmanacRecord& record : records) c.slots[slot++] = record;
    c.satellite_count = slot;
    return c;
}

Vector3 position_at(const AlmanacRecord& record, float t) {
    return satellite_positions(t, constellation_of({record}))[0].position_m;
}

// ---------------------------------------------------------------------------

TEST(Kepler, SolvesTheEquationOverTheWholeEccentricityRange) {
    for (float e : {0.0f, 0.01f, 0.3f, 0.7f, 0.95f, 0.999f}) {
        for (float m = -7.0f; m <= 50.0f; m += 0.37f) {
            const std::optional<float> anomaly = solve_kepler(m, e);
            ASSERT_TRUE(anomaly.has_value()) << "M " << m << " e " << e;
            // Settled to the resolution of a 32-bit anomaly, even many
            // revolutions from 0 where the relative stopping test is loose.
            const double residual = *anomaly - e * std::sin(double(*anomaly)) - m;
            const double resolution = std::numeric_limits<float>::epsilon() * std::max(1.0f, std::fabs(m));
            EXPECT_LT(std::fabs(residual), 4.0 * resolution) << "M " << m << " e " << e;
        }
    }
}

TEST(Kepler, MeanAnomalyIsTheResultWhenItAlreadyPasses) {
    EXPECT_EQ(solve_kepler(1.234f, 0.0f), 1.234f);
    EXPECT_EQ(solve_kepler(0.0f, 0.5f), 0.0f);
    EXPECT_EQ(solve_kepler(-1.1920929e-7f, 0.0f), -1.1920929e-7f);
}

TEST(Kepler, RefusesWhatCannotConverge) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    for (float e : {1.0f, 1.5f, -0.1f, nan, infinity}) EXPECT_FALSE(solve_kepler(1.0f, e).has_value()) << e;
    EXPECT_FALSE(solve_kepler(nan, 0.1f).has_value());
    EXPECT_FALSE(solve_kepler(infinity, 0.1f).has_value());
}

// ---------------------------------------------------------------------------

TEST(SatellitePositions, RealAlmanacAgreesWithAnIndependentDoubleComputation) {
    // Reference: the almanac orbit evaluated in 64-bit arithmetic by a
    // separate program. In 32-bit arithmetic the node angle (about 37 rad
    // at the end of the week) is resolved to 4e-6 rad, about 100 m at the
    // orbit's radius.
    struct Case {
        AlmanacRecord record;
        float t;
        double x, y, z;
    };
    for (const Case& c : {Case{gps_prn_1(), 503808.0f, -20700661.1, -14595771.1, -8725147.7},
                          Case{gps_prn_1(), 507408.0f, -14748355.6, -13721445.8, -17679235.8},
                          Case{gps_prn_1(), 590400.0f, -20200985.3, -14490662.5, -9994552.9},
                          Case{gps_prn_32(), 503808.0f, 21006726.1, -16092712.0, -1030562.0},
                          Case{gps_prn_32(), 507408.0f, 19756058.1, -13095807.4, -11782823.0},
                          // Sunday 01:00 of the next week: the time is taken across the week end.
                          Case{gps_prn_1(), 3600.0f, 14175072.2, -22211378.3, -1504028.0},
                          Case{gps_prn_32(), 3600.0f, 16099479.1, 19460401.0, -8375752.9}}) {
        const Vector3 p = position_at(c.record, c.t);
        EXPECT_LT(distance(p, {float(c.x), float(c.y), float(c.z)}), 250.0)
            << "PRN " << c.record.prn << " at " << c.t << ": " << p[0] << " " << p[1] << " " << p[2];
    }
}

TEST(SatellitePositions, WeekCrossoverWrapsTheTimeFromApplicability) {
    // Pairs of times one week apart: the one beyond half a week from the
    // time of applicability is wrapped to the other, including the turn of
    // the Earth since the start of the almanac week.
    struct Case {
        float time_of_applicability, wrapped, direct;
    };
    for (const Case& c : {Case{0.0f, 302401.0f, -302399.0f}, Case{503808.0f, 100.0f, 604900.0f},
                          Case{100000.0f, 402401.0f, -202399.0f}}) {
        AlmanacRecord record = gps_prn_1();
        record.time_of_applicability = c.time_of_applicability;
        EXPECT_LT(distance(position_at(record, c.wrapped), position_at(record, c.direct)), 1.0)
            << c.wrapped << " and " << c.direct;
    }
    // Exactly half a week is not wrapped: the satellite has moved on by one
    // week of mean motion against the other side of the week.
    AlmanacRecord record = gps_prn_1();
    record.time_of_applicability = 0.0f;
    EXPECT_GT(distance(position_at(record, 302400.0f), position_at(record, -302400.0f)), 1000.0);
}

// IS-GPS-200 for almanac data in 64 bits, from the reference time (week and
// time of applicability) over the whole time `since_reference` (s).
Vector3 propagated_in_64_bits(const AlmanacRecord& r, double since_reference) {
    const double mu = 3.986005e14, earth_rate = 7.2921151467e-5;
    const double a = double(r.sqrt_semi_major_axis) * r.sqrt_semi_major_axis, e = r.eccentricity;
    const double m = r.mean_anomaly + std::sqrt(mu / (a * a * a)) * since_reference;
    double anomaly = m;
    for (int k = 0; k < 50; ++k) anomaly = m + e * std::sin(anomaly);
    const double latitude_argument =
        std::atan2(std::sqrt(1 - e * e) * std::sin(anomaly), std::cos(anomaly) - e) + r.argument_of_perigee;
    const double radius = a * (1 - e * std::cos(anomaly));
    const double node = r.right_ascension_at_week + (r.rate_of_right_ascension - earth_rate) * since_reference -
                        earth_rate * r.time_of_applicability;
    const double x = radius * std::cos(latitude_argument), y = radius * std::sin(latitude_argument);
    const double i = r.inclination;
    return {float(x * std::cos(node) - y * std::cos(i) * std::sin(node)),
            float(x * std::sin(node) + y * std::cos(i) * std::cos(node)), float(y * std::sin(i))};
}

Constellation almanac_of(const AlmanacRecord& record) {
    Constellation c = constellation_of({record});
    c.almanac_weeks[0] = static_cast<int>(record.week);
    c.dated = true;
    return c;
}

TEST(SatellitePositions, AnAlmanacIsPropagatedFromItsOwnWeekOverTheWholeTime) {
    struct Case {
        const char* name;
        int almanac_week;  // as written in the file
        int run_week;      // GPS week of the step
        float t;           // seconds of that week
        int reference_week;  // the almanac's week, resolved by hand
    };
    const Case cases[] = {
        {"an hour after the reference", 38, 2086, 507408.0f, 2086},
        {"the Sunday after (the time of the week wraps)", 38, 2087, 0.0f, 2086},
        {"the Sunday before, 5.8 days back", 38, 2086, 0.0f, 2086},
        {"four weeks on", 38, 2090, 3600.0f, 2086},
        {"three weeks before", 38, 2083, 200000.0f, 2086},
        {"Sunday 20 12 2026, 364 weeks on", 38, 2450, 0.0f, 2086},
        {"Sunday 27 12 2026, 365 weeks on", 38, 2451, 0.0f, 2086},
        {"across the 1024-week cycle", 1023, 2049, 86400.0f, 2047},
        {"a full week number as written", 2086, 2087, 0.0f, 2086},
    };
    for (const Case& c : cases) {
        for (AlmanacRecord record : {gps_prn_1(), gps_prn_32()}) {
            record.week = static_cast<float>(c.almanac_week);
            const double since_reference = double(c.run_week - c.reference_week) * 604800.0 + c.t -
                                           record.time_of_applicability;
            const Vector3 expected = propagated_in_64_bits(record, since_reference);
            const Vector3 p = satellite_positions(c.t, almanac_of(record), c.run_week)[0].position_m;
            // The rest within half a week is the 32-bit path, good to 250 m over it.
            EXPECT_LT(distance(p, expected), 250.0) << c.name << ", PRN " << record.prn << ": " << p[0] << " "
                                                     << p[1] << " " << p[2] << " m";
        }
    }
    // Two Sundays a week apart: a GPS orbit makes 14.04 turns in a week, so
    // the satellite is thousands of kilometres from where it was.
    const Constellation almanac = almanac_of(gps_prn_1());
    EXPECT_GT(distance(satellite_positions(0.0f, almanac, 2450)[0].position_m,
                       satellite_positions(0.0f, almanac, 2451)[0].position_m),
              1e6);
    // The built-in constellation has no date: the week changes nothing.
    const Constellation galileo = build_galileo_constellation();
    EXPECT_EQ(distance(satellite_positions(3600.0f, galileo, 2450)[0].position_m,
                       satellite_positions(3600.0f, galileo)[0].position_m),
              0.0);
}

TEST(AlmanacWeek, ResolvedToTheCycleNearestTheRun) {
    struct Case {
        int almanac_week, run_week, resolved;
    };
    for (const Case& c : {Case{38, 2086, 2086}, Case{38, 2450, 2086}, Case{38, 2700, 3110}, Case{1023, 1024, 1023},
                          Case{0, 1023, 1024}, Case{887, 1911, 1911}, Case{377, 1401, 1401}, Case{38, 38, 38},
                          Case{2086, 2090, 2086}, Case{500, 0, 500}})
        EXPECT_EQ(resolved_almanac_week(c.almanac_week, c.run_week), c.resolved)
            << "week " << c.almanac_week << " in a run of week " << c.run_week;
}

TEST(GpsWeek, CountsFromSundaySixJanuary1980) {
    struct Case {
        CalendarDate date;
        int week;
    };
    // Days from 6 1 1980 divided by 7, counted by hand.
    for (const Case& c : {Case{{1980, 1, 6}, 0}, Case{{1980, 1, 12}, 0}, Case{{1980, 1, 13}, 1}, Case{{1980, 1, 5}, -1},
                          Case{{2020, 1, 3}, 2086}, Case{{2019, 12, 29}, 2086}, Case{{2016, 8, 25}, 1911},
                          Case{{2026, 12, 20}, 2450}, Case{{1999, 8, 22}, 1024}, Case{{1999, 8, 21}, 1023}})
        EXPECT_EQ(gps_week_of(c.date), c.week) << c.date.day_of_month << " " << c.date.month << " " << c.date.year;
    const GpsDate reference = gps_date(2086, 503808.0);
    EXPECT_EQ(reference.date.day_of_month, 3);
    EXPECT_EQ(reference.date.month, 1);
    EXPECT_EQ(reference.date.year, 2020);
    EXPECT_EQ(reference.seconds_of_day, 71808.0);  // 19:56:48
}

TEST(SatellitePositions, EccentricOrbitFollowsKeplersLaws) {
    AlmanacRecord record;
    record.prn = 4;
    record.eccentricity = 0.7f;
    record.sqrt_semi_major_axis = 5153.6f;
    record.inclination = 63.4f * float(degree);
    record.time_of_applicability = 0.0f;
    const double a = double(record.sqrt_semi_major_axis) * record.sqrt_semi_major_axis;
    const double period = 2.0 * 3.14159265358979323846 / std::sqrt(3.986005e14 / (a * a * a));
    // The Earth turns about z, so the radius and z are free of the Earth's
    // rotation. With the perigee on the ascending node (argument 0):
    // perigee r = a (1 - e) on the equator, apogee r = a (1 + e).
    // A quarter period on, M = pi/2: E - 0.7 sin E = pi/2 gives E = 2.154785,
    // r = a (1 - 0.7 cos E) = 1.385949 a, true anomaly 154.5402 degrees and
    // z = r sin(154.5402) sin(63.4) = 0.532726 a; three quarters on, the true
    // anomaly is 205.4598 degrees (sin E < 0) and z = -0.532726 a.
    // Close to perigee and apogee the true anomaly must still be resolved:
    // at 0.002 of the period E = 0.0418594, v = 5.705367 degrees,
    // r = 0.300613 a, z = 0.0267217 a; at 0.499, E = 3.1378967,
    // v = 179.911041 degrees, r = 1.699995 a, z = 0.00236009 a.
    struct Case {
        double orbit_fraction, radius, z;
    };
    for (const Case& c : {Case{0.0, 0.3, 0.0}, Case{0.5, 1.7, 0.0}, Case{0.25, 1.385949, 0.532726},
                          Case{0.75, 1.385949, -0.532726}, Case{0.002, 0.300613, 0.0267217},
                          Case{0.499, 1.699995, 0.00236009}}) {
        const Vector3 p = position_at(record, float(c.orbit_fraction * period));
        EXPECT_NEAR(norm(p) / a, c.radius, 2e-5) << c.orbit_fraction;
        EXPECT_NEAR(p[2] / a, c.z, 2e-5) << c.orbit_fraction;
    }
}

TEST(SatellitePositions, GalileoConstellationLayout) {
    const Constellation galileo = build_galileo_constellation();
    ASSERT_EQ(galileo.satellite_count, 30);
    EXPECT_EQ(galileo.slots[30].prn, 0.0f);
    for (int k = 0; k < 30; ++k) {
        const AlmanacRecord& r = galileo.slots[k];
        EXPECT_EQ(r.prn, float(k + 1));
        EXPECT_FLOAT_EQ(r.inclination, float(56.0 * degree));
        EXPECT_FLOAT_EQ(r.sqrt_semi_major_axis * r.sqrt_semi_major_axis, 29993708.0f);
        EXPECT_EQ(r.eccentricity, 0.0f);
        EXPECT_EQ(r.time_of_applicability, 0.0f);
    }
    // Planes: 1-9 and the spare 28 at 0 degrees, 10-18 and 29 at 120, 19-27 and 30 at 240.
    const auto node_deg = [&](int prn) { return galileo.slots[prn - 1].right_ascension_at_week / degree; };
    for (int prn : {1, 5, 9, 28}) EXPECT_NEAR(node_deg(prn), 0.0, 1e-4) << prn;
    for (int prn : {10, 14, 18, 29}) EXPECT_NEAR(node_deg(prn), 120.0, 1e-4) << prn;
    for (int prn : {19, 23, 27, 30}) EXPECT_NEAR(node_deg(prn), 240.0, 1e-4) << prn;
    const auto mean_anomaly_deg = [&](int prn) { return galileo.slots[prn - 1].mean_anomaly / degree; };
    EXPECT_NEAR(mean_anomaly_deg(9), 320.0, 1e-4);
    EXPECT_NEAR(mean_anomaly_deg(10), 13.33, 1e-4);
    EXPECT_NEAR(mean_anomaly_deg(27), 346.66, 1e-4);
    for (int prn : {28, 29, 30}) EXPECT_NEAR(mean_anomaly_deg(prn), 20.0, 1e-4);

    const SlotPositions at_start = satellite_positions(0.0f, galileo);
    // Satellite 1 starts on the ascending node over longitude 0.
    EXPECT_LT(distance(at_start[0].position_m, {29993708.0f, 0.0f, 0.0f}), 5.0);
    // Satellites of one plane stay 40 degrees apart on their circle.
    const SlotPositions later = satellite_positions(40000.0f, galileo);
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(angle_between(later[k].position_m, later[k + 1].position_m) / degree, 40.0, 1e-3);
        EXPECT_NEAR(norm(later[k].position_m), 29993708.0, 10.0);
    }
    // Satellite 10 leads its node at 120 degrees by 13.33 degrees: z = A sin(13.33) sin(56).
    EXPECT_NEAR(at_start[9].position_m[2], 29993708.0 * std::sin(13.33 * degree) * std::sin(56 * degree), 10.0);
    EXPECT_EQ(at_start[30].prn, 0);
}

TEST(SatellitePositions, ConvertedGlonassAlmanacPutsEachSatelliteOnItsNode) {
    // The converted almanac places each satellite on its ascending node at
    // its time of applicability, over the Greenwich longitude lambda of the
    // source almanac: slot 1 lambda -0.8812094, slot 2 0.9965830, slot 24
    // 0.6506329 semicircles.
    Constellation glonass;
    read_almanac(std::string(TAVO_SOURCE_DIR) + "/scenarios/glonass/almanac.txt", glonass);
    ASSERT_EQ(glonass.satellite_count, 24);
    struct Case {
        int slot;
        double node_longitude_deg;
    };
    for (const Case& c : {Case{1, -0.8812094 * 180.0}, Case{2, 0.9965830 * 180.0}, Case{24, 0.6506329 * 180.0}}) {
        const AlmanacRecord& record = glonass.slots[c.slot - 1];
        const Vector3 p = satellite_positions(record.time_of_applicability, glonass)[c.slot - 1].position_m;
        EXPECT_NEAR(std::asin(p[2] / norm(p)) / degree, 0.0, 1e-3) << c.slot;
        EXPECT_NEAR(std::remainder(std::atan2(p[1], p[0]) / degree - c.node_longitude_deg, 360.0), 0.0, 1e-3)
            << c.slot;
        // Ascending: moving north.
        const Vector3 later = satellite_positions(record.time_of_applicability + 60.0f, glonass)[c.slot - 1].position_m;
        EXPECT_GT(later[2], p[2]);
        // Nominal Glonass orbit: 25500 km, 64.8 degrees.
        EXPECT_NEAR(norm(p) / 1000.0, 25500.0, 100.0);
        EXPECT_NEAR(record.inclination / degree, 64.8, 1.0);
    }
    EXPECT_EQ(glonass.glonass_channels[1], -4.0f);
}

TEST(SatellitePositions, BadOrbitNamesTheSourceAndTheRecord) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float e : {1.0f, 1.2f, -0.01f, nan}) {
        AlmanacRecord bad = gps_prn_32();
        bad.eccentricity = e;
        try {
            satellite_positions(503808.0f, constellation_of({gps_prn_1(), bad}));
            ADD_FAILURE() << "no error for eccentricity " << e;
        } catch (const InputError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("test almanac"), std::string::npos) << message;
            EXPECT_NE(message.find("record 2 (PRN 32)"), std::string::npos) << message;
        }
    }
    AlmanacRecord infinite_axis = gps_prn_1();
    infinite_axis.sqrt_semi_major_axis = std::numeric_limits<float>::infinity();
    EXPECT_THROW(satellite_positions(0.0f, constellation_of({infinite_axis})), InputError);
}

// ---------------------------------------------------------------------------

TEST(SatelliteList, SkipsPrnZeroSlotsAndKeepsSlotOrder) {
    AlmanacRecord empty_id = gps_prn_1();
    empty_id.prn = 0.0f;
    empty_id.eccentricity = 1.5f;  // never computed
    AlmanacRecord fraction = gps_prn_1();
    fraction.prn = 0.9f;  // truncates to PRN 0
    AlmanacRecord five = gps_prn_1();
    five.prn = 5.7f;
    const Constellation c = constellation_of({gps_prn_32(), empty_id, fraction, five});
    const SlotPositions positions = satellite_positions(503808.0f, c);
    EXPECT_EQ(positions[1].prn, 0);
    EXPECT_EQ(norm(positions[1].position_m), 0.0);

    SatelliteList list;
    list.update(positions);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.satellites()[0].prn, 32);
    EXPECT_EQ(list.satellites()[0].slot, 0);
    EXPECT_EQ(list.satellites()[1].prn, 5);
    EXPECT_EQ(list.satellites()[1].slot, 3);

    list.mark_visible(1);
    EXPECT_TRUE(list.ever_visible(3));
    EXPECT_FALSE(list.ever_visible(0));
}

TEST(SatellitePositions, VelocityOfACircularOrbitWorkedByHand) {
    // e = 0, node and perigee at 0, at the time of applicability: the
    // satellite at (a, 0, 0) moves at a n in its plane, n = sqrt(mu / a^3),
    // while the Earth-fixed frame turns under it at 7.2921151467e-5 rad/s.
    const double a = 26560e3, n = std::sqrt(3.986005e14 / (a * a * a)), earth = 7.2921151467e-5;
    struct Case {
        float inclination;
        double vx, vy, vz;
    };
    for (const Case& c : {Case{0.0f, 0, a * (n - earth), 0}, Case{static_cast<float>(M_PI / 2), 0, -a * earth, a * n}}) {
        AlmanacRecord r;
        r.prn = 3;
        r.sqrt_semi_major_axis = static_cast<float>(std::sqrt(a));
        r.inclination = c.inclination;
        const SlotPositions positions = satellite_positions(0.0f, constellation_of({r}));
        const Vector3& v = positions[0].velocity_m_s;
        EXPECT_NEAR(positions[0].position_m[0], a, 10.0);
        EXPECT_NEAR(v[0], c.vx, 1e-3) << c.inclination;
        EXPECT_NEAR(v[1], c.vy, 1e-3 * std::abs(c.vy)) << c.inclination;
        EXPECT_NEAR(v[2], c.vz, 1e-3 * std::abs(c.vz) + 1e-3) << c.inclination;
    }
}

TEST(SatellitePositions, VelocityIsTheRateOfThePositionAtTheSameInstant) {
    // A symmetric difference of the positions 30 s either side (its 32-bit
    // positions resolve metres: some 0.5 m/s), at several times from the
    // time of applicability and on eccentric orbits.
    const Constellation c = constellation_of({gps_prn_1(), gps_prn_32()});
    for (const float t : {503808.0f, 507408.0f, 590400.0f, 20000.0f}) {
        const SlotPositions now = satellite_positions(t, c), before = satellite_positions(t - 30.0f, c),
                            after = satellite_positions(t + 30.0f, c);
        for (std::size_t slot = 0; slot < 2; ++slot)
            for (std::size_t axis = 0; axis < 3; ++axis) {
                const double rate = (double(after[slot].position_m[axis]) - before[slot].position_m[axis]) / 60.0;
                EXPECT_NEAR(now[slot].velocity_m_s[axis], rate, 1.0) << t << " slot " << slot << " axis " << axis;
            }
        // An Earth-fixed GPS speed: a few km/s.
        EXPECT_GT(norm(now[0].velocity_m_s), 2000.0);
        EXPECT_LT(norm(now[0].velocity_m_s), 4500.0);
    }
    // The satellite list hands the velocity of the step on, from the first step.
    SatelliteList list;
    const SlotPositions first = satellite_positions(503808.0f, c);
    list.update(first);
    for (std::size_t axis = 0; axis < 3; ++axis)
        EXPECT_EQ(list.satellites()[0].velocity_m_s[axis], first[0].velocity_m_s[axis]);
}

// Geodetic latitude and height above the WGS-84 ellipsoid: the points are
// made by the WGS-84 conversion of this test, and the poles and the equator
// by hand (polar radius 6356.752314 km, equatorial 6378.137 km).
TEST(GeographicPosition, GeodeticLatitudeLongitudeAltitudeOnTheEllipsoid) {
    struct Case {
        Vector3 position_km;
        float latitude, longitude, altitude;
    };
    std::vector<Case> cases{{{7371.2f, 0.0f, 0.0f}, 0.0f, 0.0f, 993.063f},
                            {{0.0f, -7371.2f, 0.0f}, 0.0f, 270.0f, 993.063f},
                            {{0.0f, 0.0f, -26560.0f}, -90.0f, 0.0f, 26560.0f - 6356.752314f}};
    struct Geodetic {
        double latitude, longitude, height_m;
    };
    for (const Geodetic& g : {Geodetic{43.6, 1.43, 150.0}, Geodetic{-33.9, 151.2, 0.0}, Geodetic{45.0, 180.0, 20200e3},
                              Geodetic{55.75, 37.62, 400e3}, Geodetic{-89.5, 300.0, 1000.0}}) {
        const std::array<double, 3> p = wgs84_position(g.latitude, g.longitude, g.height_m);
        cases.push_back({{float(p[0] / 1000), float(p[1] / 1000), float(p[2] / 1000)}, float(g.latitude),
                         float(g.longitude), float(g.height_m / 1000)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.latitude) + " " + std::to_string(c.longitude) + " " + std::to_string(c.altitude));
        const GeographicPosition g = geographic_position(c.position_km);
        // A 32-bit kilometre at 26 000 km resolves 2 m, 2e-5 degrees at the Earth's surface.
        EXPECT_NEAR(g.latitude_deg, c.latitude, 2e-5f);
        EXPECT_NEAR(g.longitude_deg, c.longitude, 2e-5f);
        EXPECT_NEAR(g.altitude_km, c.altitude, 3e-3f);
    }
}

}  // namespace
}  // namespace tavo

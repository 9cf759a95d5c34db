/*
 * Checks how a run's clock, a station and a transmitter become a link: time within the week, local
 * time, carrier frequency and wave number, then the line between the two ends. The geometric tests
 * build a station_frame, hand it to link_geometry with a transmitter placement, a wave number and
 * an elevation mask, and compare the result with east, north and up components worked out here.
 * That reference is a separate WGS-84 conversion in double precision, so an error in the tested
 * conversion cannot cancel itself out. Tolerances of metres and of small fractions of a degree
 * leave room for 32-bit coordinates.
 */
#include "link/geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tavo {
namespace {

// Radians in one degree: multiplying by it goes to radians, dividing a result of atan2 or asin by
// it goes back to degrees.
constexpr double degree = 3.14159265358979323846 / 180.0;

// Components are widened before the subtraction, so the helper adds no 32-bit rounding of its own
// to the metre-sized tolerances.
double distance(const Vector3& a, const Vector3& b) {
    return std::hypot(double(a[0]) - b[0], double(a[1]) - b[1], double(a[2]) - b[2]);
}
double norm(const Vector3& a) { return std::hypot(double(a[0]), double(a[1]), double(a[2])); }

// WGS-84, from its defining constants: geodetic latitude, longitude
// (degrees) and height above the ellipsoid (m) to Earth-fixed x, y, z (m).
constexpr double wgs84_a = 6378137.0;
// e^2 = f (2 - f) with the flattening f = 1 / 298.257223563, about 0.00669438.
constexpr double wgs84_e2 = (2.0 - 1.0 / 298.257223563) / 298.257223563;
std::array<double, 3> wgs84_position(double latitude_deg, double longitude_deg, double height_m) {
    const double lat = latitude_deg * degree, lon = longitude_deg * degree;
    // The length of the normal from the surface down to the polar axis: wgs84_a at the equator,
    // longer towards the poles.
    const double n = wgs84_a / std::sqrt(1.0 - wgs84_e2 * std::sin(lat) * std::sin(lat));
    // The factor 1 - e2 in z is there because the normal does not pass through the Earth's centre
    // except at the equator and the poles. At 90 degrees n (1 - e2) = wgs84_a sqrt(1 - e2) =
    // 6356752.3 m, the polar radius.
    return {(n + height_m) * std::cos(lat) * std::cos(lon), (n + height_m) * std::cos(lat) * std::sin(lon),
            (n * (1.0 - wgs84_e2) + height_m) * std::sin(lat)};
}
// East, north and up (m) of `point` seen from geodetic `latitude_deg`, `longitude_deg`, `height_m`.
std::array<double, 3> wgs84_east_north_up(double latitude_deg, double longitude_deg, double height_m,
                                          const std::array<double, 3>& point) {
    const std::array<double, 3> from = wgs84_position(latitude_deg, longitude_deg, height_m);
    const double dx = point[0] - from[0], dy = point[1] - from[1], dz = point[2] - from[2];
    // The axes turn with the geodetic latitude, which makes up the ellipsoid's normal and not the
    // radius. At latitude 0, longitude 0 the rows below reduce to east = dy, north = dz, up = dx.
    const double lat = latitude_deg * degree, lon = longitude_deg * degree;
    return {-dx * std::sin(lon) + dy * std::cos(lon),
            -dx * std::sin(lat) * std::cos(lon) - dy * std::sin(lat) * std::sin(lon) + dz * std::cos(lat),
            dx * std::cos(lat) * std::cos(lon) + dy * std::cos(lat) * std::sin(lon) + dz * std::sin(lat)};
}
// The same measure against a 64-bit reference point, which is not rounded to a Vector3 first.
double distance_to(const Vector3& a, const std::array<double, 3>& b) {
    return std::hypot(double(a[0]) - b[0], double(a[1]) - b[1], double(a[2]) - b[2]);
}

// ---------------------------------------------------------------------------

TEST(StepTime, CountsFromTheStartOfTheWeek) {
    // Steps count from 1, so t = start_seconds + (step - 1) * step_hours * 3600; day and ut_hours
    // are the whole days in t and the hours left over.
    struct Case {
        int step;
        float step_hours, start_seconds, t;
        int day;
        float ut_hours;
    };
    // Step 3 of half an hour from 86000 s gives 86000 + 2 * 1800 = 89600 s, which is day 1 and
    // 3200 s into it. Step 5 of 6 hours lands on 86400 s exactly and must already be day 1 at 0 h,
    // not day 0 at 24 h.
    for (const Case& c : {Case{1, 0.25f, 108000.0f, 108000.0f, 1, 6.0f},  // monday 06:00
                          Case{3, 0.5f, 86000.0f, 89600.0f, 1, 3200.0f / 3600.0f},
                          Case{5, 6.0f, 0.0f, 86400.0f, 1, 0.0f},
                          Case{2, 1.0f, 86399.0f, 89999.0f, 1, 0.99972222f},  // truncated, not rounded
                          Case{1, 1.0f, 0.0f, 0.0f, 0, 0.0f}}) {
        const StepTime time = step_time(c.step, c.step_hours, c.start_seconds);
        EXPECT_FLOAT_EQ(time.t, c.t);
        EXPECT_EQ(time.day, c.day);
        EXPECT_NEAR(time.ut_hours, c.ut_hours, 1e-5f);
    }
}

// Whole weeks from the week of the first step, for the almanac's GPS week.
TEST(StepTime, CountsWholeWeeksFromTheFirstStep) {
    // Two steps of 84 h are 604800 s, exactly one week, and the boundary belongs to the new week.
    // The next case crosses it from a late start: 604000 + 3600 = 607600 s.
    EXPECT_EQ(step_time(3, 84.0f, 0.0f).weeks_after_start, 1);
    EXPECT_EQ(step_time(2, 1.0f, 604000.0f).weeks_after_start, 1);
    EXPECT_EQ(step_time(2, 0.1f, 0.0f).weeks_after_start, 0);
}

// Local time is the universal time plus longitude / 15, brought into the day by as many whole days
// as it takes, in either direction.
TEST(LocalTime, WrapsIntoTheDay) {
    struct Case {
        float ut, longitude, local;
    };
    // 23 h at 30 E is 25 h and wraps to 1 h; 70 h at 15 E is 71 h and loses two days to give 23 h;
    // -30 h gains two to give 18 h. At 360 degrees the sum is exactly 24 h and stays 24, so the
    // upper end of the day is not folded to 0.
    for (const Case& c : {Case{12.0f, 90.0f, 18.0f}, Case{23.0f, 30.0f, 1.0f}, Case{1.0f, -30.0f, 23.0f},
                          Case{2.0f, 300.0f, 22.0f}, Case{0.0f, 360.0f, 24.0f},
                          // a trajectory's universal time days after its start
                          Case{50.5f, 0.0f, 2.5f}, Case{70.0f, 15.0f, 23.0f}, Case{-30.0f, 0.0f, 18.0f}}) {
        EXPECT_NEAR(local_time_hours(c.ut, c.longitude), c.local, 1e-5f) << c.ut << " h at " << c.longitude;
    }
    EXPECT_FLOAT_EQ(link_universal_time_hours(6.0f, 0.5f), 6.5f);
}

// ---------------------------------------------------------------------------

TEST(CarrierFrequency, GlonassChannelsAndOtherRuns) {
    // Outside Glonass the carrier comes back bit for bit and the channel number, 3 here, has no
    // influence, hence the exact comparison.
    EXPECT_EQ(carrier_frequency_hz(TransmitterKind::gps, GlonassBand::none, 1.57542e9f, 3.0f), 1.57542e9f);
    // The band counts only for Glonass.
    EXPECT_EQ(carrier_frequency_hz(TransmitterKind::gps, GlonassBand::l1, 1.57542e9f, 3.0f), 1.57542e9f);

    const TransmitterKind glonass = TransmitterKind::glonass;
    // Glonass ignores the given carrier, 0 here, and takes it from the channel: 1602 MHz + k *
    // 562.5 kHz on L1, so k = -7 gives 1598.0625 MHz, and 1246 MHz + k * 437.5 kHz on L2, so k = 6
    // gives 1248.625 MHz.
    EXPECT_FLOAT_EQ(carrier_frequency_hz(glonass, GlonassBand::l1, 0.0f, -7.0f), 1598062500.0f);
    EXPECT_FLOAT_EQ(carrier_frequency_hz(glonass, GlonassBand::l1, 0.0f, 6.0f), 1605375000.0f);
    EXPECT_FLOAT_EQ(carrier_frequency_hz(glonass, GlonassBand::l2, 0.0f, 6.0f), 1248625000.0f);
    // With no band chosen the given carrier is returned here too, even when it is 0.
    EXPECT_EQ(carrier_frequency_hz(glonass, GlonassBand::none, 0.0f, 6.0f), 0.0f);

    // The speed of light is the rounded 3e8 m/s. With 299792458 m/s the wave number would be
    // 33.018 instead of 32.996 per metre, far outside this tolerance.
    EXPECT_NEAR(wave_number(1.57542e9f), 2 * 3.14159265 * 1.57542e9 / 3e8, 1e-4);
}

// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------

TEST(LinkGeometry, StationFrameOnTheEllipsoid) {
    // Longitudes 0 and 360 are the same place, but the sine of 360 degrees in 32 bits is not quite
    // zero; multiplied by the Earth's radius that can move y by about a metre.
    const StationFrame at_zero = station_frame(0.0f, 0.0f, 0.0f);
    const StationFrame at_360 = station_frame(0.0f, 360.0f, 0.0f);
    EXPECT_LT(distance(at_zero.position_m, at_360.position_m), 2.0);
    EXPECT_LT(distance(at_zero.position_m, {6378137.0f, 0.0f, 0.0f}), 2.0);
    // Altitudes are in km and positions in m: the polar radius 6356752.3 m plus 2 km.
    const StationFrame north = station_frame(90.0f, 10.0f, 2.0f);
    EXPECT_LT(distance(north.position_m, {0.0f, 0.0f, 6358752.3f}), 2.0);
    EXPECT_NEAR(norm(north.up), 1.0, 1e-6);
    EXPECT_NEAR(north.up[2], 1.0, 1e-6);
    // Where the sphere of 6371.2 km put Toulouse 4.3 km from where it is, and
    // its vertical 0.19 degrees off the ellipsoid's normal.
    struct Case {
        float latitude, longitude, altitude_km;
    };
    for (const Case& c : {Case{43.6f, 1.433f, 0.15f}, Case{-33.9f, 151.2f, 0.0f}, Case{55.75f, 37.62f, 0.2f},
                          Case{-2.0f, -31.0f, 0.05f}}) {
        SCOPED_TRACE(std::to_string(c.latitude) + " " + std::to_string(c.longitude));
        const StationFrame station = station_frame(c.latitude, c.longitude, c.altitude_km);
        EXPECT_LT(distance_to(station.position_m, wgs84_position(c.latitude, c.longitude, c.altitude_km * 1000.0)), 1.0);
        // The expected vertical depends on latitude and longitude alone; the station's altitude
        // must not tilt it.
        const double lat = c.latitude * degree, lon = c.longitude * degree;
        EXPECT_NEAR(station.up[0], std::cos(lat) * std::cos(lon), 1e-6);
        EXPECT_NEAR(station.up[1], std::cos(lat) * std::sin(lon), 1e-6);
        EXPECT_NEAR(station.up[2], std::sin(lat), 1e-6);
    }
}

// Elevation and azimuth in the east-north-up frame of the ellipsoid's normal
// at the station, against this test's WGS-84 conversion in 64 bits; at
// 45 N a transmitter straight up the normal is at the zenith (the sphere's
// radial vertical saw it 0.19 degrees lower).
TEST(LinkGeometry, ElevationAndAzimuthFromTheEllipsoidsNormal) {
    struct Case {
        float station_latitude, station_longitude, station_altitude_km;
        float latitude, longitude, altitude_km;
    };
    // The list mixes due north, due east, due west and oblique lines, raised stations, low and
    // high orbits, and a line that passes over the south pole. The transmitter 18 degrees west at
    // 400 km is just above the horizon, at about 1.9 degrees.
    const std::vector<Case> cases{
        {0.0f, 0.0f, 0.0f, 10.0f, 0.0f, 20000.0f},       {0.0f, 0.0f, 0.0f, 0.0f, 10.0f, 20000.0f},
        {0.0f, 0.0f, 0.0f, -10.0f, -10.0f, 20000.0f},    {0.0f, 0.0f, 3.0f, 0.0f, 10.0f, 20000.0f},
        {0.0f, 0.0f, 0.0f, 10.0f, 0.0f, 400.0f},         {0.0f, 0.0f, 0.0f, 0.0f, -18.0f, 400.0f},
        {45.0f, 0.0f, 0.0f, 45.0f, 0.0f, 20000.0f},      {43.6f, 1.433f, 0.15f, 20.0f, 40.0f, 20200.0f},
        {43.6f, 1.433f, 0.15f, 60.0f, -30.0f, 20200.0f}, {-33.9f, 151.2f, 0.0f, -50.0f, 170.0f, 1000.0f},
        {55.75f, 37.62f, 0.2f, 70.0f, 37.62f, 19100.0f}, {-89.0f, 0.0f, 0.0f, -60.0f, 180.0f, 20000.0f},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.station_latitude) + " " + std::to_string(c.station_longitude) +
                                 " to " + std::to_string(c.latitude) + " " + std::to_string(c.longitude);
        const std::array<double, 3> enu =
            wgs84_east_north_up(c.station_latitude, c.station_longitude, c.station_altitude_km * 1000.0,
                                wgs84_position(c.latitude, c.longitude, c.altitude_km * 1000.0));
        const double elevation = std::atan2(enu[2], std::hypot(enu[0], enu[1])) / degree;
        // Azimuth runs from north through east, so east is the first argument. atan2 returns -180
        // to 180, and the transmitter due west comes out as -90 and becomes 270.
        double azimuth = std::atan2(enu[0], enu[1]) / degree;
        if (azimuth < 0) azimuth += 360.0;
        const StationFrame from = station_frame(c.station_latitude, c.station_longitude, c.station_altitude_km);
        // A mask of -90 degrees keeps visibility out of this comparison; the two trailing zeros
        // are the elevation and azimuth, which matter to a placement by direction.
        const LinkGeometry link =
            link_geometry(from, {Placement::position, c.latitude, c.longitude, c.altitude_km, 0.0f, 0.0f}, 1.0f, -90.0f);
        EXPECT_NEAR(link.elevation_deg, elevation, 2e-4) << name;
        // At the zenith the horizontal components are rounding only and the azimuth has no
        // meaning, so the 45 N case skips this check.
        if (elevation < 89.99) {
            EXPECT_NEAR(link.azimuth_deg, azimuth, 2e-3) << name;
        }
        // Above 2^24 m, about 16777 km, neighbouring 32-bit numbers are 2 m apart, which uses up
        // much of the 4 m allowed.
        EXPECT_NEAR(link.distance_m, std::hypot(enu[0], enu[1], enu[2]), 4.0) << name;
    }
    // The worked case at 45 N by hand: the normal there points 0.1924 degrees
    // off the radius, so straight up is the zenith, not 89.81 degrees.
    const LinkGeometry up = link_geometry(station_frame(45.0f, 0.0f, 0.0f),
                                          {Placement::position, 45.0f, 0.0f, 20000.0f, 0.0f, 0.0f}, 1.0f, 5.0f);
    EXPECT_NEAR(up.elevation_deg, 90.0f, 1e-3f);
    EXPECT_NEAR(up.distance_m, 20000e3, 4.0);

    // The ray starts at the station along the line of sight, with the wave number as length.
    const StationFrame station = station_frame(0.0f, 0.0f, 0.0f);
    const LinkGeometry north = link_geometry(station, {Placement::position, 10.0f, 0.0f, 20000.0f}, 2.0f, 5.0f);
    const std::array<double, 3> t = wgs84_position(10.0, 0.0, 20000e3);
    // The station at 0, 0, 0 lies at (wgs84_a, 0, 0), so only x needs a difference.
    const double d = std::hypot(t[0] - wgs84_a, t[1], t[2]);
    EXPECT_NEAR(north.distance_m, d, 4.0);
    EXPECT_NEAR(north.line_of_sight[0], (t[0] - wgs84_a) / d, 1e-5);
    EXPECT_NEAR(north.line_of_sight[2], t[2] / d, 1e-5);
    // Unlike line_of_sight this unit vector starts from the Earth's centre; y is left out of the
    // length because it is 0 on the meridian.
    EXPECT_NEAR(north.transmitter_direction[2], t[2] / std::hypot(t[0], t[2]), 1e-6);
    // Entry 0 is the x of the starting point in metres; entries 3 to 5 are the wave vector, here
    // of length 2.
    EXPECT_NEAR(north.ray_state[0], 6378137.0f, 1.0f);
    EXPECT_NEAR(north.ray_state[3], 2.0 * (t[0] - wgs84_a) / d, 1e-5);
    EXPECT_NEAR(std::hypot(north.ray_state[3], north.ray_state[4], north.ray_state[5]), 2.0, 1e-6);
    EXPECT_LT(distance_to(north.transmitter_position_m, t), 5.0);
}

// The mask is the elevation the function itself returned, so equality is exact. The next float
// above it must already hide the satellite, which pins the comparison to elevation >= mask.
TEST(LinkGeometry, ElevationEqualToTheMaskIsVisible) {
    const StationFrame station = station_frame(43.6f, 1.433f, 0.15f);
    const TransmitterPlacement satellite{Placement::position, 20.0f, 40.0f, 20200.0f};
    const float elevation = link_geometry(station, satellite, 1.0f, 0.0f).elevation_deg;
    ASSERT_GT(elevation, 5.0f);
    EXPECT_TRUE(link_geometry(station, satellite, 1.0f, elevation).visible);
    EXPECT_FALSE(
        link_geometry(station, satellite, 1.0f, std::nextafter(elevation, 90.0f)).visible);
    // Below the horizon.
    const LinkGeometry far_side = link_geometry(station, {Placement::position, -43.6f, 181.4f, 20200.0f}, 1.0f, 5.0f);
    EXPECT_LT(far_side.elevation_deg, 0.0f);
    EXPECT_FALSE(far_side.visible);
}

// A transmitter given by direction sits where the ray from the station
// reaches the given height above the ellipsoid: the point found converts
// back, by this test's WGS-84 conversion, to its latitude, longitude and that
// height, and lies at the given elevation and azimuth.
TEST(LinkGeometry, DirectionGivenFindsThePointAtTheAltitude) {
    struct Case {
        float station_latitude, station_longitude, station_altitude_km;
        float elevation, azimuth, altitude_km;
    };
    // The azimuths 90, 0 and 270 from the equator test the directions apart; the others add the
    // zenith, the horizon and a station longitude above 180.
    for (const Case& c : {Case{0.0f, 0.0f, 0.0f, 30.0f, 90.0f, 500.0f}, Case{0.0f, 0.0f, 0.0f, 30.0f, 0.0f, 500.0f},
                          Case{0.0f, 0.0f, 0.0f, 30.0f, 270.0f, 500.0f}, Case{45.0f, 10.0f, 0.3f, 90.0f, 0.0f, 500.0f},
                          Case{-33.9f, 151.2f, 0.0f, 40.0f, 120.0f, 350.0f}, Case{-2.0f, -31.0f, 0.05f, 0.0f, 0.0f, 400.0f},
                          Case{60.0f, 200.0f, 1.0f, 10.0f, 200.0f, 20200.0f}}) {
        const std::string name = std::to_string(c.station_latitude) + " " + std::to_string(c.elevation) + " " +
                                 std::to_string(c.azimuth);
        const StationFrame station = station_frame(c.station_latitude, c.station_longitude, c.station_altitude_km);
        const LinkGeometry link = link_geometry(
            station, {Placement::direction, 0.0f, 0.0f, c.altitude_km, c.elevation, c.azimuth}, 1.0f, 45.0f);
        // The allowance grows with the radius: about 4.4 m at 500 km and 8.3 m at 20200 km.
        EXPECT_NEAR(distance_to(link.transmitter_position_m,
                                wgs84_position(link.transmitter_latitude_deg, link.transmitter_longitude_deg,
                                            c.altitude_km * 1000.0)),
                    0.0, 3.0 + 2e-7 * (6371e3 + c.altitude_km * 1e3))  // 32-bit degrees resolve 2e-7 of the radius
            << name;
        const std::array<double, 3> point{link.transmitter_position_m[0], link.transmitter_position_m[1],
                                          link.transmitter_position_m[2]};
        const std::array<double, 3> enu =
            wgs84_east_north_up(c.station_latitude, c.station_longitude, c.station_altitude_km * 1000.0, point);
        const double range = std::hypot(enu[0], enu[1], enu[2]);
        EXPECT_NEAR(range, link.distance_m, 3.0) << name;
        EXPECT_NEAR(std::asin(enu[2] / range) / degree, c.elevation, 2e-4) << name;
        if (c.elevation < 90.0f) {
            double azimuth = std::atan2(enu[0], enu[1]) / degree;
            if (azimuth < 0) azimuth += 360.0;
            // The remainder folds the difference into -180 to 180, so 359.9995 against 0 counts as
            // -0.0005 and not as almost a full turn.
            EXPECT_NEAR(std::remainder(azimuth - c.azimuth, 360.0), 0.0, 2e-3) << name;
        } else {
            // Straight up the normal the range is the difference of heights: (500 - 0.3) km =
            // 499700 m.
            EXPECT_NEAR(link.distance_m, (c.altitude_km - c.station_altitude_km) * 1000.0, 1.0) << name;
        }
        // The angles given are handed back unchanged, not recomputed from the point found, so they
        // must match exactly.
        EXPECT_EQ(link.elevation_deg, c.elevation);
        EXPECT_EQ(link.azimuth_deg, c.azimuth);
        // The mask is 45 degrees, yet links at 0, 10 or 30 degrees count as visible.
        EXPECT_TRUE(link.visible);  // whatever the mask
        EXPECT_NEAR(norm(link.line_of_sight), 1.0, 1e-6);
        // A station at 200 E must not pass its 0 to 360 convention on to the transmitter's
        // longitude.
        EXPECT_GE(link.transmitter_longitude_deg, -180.0f);
        EXPECT_LE(link.transmitter_longitude_deg, 180.0f);
    }
    // A height not above the station's has no point on the ray: a metre away.
    const LinkGeometry ground = link_geometry(station_frame(-2.0f, -31.0f, 0.05f),
                                              {Placement::direction, 0.0f, 0.0f, 0.0f, 45.0f, 270.0f}, 1.0f, 5.0f);
    // The station is 50 m up and the target height is 0, so the distance is the fixed fallback and
    // can be compared exactly.
    EXPECT_EQ(ground.distance_m, 1.0f);
}

}  // namespace
}  // namespace tavo

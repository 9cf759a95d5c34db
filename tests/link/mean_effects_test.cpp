// Mean effects along a link: the ray loop and its end test, the Faraday
// increment, the antenna gains, the link budget and the Doppler shift.
#include <gtest/gtest.h>

#include <cmath>

#include "ionosphere/electron_density_model.h"
#include "link/link_effects.h"
#include "link/mean_effects.h"
#include "magnetic_field/magnetic_field.h"
#include "scenario/scenario.h"

namespace tavo {
namespace {

// A uniform ionosphere: the ray goes straight and the TEC is N times the path.
class UniformIonosphere final : public ElectronDensitySource {
public:
    explicit UniformIonosphere(double density) : density_(density) {}
    double electron_density(double, double, double, int, double, double) override { return density_; }

private:
    double density_;
};

constexpr float l1_hz = 1.57542e9f;

// The constants of the plasma's refractive index, from CODATA 2018 (SI).
constexpr double e_charge = 1.602176634e-19, m_electron = 9.1093837015e-31, eps0 = 8.8541878128e-12,
                 c_light = 299792458.0;
// Group delay e^2 / (8 pi^2 eps0 m_e) = 2.5670e-38 / (78.957 * 8.0655e-42) = 40.308 m^3 s^-2.
const double delay_constant = e_charge * e_charge / (8 * M_PI * M_PI * eps0 * m_electron);
// Faraday rotation e^3 / (8 pi^2 eps0 m_e^2 c):
// 4.1129e-57 / (78.957 * 8.8542e-12 * 8.2981e-61 * 2.9979e8) = 2.3648e4 (SI).
const double rotation_constant = delay_constant * e_charge / (m_electron * c_light);

LinkGeometry vertical_link(float transmitter_altitude_km) {
    const StationFrame station = station_frame(10.0f, 20.0f, 0.0f);
    return link_geometry(station, {Placement::position, 10.0f, 20.0f, transmitter_altitude_km, 0, 0},
                         wave_number(l1_hz), 5.0f);
}

MeanEffects trace(const LinkGeometry& geometry, double density, RayPath& path) {
    UniformIonosphere ionosphere(density);
    GeomagneticField no_field;
    const LinkConditions conditions{{1, 150.0f, 12.0f, wave_number(l1_hz)}, l1_hz, 2004.0f};
    return trace_mean_effects(geometry, conditions, ionosphere, no_field, path);
}

TEST(MeanEffects, UniformIonosphereGivesStraightRayAndTecOfThePath) {
    const LinkGeometry geometry = vertical_link(20000.0f);
    RayPath path;
    const double density = 1e11;
    const MeanEffects effects = trace(geometry, density, path);
    // 20000 km in steps of 15 km: 1334 steps, the last one cut at the plane.
    EXPECT_EQ(path.point_count, 1 + 1334);
    EXPECT_NEAR(effects.pseudo_range_m, geometry.distance_m, 1.0);
    // Only the rounding of the 32-bit ray state bends it (metres over 20000 km).
    EXPECT_NEAR(effects.angular_deviation_mrad, 0.0f, 1e-2);
    const double tec_integral = density * geometry.distance_m;
    EXPECT_NEAR(effects.tec_units, tec_integral / 1e16, 1e-4 * tec_integral / 1e16);
    // Delay and phase follow from the TEC integral exactly as printed: the
    // group delay e^2 / (8 pi^2 eps0 m_e) TEC / f^2, the phase 2 pi f / c
    // times it.
    const double integral = effects.tec_units * 1e16;
    const double delay = delay_constant * integral / (double(l1_hz) * l1_hz);
    EXPECT_NEAR(effects.range_delay_m, delay, 1e-4 * delay);
    EXPECT_NEAR(effects.phase_rad, 2 * M_PI * l1_hz / c_light * delay, 1e-4 * effects.phase_rad);
    EXPECT_EQ(effects.faraday_rotation_deg, 0.0f);  // no field
    EXPECT_EQ(path.density[0], 0.0f);
    EXPECT_FLOAT_EQ(path.density[1], static_cast<float>(density));
}

TEST(MeanEffects, DelayAndPhaseAreOneLengthAtFirstOrder) {
    // The group delay is e^2 / (8 pi^2 eps0 m_e) TEC / f^2 = 40.308 TEC / f^2
    // (not the rounded 40) and the phase advance 2 pi f / c times it, so
    // that phase c / (2 pi f) is the delay: on links of every band, through
    // plasma thin and dense, to the rounding of the 32-bit results.
    EXPECT_NEAR(delay_constant, 40.308, 5e-4);
    struct Case {
        float frequency_hz;
        double density;
    };
    for (const Case& c : {Case{1.57542e9f, 1e11}, Case{1.2276e9f, 1e11}, Case{1.17645e9f, 3e12}, Case{150e6f, 1e10},
                          Case{10e9f, 1e12}}) {
        const StationFrame station = station_frame(10.0f, 20.0f, 0.0f);
        const LinkGeometry geometry = link_geometry(station, {Placement::position, 12.0f, 25.0f, 20200.0f, 0, 0},
                                                    wave_number(c.frequency_hz), 0.0f);
        UniformIonosphere plasma(c.density);
        GeomagneticField no_field;
        RayPath path;
        const MeanEffects e = trace_mean_effects(
            geometry, {{1, 150.0f, 12.0f, wave_number(c.frequency_hz)}, c.frequency_hz, 2004.0f}, plasma, no_field, path);
        const double f = c.frequency_hz, tec = e.tec_units * 1e16;
        EXPECT_NEAR(e.range_delay_m, delay_constant * tec / (f * f), 1e-5 * e.range_delay_m) << f;
        EXPECT_NEAR(e.phase_rad * c_light / (2 * M_PI * f), e.range_delay_m, 1e-5 * e.range_delay_m) << f;
    }
}

TEST(MeanEffects, AngularDeviationFloorOfThe32BitRay) {
    // Without plasma the ray is straight and every deviation is rounding of
    // the 32-bit ray state: the floor under which no bending can be told
    // (0.003 to 0.023 mrad on these links, the same at every carrier). At
    // L-band the ionosphere bends a GNSS ray by about 0.001-0.002 mrad,
    // below this floor.
    struct Case {
        float station_latitude, station_longitude, latitude, longitude, altitude_km;
    };
    float largest = 0;
    for (const Case& c : {Case{10, 20, 10, 20, 20000}, Case{43.6f, 1.43f, 10, 30, 20200}, Case{-2.5f, 315.7f, -30, 290, 20200},
                          Case{60, 100, 20, 120, 20200}, Case{0, 0, 0, 60, 20200}, Case{-40, 170, -10, 200, 23000},
                          Case{20, -100, 22, -95, 400}}) {
        const StationFrame station = station_frame(c.station_latitude, c.station_longitude, 0.0f);
        for (const float frequency : {1.5e9f, 10e9f, 100e9f}) {
            const LinkGeometry geometry = link_geometry(
                station, {Placement::position, c.latitude, c.longitude, c.altitude_km, 0, 0}, wave_number(frequency), 0.0f);
            RayPath path;
            UniformIonosphere vacuum(0.0);
            GeomagneticField no_field;
            const MeanEffects e = trace_mean_effects(
                geometry, {{1, 150.0f, 12.0f, wave_number(frequency)}, frequency, 2004.0f}, vacuum, no_field, path);
            largest = std::max(largest, e.angular_deviation_mrad);
        }
    }
    EXPECT_LT(largest, 0.03f);
    EXPECT_GT(largest, 0.01f);
}

TEST(MeanEffects, FaradayRotationIsTheIntegralOfDensityTimesTheFieldAlongTheRay) {
    // Uniform plasma keeps the ray straight: its Faraday rotation is K / f^2
    // N times the integral of B.ds from the station to the satellite
    // (K = 2.365e4 SI), summed here on 0.1 km steps of the straight line
    // between them (both placed on WGS-84), with the field model queried at
    // each point's own geocentric latitude, longitude and radius and its
    // components turned into the Earth-centred frame here. Slant links from
    // stations where the field differs from place to place. The ray takes
    // the field at the end of each 15 km chord: that rule misses about half a
    // chord of the integrand at the station, which counts where the parts of
    // a path nearly cancel (at the dip equator), on top of 1 %.
    const std::string folder = std::string(TAVO_STAGE_BIN) + "/";
    const IgrfCoefficientFile coefficients = IgrfCoefficientFile::read_program_folder(folder);
    struct Case {
        float station_latitude, station_longitude, latitude, longitude;
    };
    const double density = 1e12, radians = M_PI / 180;
    for (const Case& c : {Case{43.6f, 1.43f, 10, 30}, Case{-30, 150, -50, 120}, Case{60, 100, 20, 120},
                          Case{-2.5f, 315.7f, -30, 290}, Case{35, 240, 60, 200}}) {
        GeomagneticField field;
        field.init_geomagnetic_field(coefficients, 2020.0f);
        const LinkGeometry geometry =
            link_geometry(station_frame(c.station_latitude, c.station_longitude, 0.0f),
                          {Placement::position, c.latitude, c.longitude, 20200.0f, 0, 0}, wave_number(l1_hz), 0.0f);
        UniformIonosphere plasma(density);
        RayPath path;
        const MeanEffects effects = trace_mean_effects(
            geometry, {{1, 150.0f, 12.0f, wave_number(l1_hz)}, l1_hz, 2020.0f}, plasma, field, path);

        // Station and satellite at geodetic latitude, longitude and height above WGS-84.
        const auto position = [&](double latitude, double longitude, double height_m) {
            constexpr double a = 6378137.0, f = 1 / 298.257223563, e2 = f * (2 - f);
            const double n = a / std::sqrt(1 - e2 * std::pow(std::sin(latitude * radians), 2));
            return Vector3d{(n + height_m) * std::cos(latitude * radians) * std::cos(longitude * radians),
                            (n + height_m) * std::cos(latitude * radians) * std::sin(longitude * radians),
                            (n * (1 - e2) + height_m) * std::sin(latitude * radians)};
        };
        const Vector3d station = position(c.station_latitude, c.station_longitude, 0);
        const Vector3d satellite = position(c.latitude, c.longitude, 20200e3);
        const Vector3d line = difference(satellite, station);
        const Vector3d u{line[0] / length(line), line[1] / length(line), line[2] / length(line)};
        double integral = 0, at_station = 0;  // N B.ds (electrons/m^2 T), N B.u at the station
        const double ds = 100;
        for (double s = ds / 2; s < length(line); s += ds) {
            const Vector3d p{station[0] + s * u[0], station[1] + s * u[1], station[2] + s * u[2]};
            const double r = length(p);
            const double latitude = std::asin(p[2] / r), longitude = std::atan2(p[1], p[0]);
            const SphericalFieldComponents b =
                field.spherical_field(static_cast<float>(r / 1000), static_cast<float>(latitude / radians),
                                      static_cast<float>(longitude / radians), 2020.0f);
            const Vector3d outward{std::cos(latitude) * std::cos(longitude), std::cos(latitude) * std::sin(longitude),
                                   std::sin(latitude)};
            const Vector3d southward{std::sin(latitude) * std::cos(longitude),
                                     std::sin(latitude) * std::sin(longitude), -std::cos(latitude)};
            const Vector3d eastward{-std::sin(longitude), std::cos(longitude), 0};
            const double along = b.radial_nt * dot(outward, u) + b.theta_nt * dot(southward, u) + b.phi_nt * dot(eastward, u);
            integral += density * along * 1e-9 * ds;
            if (s < ds) at_station = density * along * 1e-9;
        }
        const double per_unit = rotation_constant / (double(l1_hz) * l1_hz) / radians;
        const double expected_deg = per_unit * integral, half_chord_deg = per_unit * std::abs(at_station) * 7.5e3;
        EXPECT_NEAR(effects.faraday_rotation_deg, expected_deg, 0.01 * std::abs(expected_deg) + half_chord_deg)
            << "station " << c.station_latitude << " " << c.station_longitude << " to " << c.latitude << " "
            << c.longitude;
    }
}

TEST(MeanEffects, WholeRayFaradayRotationIsTheIntegralAlongTheTracedPath) {
    // GNSS links through the NeQuick ionosphere: the rotation of the traced
    // ray is K / f^2 times the integral of N B.ds over the whole path, from
    // the station to the satellite. Summed here over the ray's own chords,
    // eight midpoints each, with N and B taken from the density and field
    // models at every midpoint (geocentric latitude and height above the
    // 6371.2 km sphere, as the models are queried) and B projected on the
    // chord here. The plasma above 600 km counts: the part of the path below
    // 600 km alone gives a rotation smaller by more than the tolerance.
    const std::string folder = std::string(TAVO_STAGE_BIN) + "/";
    const IgrfCoefficientFile coefficients = IgrfCoefficientFile::read_program_folder(folder);
    struct Case {
        const char* what;
        float station_latitude, station_longitude, latitude, longitude;
        int month;
        float ut_hours;
    };
    const Case cases[] = {
        {"Toulouse, south-east, noon", 43.6f, 1.43f, 10, 30, 3, 12},
        {"Sao Luis, north, evening", -2.5f, 315.7f, 20, 310, 3, 22},
        {"Sao Luis, low to the north", -2.5f, 315.7f, 50, 300, 3, 22},
        {"Sydney, west, noon", -33.9f, 151.2f, -30, 110, 12, 2},
        {"Tromso, south, morning", 69.6f, 18.9f, 30, 40, 9, 8},
        {"Nairobi, overhead, afternoon", -1.3f, 36.8f, 0, 40, 3, 12},
    };
    const double flux = 150, year = 2014, radians = M_PI / 180;
    for (const Case& c : cases) {
        ElectronDensityModel ionosphere(folder);
        GeomagneticField field;
        field.init_geomagnetic_field(coefficients, static_cast<float>(year));
        const LinkGeometry geometry =
            link_geometry(station_frame(c.station_latitude, c.station_longitude, 0.0f),
                          {Placement::position, c.latitude, c.longitude, 20200.0f, 0, 0}, wave_number(l1_hz), 0.0f);
        ASSERT_GT(geometry.elevation_deg, 10.0f) << c.what;
        RayPath path;
        const MeanEffects effects = trace_mean_effects(
            geometry, {{c.month, static_cast<float>(flux), c.ut_hours, wave_number(l1_hz)}, l1_hz, static_cast<float>(year)},
            ionosphere, field, path);

        double whole = 0, below_600_km = 0;  // N B.ds (electrons/m^2 T)
        constexpr int midpoints = 8;
        for (int i = 1; i < path.point_count; ++i) {
            const double *a = path.column(i - 1), *b = path.column(i);
            const Vector3d part{(b[0] - a[0]) / midpoints, (b[1] - a[1]) / midpoints, (b[2] - a[2]) / midpoints};
            for (int m = 0; m < midpoints; ++m) {
                const double t = (m + 0.5) / midpoints;
                const Vector3d p{a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2])};
                const double r = length(p), height_km = r / 1000 - 6371.2;
                const double latitude = std::asin(p[2] / r), longitude = std::atan2(p[1], p[0]);
                const double n = ionosphere.electron_density(height_km, latitude / radians, longitude / radians,
                                                             c.month, flux, c.ut_hours);
                if (n == 0) continue;
                const SphericalFieldComponents field_here =
                    field.spherical_field(static_cast<float>(r / 1000), static_cast<float>(latitude / radians),
                                          static_cast<float>(longitude / radians), static_cast<float>(year));
                const Vector3d outward{std::cos(latitude) * std::cos(longitude),
                                       std::cos(latitude) * std::sin(longitude), std::sin(latitude)};
                const Vector3d southward{std::sin(latitude) * std::cos(longitude),
                                         std::sin(latitude) * std::sin(longitude), -std::cos(latitude)};
                const Vector3d eastward{-std::sin(longitude), std::cos(longitude), 0};
                const double b_ds = field_here.radial_nt * dot(outward, part) +
                                    field_here.theta_nt * dot(southward, part) +
                                    field_here.phi_nt * dot(eastward, part);
                whole += n * b_ds * 1e-9;
                if (height_km < 600) below_600_km += n * b_ds * 1e-9;
            }
        }
        const double per_unit = rotation_constant / (double(l1_hz) * l1_hz) / radians;
        const double expected_deg = per_unit * whole, below_deg = per_unit * below_600_km;
        EXPECT_NEAR(effects.faraday_rotation_deg, expected_deg, 0.02 * std::abs(expected_deg))
            << c.what << ": below 600 km alone " << below_deg << " deg";
        EXPECT_GT(std::abs(expected_deg - below_deg), 0.05 * std::abs(expected_deg)) << c.what;
    }
}

TEST(LinkEffects, TheRayMeetsTheFieldOfTheScenarioYear) {
    // A link of the South Atlantic, where the field has changed fastest: the
    // link's Faraday rotation is that of its ray traced through the field of
    // the year the link is set up for, and the years differ.
    const std::string folder = std::string(TAVO_STAGE_BIN) + "/";
    const IgrfCoefficientFile coefficients = IgrfCoefficientFile::read_program_folder(folder);
    const LinkGeometry geometry = link_geometry(station_frame(-23.0f, 315.0f, 0.0f),
                                                {Placement::position, -40.0f, 300.0f, 20200.0f, 0, 0},
                                                wave_number(l1_hz), 0.0f);
    std::vector<float> rotations;
    for (const int year : {1980, 2000, 2020}) {
        LinkWorker worker(folder, coefficients, year);
        LinkSetup setup;
        setup.year = year;
        setup.month = 3;
        setup.flux = 150;
        setup.ut_hours = 14;
        setup.local_time_hours = 11;
        setup.frequency_hz = l1_hz;
        setup.transmitter_altitude_km = 20200;
        const LinkEffects effects = link_effects(geometry, setup, worker);

        ElectronDensityModel ionosphere(folder);
        GeomagneticField field;
        field.init_geomagnetic_field(coefficients, static_cast<float>(year));
        RayPath path;
        const MeanEffects traced = trace_mean_effects(
            geometry, {{3, 150.0f, 14.0f, wave_number(l1_hz)}, l1_hz, static_cast<float>(year)}, ionosphere, field,
            path);
        EXPECT_EQ(effects.mean_effects.faraday_rotation_deg, traced.faraday_rotation_deg) << year;
        EXPECT_EQ(effects.mean_effects.tec_units, traced.tec_units) << year;
        rotations.push_back(traced.faraday_rotation_deg);
    }
    // Forty years move the rotation by percents.
    EXPECT_GT(std::abs(rotations[0] - rotations[2]), 0.02f * std::abs(rotations[2]));
}

TEST(MeanEffects, TransmitterInsideTheIonosphereEndsAtItsPlane) {
    const LinkGeometry geometry = vertical_link(400.0f);
    RayPath path;
    const MeanEffects effects = trace(geometry, 0.0, path);
    EXPECT_EQ(path.point_count, 1 + 27);  // 400 km / 15 km, rounded up
    EXPECT_NEAR(effects.pseudo_range_m, 400e3, 1.0);
    // The last column is the crossing of the plane, not a full step.
    const double* end = path.column(path.point_count - 1);
    // 400 km up the WGS-84 normal at latitude 10 degrees.
    const double a = 6378137.0, e2 = (2 - 1 / 298.257223563) / 298.257223563, lat = 10.0 * std::acos(-1.0) / 180;
    const double n = a / std::sqrt(1 - e2 * std::sin(lat) * std::sin(lat)), h = 400e3;
    const double radius = std::hypot((n + h) * std::cos(lat), (n * (1 - e2) + h) * std::sin(lat));
    EXPECT_NEAR(std::sqrt(end[0] * end[0] + end[1] * end[1] + end[2] * end[2]), radius, 1.0);
    EXPECT_EQ(effects.tec_units, 0.0f);
}

TEST(MeanEffects, ThePathIsClearedBetweenLinks) {
    RayPath path;
    trace(vertical_link(20000.0f), 1e11, path);
    trace(vertical_link(400.0f), 1e11, path);
    EXPECT_EQ(path.point_count, 28);
    for (int point = 28; point < 1335; ++point) {
        ASSERT_EQ(path.column(point)[0], 0.0) << point;
        ASSERT_EQ(path.density[static_cast<std::size_t>(point)], 0.0f) << point;
    }
}

TEST(MeanEffects, TooLongARayStopsTheRun) {
    RayPath path;
    EXPECT_THROW(trace(vertical_link(200000.0f), 0.0, path), RayPathOverflow);
}

TEST(MeanEffects, FaradayIncrementOfTheLastChord) {
    // Omega = K / f^2 * N * B.ds with K = e^3 / (8 pi^2 eps0 m_e^2 c):
    // 1.602e-19^3 / (8 pi^2 8.854e-12 (9.109e-31)^2 2.998e8) = 2.365e4 (SI).
    // Here N = 1e12 m^-3, f = 1 GHz and a chord of 15 km, so a field of
    // 1 nT along the chord gives 2.365e4 / 1e18 * 1e12 * 1e-9 * 1.5e4 rad.
    const double per_nanotesla = 2.3648e4 / 1e18 * 1e12 * 1e-9 * 1.5e4;
    struct Case {
        const char* what;
        double latitude_deg, longitude_deg;  // of the chord's end
        double north, east, up;              // direction of the chord
        SphericalFieldComponents field;      // outward, southward, eastward (nT)
        double field_along_chord_nt;
    };
    const Case cases[] = {
        {"up at 0N 0E, outward field", 0, 0, 0, 0, 1, {30000, 0, 0}, 30000},
        {"up at 0N 0E, horizontal field", 0, 0, 0, 0, 1, {0, 25000, 4000}, 0},
        {"north at 0N 0E, southward field", 0, 0, 1, 0, 0, {-1000, 20000, 0}, -20000},
        {"east at 0N 90E", 0, 90, 0, 1, 0, {0, 0, 5000}, 5000},
        {"up at 45N 30W, inward field", 45, -30, 0, 0, 1, {-40000, 10000, 0}, -40000},
        {"north-east and up at 30S 120E", -30, 120, 0.6, 0.48, 0.64, {-20000, -15000, 3000},
         0.64 * -20000 + 0.6 * 15000 + 0.48 * 3000},
    };
    for (const Case& c : cases) {
        const double lat = c.latitude_deg * M_PI / 180, lon = c.longitude_deg * M_PI / 180, r = 6.8e6;
        const double up[3] = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
        const double north[3] = {-std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon), std::cos(lat)};
        const double east[3] = {-std::sin(lon), std::cos(lon), 0};
        RayPath path;
        for (int k = 0; k < 3; ++k) {
            const double step = 15e3 * (c.north * north[k] + c.east * east[k] + c.up * up[k]);
            path.columns[6 + k] = r * up[k];
            path.columns[k] = r * up[k] - step;
        }
        path.density[1] = 1e12f;
        const double expected = per_nanotesla * c.field_along_chord_nt;
        EXPECT_NEAR(faraday_increment(c.field, 1, 1e9f, path), expected, 1e-4 * std::abs(expected) + 1e-9) << c.what;
    }
}

TEST(MeanEffects, TransmitAntennaGains) {
    struct Case {
        float angle_deg;
        bool galileo;
        float gain_db;
    };
    const Case cases[] = {
        {0.0f, false, 12.7f},  {1.0f, false, 12.85f}, {2.0f, false, 13.0f}, {21.0f, false, 3.6f},
        {22.0f, false, 0.7f},  {22.5f, false, 0.0f},  {-1.0f, false, 0.0f}, {0.5f, true, 13.7f},
        {2.5f, true, 13.9f},   {15.0f, true, 13.5f},  {15.5f, true, 0.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(transmit_antenna_gain(c.angle_deg, c.galileo), c.gain_db, 1e-5) << c.angle_deg;
}

TEST(MeanEffects, ReceivedPowerOfAZenithLink) {
    // The transmitter sees the station on boresight (12.7 dB, or 13.7 dB for
    // Galileo); the station's isotropic antenna adds 0 dBi.
    const LinkGeometry geometry = vertical_link(20000.0f);
    const double wavelength = 3e8 / l1_hz;
    const double free_space = 20 * std::log10(wavelength / (4 * M_PI * geometry.distance_m));
    struct Case {
        LinkBudget budget;
        double expected_db;
    };
    const Case cases[] = {
        {{20.0f, 0.5f, true, false}, 20.0 + 12.7 + free_space - 0.5},
        {{17.0f, 1.0f, true, true}, 17.0 + 13.7 + free_space - 1.0},
        {{20.0f, 0.5f, false, false}, 20.0 + free_space - 0.5},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(received_power(geometry, l1_hz, c.budget), c.expected_db, 1e-3) << c.expected_db;
}

TEST(MeanEffects, DopplerShiftOfAnApproachingTransmitter) {
    // Moving towards the station at 1 km/s: f v / c above the carrier.
    EXPECT_NEAR(doppler_shift({1, 0, 0}, {-1000, 0, 0}, wave_number(l1_hz)), 1000.0 * l1_hz / 3e8, 0.05);
    EXPECT_EQ(doppler_shift({1, 0, 0}, {0, 1000, 0}, wave_number(l1_hz)), 0.0f);
}

}  // namespace
}  // namespace tavo

#include "orbits/sgp4.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "orbits/two_line_elements.h"
#include "platform/text_file.h"

namespace tavo {
namespace {

const std::string data_folder = std::string(TAVO_SOURCE_DIR) + "/tests/orbits/data/";

// One case of the verification set: its elements and the times of its run
// (start, stop and step in minutes after the element set's line 2).
struct VerificationCase {
    TwoLineElements elements;
    double start = 0;
    double stop = 0;
    double step = 0;
};

struct ExpectedState {
    double minutes;
    Vector3d position;
    Vector3d velocity;
};

std::vector<VerificationCase> read_cases() {
    TextInput input = TextInput::open(data_folder + "SGP4-VER.TLE");
    std::vector<VerificationCase> cases;
    while (auto line = input.next_line()) {
        if (line->empty() || (*line)[0] == '#') continue;
        std::string line_1 = *line;
        std::string where_1 = input.where();
        std::string line_2 = input.read_line("line 2");
        VerificationCase c;
        // The sets edited by hand to reach the error codes kept their old
        // checksums; every other set's checksums hold.
        c.elements = parse_two_line_elements(line_1, line_2, where_1, input.where(), TleChecksum::not_checked);
        bool edited = c.elements.catalogue_number >= 33333 && c.elements.catalogue_number <= 33335;
        if (!edited) {
            EXPECT_NO_THROW(parse_two_line_elements(line_1, line_2, where_1, input.where())) << where_1;
        } else {
            EXPECT_THROW(parse_two_line_elements(line_1, line_2, where_1, input.where()), InputError) << where_1;
        }
        std::istringstream extra(line_2.substr(69));
        extra >> c.start >> c.stop >> c.step;
        EXPECT_FALSE(extra.fail()) << input.where() << ": start, stop and step after column 69";
        cases.push_back(c);
    }
    return cases;
}

// The expected states of each case in the order of the file (a catalogue
// number appears twice).
std::vector<std::vector<ExpectedState>> read_expected() {
    TextInput input = TextInput::open(data_folder + "tcppver.out");
    std::vector<std::vector<ExpectedState>> expected;
    while (auto line = input.next_line()) {
        if (line->find("xx") != std::string::npos) {
            expected.emplace_back();
            continue;
        }
        std::istringstream values(*line);
        ExpectedState state{};
        values >> state.minutes >> state.position[0] >> state.position[1] >> state.position[2] >> state.velocity[0] >>
            state.velocity[1] >> state.velocity[2];
        EXPECT_FALSE(values.fail()) << input.where();
        EXPECT_FALSE(expected.empty()) << input.where() << ": a state before any case";
        if (!expected.empty()) expected.back().push_back(state);
    }
    return expected;
}

// The times the verification run asks for: the epoch, then from start to
// stop by step, the last step cut to stop.
std::vector<double> run_times(const VerificationCase& c) {
    std::vector<double> times{0.0};
    double t = c.start;
    if (std::fabs(t) > 1e-8) t -= c.step;
    while (t < c.stop) {
        t += c.step;
        if (t > c.stop) t = c.stop;
        times.push_back(t);
    }
    return times;
}

double distance(const Vector3d& a, const Vector3d& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The cases whose run stops with an error: the orbits that decay, and the
// element sets edited to reach an error.
struct ExpectedStop {
    int catalogue_number;
    double minutes;
    Sgp4Error error;
};
// The codes follow from the orbits: drag drives the mean eccentricity of the
// low orbits out of range (1) or the radius below the surface (6); the edited
// sets reach a negative semi-latus rectum at eccentricity 0.995 (4), and the
// lunar-solar terms, which grow as 1/n, carry the eccentricity past 1 at a
// mean motion of 1e-5 rev/day (3).
const ExpectedStop expected_stops[] = {
    {22312, 494.2028672, Sgp4Error::mean_eccentricity},  // decayed the day of its last element set
    {28350, 1560.0, Sgp4Error::mean_eccentricity},       // perigee 127 km
    {28872, 55.0, Sgp4Error::decayed},                   // perigee below the surface at the epoch
    {29141, 440.0, Sgp4Error::decayed},                  // last stage of decay
    {33333, 25.0, Sgp4Error::semi_latus_rectum},         // eccentricity 0.995
    {33334, 0.0, Sgp4Error::perturbed_eccentricity},     // mean motion 1e-5 rev/day
    {20413, 1844345.0, Sgp4Error::decayed},              // the second run of this set, 3.5 years on
};

TEST(Sgp4Verification, EveryCaseWithinAMetreOfTheReference) {
    std::vector<VerificationCase> cases = read_cases();
    std::vector<std::vector<ExpectedState>> expected = read_expected();
    ASSERT_EQ(cases.size(), 33u);
    ASSERT_EQ(expected.size(), cases.size());

    struct Group {
        double worst_position = 0;  // km
        double worst_velocity = 0;  // km/s
        int states = 0;
        std::string worst_case;
    };
    std::map<std::string, Group> groups;
    int stops_seen = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const VerificationCase& c = cases[i];
        const int number = c.elements.catalogue_number;
        const std::string name = "case " + std::to_string(i + 1) + " (catalogue number " + std::to_string(number) + ")";
        Sgp4 sgp4(c.elements);
        const std::string group = !sgp4.deep_space() ? "near-earth" : sgp4.resonance() == 0 ? "deep-space" : "resonant";
        const ExpectedStop* stop = nullptr;
        for (const ExpectedStop& s : expected_stops) {
            if (s.catalogue_number == number && s.minutes >= c.start && s.minutes <= c.stop + c.step) stop = &s;
        }
        std::vector<double> times = run_times(c);
        const std::vector<ExpectedState>& states = expected[i];
        // The reference prints the epoch's line even when the propagation
        // fails there (with what its buffers held): compare it only when the
        // case does not stop at once.
        std::size_t compared = 0;
        for (std::size_t k = 0; k < states.size(); ++k) {
            ASSERT_LT(k, times.size()) << name;
            ASSERT_NEAR(states[k].minutes, times[k], 1e-6) << name << ": time " << k;
            if (stop && stop->minutes == 0.0) break;
            Sgp4Result result = sgp4.propagate(states[k].minutes);
            ASSERT_EQ(result.error, Sgp4Error::none) << name << " at " << states[k].minutes << " min";
            double dr = distance(result.state.position, states[k].position);
            double dv = distance(result.state.velocity, states[k].velocity);
            EXPECT_LT(dr, 1e-3) << name << " at " << states[k].minutes << " min: position off by " << dr * 1e3 << " m";
            EXPECT_LT(dv, 1e-6) << name << " at " << states[k].minutes << " min: velocity off by " << dv * 1e6
                                << " mm/s";
            Group& g = groups[group];
            ++g.states;
            if (dr > g.worst_position) {
                g.worst_position = dr;
                g.worst_case = name + " at " + std::to_string(states[k].minutes) + " min";
            }
            g.worst_velocity = std::max(g.worst_velocity, dv);
            ++compared;
        }
        if (stop) {
            ++stops_seen;
            ASSERT_NEAR(compared < times.size() ? times[compared] : -1.0, stop->minutes, 1e-6) << name;
            Sgp4Result result = sgp4.propagate(stop->minutes);
            EXPECT_EQ(static_cast<int>(result.error), static_cast<int>(stop->error))
                << name << " at " << stop->minutes << " min";
        } else {
            EXPECT_EQ(states.size(), times.size()) << name << ": the reference stops early";
        }
    }
    EXPECT_EQ(stops_seen, 7);
    for (const auto& [group, g] : groups) {
        std::printf("%-10s: %3d states, worst position %.3f mm (%s), worst velocity %.4f mm/s\n", group.c_str(),
                    g.states, g.worst_position * 1e6, g.worst_case.c_str(), g.worst_velocity * 1e6);
    }
    EXPECT_EQ(groups.size(), 3u);
}

TEST(Sgp4, TimeOutOfRangeStops) {
    // A near-earth, a deep-space and a resonant set of the verification file.
    const struct {
        const char* line_1;
        const char* line_2;
    } sets[] = {
        {"1 88888U          80275.98708465  .00073094  13844-3  66816-4 0    87",
         "2 88888  72.8435 115.9689 0086731  52.6988 110.5714 16.05824518  1058"},
        {"1 04632U 70093B   04031.91070959 -.00000084  00000-0  10000-3 0  9955",
         "2 04632  11.4628 273.1101 1450506 207.6000 143.9350  1.20231981 44145"},
        {"1 28626U 05008A   06176.46683397 -.00000205  00000-0  10000-3 0  2190",
         "2 28626   0.0019 286.9433 0000335  13.7918  55.6504  1.00270176  4891"},
    };
    for (const auto& set : sets) {
        Sgp4 sgp4(parse_two_line_elements(set.line_1, set.line_2, "a", "b"));
        EXPECT_EQ(sgp4.propagate(std::nan("")).error, Sgp4Error::time_out_of_range) << set.line_1;
        EXPECT_EQ(sgp4.propagate(-std::numeric_limits<double>::infinity()).error, Sgp4Error::time_out_of_range)
            << set.line_1;
        EXPECT_EQ(sgp4.propagate(1.1e9).error, Sgp4Error::time_out_of_range) << set.line_1;
        EXPECT_EQ(sgp4.propagate(60.0).error, Sgp4Error::none) << set.line_1;
    }
}

constexpr double degree = std::numbers::pi / 180;

TEST(EarthFixed, MeanSiderealTimeAtKnownEpochs) {
    const struct {
        const char* when;
        double julian_date;
        double degrees;
    } epochs[] = {
        // J2000.0: 18 h 41 min 50.54841 s, the constant term of the formula.
        {"2000-01-01 12:00 UT1", 2451545.0, (18 + 41 / 60.0 + 50.54841 / 3600) * 15},
        // Vallado, Fundamentals of Astrodynamics, example 3-5.
        {"1992-08-20 12:14 UT1", 2448854.5 + (12 + 14 / 60.0) / 24, 152.578787810},
        // A day after J2000.0: 360.98564736629 degrees later, the rate of the
        // formula's linear term (the quadratic one adds under 1e-12 degrees).
        {"2000-01-02 12:00 UT1", 2451546.0, std::fmod(280.46061837504 + 360.98564736629, 360.0)},
    };
    for (const auto& e : epochs) {
        EXPECT_NEAR(greenwich_mean_sidereal_time(e.julian_date) / degree, e.degrees, 1e-8) << e.when;
    }
}

TEST(EarthFixed, RotationAboutThePoleAndTheEarthsTurn) {
    const double jd = 2451545.0;
    const double theta = 280.46061837504 * degree;
    TemeState teme;
    teme.position = {7000.0, 0.0, 100.0};
    TemeState fixed = teme_to_earth_fixed(teme, jd);
    // The x axis of TEME (the equinox) lies at longitude -theta (to a
    // millimetre: theta is rounded to 1e-11 degrees, 5 micrometres here).
    EXPECT_NEAR(fixed.position[0], 7000.0 * std::cos(theta), 1e-6);
    EXPECT_NEAR(fixed.position[1], -7000.0 * std::sin(theta), 1e-6);
    EXPECT_NEAR(fixed.position[2], 100.0, 1e-12);

    // A point at rest on the Earth at 45 degrees east: in TEME it turns with
    // the Earth (7.292115e-5 rad/s), and fixed to the Earth it stands still.
    const double omega = 7.292115146706979e-5;
    const double longitude = theta + 45 * degree;
    TemeState turning;
    turning.position = {6378.0 * std::cos(longitude), 6378.0 * std::sin(longitude), 0.0};
    turning.velocity = {-omega * turning.position[1], omega * turning.position[0], 0.0};
    TemeState at_rest = teme_to_earth_fixed(turning, jd);
    EXPECT_NEAR(at_rest.position[0], 6378.0 * std::cos(45 * degree), 1e-6);
    EXPECT_NEAR(at_rest.position[1], 6378.0 * std::sin(45 * degree), 1e-6);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(at_rest.velocity[k], 0.0, 1e-12) << "component " << k;
}

TEST(EarthFixed, GeostationarySatelliteStandsStill) {
    // XM-3 of the verification set, stationed at 85.15 degrees west: over a
    // day its Earth-fixed longitude stays within 0.02 degrees, its speed
    // below 1 m/s, where the TEME speed is 3.07 km/s.
    TwoLineElements elements =
        parse_two_line_elements("1 28626U 05008A   06176.46683397 -.00000205  00000-0  10000-3 0  2190",
                                "2 28626   0.0019 286.9433 0000335  13.7918  55.6504  1.00270176  4891", "a", "b");
    Sgp4 sgp4(elements);
    for (double minutes = 0; minutes <= 1440; minutes += 180) {
        Sgp4Result result = sgp4.propagate(minutes);
        ASSERT_EQ(result.error, Sgp4Error::none);
        TemeState fixed = teme_to_earth_fixed(result.state, sgp4.epoch_julian_date() + minutes / 1440);
        double longitude = std::atan2(fixed.position[1], fixed.position[0]) / degree;
        EXPECT_NEAR(longitude, -85.12, 0.02) << minutes << " min";
        EXPECT_LT(std::sqrt(fixed.velocity[0] * fixed.velocity[0] + fixed.velocity[1] * fixed.velocity[1] +
                            fixed.velocity[2] * fixed.velocity[2]),
                  1e-3)
            << minutes << " min";
    }
}

}  // namespace
}  // namespace tavo

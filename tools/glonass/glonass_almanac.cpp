// Converts a Glonass almanac in the AGL text layout into the YUMA layout that
// the almanac reader takes, with a "frequency channel" line in each record.
//
//   glonass_almanac INPUT.agl OUTPUT.txt
//
// An AGL satellite is three lines:
//   day month year and time of receipt (not used);
//   slot, frequency channel, health (1 healthy), day month year of the
//   almanac, time of the first ascending node of that day t_lambda (s of
//   Glonass time, UTC + 3 h), Glonass-UTC and GPS-Glonass corrections (not
//   used), clock offset tau_n (s);
//   Greenwich longitude of that node lambda, correction of the inclination to
//   63 degrees delta_i, argument of perigee omega (all in semicircles),
//   eccentricity, correction of the draconic period to 43200 s delta_T (s),
//   its rate (s per revolution, not used).
//
// The Keplerian set of the YUMA record is derived as follows (approximate
// where the two systems differ):
//   - the time of applicability is the node time t_lambda in GPS time
//     (Glonass time - 3 h + 17 leap seconds, the GPS-UTC offset of 2016),
//     counted from the start of the GPS week of the almanac date; the week
//     is written modulo 1024 as YUMA files do;
//   - inclination = (63 degrees + delta_i), argument of perigee = omega;
//   - the orbit model has no J2, so its one period is the draconic period
//     T = 43200 + delta_T: sqrt(A) from A = (mu T^2 / 4 pi^2)^(1/3) with the
//     gravitational parameter of the orbit computation, which keeps the
//     satellites' node crossings on time;
//   - the node drift is the J2 secular rate
//     -3/2 J2 n (R/A)^2 cos i / (1 - e^2)^2;
//   - the satellite is on its ascending node at the time of applicability:
//     the node longitude at the start of the week is lambda plus the Earth's
//     turn since then, and the mean anomaly is that of the true anomaly
//     -omega;
//   - health 1 (healthy) is written 000, anything else 063; Af0 = -tau_n
//     (Glonass adds tau_n to the satellite time, GPS subtracts Af0), Af1 = 0.
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/free_format.h"
#include "platform/layout.h"
#include "platform/text_file.h"

namespace tavo {
namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double gravitational_parameter = 3.986005e14;  // m^3/s^2, as the orbit computation
constexpr double earth_rotation_rate = 7.2921151467e-5;  // rad/s
constexpr double j2 = 1.0826257e-3;                      // PZ-90 second zonal harmonic
constexpr double earth_equatorial_radius = 6378136.0;    // PZ-90 (m)
constexpr double nominal_inclination = 63.0 * pi / 180.0;
constexpr double nominal_draconic_period = 43200.0;      // s
constexpr double glonass_minus_gps_seconds = 3.0 * 3600.0 - 17.0;
constexpr double seconds_per_day = 86400.0;
constexpr double seconds_per_week = 7.0 * seconds_per_day;

struct AglSatellite {
    int slot = 0;
    int channel = 0;
    int health = 0;
    int day = 0, month = 0, year = 0;  // date of the almanac
    double node_time = 0;              // t_lambda (s of the Glonass day)
    double clock_offset = 0;           // tau_n (s)
    double node_longitude = 0;         // lambda (semicircles)
    double inclination_correction = 0; // delta_i (semicircles)
    double argument_of_perigee = 0;    // omega (semicircles)
    double eccentricity = 0;
    double period_correction = 0;      // delta_T (s)
};

// Days from 1970-01-01 to a civil date (proleptic Gregorian calendar).
long days_from_civil(int year, int month, int day) {
    year -= month <= 2;
    const long era = (year >= 0 ? year : year - 399) / 400;
    const long year_of_era = year - era * 400;
    const long day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

// All numbers of the file in order; AGL values are blank separated.
std::vector<double> read_numbers(TextInput& input) {
    std::vector<double> numbers;
    while (const auto line = input.next_line()) {
        for (const std::string& word : split_words(*line)) {
            double value = 0;
            if (!parse_real(word, value)) input.fail("a number, found \"" + word + "\"");
            numbers.push_back(value);
        }
    }
    return numbers;
}

std::vector<AglSatellite> read_agl(const std::string& path) {
    constexpr std::size_t values_per_satellite = 4 + 10 + 6;
    TextInput input = TextInput::open(path);
    const std::vector<double> numbers = read_numbers(input);
    if (numbers.size() % values_per_satellite != 0)
        input.fail("groups of " + std::to_string(values_per_satellite) + " values per satellite, found " +
                   std::to_string(numbers.size()) + " values");
    std::vector<AglSatellite> satellites;
    for (std::size_t k = 0; k < numbers.size(); k += values_per_satellite) {
        const double* v = &numbers[k + 4];
        AglSatellite s;
        s.slot = static_cast<int>(v[0]);
        s.channel = static_cast<int>(v[1]);
        s.health = static_cast<int>(v[2]);
        s.day = static_cast<int>(v[3]);
        s.month = static_cast<int>(v[4]);
        s.year = static_cast<int>(v[5]);
        s.node_time = v[6];
        s.clock_offset = v[9];
        s.node_longitude = v[10];
        s.inclination_correction = v[11];
        s.argument_of_perigee = v[12];
        s.eccentricity = v[13];
        s.period_correction = v[14];
        satellites.push_back(s);
    }
    return satellites;
}

// Angle brought into (-pi, pi].
double wrapped(double angle) {
    angle = std::fmod(angle, 2.0 * pi);
    if (angle > pi) angle -= 2.0 * pi;
    if (angle <= -pi) angle += 2.0 * pi;
    return angle;
}

const Layout yuma_record{
    R"~("******** Week ",I4," almanac for Glonass slot ",I2.2," ********",/,)~"
    R"~("ID:",25X,I2.2,/,"Health:",21X,I3.3,/,"Eccentricity:",14X,E19.10,/,)~"
    R"~("Time of Applicability(s):",2X,E19.10,/,"Orbital Inclination(rad):",2X,E19.10,/,)~"
    R"~("Rate of Right Ascen(r/s):",2X,E19.10,/,"SQRT(A)  (m 1/2):",10X,E19.10,/,)~"
    R"~("Right Ascen at Week(rad):",2X,E19.10,/,"Argument of Perigee(rad):",2X,E19.10,/,)~"
    R"~("Mean Anom(rad):",12X,E19.10,/,"Af0(s):",20X,E19.10,/,"Af1(s/s):",18X,E19.10,/,)~"
    R"~("week:",23X,I4,/,"frequency channel:",9X,I4,/)~"};

void write_yuma(const AglSatellite& s, TextOutput& output) {
    // Time of applicability in the GPS week of the almanac date (the GPS
    // week starts on Sunday 1980-01-06).
    const long days = days_from_civil(s.year, s.month, s.day) - days_from_civil(1980, 1, 6);
    long week = days / 7;
    double time_of_applicability = (days % 7) * seconds_per_day + s.node_time - glonass_minus_gps_seconds;
    if (time_of_applicability < 0) {
        time_of_applicability += seconds_per_week;
        --week;
    }

    const double inclination = nominal_inclination + s.inclination_correction * pi;
    const double perigee = s.argument_of_perigee * pi;
    const double e = s.eccentricity;
    const double period = nominal_draconic_period + s.period_correction;
    const double semi_major_axis = std::cbrt(gravitational_parameter * period * period / (4.0 * pi * pi));
    const double mean_motion = 2.0 * pi / period;
    const double ratio = earth_equatorial_radius / semi_major_axis;
    const double node_rate =
        -1.5 * j2 * mean_motion * ratio * ratio * std::cos(inclination) / ((1.0 - e * e) * (1.0 - e * e));
    const double node_at_week = wrapped(s.node_longitude * pi + earth_rotation_rate * time_of_applicability);
    // On the node the argument of latitude is 0: true anomaly -omega.
    const double true_anomaly = -perigee;
    const double eccentric_anomaly =
        2.0 * std::atan(std::sqrt((1.0 - e) / (1.0 + e)) * std::tan(true_anomaly / 2.0));
    const double mean_anomaly = wrapped(eccentric_anomaly - e * std::sin(eccentric_anomaly));
    const int health = s.health == 1 ? 0 : 63;
    const int yuma_week = static_cast<int>(week % 1024);

    output.write(yuma_record, {yuma_week, s.slot, s.slot, health, e, time_of_applicability, inclination, node_rate,
                               std::sqrt(semi_major_axis), node_at_week, wrapped(perigee), mean_anomaly,
                               0.0 - s.clock_offset, 0.0, yuma_week, s.channel});
}

}  // namespace
}  // namespace tavo

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: glonass_almanac INPUT.agl OUTPUT.txt\n", stderr);
        return 2;
    }
    try {
        const std::vector<tavo::AglSatellite> satellites = tavo::read_agl(argv[1]);
        tavo::TextOutput output = tavo::TextOutput::create(argv[2]);
        for (const tavo::AglSatellite& satellite : satellites) tavo::write_yuma(satellite, output);
        output.flush();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "glonass_almanac: %s\n", error.what());
        return 1;
    }
    return 0;
}

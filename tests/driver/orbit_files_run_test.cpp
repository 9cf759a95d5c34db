// A links run of real satellites: the RINEX 3 navigation file of Villafranca
// (2018-06-19) with GPS, Galileo and BeiDou together at its station. Each
// system at its carrier, the satellites named as RINEX names them, the same
// bytes on one and four threads and under mpirun, and a few links checked
// against what the geometry and the ionosphere of that day must give.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/run_results.h"
#include "support/staged_program.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;

const std::string navigation_file = "tests/orbits/data/VILL00ESP_R_20181700000_01D_MN.rnx.gz";

// Villafranca del Castillo, 40.44 N, 3.95 W, 647 m; 10 h to 13 h GPS time at
// half-hour steps, with scintillations (their screens follow from each link).
std::string villafranca(const std::string& selection, const std::string& start = "tuesday 19 06 2018 10",
                        const std::string& end = "tuesday 19 06 2018 13") {
    return "#project_name\nvill\n\n#navigation_file\nVILL00ESP_R_20181700000_01D_MN.rnx.gz\n" + selection +
           "\n\n#frequency\nL1\n\n#receiver\n1\n1\nVillafranca\nstatic\n40 26 35 -3 -57 -7 647.0\n"
           "Standard Isotropic Pattern assumed\n10.0\n20.0 0.122 0.0 1.91 2.5\n293.052 10.0 0.1\n0.01 10.0 3.0\n\n"
           "#flux_number\n80.0\n\n#time\n" + start + " 0 0\n" + end + " 0 0\n0 30 0\n\n#tgps\n#scintillations\n";
}

struct Row {
    std::map<std::string, std::string> fields;
    double number(const std::string& name) const { return std::stod(fields.at(name)); }
};
std::vector<Row> rows_of(const fs::path& csv) {
    const std::vector<std::string> lines = testing::read_lines(csv);
    std::vector<Row> rows;
    if (lines.empty()) return rows;
    const std::vector<std::string> names = testing::csv_fields(lines[0]);
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const std::vector<std::string> values = testing::csv_fields(lines[k]);
        Row row;
        for (std::size_t j = 0; j < names.size() && j < values.size(); ++j) row.fields[names[j]] = values[j];
        rows.push_back(row);
    }
    return rows;
}

std::string mpirun_program() {
#ifdef TAVO_MPIEXEC
    std::string program = std::string("'") + TAVO_MPIEXEC + "' --oversubscribe";
    if (geteuid() == 0) program += " --allow-run-as-root";
    return program + " -x ASAN_OPTIONS=detect_leaks=0 -n 3 ./tavo";
#else
    return "";
#endif
}

TEST(OrbitFilesRun, ThreeSystemsAtOneStationGiveTheSameBytesOnThreadsAndProcesses) {
    struct Launch {
        const char* what;
        std::string arguments;
        std::string program;
    };
    std::vector<Launch> launches{{"one thread", "-d vill --quiet --threads 1", "./tavo"},
                                 {"four threads", "-d vill --quiet --threads 4", "./tavo"}};
    if (const std::string mpirun = mpirun_program(); !mpirun.empty())
        launches.push_back({"mpirun -n 3", "-d vill --quiet --threads 2", mpirun});
    std::map<std::string, std::string> reference;
    for (const Launch& launch : launches) {
        const fs::path folder = testing::make_project("vill", villafranca("G E C"), {navigation_file});
        const testing::ProgramRun run =
            testing::run_program("vill_orbit_files", launch.arguments, "", TAVO_TEST_STAGE_BIN, launch.program);
        ASSERT_EQ(run.exit_status, 0) << launch.what << "\n" << run.standard_error;
        const std::map<std::string, std::string> files = testing::results_without_timing(folder);
        if (reference.empty()) {
            reference = files;
            // An unhealthy satellite is named once, however many steps leave it out.
            std::size_t said = 0;
            for (std::size_t at = 0; (at = run.standard_error.find("G04 (records marked unhealthy)", at)) != std::string::npos; ++at)
                ++said;
            EXPECT_EQ(said, 1u) << run.standard_error;
            continue;
        }
        ASSERT_EQ(files.size(), reference.size()) << launch.what;
        for (const auto& [name, text] : files)
            EXPECT_TRUE(text == reference[name]) << launch.what << ": " << name << " differs";
    }
    ASSERT_TRUE(reference.contains("results.csv"));
    // Every system has its satellites' track files, named as RINEX names them.
    for (const char* track : {"Villafranca_19_6_2018_sat_G12_freq_1575_mean_effects.txt",
                              "Villafranca_19_6_2018_sat_E11_freq_1575_scintillations.txt",
                              "Villafranca_19_6_2018_sat_C05_freq_1561_mean_effects.txt"})
        EXPECT_TRUE(reference.contains(track)) << track;
    EXPECT_NE(reference["Villafranca_19_6_2018_sat_C05_freq_1561_mean_effects.txt"].find("satellite track for C05\n"),
              std::string::npos);
    EXPECT_NE(reference["Summary.txt"].find("\n   C05 "), std::string::npos) << reference["Summary.txt"];
    EXPECT_NE(reference["Summary.txt"].find("\n   E11 "), std::string::npos) << reference["Summary.txt"];
}

TEST(OrbitFilesRun, EachSystemAtItsCarrierWithLinksThatTheGeometryAndTheDayExplain) {
    const fs::path folder = testing::make_project("vill_checked", villafranca("G E C"), {navigation_file});
    const testing::ProgramRun run = testing::run_program("vill_checked", "-d vill_checked --quiet");
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    const std::vector<Row> rows = rows_of(folder / "results.csv");
    ASSERT_FALSE(rows.empty());
    // Galileo on E1, BeiDou on B1I, GPS on the scenario's L1.
    const std::map<std::string, std::string> carriers{{"gps", "1575420000"}, {"galileo", "1575420000"},
                                                      {"beidou", "1561098000"}};
    const std::map<std::string, char> letters{{"gps", 'G'}, {"galileo", 'E'}, {"beidou", 'C'}};
    std::set<std::string> systems;
    for (const Row& row : rows) {
        const std::string& system = row.fields.at("transmitter");
        const std::string& satellite = row.fields.at("prn");
        systems.insert(system);
        ASSERT_TRUE(carriers.contains(system)) << satellite << ": " << system;
        EXPECT_EQ(row.fields.at("frequency_hz"), carriers.at(system)) << satellite;
        EXPECT_EQ(satellite.size(), 3u);
        EXPECT_EQ(satellite[0], letters.at(system)) << satellite;
        // A June noon of flux 80 over Spain: some 10 TECU vertically, up to about three times that slant.
        EXPECT_GT(row.number("tec_tecu"), 3.0) << satellite << " " << row.fields.at("time_utc");
        EXPECT_LT(row.number("tec_tecu"), 80.0) << satellite << " " << row.fields.at("time_utc");
        EXPECT_GE(row.number("elevation_deg"), 10.0) << satellite;
        // The steps are whole half-hours of GPS time: 18 leap seconds behind in UTC.
        EXPECT_TRUE(row.fields.at("time_utc").ends_with("9:42Z")) << satellite << " " << row.fields.at("time_utc");
    }
    EXPECT_EQ(systems, (std::set<std::string>{"gps", "galileo", "beidou"}));

    // C05, BeiDou's GEO over 58.75 E, about 1.5 degrees off the equator (its
    // inclination): a sphere's geometry from 40.44 N 3.95 W puts it at 11.9
    // degrees of elevation, azimuth 108.5; the ellipsoid's normal at the
    // station and the satellite's latitude raise it by a degree. Its
    // direction is worked out here from the WGS-84 ellipsoid, apart from the
    // program's geometry.
    constexpr double deg = 3.14159265358979323846 / 180.0;
    const auto earth_fixed = [&](double latitude, double longitude, double height_m) {
        const double a = 6378137.0, f = 1.0 / 298.257223563, e2 = f * (2.0 - f);
        const double n = a / std::sqrt(1.0 - e2 * std::sin(latitude * deg) * std::sin(latitude * deg));
        return std::array<double, 3>{(n + height_m) * std::cos(latitude * deg) * std::cos(longitude * deg),
                                     (n + height_m) * std::cos(latitude * deg) * std::sin(longitude * deg),
                                     (n * (1.0 - e2) + height_m) * std::sin(latitude * deg)};
    };
    const double station_latitude = 40.0 + 26.0 / 60.0 + 35.0 / 3600.0;
    const double station_longitude = -(3.0 + 57.0 / 60.0 + 7.0 / 3600.0);
    const std::array<double, 3> station = earth_fixed(station_latitude, station_longitude, 647.0);
    int geo_rows = 0;
    for (const Row& row : rows) {
        if (row.fields.at("prn") != "C05") continue;
        ++geo_rows;
        EXPECT_NEAR(row.number("transmitter_longitude_deg"), 58.75, 0.2);
        EXPECT_NEAR(row.number("transmitter_latitude_deg"), 0.0, 2.0);
        EXPECT_NEAR(row.number("transmitter_altitude_km"), 35786.0, 30.0);
        const std::array<double, 3> satellite =
            earth_fixed(row.number("transmitter_latitude_deg"), row.number("transmitter_longitude_deg"),
                        row.number("transmitter_altitude_km") * 1000.0);
        const double d[3] = {satellite[0] - station[0], satellite[1] - station[1], satellite[2] - station[2]};
        const double la = station_latitude * deg, lo = station_longitude * deg;
        const double east = -std::sin(lo) * d[0] + std::cos(lo) * d[1];
        const double north = -std::sin(la) * std::cos(lo) * d[0] - std::sin(la) * std::sin(lo) * d[1] + std::cos(la) * d[2];
        const double up = std::cos(la) * std::cos(lo) * d[0] + std::cos(la) * std::sin(lo) * d[1] + std::sin(la) * d[2];
        const double elevation = std::atan2(up, std::hypot(east, north)) / deg;
        const double azimuth = std::fmod(std::atan2(east, north) / deg + 360.0, 360.0);
        EXPECT_NEAR(row.number("elevation_deg"), elevation, 0.05) << row.fields.at("time_utc");
        EXPECT_NEAR(row.number("azimuth_deg"), azimuth, 0.05) << row.fields.at("time_utc");
        EXPECT_NEAR(elevation, 11.9, 1.5) << "the sphere's estimate";
        EXPECT_NEAR(azimuth, 108.5, 1.5) << "the sphere's estimate";
        // Seen so low, its slant TEC exceeds that of a satellite high in the sky at the same step.
        for (const Row& other : rows)
            if (other.fields.at("time_utc") == row.fields.at("time_utc") && other.number("elevation_deg") > 60.0)
                EXPECT_GT(row.number("tec_tecu"), other.number("tec_tecu")) << other.fields.at("prn");
    }
    EXPECT_EQ(geo_rows, 7) << "C05 is in view at every step";
}

// Glonass satellites at their channels' carriers in the scenario's band
// (L1: 1602 + 0.5625 k MHz, L2: 1246 + 0.4375 k MHz, k from -7 to 6), GPS at
// the scenario's carrier; an SP3 file's satellites as a navigation file's.
TEST(OrbitFilesRun, CarriersOfGlonassChannelsAndOfSp3Satellites) {
    struct Case {
        const char* what;
        std::string data;
        std::vector<std::string> files;
        std::map<std::string, std::pair<double, double>> carriers;  // system: base, channel spacing (Hz)
    };
    const std::string l2 = "#frequency\nL2\n";
    std::string glonass_l2 = villafranca("R G");
    glonass_l2.replace(glonass_l2.find("#frequency\nL1\n"), l2.size(), l2);
    std::string sp3 = villafranca("G", "thursday 01 07 2010 10", "thursday 01 07 2010 12");
    const std::string navigation_keyword = "#navigation_file\nVILL00ESP_R_20181700000_01D_MN.rnx.gz";
    sp3.replace(sp3.find(navigation_keyword), navigation_keyword.size(), "#sp3_file\nigs15904.sp3");
    const std::vector<Case> cases{
        {"Glonass in L1", villafranca("R"), {navigation_file}, {{"glonass", {1602.0e6, 0.5625e6}}}},
        {"Glonass and GPS in L2", glonass_l2, {navigation_file},
         {{"glonass", {1246.0e6, 0.4375e6}}, {"gps", {1227.6e6, 0.0}}}},
        {"GPS of an SP3 file", sp3, {"tests/orbits/data/igs15904.sp3"}, {{"gps", {1575.42e6, 0.0}}}},
    };
    for (const Case& c : cases) {
        const fs::path folder = testing::make_project("vill_carriers", c.data, c.files);
        const testing::ProgramRun run = testing::run_program("vill_carriers", "-d vill_carriers --quiet");
        ASSERT_EQ(run.exit_status, 0) << c.what << "\n" << run.standard_error;
        std::set<std::string> systems;
        for (const Row& row : rows_of(folder / "results.csv")) {
            const std::string& system = row.fields.at("transmitter");
            systems.insert(system);
            ASSERT_TRUE(c.carriers.contains(system)) << c.what << ": " << row.fields.at("prn");
            const auto [base, spacing] = c.carriers.at(system);
            const double carrier = row.number("frequency_hz");
            // Written as the shortest text of its 32-bit value: within 128 Hz.
            const double channel = spacing > 0 ? std::round((carrier - base) / spacing) : 0.0;
            EXPECT_NEAR(carrier, base + channel * spacing, 128.0) << c.what << ": " << row.fields.at("prn");
            EXPECT_GE(channel, -7.0) << c.what << ": " << row.fields.at("prn");
            EXPECT_LE(channel, 6.0) << c.what << ": " << row.fields.at("prn");
        }
        EXPECT_EQ(systems.size(), c.carriers.size()) << c.what;
    }
}

TEST(OrbitFilesRun, SelectionsAndStepsOutsideTheFile) {
    // Two satellites only.
    const fs::path folder = testing::make_project("vill_two", villafranca("E11 C05"), {navigation_file});
    const testing::ProgramRun two = testing::run_program("vill_two", "-d vill_two --quiet");
    ASSERT_EQ(two.exit_status, 0) << two.standard_error;
    std::set<std::string> satellites;
    for (const Row& row : rows_of(folder / "results.csv")) satellites.insert(row.fields.at("prn"));
    EXPECT_EQ(satellites, (std::set<std::string>{"E11", "C05"}));

    // The file's records end on 2018-06-20 at 2 h: a later step is refused, naming the file and the time.
    testing::make_project("vill_late", villafranca("G", "wednesday 20 06 2018 22", "wednesday 20 06 2018 23"),
                          {navigation_file});
    const testing::ProgramRun outside = testing::run_program("vill_late", "-d vill_late --quiet");
    EXPECT_NE(outside.exit_status, 0);
    EXPECT_NE(outside.standard_error.find("VILL00ESP_R_20181700000_01D_MN.rnx.gz: no broadcast record is valid at "
                                          "2018-06-20 22:00:00.000 GPST"),
              std::string::npos)
        << outside.standard_error;
}

// A run in GPS time across the leap second of 2016-12-31 (GPS - UTC from 17 s
// to 18 s): its steps keep to whole half-hours of GPS time, so that after
// the leap second they fall on UTC hh:29:42 and hh:59:42, no longer hh:29:43.
// Each step must see the satellite (NAVSTAR 53 by SGP4, 2.7 km/s over the
// ground: a second is some 2 km of its track) where a run in UT at the same
// instant sees it, written at the same UTC.
TEST(OrbitFilesRun, StepsInGpsTimeAcrossALeapSecond) {
    const auto scenario = [](const std::string& start, const std::string& end, const std::string& reference) {
        return "#project_name\nleap\n\n#tle_file\nthree_satellites.tle\n28129\n\n#frequency\nL1\n\n#receiver\n1\n1\n"
               "South Atlantic\nstatic\n-48 0 0 -25 0 0 0.0\nStandard Isotropic Pattern assumed\n10.0\n"
               "20.0 0.122 0.0 1.91 2.5\n293.052 10.0 0.1\n0.01 10.0 3.0\n\n#flux_number\n80.0\n\n#time\n" +
               start + "\n" + end + "\n0 30 0\n\n" + reference + "\n";
    };
    const auto rows_of_run = [&](const std::string& name, const std::string& data) {
        const fs::path folder = testing::make_project(name, data, {"tests/orbits/data/three_satellites.tle"});
        const testing::ProgramRun run = testing::run_program(name, "-d " + name + " --quiet");
        EXPECT_EQ(run.exit_status, 0) << name << "\n" << run.standard_error;
        return rows_of(folder / "results.csv");
    };
    const std::vector<Row> gps_steps = rows_of_run(
        "leap_gps", scenario("saturday 31 12 2016 23 30 0", "sunday 01 01 2017 01 30 0", "#tgps"));
    std::vector<Row> utc_steps = rows_of_run(
        "leap_ut_before", scenario("saturday 31 12 2016 23 29 43", "saturday 31 12 2016 23 59 43", "#UT"));
    for (const Row& row : rows_of_run("leap_ut_after",
                                      scenario("sunday 01 01 2017 00 29 42", "sunday 01 01 2017 01 29 42", "#UT")))
        utc_steps.push_back(row);

    std::vector<std::string> times;
    for (const Row& row : gps_steps) times.push_back(row.fields.at("time_utc"));
    EXPECT_EQ(times, (std::vector<std::string>{"2016-12-31T23:29:43Z", "2016-12-31T23:59:43Z", "2017-01-01T00:29:42Z",
                                               "2017-01-01T00:59:42Z", "2017-01-01T01:29:42Z"}));
    ASSERT_EQ(utc_steps.size(), gps_steps.size()) << "the satellite in view at every step of both runs";
    for (std::size_t k = 0; k < gps_steps.size(); ++k) {
        const Row& gps = gps_steps[k];
        const Row& utc = utc_steps[k];
        for (const char* column : {"time_utc", "transmitter_latitude_deg", "transmitter_longitude_deg",
                                   "transmitter_altitude_km", "elevation_deg", "azimuth_deg", "pseudo_range_m",
                                   "doppler_hz"})
            EXPECT_EQ(gps.fields.at(column), utc.fields.at(column)) << column << " at " << utc.fields.at("time_utc");
        // The same ionosphere at the same UTC; the integration's last digits
        // depend on the steps run before.
        EXPECT_NEAR(gps.number("tec_tecu"), utc.number("tec_tecu"), 1e-4) << "at " << utc.fields.at("time_utc");
    }
}

}  // namespace
}  // namespace tavo

// results.csv of links runs, read back with a CSV reader of its own and
// checked against the fixed-column synthesis files row by row, and, where a
// synthesis column overflowed, against an independent calculation.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <regex>

#include "driver/link_records.h"
#include "platform/text_file.h"
#include "support/query_program.h"
#include "support/staged_program.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;
using testing::make_project;
using testing::read_file;
using testing::read_lines;
using testing::run_program;

// A CSV file read back (RFC 4180: quoted fields, doubled quotes, CR LF).
struct CsvFile {
    std::vector<std::string> header;
    std::vector<std::map<std::string, std::string>> rows;
    bool every_line_ends_in_crlf = true;
};

CsvFile read_csv(const fs::path& path) {
    const std::string text = read_file(path);
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    bool quoted = false;
    CsvFile csv;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (quoted) {
            if (c == '"' && k + 1 < text.size() && text[k + 1] == '"')
                field += text[++k];
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            record.push_back(field);
            field.clear();
        } else if (c == '\n') {
            if (field.empty() || field.back() != '\r')
                csv.every_line_ends_in_crlf = false;
            else
                field.pop_back();
            record.push_back(field);
            records.push_back(record);
            record.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    if (!field.empty() || !record.empty()) csv.every_line_ends_in_crlf = false;  // a last line without its end
    if (records.empty()) return csv;
    csv.header = records.front();
    for (std::size_t r = 1; r < records.size(); ++r) {
        EXPECT_EQ(records[r].size(), csv.header.size()) << path << " row " << r;
        std::map<std::string, std::string> row;
        for (std::size_t k = 0; k < csv.header.size() && k < records[r].size(); ++k) row[csv.header[k]] = records[r][k];
        csv.rows.push_back(row);
    }
    return csv;
}

// The records of a synthesis file that match `record`, read with the layout
// that wrote them (a field of asterisks is marked, not read).
std::vector<std::vector<ReadField>> synthesis_records(const fs::path& path, const std::regex& record,
                                                      const Layout& layout) {
    std::vector<std::vector<ReadField>> records;
    for (const std::string& line : read_lines(path)) {
        if (!std::regex_match(line, record)) continue;
        TextInput input = TextInput::from_text(path.string(), line);
        records.push_back(layout.read(input, 0, UnreadableField::marked));
    }
    return records;
}

// Half a unit of the last digit that a fixed-column field shows ("12.34",
// "0.21E+02"): how far its value may lie from the full one.
double printed_rounding(const std::string& text) {
    const std::size_t point = text.find('.');
    if (point == std::string::npos) return 0.5;
    const std::size_t exponent = text.find_first_of("Ee", point);
    const std::size_t decimals =
        (exponent == std::string::npos ? text.find_last_not_of(' ') + 1 : exponent) - point - 1;
    double unit = std::pow(10.0, -static_cast<double>(decimals));
    if (exponent != std::string::npos) unit *= std::pow(10.0, std::stod(text.substr(exponent + 1)));
    return 0.5 * unit * (1 + 1e-6);
}

struct Column {
    const char* name;  // in results.csv
    double scale;      // the synthesis value is the CSV value times this
};

// Compares one synthesis record with its CSV row, column by column; returns
// the names of the columns that overflowed in the record.
std::vector<std::string> compare_record(const std::vector<ReadField>& record, std::span<const Column> columns,
                                        const std::map<std::string, std::string>& row, const std::string& where) {
    std::vector<std::string> overflowed;
    EXPECT_EQ(record.size(), columns.size()) << where;
    for (std::size_t k = 0; k < columns.size() && k < record.size(); ++k) {
        const ReadField& field = record[k];
        const std::string& text = row.at(columns[k].name);
        EXPECT_FALSE(text.empty()) << where << " " << columns[k].name;
        if (!field.is_number) {
            overflowed.push_back(columns[k].name);
            continue;
        }
        const double value = std::stod(text) * columns[k].scale;
        EXPECT_NEAR(value, field.number, printed_rounding(field.text)) << where << " " << columns[k].name;
    }
    return overflowed;
}

const Column mean_effects_columns[] = {{"prn", 1},
                                       {"ut_h", 1},
                                       {"local_time_h", 1},
                                       {"azimuth_deg", 1},
                                       {"elevation_deg", 1},
                                       {"transmitter_latitude_deg", 1},
                                       {"transmitter_longitude_deg", 1},
                                       {"tec_tecu", 1},
                                       {"received_power_dbw", 1},
                                       {"faraday_rotation_deg", 1},
                                       {"pseudo_range_m", 1},
                                       {"doppler_hz", 1},
                                       {"range_delay_m", 1},
                                       {"angular_deviation_mrad", 1}};
const Column scintillation_columns[] = {{"prn", 1},
                                        {"ut_h", 1},
                                        {"local_time_h", 1},
                                        {"azimuth_deg", 1},
                                        {"elevation_deg", 1},
                                        {"transmitter_latitude_deg", 1},
                                        {"transmitter_longitude_deg", 1},
                                        {"s4", 1},
                                        {"sigma_phi_rad", 1},
                                        {"angular_spread_mrad", 1},
                                        {"coherence_length_m", 1e-3},  // written in km
                                        {"pll_jitter_deg", 1},
                                        {"dll_jitter_m", 1},
                                        {"carrier_to_noise_db", 1},
                                        {"loss_of_lock_probability", 1}};

// The speed of light of the program's wave number 2 pi f / c (3e8 m/s, 0.07 %
// above the true value).
constexpr double speed_of_light_m_s = 3e8;

using Position = std::array<double, 3>;

// Earth-centred positions (m) of every satellite of `almanac` at `week_seconds`, from tavo-query.
std::map<int, Position> satellite_positions(const std::string& almanac, double week_seconds) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", week_seconds);
    const testing::QueryRun run = testing::run_query("orbit '" + almanac + "' " + seconds);
    EXPECT_EQ(run.status, 0);
    std::map<int, Position> positions;
    for (std::size_t k = 1; k < run.lines.size(); ++k) {
        std::istringstream words(run.lines[k]);
        int slot = 0, prn = 0;
        Position p{};
        words >> slot >> prn >> p[0] >> p[1] >> p[2];
        positions[prn] = p;
    }
    return positions;
}

// Earth-fixed position (m) of geodetic latitude, longitude (degrees) and
// height above the WGS-84 ellipsoid (m), from the ellipsoid's defining
// constants: the frame of the almanac's satellite positions.
Position station_position(double latitude_deg, double longitude_deg, double altitude_m) {
    constexpr double a = 6378137.0, f = 1 / 298.257223563, e2 = f * (2 - f);
    const double lat = latitude_deg * M_PI / 180, lon = longitude_deg * M_PI / 180;
    const double n = a / std::sqrt(1 - e2 * std::sin(lat) * std::sin(lat));
    return {(n + altitude_m) * std::cos(lat) * std::cos(lon), (n + altitude_m) * std::cos(lat) * std::sin(lon),
            (n * (1 - e2) + altitude_m) * std::sin(lat)};
}

// Geodetic latitude (degrees) and height above the WGS-84 ellipsoid (m) of
// an Earth-fixed position, by fixed-point iteration on the latitude.
std::pair<double, double> geodetic_latitude_and_height(const Position& p) {
    constexpr double a = 6378137.0, f = 1 / 298.257223563, e2 = f * (2 - f);
    const double r = std::hypot(p[0], p[1]);
    double lat = std::atan2(p[2], r * (1 - e2)), height = 0;
    for (int k = 0; k < 10; ++k) {
        const double n = a / std::sqrt(1 - e2 * std::sin(lat) * std::sin(lat));
        height = r / std::cos(lat) - n;
        lat = std::atan2(p[2], r * (1 - e2 * n / (n + height)));
    }
    return {lat * 180 / M_PI, height};
}

// A GPS evening near the magnetic equator, every 30 minutes: scintillating
// links, and Dopplers beyond the -999.99 Hz that the synthesis column holds.
class GpsResults : public ::testing::Test {
protected:
    static constexpr double station_latitude = -(5 + 47.0 / 60), station_longitude = -(35 + 12.0 / 60);
    static constexpr double station_altitude_m = 50;
    static constexpr double start_week_seconds = 5 * 86400 + 21 * 3600;  // friday 21 h

    static void SetUpTestSuite() {
        project_ =
            make_project("test_results_gps",
                         "#gps\n../scenarios/test_results_gps/almanac.txt\n#frequency\nL1\n#receiver\n1\n1\n"
                         "Natal\nstatic\n-5 -47 0 -35 -12 0 50.0\nStandard Isotropic Pattern assumed\n10.0\n"
                         "20.0 0.122 0.0 1.91 2.5\n293.0523 10.0 0.1\n0.01 10.0 3.0\n#flux_number\n190\n"
                         "#time\nfriday 3 1 2020 21 0 0\nfriday 3 1 2020 23 30 0\n0 30 0\n#UT\n#scintillations\n",
                         {"scenarios/gps/almanac.txt"});
        run_ = run_program("results_gps", "-d test_results_gps");
        csv_ = read_csv(project_ / "results.csv");
    }

    static inline fs::path project_;
    static inline testing::ProgramRun run_;
    static inline CsvFile csv_;
};

TEST_F(GpsResults, OneUtf8HeaderLineOfNamedColumnsThenOneRowPerVisibleLink) {
    ASSERT_EQ(run_.exit_status, 0) << run_.standard_error;
    EXPECT_TRUE(csv_.every_line_ends_in_crlf);
    const std::vector<std::string> expected_start{"time_utc",    "ut_h", "local_time_h", "station",
                                                  "transmitter", "prn",  "frequency_hz"};
    ASSERT_GE(csv_.header.size(), expected_start.size());
    EXPECT_EQ(std::vector<std::string>(csv_.header.begin(), csv_.header.begin() + 7), expected_start);
    EXPECT_EQ(csv_.header.back(), "mapping_factor");
    const std::regex column_name("[a-z0-9_]+");
    for (const std::string& name : csv_.header) EXPECT_TRUE(std::regex_match(name, column_name)) << name;

    const std::regex instant(R"(2020-01-03T(2[1-3]):([03]0):00Z)");
    for (const auto& row : csv_.rows) {
        EXPECT_EQ(row.at("station"), "Natal");
        EXPECT_EQ(row.at("transmitter"), "gps");
        EXPECT_EQ(row.at("frequency_hz"), "1575420000");
        EXPECT_GE(std::stod(row.at("elevation_deg")), 10.0) << "visible links only";
        std::smatch parts;
        const std::string& time = row.at("time_utc");
        ASSERT_TRUE(std::regex_match(time, parts, instant)) << time;
        EXPECT_NEAR(std::stod(row.at("ut_h")), std::stoi(parts[1]) + std::stoi(parts[2]) / 60.0, 1e-5) << time;
        for (const auto& [name, text] : row) {
            EXPECT_EQ(text.find_first_of("*"), std::string::npos) << name;
            EXPECT_EQ(text.find("nan"), std::string::npos) << name;
            EXPECT_EQ(text.find("inf"), std::string::npos) << name;
        }
    }
}

TEST_F(GpsResults, RowsHoldTheSynthesisRecordsAtFullPrecision) {
    ASSERT_EQ(run_.exit_status, 0) << run_.standard_error;
    const auto mean_effects =
        synthesis_records(project_ / "mean_effects_link_budget_synthesis.txt",
                          std::regex(R"(^ {0,3}\d{1,4}  [ 0-9]{2}\d\.\d\d .*)"), mean_effects_record_layout(true));
    const auto scintillations =
        synthesis_records(project_ / "scintillations_synthesis.txt",
                          std::regex(R"(^ {0,3}\d{1,4}    [ 0-9]\d\.\d{3} .*)"), scintillation_record_layout(true));
    ASSERT_GT(csv_.rows.size(), 20u);
    ASSERT_EQ(mean_effects.size(), csv_.rows.size());
    ASSERT_EQ(scintillations.size(), csv_.rows.size());
    std::map<std::string, int> overflows;
    int scintillating = 0;
    for (std::size_t r = 0; r < csv_.rows.size(); ++r) {
        const auto& row = csv_.rows[r];
        const std::string where = "row " + std::to_string(r + 1);
        for (const std::string& name : compare_record(mean_effects[r], mean_effects_columns, row, where))
            ++overflows[name];
        for (const std::string& name : compare_record(scintillations[r], scintillation_columns, row, where))
            ++overflows[name];
        if (row.at("layer_active") == "1")
            ++scintillating;
        else
            EXPECT_EQ(std::stod(row.at("s4")), 0.0)
                << where << ": a link outside the irregularities has no scintillation";
    }
    // The CSV reaches where the fixed columns cannot.
    EXPECT_GT(overflows["doppler_hz"], 0);
    EXPECT_GT(scintillating, 0);
}

TEST_F(GpsResults, DopplerFollowsTheSatellitePositionsOfTheStep) {
    // The instantaneous Doppler shift -(d range / dt) f / c at every step, the
    // first included, with the satellite velocity from a symmetric difference
    // of its positions a minute either side (their 32-bit positions resolve
    // some 50 m here: 0.4 m/s, 2 Hz), along the line of sight of the step.
    ASSERT_EQ(run_.exit_status, 0) << run_.standard_error;
    const std::string almanac = (project_ / "almanac.txt").string();
    const Position station = station_position(station_latitude, station_longitude, station_altitude_m);
    std::map<double, std::map<int, Position>> positions_at;
    const auto positions = [&](double t) -> const std::map<int, Position>& {
        if (!positions_at.contains(t)) positions_at[t] = satellite_positions(almanac, t);
        return positions_at[t];
    };
    int beyond_the_column = 0;
    for (const auto& row : csv_.rows) {
        const double doppler = std::stod(row.at("doppler_hz"));
        const double t = start_week_seconds + (std::stod(row.at("ut_h")) - 21.0) * 3600.0;
        const int prn = std::stoi(row.at("prn"));
        const double instant = std::round(t), half_width = 60.0;
        const Position now = positions(instant).at(prn), before = positions(instant - half_width).at(prn),
                       after = positions(instant + half_width).at(prn);
        Position line_of_sight{}, velocity{};
        double range = 0;
        for (int k = 0; k < 3; ++k) {
            line_of_sight[k] = now[k] - station[k];
            range += line_of_sight[k] * line_of_sight[k];
            velocity[k] = (after[k] - before[k]) / (2 * half_width);
        }
        range = std::sqrt(range);
        double range_rate = 0;
        for (int k = 0; k < 3; ++k) range_rate += velocity[k] * line_of_sight[k] / range;
        const double expected = -range_rate * 1575.42e6 / speed_of_light_m_s;
        EXPECT_NEAR(doppler, expected, 3.0) << row.at("time_utc") << " PRN " << prn;
        if (expected < -999.995) ++beyond_the_column;
    }
    EXPECT_GT(beyond_the_column, 0);
}

// The console blocks of the visible links, in order: each link's heading,
// location, mean effects and, on a link through irregularities, its
// scintillation effects, as label -> printed number.
std::vector<std::map<std::string, std::string>> visible_link_blocks(const std::string& console) {
    const std::regex heading(R"(\n +PRN number +(\d+)\n)");
    const std::regex location(R"(km\n\n +([-0-9.]+) +([-0-9.]+) +([-0-9.]+) +([-0-9.]+) +([-0-9.]+)\n)");
    const std::regex labelled(R"(\n +(T\.E\.C\.|distance|phase|angular|Faraday rot\.|scintillation ratio|coh\. length|)"
                              R"(coh\. time|coh\. band\. \(%f\)|arrival angle) *= *([-0-9.]+))");
    std::vector<std::map<std::string, std::string>> blocks;
    std::vector<std::pair<std::size_t, std::string>> starts;
    for (std::sregex_iterator m(console.begin(), console.end(), heading), end; m != end; ++m)
        starts.emplace_back(static_cast<std::size_t>(m->position(0)), (*m)[1]);
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const std::size_t stop = k + 1 < starts.size() ? starts[k + 1].first : console.size();
        const std::string chunk = console.substr(starts[k].first, stop - starts[k].first);
        if (chunk.find("starting mean effects calculation") == std::string::npos) continue;
        std::map<std::string, std::string> block{{"prn", starts[k].second}};
        std::smatch where;
        if (std::regex_search(chunk, where, location)) {
            const char* names[] = {"local time", "universal time", "latitude", "longitude", "altitude"};
            for (int n = 0; n < 5; ++n) block[names[n]] = where[n + 1];
        }
        // Labels shared by the mean and the scintillation effects are told apart by their block.
        const std::size_t scintillation = chunk.find("scintillations effects");
        for (std::sregex_iterator m(chunk.begin(), chunk.end(), labelled), end; m != end; ++m) {
            const bool second = static_cast<std::size_t>(m->position(0)) > scintillation;
            block[(second ? "rms " : "") + (*m)[1].str()] = (*m)[2];
        }
        blocks.push_back(block);
    }
    return blocks;
}

TEST_F(GpsResults, EveryColumnHoldsTheQuantityItNames) {
    // Each column against the console's fixed-column value of the same link,
    // within the printed rounding, and against what it is derived from: the
    // satellite's position from tavo-query at the step (altitude, latitude,
    // longitude, range, direction), the station's longitude (local time), the
    // TEC and the carrier (delay, phase), sigma-phi and the carrier (range
    // fluctuation, coherence bandwidth), the received power and the
    // receiver's noise (C/N).
    ASSERT_EQ(run_.exit_status, 0) << run_.standard_error;
    const auto blocks = visible_link_blocks(run_.standard_output);
    ASSERT_EQ(blocks.size(), csv_.rows.size());
    const std::string almanac = (project_ / "almanac.txt").string();
    const Position station = station_position(station_latitude, station_longitude, station_altitude_m);
    const double f = 1575.42e6, k = 2 * M_PI * f / speed_of_light_m_s;
    const double kelvin = 20.0 + 273.18, insertion_loss_db = 2.5, pll_bandwidth_hz = 10;
    std::map<double, std::map<int, Position>> positions_at;
    int active = 0;
    for (std::size_t r = 0; r < csv_.rows.size(); ++r) {
        const auto& row = csv_.rows[r];
        const auto& block = blocks[r];
        const auto value = [&](const char* column) { return std::stod(row.at(column)); };
        const std::string where = "row " + std::to_string(r + 1) + " (" + row.at("time_utc") + " PRN " + row.at("prn") + ")";
        const auto expect_printed = [&](const char* column, const char* label, double scale = 1) {
            ASSERT_TRUE(block.contains(label)) << where << ": no console " << label;
            const std::string& text = block.at(label);
            // The console prints more digits than a 32-bit value holds.
            const double printed = std::stod(text);
            EXPECT_NEAR(value(column) * scale, printed, printed_rounding(text) + 1.2e-7 * std::abs(printed))
                << where << " " << column;
        };
        EXPECT_EQ(row.at("prn"), block.at("prn")) << where;
        expect_printed("local_time_h", "local time");
        expect_printed("ut_h", "universal time");
        expect_printed("transmitter_latitude_deg", "latitude");
        expect_printed("transmitter_longitude_deg", "longitude");
        expect_printed("transmitter_altitude_km", "altitude");
        expect_printed("tec_tecu", "T.E.C.");
        expect_printed("range_delay_m", "distance");
        expect_printed("phase_rad", "phase");
        expect_printed("angular_deviation_mrad", "angular");
        expect_printed("faraday_rotation_deg", "Faraday rot.");

        const double ut = value("ut_h");
        EXPECT_NEAR(value("local_time_h"), std::fmod(ut + (station_longitude + 360) / 15, 24.0), 1e-4) << where;
        // The satellite where the orbit puts it at the step.
        const double t = start_week_seconds + (ut - 21.0) * 3600.0;
        if (!positions_at.contains(t)) positions_at[t] = satellite_positions(almanac, std::round(t));
        const Position p = positions_at[t].at(std::stoi(row.at("prn")));
        const auto [latitude, height_m] = geodetic_latitude_and_height(p);
        EXPECT_NEAR(value("transmitter_altitude_km"), height_m / 1000, 0.01) << where;
        EXPECT_NEAR(value("transmitter_latitude_deg"), latitude, 1e-3) << where;
        const double longitude = std::atan2(p[1], p[0]) * 180 / M_PI;
        EXPECT_NEAR(value("transmitter_longitude_deg"), longitude < 0 ? longitude + 360 : longitude, 1e-3) << where;
        // Direction and straight distance from the station (east, north, up of the ellipsoid's normal).
        const Position d{p[0] - station[0], p[1] - station[1], p[2] - station[2]};
        const double distance = std::hypot(d[0], d[1], d[2]);
        const double lat = station_latitude * M_PI / 180, lon = station_longitude * M_PI / 180;
        const double east = -std::sin(lon) * d[0] + std::cos(lon) * d[1];
        const double north = -std::sin(lat) * std::cos(lon) * d[0] - std::sin(lat) * std::sin(lon) * d[1] +
                             std::cos(lat) * d[2];
        const double up = std::cos(lat) * std::cos(lon) * d[0] + std::cos(lat) * std::sin(lon) * d[1] +
                          std::sin(lat) * d[2];
        EXPECT_NEAR(value("elevation_deg"), std::asin(up / distance) * 180 / M_PI, 1e-3) << where;
        const double azimuth = std::atan2(east, north) * 180 / M_PI;
        EXPECT_NEAR(value("azimuth_deg"), azimuth < 0 ? azimuth + 360 : azimuth, 1e-3) << where;
        // The ray ends within metres of the satellite: its 32-bit state rounds
        // some metres over 20000 km (up to 5 m here).
        EXPECT_NEAR(value("pseudo_range_m"), distance, 10.0) << where;

        // Delay and phase of the TEC: the group delay e^2 / (8 pi^2 eps0 m_e)
        // TEC / f^2 = 40.308 TEC / f^2 (CODATA 2018), the phase 2 pi f / c
        // times it with the true c, both positive.
        const double tec = value("tec_tecu") * 1e16, delay = value("range_delay_m");
        EXPECT_GT(tec, 0) << where;
        EXPECT_NEAR(delay, 40.3082 * tec / (f * f), 1e-5 * delay) << where;
        EXPECT_NEAR(value("phase_rad") * 299792458.0 / (2 * M_PI * f), delay, 1e-5 * delay) << where;
        EXPECT_NEAR(value("carrier_to_noise_db"),
                    value("received_power_dbw") - insertion_loss_db -
                        10 * std::log10(1.38e-23 * kelvin * pll_bandwidth_hz),
                    1e-3)
            << where;

        const double sigma_phi = value("sigma_phi_rad");
        EXPECT_NEAR(value("range_fluctuation_m"), sigma_phi / k, 1e-5 * sigma_phi / k + 1e-9) << where;
        if (row.at("layer_active") == "0") {
            EXPECT_FALSE(block.contains("scintillation ratio")) << where;
            for (const char* column : {"s4", "sigma_phi_rad", "angular_spread_mrad", "coherence_length_m",
                                       "coherence_time_s", "coherence_bandwidth", "arrival_angle_mrad",
                                       "range_fluctuation_m"})
                EXPECT_EQ(value(column), 0.0) << where << " " << column;
            continue;
        }
        ++active;
        EXPECT_EQ(row.at("layer_active"), "1") << where;
        expect_printed("s4", "scintillation ratio");
        expect_printed("range_fluctuation_m", "rms distance");
        expect_printed("sigma_phi_rad", "rms phase");
        expect_printed("angular_spread_mrad", "rms angular");
        expect_printed("coherence_length_m", "rms coh. length", 1e-3);  // printed in km
        expect_printed("coherence_time_s", "rms coh. time");
        expect_printed("coherence_bandwidth", "rms coh. band. (%f)");
        expect_printed("arrival_angle_mrad", "rms arrival angle");
        EXPECT_GT(sigma_phi, 0) << where;
        // sqrt(2) / sigma-phi of the carrier, or 0 (no finite value) from the carrier itself on.
        const double bandwidth = std::sqrt(2.0) / sigma_phi;
        if (bandwidth >= 1 + 1e-5) {
            EXPECT_EQ(value("coherence_bandwidth"), 0.0) << where;
        } else if (bandwidth < 1 - 1e-5) {
            EXPECT_NEAR(value("coherence_bandwidth"), bandwidth, 1e-5 * bandwidth) << where;
        }
        // No finite coherence length, no finite coherence time.
        if (value("coherence_length_m") == 0) {
            EXPECT_EQ(value("coherence_time_s"), 0.0) << where;
        }
        EXPECT_LE(value("arrival_angle_mrad"), value("angular_spread_mrad")) << where;
    }
    EXPECT_GT(active, 0);
}

// The rows of a trajectory run name their link; the times follow the points.
TEST(TrajectoryResults, RowsNameTheLinkOfEachPoint) {
    const fs::path shipped = fs::path(TAVO_SOURCE_DIR) / "scenarios" / "trajectory";
    const std::string data = read_file(shipped / "data.txt");  // names leo_pass.txt beside it
    const fs::path project = make_project("test_results_trajectory", data, {"scenarios/trajectory/leo_pass.txt"});
    const testing::ProgramRun run = run_program("results_trajectory", "-d test_results_trajectory");
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    const CsvFile csv = read_csv(project / "results.csv");
    ASSERT_GT(csv.rows.size(), 5u);
    EXPECT_NE(std::find(csv.header.begin(), csv.header.end(), "link"), csv.header.end());
    EXPECT_EQ(std::find(csv.header.begin(), csv.header.end(), "prn"), csv.header.end());
    EXPECT_EQ(std::find(csv.header.begin(), csv.header.end(), "s4"), csv.header.end()) << "no scintillations asked";
    int previous_link = 0;
    for (const auto& row : csv.rows) {
        EXPECT_EQ(row.at("transmitter"), "trajectory");
        const int link = std::stoi(row.at("link"));
        EXPECT_GT(link, previous_link);
        previous_link = link;
        // The instant and the hours tell the same time of day.
        const std::string& time = row.at("time_utc");
        ASSERT_EQ(time.size(), 20u) << time;
        const double seconds =
            std::stoi(time.substr(11, 2)) * 3600 + std::stoi(time.substr(14, 2)) * 60 + std::stoi(time.substr(17, 2));
        EXPECT_NEAR(seconds, std::fmod(std::stod(row.at("ut_h")), 24.0) * 3600, 0.5) << time;
    }
    const std::regex record(R"(^ [ 0-9]{2}\d\.\d\d .*)");
    const auto records = synthesis_records(project / "mean_effects_link_budget_synthesis.txt", record,
                                           mean_effects_record_layout(false));
    ASSERT_EQ(records.size(), csv.rows.size());
    const std::span<const Column> columns(mean_effects_columns + 1, std::size(mean_effects_columns) - 1);  // no PRN
    for (std::size_t r = 0; r < records.size(); ++r)
        compare_record(records[r], columns, csv.rows[r], "row " + std::to_string(r + 1));
}

// Three trajectory points over Sao Luis at night, the first two the same
// place at the same instant: two links that differ only by their number.
fs::path twin_links_project(const std::string& name, const std::string& more) {
    const fs::path folder = make_project(
        name,
        "#orbit_trajectory\n../scenarios/" + name + "/twins.txt\n2\n#frequency\nL1\n#receiver\n1\n1\nSao_Luis\n"
        "static\n-2 -31 0 -44 -18 0 50.0\nStandard Isotropic Pattern assumed\n10.0\n20.0 0.122 0.0 1.91 2.5\n"
        "293.0523 10.0 0.1\n0.01 10.0 3.0\n#flux_number\n180\n#time\nwednesday 1 1 2020 0 0 0\n"
        "wednesday 1 1 2020 3 0 0\n0 15 0\n#UT\n#scintillations\n" + more);
    std::ofstream(folder / "twins.txt", std::ios::binary)
        << "-8.0 318.0 20000.0 1.5\n-8.0 318.0 20000.0 1.5\n-8.0 318.0 20000.0 1.75\n";
    return folder;
}

TEST(ScreenRealisationResults, TwoLinksAtOneStepSeeTwoScreens) {
    // The same ray through the same layer: only the random screen can tell
    // the twins apart, and it must (a fixed screen gave them one S4).
    const fs::path project = twin_links_project("test_results_twins", "");
    const testing::ProgramRun run = run_program("results_twins", "-d test_results_twins");
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    const CsvFile csv = read_csv(project / "results.csv");
    ASSERT_EQ(csv.rows.size(), 3u);
    const auto& first = csv.rows[0];
    const auto& twin = csv.rows[1];
    ASSERT_EQ(first.at("layer_active"), "1") << "the night links cross the irregularities";
    for (const char* same : {"time_utc", "elevation_deg", "azimuth_deg", "tec_tecu"})
        EXPECT_EQ(first.at(same), twin.at(same)) << same;
    for (const char* differs : {"s4", "sigma_phi_rad"}) EXPECT_NE(first.at(differs), twin.at(differs)) << differs;
    for (const auto& row : csv.rows) {
        EXPECT_EQ(row.at("s4_spread"), "0") << "one realisation has no spread";
        EXPECT_EQ(row.at("sigma_phi_spread_rad"), "0");
    }
}

TEST(ScreenRealisationResults, ManyRealisationsWriteTheirMeanAndSpreadOnly) {
    // The fixed-column records keep their layout; results.csv adds the spread.
    const fs::path one = twin_links_project("test_results_one_realisation", "");
    ASSERT_EQ(run_program("results_one_realisation", "-d test_results_one_realisation").exit_status, 0);
    const fs::path many = twin_links_project("test_results_realisations", "#screen_realisations\n6\n");
    const testing::ProgramRun run = run_program("results_realisations", "-d test_results_realisations");
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    const CsvFile single = read_csv(one / "results.csv"), averaged = read_csv(many / "results.csv");
    ASSERT_EQ(averaged.header, single.header);
    ASSERT_EQ(averaged.rows.size(), 3u);
    for (std::size_t r = 0; r < averaged.rows.size(); ++r) {
        const auto& row = averaged.rows[r];
        const double s4 = std::stod(row.at("s4")), spread = std::stod(row.at("s4_spread"));
        EXPECT_GT(spread, 0.0) << "row " << r + 1;
        EXPECT_LT(spread, s4) << "row " << r + 1;  // the realisations of one link agree within their S4
        EXPECT_GT(std::stod(row.at("sigma_phi_spread_rad")), 0.0) << "row " << r + 1;
        // The mean effects do not depend on the screen.
        EXPECT_EQ(row.at("tec_tecu"), single.rows[r].at("tec_tecu")) << "row " << r + 1;
    }
    // The twins, averaged over six screens each, come closer than their spread allows apart.
    const double s4_a = std::stod(averaged.rows[0].at("s4")), s4_b = std::stod(averaged.rows[1].at("s4"));
    EXPECT_NE(s4_a, s4_b);
    EXPECT_LT(std::fabs(s4_a - s4_b), 3 * std::stod(averaged.rows[0].at("s4_spread")));
    const std::vector<std::string> lines_one = read_lines(one / "scintillations_synthesis.txt");
    const std::vector<std::string> lines_many = read_lines(many / "scintillations_synthesis.txt");
    ASSERT_EQ(lines_many.size(), lines_one.size());
    for (std::size_t k = 0; k < lines_one.size(); ++k)
        EXPECT_EQ(lines_many[k].size(), lines_one[k].size()) << "line " << k + 1;
}

// A geostationary transmitter seen from Toulouse, with the "#time" block and
// time reference given.
fs::path toulouse_geostationary_project(const std::string& name, const std::string& time_block) {
    return make_project(
        name, "#fixed_point\n0.0 15.5 35786.0\n#frequency\nL1\n#receiver\n1\n1\nToulouse\nstatic\n43 36 0 1 26 0 150.0\n"
              "Standard Isotropic Pattern assumed\n5.0\n20.0 0.122 0.0 1.91 2.5\n293.0523 10.0 0.1\n0.01 10.0 3.0\n"
              "#flux_number\n150\n" +
                  time_block);
}

// The instants of a span across midnight pass to the next day, and the hours
// tell the same time of day.
TEST(FixedPointResults, InstantsFollowTheStepsAcrossMidnight) {
    const fs::path project = toulouse_geostationary_project(
        "test_results_midnight", "#time\nwednesday 31 12 2003 23 0 0\nthursday 1 1 2004 1 0 0\n0 30 0\n#UT\n");
    const testing::ProgramRun run = run_program("results_midnight", "-d test_results_midnight");
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    const CsvFile csv = read_csv(project / "results.csv");
    std::vector<std::string> instants, hours;
    for (const auto& row : csv.rows) {
        EXPECT_EQ(row.at("transmitter"), "fixed_point");
        EXPECT_EQ(row.at("link"), "1");
        instants.push_back(row.at("time_utc"));
        hours.push_back(row.at("ut_h"));
    }
    EXPECT_EQ(instants, (std::vector<std::string>{"2003-12-31T23:00:00Z", "2003-12-31T23:30:00Z",
                                                  "2004-01-01T00:00:00Z", "2004-01-01T00:30:00Z",
                                                  "2004-01-01T01:00:00Z"}));
    EXPECT_EQ(hours, (std::vector<std::string>{"23", "23.5", "0", "0.5", "1"}));
}

// A project of the GPS almanac of week 2086 seen from Toulouse, with the
// "#time" block and time reference given.
fs::path toulouse_gps_project(const std::string& name, const std::string& time_block) {
    return make_project(name,
                        "#gps\n../scenarios/" + name + "/almanac.txt\n#frequency\nL1\n#receiver\n1\n1\n"
                        "Toulouse\nstatic\n43 36 0 1 26 0 150.0\nStandard Isotropic Pattern assumed\n5.0\n"
                        "20.0 0.122 0.0 1.91 2.5\n293.0523 10.0 0.1\n0.01 10.0 3.0\n#flux_number\n150\n" +
                            time_block,
                        {"scenarios/gps/almanac.txt"});
}

// The almanac of GPS week 2086 (reference Friday 3 January 2020 19:56:48)
// on two Sundays a week apart, years later: two different skies, and a
// warning naming the almanac's date and age (20 12 2026 21:00 is 364 weeks
// less 4 days 22 h 56 min 48 s after it: 2543.04 days).
TEST(AlmanacWeekResults, AnAlmanacFarFromItsWeekGivesItsOwnSkyAndAWarning) {
    const auto first_row = [](const std::string& name, const std::string& date) {
        const fs::path project = toulouse_gps_project(
            name, "#time\nsunday " + date + " 21 0 0\nsunday " + date + " 21 0 0\n0 30 0\n#UT\n");
        const testing::ProgramRun run = run_program(name, "-d " + name);
        EXPECT_EQ(run.exit_status, 0) << run.standard_error;
        EXPECT_NE(read_file(project / "history.txt").find("almanac reference time: 3 1 2020 19:56:48 GPS time (week 2086)"),
                  std::string::npos)
            << name;
        const CsvFile csv = read_csv(project / "results.csv");
        EXPECT_FALSE(csv.rows.empty()) << name;
        return std::make_pair(run.standard_error, csv.rows.empty() ? std::map<std::string, std::string>{} : csv.rows[0]);
    };
    const auto [first_warning, first] = first_row("test_results_far_week_1", "20 12 2026");
    const auto [second_warning, second] = first_row("test_results_far_week_2", "27 12 2026");
    EXPECT_NE(first.at("prn") + " " + first.at("azimuth_deg"), second.at("prn") + " " + second.at("azimuth_deg"));
    EXPECT_NE(first_warning.find("the almanac's reference time is 3 1 2020 19:56:48 GPS time (week 2086), and steps "
                                 "of the run lie up to 2543.0 days from it"),
              std::string::npos)
        << first_warning;
    EXPECT_NE(second_warning.find("up to 2550.0 days from it"), std::string::npos) << second_warning;
}

// GPS time runs 18 s ahead of UTC from 2017 on (the leap seconds since
// 1980): a run in GPS time writes, and gives the ionosphere, the UTC of its
// steps, the day before where the GPS time is within 18 s of midnight.
TEST(FixedPointResults, GpsTimeIsWrittenAsUtcWithTheLeapSeconds) {
    const fs::path project = toulouse_geostationary_project(
        "test_results_gps_time", "#time\nsunday 5 1 2020 0 0 10\nsunday 5 1 2020 0 30 10\n0 30 0\n#tgps\n");
    const testing::ProgramRun run = run_program("results_gps_time", "-d test_results_gps_time");
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    std::vector<std::string> instants;
    for (const auto& row : read_csv(project / "results.csv").rows) instants.push_back(row.at("time_utc"));
    EXPECT_EQ(instants, (std::vector<std::string>{"2020-01-04T23:59:52Z", "2020-01-05T00:29:52Z"}));
}

// The satellites of a run in GPS time are those of its GPS instant; its UTC
// is 18 s behind: the almanac's reference time, 19:56:48 GPS time on
// 3 January 2020, is 19:56:30 UTC.
TEST(GpsTimeResults, TheOrbitsTakeGpsTimeAndTheRowsUtc) {
    const auto run_in = [](const std::string& name, const std::string& reference) {
        const fs::path project = toulouse_gps_project(
            name, "#time\nfriday 3 1 2020 19 56 48\nfriday 3 1 2020 19 56 48\n0 30 0\n" + reference);
        const testing::ProgramRun run = run_program(name, "-d " + name);
        EXPECT_EQ(run.exit_status, 0) << run.standard_error;
        return read_csv(project / "results.csv");
    };
    const CsvFile gps = run_in("test_results_tgps", "#tgps\n");
    const CsvFile ut = run_in("test_results_tut", "#UT\n");
    ASSERT_EQ(gps.rows.size(), ut.rows.size());
    ASSERT_FALSE(gps.rows.empty());
    for (std::size_t k = 0; k < gps.rows.size(); ++k) {
        const std::string name = "row " + std::to_string(k + 1) + " (PRN " + gps.rows[k].at("prn") + ")";
        EXPECT_EQ(gps.rows[k].at("time_utc"), "2020-01-03T19:56:30Z") << name;
        EXPECT_EQ(ut.rows[k].at("time_utc"), "2020-01-03T19:56:48Z") << name;
        EXPECT_NEAR(std::stod(gps.rows[k].at("ut_h")), 19 + 56.5 / 60, 1e-5) << name;
        for (const char* column : {"prn", "azimuth_deg", "elevation_deg", "transmitter_altitude_km"})
            EXPECT_EQ(gps.rows[k].at(column), ut.rows[k].at(column)) << name << ", " << column;
    }
}

// The pseudo range is the straight distance from the station on the WGS-84
// ellipsoid to where the ray ends (docs/results.md; the group delay is its
// own column): against the distance to the satellite, within the 32-bit
// resolution of the range (2 m at 2e7 m) and a metre or two for the ray's
// end plane. On the sphere of 6371.2 km the station stood kilometres off.
TEST_F(GpsResults, PseudoRangeIsTheDistanceFromTheWgs84Station) {
    ASSERT_EQ(run_.exit_status, 0) << run_.standard_error;
    const std::string almanac = (project_ / "almanac.txt").string();
    const Position station = station_position(station_latitude, station_longitude, station_altitude_m);
    std::map<double, std::map<int, Position>> positions_at;
    for (const auto& row : csv_.rows) {
        const double t = std::round(start_week_seconds + (std::stod(row.at("ut_h")) - 21.0) * 3600.0);
        const int prn = std::stoi(row.at("prn"));
        if (!positions_at.contains(t)) positions_at[t] = satellite_positions(almanac, t);
        const Position satellite = positions_at[t].at(prn);
        const double straight = std::hypot(satellite[0] - station[0], satellite[1] - station[1], satellite[2] - station[2]);
        EXPECT_NEAR(std::stod(row.at("pseudo_range_m")), straight, 5.0) << row.at("time_utc") << " PRN " << prn;
    }
    ASSERT_GT(csv_.rows.size(), 10u);
}

// A trajectory's transmitter moves with the central difference of its
// neighbouring points (one-sided at the ends): a pass over Toulouse along its
// meridian at 400 km, a point a minute, at 3 degrees of latitude steps.
TEST(TrajectoryResults, DopplerIsTheCentralDifferenceOfTheNeighbouringPoints) {
    const fs::path shipped = fs::path(TAVO_SOURCE_DIR) / "scenarios" / "trajectory";
    std::string data = read_file(shipped / "data.txt");
    const std::string shipped_file = "leo_pass.txt";
    data.replace(data.find(shipped_file), shipped_file.size(), "pass.txt");
    const fs::path project = make_project("test_results_doppler", data);
    constexpr int points = 11;
    std::vector<Position> position(points);
    std::vector<double> hours(points);
    {
        std::ofstream pass(project / "pass.txt");
        pass.precision(10);
        for (int k = 0; k < points; ++k) {
            const double latitude = 28.6 + 3.0 * k, longitude = 1.4333;
            hours[k] = 10.0 + k / 60.0;
            pass << latitude << ' ' << longitude << " 400.0 " << hours[k] << '\n';
            position[k] = station_position(latitude, longitude, 400e3);
        }
    }
    const testing::ProgramRun run = run_program("results_doppler", "-d test_results_doppler");
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    const Position station = station_position(43.6, 1.4333, 150.0);
    const CsvFile csv = read_csv(project / "results.csv");
    ASSERT_GT(csv.rows.size(), 5u);
    for (const auto& row : csv.rows) {
        const int k = std::stoi(row.at("link")) - 1;
        const int before = std::max(k - 1, 0), after = std::min(k + 1, points - 1);
        double range = 0, range_rate = 0;
        for (int c = 0; c < 3; ++c) range += std::pow(position[k][c] - station[c], 2);
        range = std::sqrt(range);
        for (int c = 0; c < 3; ++c)
            range_rate += (position[after][c] - position[before][c]) / ((hours[after] - hours[before]) * 3600) *
                          (position[k][c] - station[c]) / range;
        const double expected = -range_rate * 1575.42e6 / speed_of_light_m_s;
        EXPECT_NEAR(std::stod(row.at("doppler_hz")), expected, 2.0 + 1e-4 * std::abs(expected)) << "point " << k + 1;
    }
}

}  // namespace
}  // namespace tavo

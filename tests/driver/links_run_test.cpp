// Whole links runs of the staged program, checked by reading their files back.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "ionosphere/electron_density_model.h"
#include "ionosphere/vertical_tec.h"
#include "link/geophysical_data.h"
#include "support/cpu_lines.h"
#include "support/run_results.h"
#include "support/staged_program.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;
using testing::console_without_timing;
using testing::make_project;
using testing::read_file;
using testing::read_lines;
using testing::results_without_timing;
using testing::run_program;

constexpr double l1_hz = 1.57542e9;
// e^2 / (8 pi^2 eps0 m_e) (m^3 s^-2) and 2 pi / c times it (CODATA 2018).
constexpr double delay_constant = 40.30819, phase_constant = 2 * M_PI * delay_constant / 299792458.0;

std::string station_block() {
    return "#receiver\n1\n1\nToulouse\nstatic\n43 36 0 1 26 0 150.0\nStandard Isotropic Pattern assumed\n5.0\n"
           "20.0 0.122 0.0 1.91 2.5\n293.0523 10.0 0.1\n0.01 10.0 3.0\n";
}

double number_at(const std::string& line, int first, int last) {
    return std::stod(line.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1)));
}

// A GPS run of three time steps with scintillations, shared by the checks below.
class GpsRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        project_ = make_project("test_links_gps",
                                "#gps\n../scenarios/test_links_gps/almanac.txt\n#frequency\nL1\n" + station_block() +
                                    "#flux_number\n150\n#time\nfriday 3 1 2020 18 0 0\nfriday 3 1 2020 19 0 0\n"
                                    "0 30 0\n#UT\n#scintillations\n",
                                {"scenarios/gps/almanac.txt"});
        const double cpu_before = testing::children_cpu_seconds();
        run_ = run_program("links_gps", "-d test_links_gps");
        run_cpu_seconds_ = testing::children_cpu_seconds() - cpu_before;
    }

    static inline fs::path project_;
    static inline testing::ProgramRun run_;
    static inline double run_cpu_seconds_ = 0;  // of the program, as the system counted it
};

TEST_F(GpsRun, CompletesWithItsFiles) {
    ASSERT_EQ(run_.exit_status, 0) << run_.standard_error;
    for (const char* name : {"history.txt", "Summary.txt", "mean_effects_link_budget_synthesis.txt",
                             "scintillations_synthesis.txt"})
        EXPECT_TRUE(fs::exists(project_ / name)) << name;
    const std::string console = run_.standard_output;
    EXPECT_EQ(console.rfind(std::string(30, ' ') + "code  TAVO v5.1\n", 0), 0u);
    EXPECT_NE(console.find("\nStatistics...\n  CPU time :\n"), std::string::npos);
    EXPECT_TRUE(console.ends_with("end of job\n"));
}

TEST_F(GpsRun, CpuLinesCountEachStageOnceAndAddUpToTheTotal) {
    ASSERT_EQ(run_.exit_status, 0) << run_.standard_error;
    const std::map<std::string, testing::CpuLine> cpu = testing::cpu_lines(run_.standard_output);
    ASSERT_EQ(cpu.size(), 4u) << run_.standard_output;
    const double input = cpu.at("Lecture des fichiers d'entree").seconds;
    const double scintillations = cpu.at("Calcul scintillations").seconds;
    const double rest = cpu.at("Post-traitement").seconds;
    const double total = cpu.at("Total").seconds;
    EXPECT_NEAR(input + scintillations + rest, total, 0.015);
    EXPECT_NEAR(cpu.at("Total").percent, 100.0, 0.015);
    // Every visible link of the run went through the scintillation step.
    EXPECT_GT(scintillations, 0);
    // No stage counted twice: the total is no more than the process spent
    // (the children's clock also counts the shell and the program's exit).
    EXPECT_LE(total, run_cpu_seconds_ + 0.01) << "the run log counts " << total << " s for a run of "
                                              << run_cpu_seconds_ << " s of CPU time";
}

TEST_F(GpsRun, DelayAndPhaseFollowTheTecAsPrinted) {
    // Console blocks: T.E.C. = F7.3, then distance (delay) and phase.
    const std::regex block(R"(T\.E\.C\. = +([-0-9.]+) tec units\n +mean effects   :\n +distance     = +([-0-9.]+) m\.\n)"
                           R"( +phase        = +([-0-9.]+) r\.)");
    int blocks = 0;
    for (std::sregex_iterator match(run_.standard_output.begin(), run_.standard_output.end(), block), end;
         match != end; ++match, ++blocks) {
        // The TEC is printed to 0.0005 TEC units: that bounds the differences.
        const double tec = std::stod((*match)[1]) * 1e16;
        const double tec_rounding = 0.0005e16;
        // Group delay 40.308 TEC / f^2 and phase 2 pi f / c times it, 8.448e-7 TEC / f.
        EXPECT_NEAR(std::stod((*match)[2]), delay_constant * tec / (l1_hz * l1_hz),
                    delay_constant * tec_rounding / (l1_hz * l1_hz) + 1e-6);
        EXPECT_NEAR(std::stod((*match)[3]), phase_constant * tec / l1_hz, phase_constant * tec_rounding / l1_hz + 1e-6);
        EXPECT_GT(tec, 0.0);
    }
    EXPECT_GT(blocks, 10);
}

TEST_F(GpsRun, TrackFilesHoldTheRecordsOfTheSatellitesSeen) {
    // PRNs seen, from the mean-effects synthesis records (R-MC: PRN in columns 1-4).
    const std::vector<std::string> synthesis = read_lines(project_ / "mean_effects_link_budget_synthesis.txt");
    std::map<int, std::vector<std::string>> records_of_prn;
    const std::regex record(R"(^ {0,3}\d{1,4}  [ 0-9]{2}\d\.\d\d .*)");
    for (const std::string& line : synthesis)
        if (std::regex_match(line, record)) records_of_prn[std::stoi(line.substr(0, 4))].push_back(line);
    ASSERT_FALSE(records_of_prn.empty());

    int track_files = 0;
    for (const auto& entry : fs::directory_iterator(project_))
        if (entry.path().filename().string().ends_with("_mean_effects.txt")) ++track_files;
    EXPECT_EQ(track_files, static_cast<int>(records_of_prn.size())) << "track files only for satellites seen";

    const std::vector<std::string> summary = read_lines(project_ / "Summary.txt");
    for (const auto& [prn, records] : records_of_prn) {
        const fs::path track = project_ / ("Toulouse_3_1_2020_prn_" + std::to_string(prn) + "_freq_1575_mean_effects.txt");
        const std::vector<std::string> lines = read_lines(track);
        ASSERT_EQ(lines.size(), 14 + records.size()) << track;
        double tec_sum = 0, delay_sum = 0;
        for (std::size_t k = 0; k < records.size(); ++k) {
            const std::string& line = lines[14 + k];
            EXPECT_EQ(line, records[k]);  // the same record in the track file and the synthesis
            // R-MC: TEC in columns 81-87, range delay in 170-176.
            tec_sum += number_at(line, 81, 87);
            delay_sum += number_at(line, 170, 176);
            EXPECT_NEAR(number_at(line, 170, 176), delay_constant * number_at(line, 81, 87) * 1e16 / (l1_hz * l1_hz),
                        0.01);
        }
        // Summary line: 2X,I4,8X,F6.2 (TEC),5X,F7.2 (range error).
        const std::string prefix = "  " + std::string(4 - std::to_string(prn).size(), ' ') + std::to_string(prn) + "        ";
        const auto line = std::find_if(summary.begin(), summary.end(),
                                       [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
        ASSERT_NE(line, summary.end()) << prn;
        EXPECT_NEAR(number_at(*line, 15, 20), tec_sum / static_cast<double>(records.size()), 0.011) << *line;
        EXPECT_NEAR(number_at(*line, 26, 32), delay_sum / static_cast<double>(records.size()), 0.011) << *line;
    }
}

TEST_F(GpsRun, DopplerAtEveryStepTheFirstIncluded) {
    // The satellite's velocity is that of its orbit at the step's instant,
    // so the first step has its Doppler shift like every other.
    const std::vector<std::string> synthesis = read_lines(project_ / "mean_effects_link_budget_synthesis.txt");
    int first_step = 0, later = 0;
    for (const std::string& line : synthesis) {
        if (line.size() < 195 || line[4] != ' ' || !std::isdigit(static_cast<unsigned char>(line[3]))) continue;
        const bool at_start = line.substr(6, 6) == " 18.00";
        const std::string doppler = line.substr(152, 7);  // F7.2 in columns 153-159
        ++(at_start ? first_step : later);
        EXPECT_NE(doppler, "   0.00") << line;
    }
    EXPECT_GT(first_step, 0);
    EXPECT_GT(later, 0);
}

TEST_F(GpsRun, NoNumberIsNanOrInfinite) {
    for (const auto& entry : fs::directory_iterator(project_)) {
        if (entry.path().extension() != ".txt") continue;  // the text result files
        const std::string text = read_file(entry.path());
        EXPECT_EQ(text.find("NaN"), std::string::npos) << entry.path();
        EXPECT_EQ(text.find("Inf"), std::string::npos) << entry.path();
    }
}

// The rows of a results.csv without quoted fields, by column name.
std::vector<std::map<std::string, std::string>> csv_rows(const fs::path& csv) {
    const std::vector<std::string> lines = read_lines(csv);
    std::vector<std::map<std::string, std::string>> rows;
    if (lines.empty()) return rows;
    const std::vector<std::string> header = testing::csv_fields(lines[0]);
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const std::vector<std::string> fields = testing::csv_fields(lines[k]);
        EXPECT_EQ(fields.size(), header.size()) << csv << " line " << k + 1;
        std::map<std::string, std::string> row;
        for (std::size_t c = 0; c < header.size() && c < fields.size(); ++c) row[header[c]] = fields[c];
        rows.push_back(row);
    }
    return rows;
}

// A line of "#time": weekday, day, month, year and hour of a whole hour.
std::string time_line(std::chrono::sys_time<std::chrono::hours> instant) {
    using namespace std::chrono;
    const sys_days day = floor<days>(instant);
    const year_month_day date{day};
    const char* names[] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};
    return std::string(names[weekday{day}.c_encoding()]) + " " + std::to_string(unsigned(date.day())) + " " +
           std::to_string(unsigned(date.month())) + " " + std::to_string(int(date.year())) + " " +
           std::to_string((instant - day).count()) + " 0 0\n";
}

TEST(LinksRun, AZenithLinkSeesTheIonosphereOfItsStepsUniversalTimeAndMonth) {
    // A transmitter 20000 km above a station at 20 N 120 E (local time UT + 8 h):
    // the TEC of each step is the model's vertical TEC there at the step's UT
    // (not its local time) and in the month of the step's date, across the
    // end of a month, of February in a leap and a common year, and of a year;
    // the steps' dates and hours are counted here from the span's start.
    // The ray, summing the density at the ends of its 15 km steps, agrees with
    // the model's 1 km integral to 0.03 %; a month apart the TEC moves by more.
    using namespace std::chrono;
    struct Span {
        const char* name;
        int year, month, day, hour, step_hours, steps;
    };
    const Span spans[] = {
        {"january_to_february", 2021, 1, 31, 22, 1, 5},
        {"leap_february", 2020, 2, 28, 22, 2, 15},
        {"common_february", 2021, 2, 28, 22, 1, 5},
        {"new_year", 2021, 12, 31, 22, 1, 5},
    };
    // Station and transmitter stand at geodetic latitude 20 deg on WGS-84: the
    // ray runs along the ellipsoid's normal, at the geocentric latitude of the
    // station (within 0.01 deg up to the F layer), which the density model takes.
    constexpr double f = 1 / 298.257223563, e2 = f * (2 - f);
    const double latitude = std::atan((1 - e2) * std::tan(20 * M_PI / 180)) * 180 / M_PI, longitude = 120;
    for (const Span& span : spans) {
        const sys_days start_day = year{span.year} / span.month / span.day;
        const auto start = start_day + hours{span.hour};
        const auto last = start + hours{span.step_hours * (span.steps - 1)};
        const std::string time_lines =
            time_line(start) + time_line(last) + std::to_string(span.step_hours) + " 0 0\n";
        const std::string name = std::string("test_links_zenith_") + span.name;
        const fs::path project = make_project(
            name, "#fixed_point\n20.0 120.0 20000.0\n#frequency\nL1\n#receiver\n1\n1\nZenith\nstatic\n"
                  "20 0 0 120 0 0 0.0\nStandard Isotropic Pattern assumed\n5.0\n20.0 0.122 0.0 1.91 2.5\n"
                  "293.0523 10.0 0.1\n0.01 10.0 3.0\n#flux_number\n150\n#time\n" +
                      time_lines + "#UT\n");
        const testing::ProgramRun run = run_program(name, "-d " + name);
        ASSERT_EQ(run.exit_status, 0) << span.name << ": " << run.standard_error;
        const auto rows = csv_rows(project / "results.csv");
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(span.steps)) << span.name;
        // The dip latitudes of the span's date, as the run takes them.
        ElectronDensityModel model(std::string(TAVO_STAGE_BIN) + "/", default_recent_profiles,
                                   dip_latitude_files(table_epochs_around(decimal_year(span.year, span.month, span.day))));
        std::set<unsigned> months;
        for (int k = 0; k < span.steps; ++k) {
            const auto& row = rows[static_cast<std::size_t>(k)];
            const std::string& instant_text = row.at("time_utc");
            const auto instant = start + hours{span.step_hours * k};
            const year_month_day date{floor<days>(instant)};
            const double ut = static_cast<double>(duration_cast<hours>(instant - floor<days>(instant)).count());
            const int month = static_cast<int>(unsigned(date.month()));
            months.insert(unsigned(date.month()));
            std::ostringstream step;
            step << span.name << " step " << k + 1 << ", " << int(date.year()) << "-" << month << "-"
                 << unsigned(date.day()) << " " << ut << " h UT";
            char expected_instant[32];
            std::snprintf(expected_instant, sizeof expected_instant, "%04d-%02d-%02dT%02d:00:00Z", int(date.year()),
                          month, static_cast<int>(unsigned(date.day())), static_cast<int>(ut));
            EXPECT_EQ(instant_text, expected_instant) << step.str();
            EXPECT_NEAR(std::stod(row.at("ut_h")), ut, 1e-5) << step.str();
            const double expected = vertical_tec(model, latitude, longitude, month, 150, ut);
            EXPECT_NEAR(std::stod(row.at("tec_tecu")), expected, 0.003 * expected)
                << step.str() << "; at the local time the model gives "
                << vertical_tec(model, latitude, longitude, month, 150, ut + 8);
        }
        EXPECT_EQ(months.size(), 2u) << span.name;
    }
}

TEST(LinksRun, IrregularitiesAreThoseOfTheStationsLocalNight) {
    // The equivalent layer is active from 19 h to 4 h local time, UT + 8 h at
    // 120 E: a zenith link through a day, every hour at half past, crosses
    // irregularities exactly in the station's night.
    const std::string name = "test_links_zenith_night";
    const fs::path project = make_project(
        name, "#fixed_point\n20.0 120.0 20000.0\n#frequency\nL1\n#receiver\n1\n1\nZenith\nstatic\n"
              "20 0 0 120 0 0 0.0\nStandard Isotropic Pattern assumed\n5.0\n20.0 0.122 0.0 1.91 2.5\n"
              "293.0523 10.0 0.1\n0.01 10.0 3.0\n#flux_number\n150\n#time\nmonday 15 3 2021 0 30 0\n"
              "monday 15 3 2021 23 30 0\n1 0 0\n#UT\n#scintillations\n");
    const testing::ProgramRun run = run_program(name, "-d " + name);
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    const auto rows = csv_rows(project / "results.csv");
    ASSERT_EQ(rows.size(), 24u);
    int night = 0;
    for (const auto& row : rows) {
        const double ut = std::stod(row.at("ut_h")), local_time = std::fmod(ut + 8, 24.0);
        EXPECT_NEAR(std::stod(row.at("local_time_h")), local_time, 1e-4) << ut << " h UT";
        const bool expected = local_time > 19 || local_time < 4;
        EXPECT_EQ(row.at("layer_active"), expected ? "1" : "0") << ut << " h UT, " << local_time << " h local time";
        night += expected ? 1 : 0;
    }
    EXPECT_EQ(night, 9);
}

TEST(LinksRun, SameBytesForAnyNumberOfThreads) {
    struct Case {
        std::string project, data;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"test_threads_gps",
         "#gps\n../scenarios/test_threads_gps/almanac.txt\n#frequency\nL1\n#receiver\n1\n1\nNatal\nstatic\n"
         "-5 -47 0 -35 -12 0 50.0\nStandard Isotropic Pattern assumed\n10.0\n20.0 0.122 0.0 1.91 2.5\n"
         "293.0523 10.0 0.1\n0.01 10.0 3.0\n#flux_number\n190\n#time\nfriday 3 1 2020 21 0 0\n"
         "friday 3 1 2020 23 0 0\n0 30 0\n#UT\n#scintillations\n",
         {"scenarios/gps/almanac.txt"}},
        {"test_threads_map",
         "#maps_coordinates\n3\n-30 0 0 10 0 0 4\n-80 0 0 15 0 0 5\n#maps_frequency\n1575.42\n"
         "#maps_flux_number\n180\n#date\nmonday 19 3 2001 2 0 0\n",
         {}},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> first;
        std::string first_console;
        for (const char* threads : {"1", "4"}) {
            const fs::path project = make_project(c.project, c.data, c.files);
            const testing::ProgramRun run =
                run_program(c.project + "_" + threads, "-d " + c.project + " --threads " + threads);
            ASSERT_EQ(run.exit_status, 0) << run.standard_error;
            const std::map<std::string, std::string> results = results_without_timing(project);
            if (first.empty()) {
                first = results;
                first_console = console_without_timing(run.standard_output);
                continue;
            }
            EXPECT_EQ(console_without_timing(run.standard_output), first_console) << c.project;
            ASSERT_EQ(results.size(), first.size()) << c.project;
            for (const auto& [name, text] : results) EXPECT_EQ(text, first[name]) << c.project << " " << name;
        }
        // Both runs cross scintillating plasma somewhere.
        EXPECT_NE(first_console.find("scintillation ratio = "), std::string::npos) << c.project;
    }
}

TEST(LinksRun, ThreadsMustBeAPositiveWholeNumber) {
    for (const char* arguments : {"-d demo --threads 0", "-d demo --threads x", "-d demo --thread 2", "-d demo --threads"}) {
        const testing::ProgramRun run = run_program("links_bad_threads", arguments);
        EXPECT_EQ(run.exit_status, 2) << arguments;
        EXPECT_NE(run.standard_error.find("usage: tavo -d PROJECT [--threads N]"), std::string::npos);
    }
}

TEST(LinksRun, BadInputStopsWithFileAndLineAndKeepsTheEarlierResults) {
    const fs::path project = make_project("test_links_bad", "#flux_number\n150\n#power_transmitted\nplenty\n");
    testing::plant_earlier_results(project);
    const std::map<std::string, std::string> before = testing::folder_snapshot(project);
    const testing::ProgramRun run = run_program("links_bad", "-d test_links_bad");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.standard_error.find("data.txt, line 4: expected the transmitted power (W), found \"plenty\""),
              std::string::npos)
        << run.standard_error;
    EXPECT_TRUE(testing::folder_snapshot(project) == before) << "the earlier results changed";
}

// An almanac without a record would give a run without a link: it stops,
// naming the almanac, before any link is written.
TEST(LinksRun, AlmanacWithoutRecordsStopsTheRun) {
    const fs::path project = make_project("test_links_empty_almanac",
                                          "#gps\n../scenarios/test_links_empty_almanac/empty.txt\n#frequency\nL1\n" +
                                              station_block() + "#flux_number\n150\n#time\nfriday 3 1 2020 18 0 0\n"
                                              "friday 3 1 2020 18 0 0\n0 30 0\n#UT\n");
    std::ofstream(project / "empty.txt") << "no record here\n";
    const testing::ProgramRun run = run_program("links_empty_almanac", "-d test_links_empty_almanac");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.standard_error.find("tavo: ../scenarios/test_links_empty_almanac/empty.txt: the almanac holds no "
                                      "satellite record"),
              std::string::npos)
        << run.standard_error;
    EXPECT_EQ(read_file(project / "mean_effects_link_budget_synthesis.txt").find("satellites in view"),
              std::string::npos);
}

TEST(LinksRun, NewProjectFromTheDialogueRunsAtOnce) {
    // The folder exists beforehand only to hold the almanac the dialogue names.
    const fs::path project = make_project("test_links_new", "", {"scenarios/gps/almanac.txt"});
    fs::remove(project / "data.txt");
    const std::string answers =
        "L\ngps\nalmanac.txt\n100\nL1\n0.5\nY\n"
        "Toulouse\n43 36 0 1 26 0 150.0\n10\n20\n0.122\n3\n2.5\n293.0523\n10\n0.1\n0.01\n15\n3\nY\n"
        "150\nfriday\n3 1 2020 18 0 0\nfriday\n3 1 2020 18 30 0\n0 30 0\nUT\nN\nY\n";
    const testing::ProgramRun run = run_program("links_new", "-n test_links_new", answers);
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    EXPECT_NE(read_file(project / "data.txt").find("#gps"), std::string::npos);
    EXPECT_TRUE(run.standard_output.ends_with("end of job\n"));
    int track_files = 0;
    for (const auto& entry : fs::directory_iterator(project))
        if (entry.path().filename().string().ends_with("_mean_effects.txt")) ++track_files;
    EXPECT_GT(track_files, 3);
    // The dialogue's run uses the values as data.txt holds them (the chip length
    // typed 293.0523 is written 0.293052E+03): a later run of the file gives the
    // same files, the history's echo of the receiver included.
    const std::map<std::string, std::string> created = results_without_timing(project);
    const testing::ProgramRun again = run_program("links_new_again", "-d test_links_new");
    ASSERT_EQ(again.exit_status, 0) << again.standard_error;
    const std::map<std::string, std::string> reread = results_without_timing(project);
    ASSERT_EQ(reread.size(), created.size());
    for (const auto& [name, text] : reread) EXPECT_EQ(text, created.at(name)) << name;
}

// A dialogue cut short writes no data.txt and no result file, so that the
// next "-n" finds no scenario to replace; the day alone on a date line is
// asked again.
TEST(LinksRun, DialogueCutShortWritesNoDataFile) {
    const fs::path project = make_project("test_links_cut", "");
    fs::remove(project / "data.txt");
    const std::string answers = "L\ngalileo\n100\nE1\n0.5\nY\nToulouse\n43 36 0 1 26 0 150\n10\n20\n0.122\n3\n2.5\n"
                                "293.0523\n10\n0.1\n0.01\n15\n3\nY\n70\nsaturday\n3\n";
    for (const std::string label : {"links_cut", "links_cut_again"}) {
        const testing::ProgramRun run = run_program(label, "-n test_links_cut", answers);
        EXPECT_EQ(run.exit_status, 1) << label;
        EXPECT_NE(run.standard_error.find("standard input ended"), std::string::npos) << label << ": " << run.standard_error;
        EXPECT_NE(run.standard_output.find("this answer cannot be used: day of month"), std::string::npos)
            << label << ": " << run.standard_output;
        EXPECT_EQ(run.standard_output.find("already holds a scenario"), std::string::npos) << label;
        EXPECT_FALSE(fs::exists(project / "data.txt")) << label;
        for (const fs::directory_entry& entry : fs::directory_iterator(project))
            if (entry.path().filename() != "tavo.lock") ADD_FAILURE() << label << ": left " << entry.path().filename();
    }
}

TEST(LinksRun, ProgramDoesNotStartWithoutThePhaseLibrary) {
    const fs::path folder = fs::path(TAVO_TEST_WORK_DIR) / "without_phase";
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(fs::path(TAVO_STAGE_BIN) / "tavo", folder / "tavo");
    const testing::ProgramRun run = run_program("without_phase", "-d demo", "", folder);
    EXPECT_NE(run.exit_status, 0);
    EXPECT_NE(run.standard_error.find("libphase.so"), std::string::npos) << run.standard_error;
    EXPECT_EQ(run.standard_output.find("TAVO"), std::string::npos) << "nothing runs before the library is bound";
}

}  // namespace
}  // namespace tavo

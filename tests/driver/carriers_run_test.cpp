// A links run of several carriers: every link traced at each, one row of
// results.csv per link and carrier, the first carrier's fixed-layout files
// as a run of it alone writes them, and the combinations of each pair.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "support/run_results.h"
#include "support/staged_program.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;

// The shipped demo (GPS from Sao Luis, flux 180, 21 h to 23 h 45 UT) under
// `name`, its carriers replaced by `carriers` (a later #frequency replaces the
// earlier), run on `threads` threads by `program`; its result files by name.
std::map<std::string, std::string> demo_run(const std::string& name, const std::string& carriers, int threads,
                                            const std::string& program = "./tavo") {
    const fs::path shipped = fs::path(TAVO_SOURCE_DIR) / "scenarios" / "demo";
    const fs::path folder = testing::make_project(name, testing::read_file(shipped / "data.txt") + "#frequency\n" +
                                                            carriers + "\n",
                                                  {"scenarios/demo/almanac_week0038_2020.txt"});
    const std::string arguments = "-d " + name + " --quiet --threads " + std::to_string(threads);
    const testing::ProgramRun run = testing::run_program(name, arguments, "", TAVO_TEST_STAGE_BIN, program);
    EXPECT_EQ(run.exit_status, 0) << program << " " << arguments << "\n" << run.standard_error;
    return testing::results_without_timing(folder);
}

struct Table {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;

    std::size_t column(const std::string& name) const {
        for (std::size_t k = 0; k < header.size(); ++k)
            if (header[k] == name) return k;
        ADD_FAILURE() << "results.csv has no column " << name;
        return 0;
    }
};

Table csv_table(const std::string& text) {
    Table table;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    table.header = testing::csv_fields(line);
    while (std::getline(lines, line)) table.rows.push_back(testing::csv_fields(line));
    return table;
}

class CarriersRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        one_ = new std::map<std::string, std::string>(demo_run("carriers_L1", "L1", 1));
        two_ = new std::map<std::string, std::string>(demo_run("carriers_L1_L2", "L1 L2", 1));
    }
    static void TearDownTestSuite() {
        delete one_;
        delete two_;
    }
    static std::map<std::string, std::string>* one_;
    static std::map<std::string, std::string>* two_;
};
std::map<std::string, std::string>* CarriersRun::one_ = nullptr;
std::map<std::string, std::string>* CarriersRun::two_ = nullptr;

TEST_F(CarriersRun, TheFirstCarriersFixedLayoutFilesAreThoseOfARunOfItAlone) {
    ASSERT_GT(one_->size(), 5u);
    for (const auto& [name, text] : *one_) {
        // results.csv has the rows of every carrier; the summary the pairs
        // after the averages, before the statistics of the first carrier.
        if (name == "results.csv" || name == "data.txt") continue;
        ASSERT_TRUE(two_->contains(name)) << name << " missing from the run of two carriers";
        if (name == "Summary.txt") {
            const std::string statistics_title = "scintillation statistics of the run";
            const std::string& both = two_->at(name);
            const std::size_t one_statistics = text.find(statistics_title);
            const std::size_t both_statistics = both.find(statistics_title);
            ASSERT_NE(one_statistics, std::string::npos) << name;
            ASSERT_NE(both_statistics, std::string::npos) << name;
            EXPECT_TRUE(both.substr(0, both_statistics).starts_with(text.substr(0, one_statistics)))
                << name << ": the averages differ";
            EXPECT_EQ(both.substr(both_statistics), text.substr(one_statistics)) << name << ": the statistics differ";
            continue;
        }
        EXPECT_TRUE(two_->at(name) == text) << name << " differs from the run of L1 alone";
    }
    // The second carrier's own files: its synthesis files and its track files (1227 MHz).
    EXPECT_TRUE(two_->contains("mean_effects_link_budget_synthesis_carrier2.txt"));
    EXPECT_TRUE(two_->contains("scintillations_synthesis_carrier2.txt"));
    EXPECT_NE(two_->at("mean_effects_link_budget_synthesis_carrier2.txt").find("operating frequency = 1227.600 MHz"),
              std::string::npos);
    std::size_t l2_tracks = 0;
    for (const auto& [name, text] : *two_) l2_tracks += name.find("_freq_1227_mean_effects.txt") != std::string::npos;
    EXPECT_GT(l2_tracks, 0u);
    const std::string& summary = two_->at("Summary.txt");
    EXPECT_NE(summary.find("carrier pairs"), std::string::npos) << summary;
    EXPECT_NE(summary.find("L1_L2"), std::string::npos) << summary;
}

TEST_F(CarriersRun, ResultsHaveARowPerLinkAndCarrierAndTheCombinationsOfThePair) {
    const Table one = csv_table(one_->at("results.csv"));
    const Table two = csv_table(two_->at("results.csv"));
    ASSERT_GT(one.rows.size(), 10u);
    ASSERT_EQ(two.rows.size(), 2 * one.rows.size());
    // A run of one carrier keeps its columns; the run of two adds the carrier's name and the pair's columns.
    for (const char* name : {"carrier", "geometry_free_tec_tecu_L1_L2", "ionosphere_free_residual_m_L1_L2"})
        EXPECT_EQ(std::count(one.header.begin(), one.header.end(), name), 0) << name;
    const std::size_t carrier = two.column("carrier"), frequency = two.column("frequency_hz"),
                      tec = two.column("tec_tecu"), delay = two.column("range_delay_m"),
                      free_tec = two.column("geometry_free_tec_tecu_L1_L2"),
                      residual = two.column("ionosphere_free_residual_m_L1_L2"), prn = two.column("prn"),
                      time = two.column("time_utc");
    double largest_residual = 0;
    const double f1 = 1575.42e6, f2 = 1227.6e6, delay_constant = 40.308193;  // e^2 / (8 pi^2 eps0 m_e)
    for (std::size_t k = 0; k < one.rows.size(); ++k) {
        const std::vector<std::string>& l1 = two.rows[2 * k];
        const std::vector<std::string>& l2 = two.rows[2 * k + 1];
        const std::string where = "row " + std::to_string(k) + " (" + l1[time] + ", PRN " + l1[prn] + ")";
        EXPECT_EQ(l1[carrier], "L1") << where;
        EXPECT_EQ(l2[carrier], "L2") << where;
        EXPECT_EQ(l1[frequency], "1575420000") << where;
        EXPECT_EQ(l2[frequency], "1227600000") << where;
        EXPECT_EQ(l2[prn], l1[prn]) << where;
        EXPECT_EQ(l2[time], l1[time]) << where;
        // The L1 row holds the values of the run of L1 alone, column by column.
        for (std::size_t c = 0; c < one.header.size(); ++c)
            EXPECT_EQ(l1[two.column(one.header[c])], one.rows[k][c]) << where << ": " << one.header[c];
        // Both rows of a link carry its pair's combinations.
        EXPECT_EQ(l1[free_tec], l2[free_tec]) << where;
        EXPECT_EQ(l1[residual], l2[residual]) << where;
        // The group delays scale as 1/f^2: L2's is (1575.42/1227.6)^2 = 1.647 times L1's.
        EXPECT_NEAR(std::stod(l2[delay]) / std::stod(l1[delay]), 1.64694, 2e-3) << where;
        // The geometry-free TEC is the slant TEC within 0.1 %; less what the
        // higher-order terms and the bending's length add to it (0.1 TECU at
        // 124 TECU and 16 degrees), within 0.05 %.
        const double gf = std::stod(l1[free_tec]), slant = std::stod(l1[tec]);
        EXPECT_NEAR(gf / slant, 1.0, 1e-3) << where;
        double beyond_first_order = 0;
        for (const char* term : {"second_order_delay_m", "third_order_delay_m", "bending_excess_m"})
            beyond_first_order += (std::stod(l2[two.column(term)]) - std::stod(l1[two.column(term)])) * f1 * f1 * f2 * f2 /
                                  (delay_constant * (f1 * f1 - f2 * f2)) / 1e16;
        EXPECT_NEAR((gf - beyond_first_order) / slant, 1.0, 5e-4) << where;
        // The ionosphere-free residual is what the combination makes of the
        // higher-order and bending terms, each combined as the delays are.
        double terms = 0, size = 0;
        for (const char* term : {"second_order_delay_m", "third_order_delay_m", "bending_excess_m", "bending_delay_change_m"}) {
            const double part = (f1 * f1 * std::stod(l1[two.column(term)]) - f2 * f2 * std::stod(l2[two.column(term)])) /
                                (f1 * f1 - f2 * f2);
            terms += part;
            size += std::abs(part);
        }
        // Within 5 % of the terms' size at 30 degrees and above; lower, the
        // straight line of each carrier's bending term (along its own ray's
        // mean direction) parts from the other's, and 12 % on these links.
        const double tolerance = std::stod(l1[two.column("elevation_deg")]) >= 30 ? 0.05 : 0.15;
        EXPECT_NEAR(std::stod(l1[residual]), terms, tolerance * size) << where;
        largest_residual = std::max(largest_residual, std::abs(std::stod(l1[residual])));
    }
    // What the ionosphere-free combination keeps: millimetres, never the metres of the delays.
    EXPECT_LT(largest_residual, 0.05);
}

TEST(CarriersRunThreads, SameFilesOnOneAndFourThreadsAndUnderMpirun) {
    const std::map<std::string, std::string> one = demo_run("carriers_threads_1", "L1 L2 L5", 1);
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> others{
        {"four threads", demo_run("carriers_threads_4", "L1 L2 L5", 4)}};
#ifdef TAVO_MPIEXEC
    std::string mpirun = std::string("'") + TAVO_MPIEXEC + "' --oversubscribe";
    if (geteuid() == 0) mpirun += " --allow-run-as-root";
    others.push_back({"mpirun -n 3", demo_run("carriers_mpirun", "L1 L2 L5", 2,
                                              mpirun + " -x ASAN_OPTIONS=detect_leaks=0 -n 3 ./tavo")});
#endif
    for (const auto& [what, files] : others) {
        ASSERT_EQ(one.size(), files.size()) << what;
        for (const auto& [name, text] : one)
            EXPECT_TRUE(files.contains(name) && files.at(name) == text) << what << ": " << name << " differs";
    }
    EXPECT_TRUE(one.contains("mean_effects_link_budget_synthesis_carrier3.txt"));
    const Table table = csv_table(one.at("results.csv"));
    for (const char* pair : {"L1_L2", "L1_L5", "L2_L5"}) table.column(std::string("geometry_free_tec_tecu_") + pair);
}

// Satellites of orbit files: each system takes the carriers of the list that
// are its own (GPS L1 L2, Galileo E1 E5a), BeiDou none of whose is listed
// its one B1I, and each row fills the pair of its own system.
TEST(CarriersRunOrbitFiles, EachSystemOnItsOwnCarriersOfTheList) {
    const std::string data =
        "#navigation_file\nVILL00ESP_R_20181700000_01D_MN.rnx.gz\nG E C\n\n#frequency\nL1 L2 E1 E5a\n\n#receiver\n1\n1\n"
        "Villafranca\nstatic\n40 26 35 -3 -57 -7 647.0\nStandard Isotropic Pattern assumed\n10.0\n"
        "20.0 0.122 0.0 1.91 2.5\n293.052 10.0 0.1\n0.01 10.0 3.0\n\n#flux_number\n80.0\n\n#time\n"
        "tuesday 19 06 2018 10 0 0\ntuesday 19 06 2018 11 0 0\n0 30 0\n\n#tgps\n";
    const fs::path folder = testing::make_project("carriers_vill", data,
                                                  {"tests/orbits/data/VILL00ESP_R_20181700000_01D_MN.rnx.gz"});
    const testing::ProgramRun run = testing::run_program("carriers_vill", "-d carriers_vill --quiet");
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    const Table table = csv_table(testing::read_file(folder / "results.csv"));
    ASSERT_FALSE(table.rows.empty());
    const std::size_t system = table.column("transmitter"), carrier = table.column("carrier"),
                      frequency = table.column("frequency_hz"), prn = table.column("prn"),
                      gps_pair = table.column("geometry_free_tec_tecu_L1_L2"),
                      galileo_pair = table.column("geometry_free_tec_tecu_E1_E5a"), tec = table.column("tec_tecu");
    const std::map<std::string, std::vector<std::pair<std::string, std::string>>> expected{
        {"gps", {{"L1", "1575420000"}, {"L2", "1227600000"}}},
        {"galileo", {{"E1", "1575420000"}, {"E5a", "1176450000"}}},
        {"beidou", {{"B1I", "1561098000"}}}};
    std::set<std::string> seen;
    for (std::size_t k = 0; k < table.rows.size();) {
        const std::string& name = table.rows[k][system];
        ASSERT_TRUE(expected.contains(name)) << name;
        seen.insert(name);
        const auto& carriers = expected.at(name);
        for (std::size_t c = 0; c < carriers.size(); ++c) {
            const std::vector<std::string>& row = table.rows[k + c];
            const std::string where = row[prn] + " row " + std::to_string(k + c);
            EXPECT_EQ(row[carrier], carriers[c].first) << where;
            EXPECT_EQ(row[frequency], carriers[c].second) << where;
            EXPECT_EQ(row[prn], table.rows[k][prn]) << where;
            // The pair of the row's own system is filled, the other's empty.
            const std::string& own = name == "gps" ? row[gps_pair] : name == "galileo" ? row[galileo_pair] : "";
            const std::string& other = name == "gps" ? row[galileo_pair] : row[gps_pair];
            if (name == "beidou") {
                EXPECT_TRUE(row[galileo_pair].empty()) << where;
            }
            // The pair's TEC, less what the terms beyond the first order add
            // (over Spain the field's term makes 0.2 % of it), is the slant TEC.
            if (name != "beidou" && c == 0) {
                const std::vector<std::string>& second = table.rows[k + 1];
                const double f1 = std::stod(row[frequency]), f2 = std::stod(second[frequency]);
                double beyond = 0;
                for (const char* term : {"second_order_delay_m", "third_order_delay_m", "bending_excess_m"})
                    beyond += (std::stod(second[table.column(term)]) - std::stod(row[table.column(term)])) * f1 * f1 *
                              f2 * f2 / (40.308193 * (f1 * f1 - f2 * f2)) / 1e16;
                EXPECT_NEAR((std::stod(own) - beyond) / std::stod(row[tec]), 1.0, 5e-4) << where;
                EXPECT_NEAR(std::stod(own) / std::stod(row[tec]), 1.0, 5e-3) << where;
            }
            EXPECT_TRUE(other.empty()) << where;
        }
        k += carriers.size();
    }
    EXPECT_EQ(seen, (std::set<std::string>{"gps", "galileo", "beidou"}));
    EXPECT_TRUE(fs::exists(folder / "mean_effects_link_budget_synthesis_carrier2.txt"));
}

}  // namespace
}  // namespace tavo

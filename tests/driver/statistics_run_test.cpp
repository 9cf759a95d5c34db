// The scintillation statistics of the demo project against a computation of
// their own from its results.csv, and the summary's section that names them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "support/staged_program.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;
using testing::make_project;
using testing::read_file;
using testing::read_lines;
using testing::run_program;

// A CSV file without quoted fields, as a header and rows of texts.
struct CsvTable {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;

    // The index found in the header also serves for the rows, because split() cuts both in the
    // same way. A name missing from the header fails the test with that name in the message.
    std::size_t column(const std::string& name) const {
        const auto found = std::find(header.begin(), header.end(), name);
        EXPECT_NE(found, header.end()) << name;
        return static_cast<std::size_t>(found - header.begin());
    }
};

// std::getline gives no field after a final comma, so that empty field is added by hand: "a,b,"
// gives three fields, the last one empty. The carriage return goes first, otherwise it would hide
// that comma and stay in the last field.
std::vector<std::string> split(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    std::istringstream stream(line);
    for (std::string field; std::getline(stream, field, ',');) fields.push_back(field);
    if (!line.empty() && line.back() == ',') fields.emplace_back();
    return fields;
}

// An empty file gives a table without header or rows; otherwise the first line is the header and
// each later one a row.
CsvTable read_csv(const fs::path& path) {
    CsvTable table;
    const std::vector<std::string> lines = read_lines(path);
    if (lines.empty()) return table;
    table.header = split(lines.front());
    for (std::size_t k = 1; k < lines.size(); ++k) table.rows.push_back(split(lines[k]));
    return table;
}

// One link of results.csv.
struct Link {
    // The order of the members matters: the test fills a Link by position from the columns of
    // results.csv. The values compared as percentiles are kept as 32-bit floats.
    int prn = 0;
    double ut_hours = 0;
    float local_time = 0, elevation = 0, s4 = 0, sigma_phi = 0, loss = 0;
};

// The statistics worked out here: percentiles by rank ceil(p n / 100) of the
// sorted values, fractions strictly above, intervals as runs of lost links of
// one satellite a time step (15 minutes) apart.
struct Expected {
    int records = 0;
    std::array<float, 3> s4{}, sigma_phi{};
    // Counts while expected_of() goes through the group, then fractions of its records.
    std::array<double, 3> above{};
    int lost = 0;
    int intervals = 0;
    // Time steps summed over the intervals, which gives their total duration at 0.25 h a step.
    int interval_steps = 0;
};

// The values are taken by copy, so sorting leaves the caller's order alone; there must be at least
// one. With 12 values, p = 90 gives ceil(10.8) = 11, the eleventh smallest. The result is one of
// the values, with no interpolation.
float percentile(std::vector<float> values, double p) {
    std::sort(values.begin(), values.end());
    // Taking off 1e-9 keeps a product that rounding leaves just above a whole number from moving
    // up one rank: 50 % of 12 values must give rank 6, not 7.
    const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size()) / 100.0 - 1e-9));
    return values[std::max<std::size_t>(rank, 1) - 1];
}

// `group` holds the links the row covers and must not be empty, since the counts are divided by
// its size. `all` holds every link of the run: intervals are followed through it, so that a loss
// which passes from one elevation or hour bin to the next is not cut at the edge.
Expected expected_of(const std::vector<Link>& all, const std::vector<const Link*>& group) {
    Expected e;
    std::vector<float> s4, sigma_phi;
    for (const Link* link : group) {
        s4.push_back(link->s4);
        sigma_phi.push_back(link->sigma_phi);
        // A loss probability of exactly 0.5 counts as lost, whereas an S4 equal to its threshold
        // is not above it.
        e.lost += link->loss >= 0.5f ? 1 : 0;
        const float thresholds[3] = {0.3f, 0.5f, 0.7f};
        for (int t = 0; t < 3; ++t) e.above[t] += link->s4 > thresholds[t] ? 1 : 0;
        if (link->loss < 0.5f) continue;
        // An interval begins here unless the satellite was lost at the step before.
        const bool continues = std::any_of(all.begin(), all.end(), [&](const Link& before) {
            // The tolerance of 1e-3 h (3.6 s) absorbs the rounding of the times in the table and
            // is far below the 0.25 h step. The search covers `all`, so an interval is counted
            // only in the bin where it begins.
            return before.prn == link->prn && std::fabs(before.ut_hours + 0.25 - link->ut_hours) < 1e-3 && before.loss >= 0.5f;
        });
        if (continues) continue;
        ++e.intervals;
        // The count starts with the link itself and goes on until a step where the satellite is
        // absent or not lost. Lost at 23.00, 23.25 and 23.50 but not at 23.75 makes one interval
        // of three steps, 0.75 h, even if the later steps fall in another bin.
        for (double ut = link->ut_hours;; ut += 0.25) {
            const bool lost = std::any_of(all.begin(), all.end(), [&](const Link& l) {
                return l.prn == link->prn && std::fabs(l.ut_hours - ut) < 1e-3 && l.loss >= 0.5f;
            });
            if (!lost) break;
            ++e.interval_steps;
        }
    }
    e.records = static_cast<int>(group.size());
    for (double& fraction : e.above) fraction /= e.records;
    const int percents[3] = {50, 90, 99};
    for (int p = 0; p < 3; ++p) {
        e.s4[p] = percentile(s4, percents[p]);
        e.sigma_phi[p] = percentile(sigma_phi, percents[p]);
    }
    return e;
}

// The first three columns together identify a row; `bin_low` is empty for a row over the whole
// run. A missing row ends this helper only, and the test goes on to the other rows.
void expect_row(const CsvTable& statistics, const std::string& satellite, const std::string& binning,
                const std::string& bin_low, const Expected& e) {
    const std::string name = satellite + " " + binning + " " + bin_low;
    const auto row = std::find_if(statistics.rows.begin(), statistics.rows.end(), [&](const std::vector<std::string>& r) {
        return r[0] == satellite && r[1] == binning && r[2] == bin_low;
    });
    ASSERT_NE(row, statistics.rows.end()) << name;
    const auto number = [&](const char* column) { return std::stod((*row)[statistics.column(column)]); };
    EXPECT_EQ(number("records"), e.records) << name;
    const char* s4_columns[3] = {"s4_p50", "s4_p90", "s4_p99"};
    const char* sigma_phi_columns[3] = {"sigma_phi_p50_rad", "sigma_phi_p90_rad", "sigma_phi_p99_rad"};
    const char* above_columns[3] = {"s4_above_0.3", "s4_above_0.5", "s4_above_0.7"};
    for (int p = 0; p < 3; ++p) {
        // Exact equality is possible because a percentile is one of the values of the table: both
        // texts must read back as the same 32-bit float. The fractions are quotients, so they get
        // a tolerance.
        EXPECT_EQ(static_cast<float>(number(s4_columns[p])), e.s4[p]) << name << " " << s4_columns[p];
        EXPECT_EQ(static_cast<float>(number(sigma_phi_columns[p])), e.sigma_phi[p]) << name << " " << sigma_phi_columns[p];
        EXPECT_NEAR(number(above_columns[p]), e.above[p], 1e-12) << name << " " << above_columns[p];
    }
    EXPECT_EQ(number("loss_of_lock_records"), e.lost) << name;
    EXPECT_EQ(number("loss_of_lock_intervals"), e.intervals) << name;
    EXPECT_NEAR(number("loss_of_lock_total_h"), 0.25 * e.interval_steps, 1e-9) << name;
}

TEST(ScintillationStatisticsRun, DemoStatisticsAreThoseOfItsResultsTable) {
    const fs::path project = make_project("test_statistics_demo",
                                          read_file(fs::path(TAVO_SOURCE_DIR) / "scenarios/demo/data.txt"),
                                          {"scenarios/demo/almanac_week0038_2020.txt"});
    const testing::ProgramRun run = run_program("statistics_demo", "-d test_statistics_demo");
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;

    const CsvTable results = read_csv(project / "results.csv");
    std::vector<Link> links;
    for (const auto& row : results.rows) {
        const auto value = [&](const char* column) { return std::stod(row[results.column(column)]); };
        links.push_back({static_cast<int>(value("prn")), value("ut_h"), static_cast<float>(value("local_time_h")),
                         static_cast<float>(value("elevation_deg")), static_cast<float>(value("s4")),
                         static_cast<float>(value("sigma_phi_rad")), static_cast<float>(value("loss_of_lock_probability"))});
    }
    ASSERT_GT(links.size(), 100u);
    // The groups hold pointers into `links`, which must not grow or be reordered while they are in
    // use.
    const auto group = [&](const std::function<bool(const Link&)>& member) {
        std::vector<const Link*> members;
        for (const Link& link : links)
            if (member(link)) members.push_back(&link);
        return members;
    };
    const CsvTable statistics = read_csv(project / "statistics.csv");
    const Expected all = expected_of(links, group([](const Link&) { return true; }));
    // The demo's evening: strong scintillation, deep fades and losses of lock.
    EXPECT_GT(all.intervals, 2);
    EXPECT_GT(all.above[2], 0.05);
    expect_row(statistics, "all", "run", "", all);
    // The map lists each satellite once, in increasing number, and each must have its own row over
    // the whole run.
    std::map<int, int> prns;
    for (const Link& link : links) ++prns[link.prn];
    for (const auto& [prn, count] : prns)
        expect_row(statistics, "PRN " + std::to_string(prn), "run", "",
                   expected_of(links, group([prn](const Link& l) { return l.prn == prn; })));
    for (int low = 0; low < 90; low += 10) {
        // Bins are 10 degrees wide and named by their lower edge: 47.3 falls in 40. The min puts
        // an elevation of exactly 90 in the last bin, 80. No row is looked for when a bin is
        // empty.
        const std::vector<const Link*> members = group([low](const Link& l) {
            return std::min(static_cast<int>(l.elevation / 10) * 10, 80) == low;
        });
        if (!members.empty()) expect_row(statistics, "all", "elevation_deg", std::to_string(low), expected_of(links, members));
    }
    for (int hour = 0; hour < 24; ++hour) {
        // The cast drops the fraction, so 23.75 belongs to hour 23.
        const std::vector<const Link*> members = group([hour](const Link& l) { return static_cast<int>(l.local_time) == hour; });
        if (!members.empty()) expect_row(statistics, "all", "local_time_h", std::to_string(hour), expected_of(links, members));
    }

    // The summary ends with the headline figures, as statistics.csv has them.
    const std::vector<std::string> summary = read_lines(project / "Summary.txt");
    const auto title = std::find_if(summary.begin(), summary.end(), [](const std::string& line) {
        return line.find("scintillation statistics of the run (statistics.csv)") != std::string::npos;
    });
    ASSERT_NE(title, summary.end());
    // The title and six lines after it must exist before title + 3 and title + 6 are read.
    ASSERT_GE(summary.end() - title, 7);
    char s4_line[128];
    // Three blanks, the label padded to 44 columns and three numbers of 8 columns with two
    // decimals: the whole line must match, spacing included.
    std::snprintf(s4_line, sizeof s4_line, "   %-44s%8.2f%8.2f%8.2f", "S4 percentiles 50 / 90 / 99", all.s4[0], all.s4[1],
                  all.s4[2]);
    EXPECT_EQ(*(title + 3), s4_line);
    EXPECT_NE((title + 6)->find(std::to_string(all.intervals) + " intervals"), std::string::npos) << *(title + 6);
}

}  // namespace
}  // namespace tavo

// A links run into a LinkResultsCollector alone against the results.csv the
// program writes for the same project: the same columns, in the same order,
// with the same values, and no file written by the run in memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/links_sinks.h"
#include "driver/run.h"
#include "platform/text_file.h"
#include "scenario/scenario_toml.h"
#include "support/run_results.h"
#include "support/staged_program.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;
using testing::csv_fields;
using testing::read_lines;

// A copy of the shipped project whose data.txt names its files (almanac,
// trajectory) by their absolute paths, so that a run in this process, whose
// working folder is not the program folder, finds them as the program does.
fs::path project_copy(const std::string& shipped, const std::string& name) {
    const fs::path folder = testing::staged_projects() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path source = fs::path(TAVO_SOURCE_DIR) / "scenarios" / shipped;
    for (const auto& entry : fs::directory_iterator(source))
        if (entry.path().filename() != "data.txt") fs::copy_file(entry.path(), folder / entry.path().filename());
    const std::string relative = "../scenarios/" + shipped + "/";
    std::ofstream data(folder / "data.txt", std::ios::binary);
    for (std::string line : read_lines(source / "data.txt")) {
        if (const std::size_t at = line.find(relative); at != std::string::npos)
            line.replace(at, relative.size(), folder.string() + "/");
        data << line << "\n";
    }
    return folder;
}

class CollectedRows : public ::testing::TestWithParam<std::string> {};

// demo: constellation with scintillations; trajectory and fixed_point:
// numbered links, one moving and one still.
TEST_P(CollectedRows, AreTheColumnsOfTheResultsFileOfTheSameRun) {
    const std::string shipped = GetParam();
    const std::string name = "collected_" + shipped;
    const fs::path folder = project_copy(shipped, name);

    const testing::ProgramRun program = testing::run_program(name, "-d " + name + " --threads 2 --quiet");
    ASSERT_EQ(program.exit_status, 0) << shipped << ": " << program.standard_error;
    const std::vector<std::string> csv = read_lines(folder / "results.csv");
    ASSERT_GT(csv.size(), 1u) << shipped << ": results.csv holds no row";

    // The same scenario, run in memory: the project stays as the program left it.
    const auto before = testing::folder_snapshot(folder);
    ProjectScenario project = read_project_scenario_file(folder.string() + "/");
    LinkResultsCollector collector(project.scenario);
    LinksRecordSink* const sinks[] = {&collector};
    CommandLine settings;
    settings.threads = 2;
    const LinksRunEnd end = run_scenario_links(project.scenario, project.links,
                                               std::string(TAVO_TEST_STAGE_BIN) + "/", settings, sinks);
    EXPECT_EQ(testing::folder_snapshot(folder), before) << shipped << ": the run in memory wrote into the project";
    EXPECT_FALSE(end.interrupting_signal) << shipped;

    const std::vector<std::string> header = csv_fields(csv[0]);
    const std::vector<LinkResultColumn> columns = collector.columns();
    ASSERT_EQ(columns.size(), header.size()) << shipped;
    const std::size_t rows = csv.size() - 1;
    EXPECT_EQ(collector.row_count(), rows) << shipped;
    EXPECT_EQ(static_cast<std::size_t>(end.links_done), rows) << shipped;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const LinkResultColumn& column = columns[c];
        EXPECT_EQ(column.name, header[c]) << shipped << ": column " << c;
        ASSERT_EQ(column.text ? column.texts.size() : column.numbers.size(), rows) << shipped << ": " << column.name;
        EXPECT_EQ(column.text ? column.numbers.size() : column.texts.size(), 0u) << shipped << ": " << column.name;
        for (std::size_t r = 0; r < rows; ++r) {
            const std::vector<std::string> fields = csv_fields(csv[r + 1]);
            ASSERT_EQ(fields.size(), header.size()) << shipped << ": row " << r + 1;
            const std::string& field = fields[c];
            if (column.text) {
                EXPECT_EQ(column.texts[r], field) << shipped << ": " << column.name << ", row " << r + 1;
                continue;
            }
            // The CSV holds the shortest text of the 32-bit value: it reads back to it.
            char* end_of_number = nullptr;
            const float read = std::strtof(field.c_str(), &end_of_number);
            ASSERT_EQ(*end_of_number, '\0') << shipped << ": " << column.name << ", row " << r + 1 << ": " << field;
            EXPECT_EQ(static_cast<double>(read), column.numbers[r])
                << shipped << ": " << column.name << ", row " << r + 1 << ": " << field;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ShippedProjects, CollectedRows, ::testing::Values("demo", "trajectory", "fixed_point"),
                         [](const auto& info) { return info.param; });

// Nothing reaches a collector from a link out of view or whose ray
// overflowed its path; the columns of a constellation run without
// scintillations name the PRN and no scintillation quantity.
TEST(LinkResultsCollector, KeepsTracedLinksOnlyWithTheColumnsOfTheRun) {
    Scenario scenario;
    scenario.transmitter_kind = TransmitterKind::gps;
    scenario.station_name = "Toulouse";
    scenario.scintillations = false;
    LinkResultsCollector collector(scenario);
    LinkDone hidden;
    hidden.prn = 3;
    LinkDone overflowed = hidden;
    overflowed.visible = true;
    overflowed.effects.emplace().ray_overflow = true;
    LinkDone seen = hidden;
    seen.visible = true;
    seen.prn = seen.sighting.prn = 7;
    seen.location.altitude_km = 20200.0f;
    seen.effects.emplace().mean_effects.tec_units = 12.5f;
    for (const LinkDone* link : {&hidden, &overflowed, &seen}) collector.link_done(*link);
    ASSERT_EQ(collector.row_count(), 1u);
    bool prn = false, tec = false, altitude = false;
    for (const LinkResultColumn& column : collector.columns()) {
        EXPECT_NE(column.name, "s4") << "a run without scintillations has no S4 column";
        EXPECT_NE(column.name, "link") << "a constellation run names its satellites by PRN";
        if (column.name == "prn") prn = column.texts == std::vector<std::string>{"7"};
        if (column.name == "tec_tecu") tec = column.numbers == std::vector<double>{12.5};
        if (column.name == "transmitter_altitude_km") altitude = column.numbers == std::vector<double>{20200.0};
    }
    EXPECT_TRUE(prn && tec && altitude) << "the seen link's PRN, TEC and altitude";
}

}  // namespace
}  // namespace tavo

// Map runs of the staged program, checked by reading their files back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <unistd.h>

#include "maps/map_table_text.h"
#include "maps/scene_text.h"
#include "maps/map_projects.h"
#include "support/cpu_lines.h"
#include "support/run_results.h"
#include "support/query_program.h"
#include "support/staged_program.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;
using namespace scene_text;
using testing::make_project;
using testing::map_data;
using testing::own_name;
using testing::read_file;
using testing::read_lines;
using testing::run_program;

// The point records of a synthesis file: the lines of numbers after the column titles.
std::vector<std::vector<double>> synthesis_records(const fs::path& path) {
    std::vector<std::vector<double>> records;
    bool after_titles = false;
    for (const std::string& line : read_lines(path)) {
        if (line.starts_with("    UT        LT")) {
            after_titles = true;
            continue;
        }
        if (after_titles && !line.empty()) records.push_back(numbers_of(line));
    }
    return records;
}

void expect_scene(const fs::path& path, int longitudes, int latitudes) {
    const std::string text = read_file(path);
    const std::vector<std::string> parts = documents(text);
    ASSERT_EQ(parts.size(), 2u) << path;
    for (const std::string& part : parts) {
        EXPECT_TRUE(balanced(part)) << path;
        EXPECT_EQ(block_after(part, "    color [", "    ]").size(), 259u) << path;
    }
    // The map document: coastlines, legend and title.
    EXPECT_EQ(count_lines(parts[0], "Group {"), 1) << path;
    EXPECT_EQ(count_lines(parts[0], "      geometry Box {"), 8) << path;
    EXPECT_GT(block_after(parts[0], "    point [", "    ]").size(), 1000u) << path;
    // The surface: one node per grid point, two triangles per cell.
    EXPECT_EQ(block_after(parts[1], "    point [", "    ]").size(), static_cast<std::size_t>(longitudes * latitudes));
    EXPECT_EQ(block_after(parts[1], "        coordIndex      [", "        ]").size(),
              static_cast<std::size_t>(2 * (longitudes - 1) * (latitudes - 1)));
}

// The shipped TEC map project: 9 latitudes from 40 S by 10 degrees, 6
// longitudes from 60 W by 60 degrees, at 4 h UT (local times 0 to 20 h).
class TecMapRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string name = own_name("test_maps_tec");
        project_ = make_project(name, read_file(fs::path(TAVO_SOURCE_DIR) / "scenarios/tec_map/data.txt"));
        run_ = run_program(name, "-d " + name);
        table_ = read_table(project_ / "TEC map.txt");
    }
    static void TearDownTestSuite() { fs::remove_all(project_); }

    // TEC of the latitudes of the column of longitude index i (0-based).
    static std::vector<double> column(std::size_t i) {
        std::vector<double> values;
        for (const std::vector<double>& row : table_.rows) values.push_back(row.at(i));
        return values;
    }

    static inline fs::path project_;
    static inline testing::ProgramRun run_;
    static inline MapTable table_;
};

TEST_F(TecMapRun, WritesOnlyTheTecMapAndEndsWithTheMapRunLog) {
    ASSERT_EQ(run_.exit_status, 0) << run_.standard_error;
    EXPECT_TRUE(fs::exists(project_ / "TEC map.txt"));
    EXPECT_TRUE(fs::exists(project_ / "TEC_map.wrl"));
    for (const char* name : {"phase_scint map.txt", "s4 map.txt", "phase_map.wrl", "S4_map.wrl"})
        EXPECT_FALSE(fs::exists(project_ / name)) << name;
    const std::string& console = run_.standard_output;
    EXPECT_NE(console.find("\n\n Calculation of a TEC map\n\n"), std::string::npos);
    EXPECT_NE(console.find("\n write of file TEC_map.wrl\n"), std::string::npos);
    EXPECT_NE(console.find("\n\nStatistiques...\n  Temps CPU :\n"), std::string::npos);
    EXPECT_TRUE(console.ends_with("Fin de l'execution.\n"));
    EXPECT_EQ(console.find("end of job"), std::string::npos);
    EXPECT_EQ(console.find("scintillation ratio"), std::string::npos);
    // A TEC map has no scintillation step: its CPU time falls under the
    // other stages, which add up to the total.
    EXPECT_TRUE(std::regex_search(console, std::regex(R"(Calcul scintillations : +0\.00 s +\(  0\.00%\))")));
    const std::map<std::string, testing::CpuLine> cpu = testing::cpu_lines(console);
    ASSERT_EQ(cpu.size(), 4u) << console;
    EXPECT_NEAR(cpu.at("Lecture des fichiers d'entree").seconds + cpu.at("Post-traitement").seconds,
                cpu.at("Total").seconds, 0.015);
    EXPECT_GT(cpu.at("Post-traitement").seconds, 0) << "the map's points were computed after the inputs were read";
    EXPECT_NE(read_file(project_ / "history.txt").find("Statistiques...\n"), std::string::npos);
    EXPECT_TRUE(read_file(project_ / "history.txt").ends_with("Fin de l'execution.\n"));
}

TEST_F(TecMapRun, ConsoleBlockPerPointInGridOrder) {
    const std::regex block(R"(link number +(\d+)\n(?:.*\n){8} +([0-9.]+) +([0-9.]+) +(-?[0-9.]+) +(-?[0-9.]+) +20000\.\n\n +T\.E\.C\. = +([0-9.]+) tec units)");
    int points = 0;
    for (std::sregex_iterator match(run_.standard_output.begin(), run_.standard_output.end(), block), end;
         match != end; ++match, ++points) {
        const int k = std::stoi((*match)[1]);
        EXPECT_EQ(k, points + 1);
        EXPECT_DOUBLE_EQ(std::stod((*match)[4]), -40.0 + 10.0 * (points / 6));
        EXPECT_DOUBLE_EQ(std::stod((*match)[5]), -60.0 + 60.0 * (points % 6));
        EXPECT_NEAR(std::stod((*match)[2]), std::fmod(4.0 + (-60.0 + 60.0 * (points % 6)) / 15.0 + 24.0, 24.0), 1e-9);
    }
    EXPECT_EQ(points, 54);
}

TEST_F(TecMapRun, SummaryAndScintillationSynthesisKeepOnlyTheirTitles) {
    std::vector<std::string> summary_text;
    for (const std::string& line : read_lines(project_ / "Summary.txt"))
        if (!line.empty()) summary_text.push_back(line);
    EXPECT_EQ(summary_text, std::vector<std::string>{std::string(50, ' ') + "Summary of results"});
    const std::vector<std::string> scintillation = read_lines(project_ / "scintillations_synthesis.txt");
    ASSERT_FALSE(scintillation.empty());
    EXPECT_EQ(scintillation.back(), "    UT        LT        latitude     longitude        s4         sigmaphi");
    EXPECT_TRUE(synthesis_records(project_ / "scintillations_synthesis.txt").empty());
}

TEST_F(TecMapRun, TableHoldsTheGridOfTheSynthesisRecords) {
    EXPECT_EQ(table_.latitude_axis, (std::vector<double>{-40, 10, 9}));
    EXPECT_EQ(table_.longitude_axis, (std::vector<double>{-60, 60, 6}));
    ASSERT_EQ(table_.rows.size(), 9u);
    for (const std::vector<double>& row : table_.rows) ASSERT_EQ(row.size(), 6u);
    const std::vector<std::vector<double>> records =
        synthesis_records(project_ / "mean_effects_link_budget_synthesis.txt");
    ASSERT_EQ(records.size(), 54u);
    for (std::size_t k = 0; k < records.size(); ++k) {
        const std::vector<double>& r = records[k];  // UT, LT, latitude, longitude, TEC, Faraday rotation
        ASSERT_EQ(r.size(), 6u);
        EXPECT_EQ(r[0], 4.0);
        EXPECT_EQ(r[2], -40.0 + 10.0 * static_cast<double>(k / 6));
        EXPECT_EQ(r[3], -60.0 + 60.0 * static_cast<double>(k % 6));
        EXPECT_NEAR(r[4], table_.rows[k / 6][k % 6], 0.0051);
        // The rotation, K / f^2 times the integral of N B.ds along the whole path,
        // is bounded by that of the whole TEC in the strongest field at the
        // ground (about 65000 nT), K = 2.365e4.
        const double bound_rad = 2.365e4 / (1575.42e6 * 1575.42e6) * r[4] * 1e16 * 65000e-9;
        EXPECT_LT(std::fabs(r[5]), bound_rad * 180 / M_PI);
    }
}

TEST_F(TecMapRun, EquatorialAnomalyByDayLowTecAtNight) {
    // Longitude 120 E is at noon and 0 E at 4 h local time.
    const std::vector<double> noon = column(3), night = column(1);
    // Two crests either side of a trough near the magnetic equator (10 S to 20 N here).
    const auto peak = [&](std::size_t j) { return noon[j] > noon[j - 1] && noon[j] > noon[j + 1]; };
    std::vector<std::size_t> crests;
    for (std::size_t j = 1; j + 1 < noon.size(); ++j)
        if (peak(j)) crests.push_back(j);
    ASSERT_EQ(crests.size(), 2u);
    const double trough = *std::min_element(noon.begin() + static_cast<long>(crests[0]),
                                            noon.begin() + static_cast<long>(crests[1]) + 1);
    EXPECT_GT(std::min(noon[crests[0]], noon[crests[1]]), 1.1 * trough);
    EXPECT_GE(crests[0], 2u);  // not poleward of 20 S
    EXPECT_LE(crests[1], 6u);  // nor of 20 N
    for (std::size_t j = 0; j < night.size(); ++j) {
        EXPECT_LT(night[j], 0.6 * noon[j]) << "latitude index " << j;
        EXPECT_LT(night[j], 30.0);
        EXPECT_GT(night[j], 1.0);
    }
}

TEST_F(TecMapRun, SceneHoldsTheMapAndTheSurface) { expect_scene(project_ / "TEC_map.wrl", 6, 9); }

// Map kind 1 on 5 latitudes by 12 longitudes at 2 h UT: evening over the
// Americas, day over Asia.
class ScintillationMapRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string name = own_name("test_maps_scintillation");
        project_ = make_project(name, map_data(1, "-20 0 0 10 0 0 5", "-180 0 0 30 0 0 12", 2));
        run_ = run_program(name, "-d " + name);
    }
    static void TearDownTestSuite() { fs::remove_all(project_); }

    static inline fs::path project_;
    static inline testing::ProgramRun run_;
};

TEST_F(ScintillationMapRun, WritesTheThreeMaps) {
    ASSERT_EQ(run_.exit_status, 0) << run_.standard_error;
    EXPECT_NE(run_.standard_output.find("\n\n Calculation of a S4 map\n\n"), std::string::npos);
    std::size_t previous = 0;
    for (const char* scene : {"TEC_map.wrl", "phase_map.wrl", "S4_map.wrl"}) {
        const std::size_t at = run_.standard_output.find(std::string(" write of file ") + scene + "\n");
        ASSERT_NE(at, std::string::npos) << scene;
        EXPECT_GT(at, previous) << scene;
        previous = at;
        expect_scene(project_ / scene, 12, 5);
    }
    for (const char* table : {"TEC map.txt", "phase_scint map.txt", "s4 map.txt"}) {
        const MapTable read = read_table(project_ / table);
        EXPECT_EQ(read.rows.size(), 5u) << table;
        for (const std::vector<double>& row : read.rows) EXPECT_EQ(row.size(), 12u) << table;
    }
}

TEST_F(ScintillationMapRun, NoScintillationWhereLocalTimeIsDay) {
    const std::vector<std::vector<double>> records = synthesis_records(project_ / "scintillations_synthesis.txt");
    ASSERT_EQ(records.size(), 60u);
    const MapTable s4 = read_table(project_ / "s4 map.txt"), phase = read_table(project_ / "phase_scint map.txt");
    int scintillating = 0;
    for (std::size_t k = 0; k < records.size(); ++k) {
        const std::vector<double>& r = records[k];  // UT, LT, latitude, longitude, S4, sigma-phi
        const double local_time = r[1];
        const double s4_value = s4.rows.at(k / 12).at(k % 12), phase_value = phase.rows.at(k / 12).at(k % 12);
        EXPECT_NEAR(r[4], s4_value, 0.00051);
        EXPECT_NEAR(r[5], phase_value, 0.00051);
        if (local_time > 4.0 && local_time < 19.0) {
            EXPECT_EQ(s4_value, 0.0) << "local time " << local_time;
            EXPECT_EQ(phase_value, 0.0) << "local time " << local_time;
        }
        if (s4_value > 0.2) ++scintillating;
    }
    EXPECT_GE(scintillating, 5);
}

TEST_F(ScintillationMapRun, ScintillationRatioOnTheConsoleOnlyWhereTheLayerIsActive) {
    const std::string& console = run_.standard_output;
    std::vector<std::string> blocks;
    for (std::size_t at = console.find("link number"); at != std::string::npos;) {
        const std::size_t next = console.find("link number", at + 1);
        blocks.push_back(console.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    ASSERT_EQ(blocks.size(), 60u);
    const MapTable s4 = read_table(project_ / "s4 map.txt");
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const bool ratio = blocks[k].find("scintillation ratio = ") != std::string::npos;
        if (s4.rows.at(k / 12).at(k % 12) > 0.0) {
            EXPECT_TRUE(ratio) << blocks[k];
        }
        const double local_time = numbers_of(lines_of(blocks[k]).at(9)).at(0);
        if (local_time > 4.0 && local_time < 19.0) {
            EXPECT_FALSE(ratio) << blocks[k];
        }
    }
}

// One point, both axes of step 0.
class SinglePointMapRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string name = own_name("test_maps_single");
        project_ = make_project(name, map_data(2, "10 0 0 0 0 0 1", "20 0 0 0 0 0 1", 12));
        run_ = run_program(name, "-d " + name);
    }
    static void TearDownTestSuite() { fs::remove_all(project_); }

    static inline fs::path project_;
    static inline testing::ProgramRun run_;
};

TEST_F(SinglePointMapRun, TableOfThreeLinesAndASurfaceWithoutTriangles) {
    ASSERT_EQ(run_.exit_status, 0) << run_.standard_error;
    const std::vector<std::string> table = read_lines(project_ / "TEC map.txt");
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0], " 10 0 1");
    EXPECT_EQ(table[1], " 20 0 1");
    ASSERT_EQ(numbers_of(table[2]).size(), 1u);
    EXPECT_GT(numbers_of(table[2])[0], 10.0);
    const std::vector<std::string> parts = documents(read_file(project_ / "TEC_map.wrl"));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_TRUE(balanced(parts[1]));
    EXPECT_EQ(block_after(parts[1], "    point [", "    ]").size(), 1u);
    EXPECT_EQ(count_containing(parts[1], "IndexedFaceSet"), 0);
}

TEST(MapRunEpoch, UsesTheGeomagneticTablesOfTheMapDate) {
    // Daytime TEC over the South Atlantic, where the dip equator moved most: the
    // density model takes the dip latitudes of the map date, interpolated
    // between the epochs around it, so two days apart give nearly the same map
    // (the tables move by a 900th of their five-year change) and dates twenty
    // years apart do not; a date on an epoch takes that epoch alone.
    struct Case {
        const char* date;
        const char* epoch_line;
    };
    const Case cases[] = {
        {"19 3 2001", "          geomagnetic tables of 2001.211, interpolated between the epochs 2000 and 2005"},
        {"21 3 2001", "          geomagnetic tables of 2001.216, interpolated between the epochs 2000 and 2005"},
        {"19 3 1998", "          geomagnetic tables of 1998.211, interpolated between the epochs 1995 and 2000"},
        {"1 1 2000", "          geomagnetic tables of epoch 2000"},
        {"19 3 2020", "          geomagnetic tables of 2020.213, interpolated between the epochs 2020 and 2025"},
        // After the last epoch towards the tables of 2030, from the field's secular variation.
        {"19 3 2027", "          geomagnetic tables of 2027.211, interpolated between the epochs 2025 and 2030"}};
    std::vector<MapTable> tables;
    for (const Case& c : cases) {
        std::string name = own_name(std::string("test_maps_epoch_") + c.date);
        std::replace(name.begin(), name.end(), ' ', '_');
        const fs::path project =
            make_project(name, "#maps_coordinates\n2\n-20 0 0 10 0 0 3\n-50 0 0 10 0 0 3\n#maps_frequency\n"
                               "1575.42\n#maps_flux_number\n180\n#date\nmonday " +
                                   std::string(c.date) + " 15 0 0\n");
        const testing::ProgramRun run = run_program(name, "-d " + name);
        ASSERT_EQ(run.exit_status, 0) << run.standard_error;
        const std::vector<std::string> history = read_lines(project / "history.txt");
        EXPECT_NE(std::find(history.begin(), history.end(), c.epoch_line), history.end()) << c.date;
        tables.push_back(read_table(project / "TEC map.txt"));
        fs::remove_all(project);
    }
    ASSERT_EQ(tables[0].rows.size(), 3u);
    ASSERT_EQ(tables[1].rows.size(), 3u);
    ASSERT_EQ(tables[4].rows.size(), 3u);
    double largest_change = 0, largest_change_of_years = 0;
    for (std::size_t j = 0; j < 3; ++j)
        for (std::size_t i = 0; i < 3; ++i) {
            const double day = tables[0].rows[j].at(i);
            largest_change = std::max(largest_change, std::fabs(tables[1].rows[j].at(i) - day) / day);
            largest_change_of_years = std::max(largest_change_of_years, std::fabs(tables[4].rows[j].at(i) - day) / day);
        }
    EXPECT_GT(largest_change, 0) << "two days apart give the same map";
    EXPECT_LT(largest_change, 0.01) << "two days apart";
    EXPECT_GT(largest_change_of_years, 0.02) << "2001 and 2020";
}

// The coastlines are the data folder's, whatever the working folder: a run from
// a folder without "geophysical data" writes its scenes; a data folder without
// the coastline file fails the run after its table, naming the file.
TEST(MapRunElsewhere, ReadsTheCoastlinesOfTheDataFolder) {
    const fs::path work = fs::path(TAVO_TEST_WORK_DIR) / own_name("maps_elsewhere");
    fs::remove_all(work);
    fs::create_directories(work / "run");
    fs::create_directories(work / "scenarios" / "single");
    std::ofstream(work / "scenarios" / "single" / "data.txt")
        << map_data(2, "10 0 0 0 0 0 1", "20 0 0 0 0 0 1", 12);
    const std::string program = (fs::path(TAVO_STAGE_BIN) / "tavo").string();
    const testing::ProgramRun run =
        run_program(own_name("maps_elsewhere"), "-d ../scenarios/single", "", work / "run", program);
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    EXPECT_TRUE(fs::exists(work / "scenarios" / "single" / "TEC_map.wrl"));

    // The data of the staged folder but the coastlines.
    const fs::path data = work / "data";
    fs::create_directories(data / "geophysical data");
    fs::create_directory_symlink(fs::path(TAVO_STAGE_BIN) / "CCIR", data / "CCIR");
    for (const auto& entry : fs::directory_iterator(fs::path(TAVO_STAGE_BIN) / "geophysical data"))
        if (entry.path().filename() != "world.dat")
            fs::create_symlink(entry.path(), data / "geophysical data" / entry.path().filename());
    testing::plant_earlier_results(work / "scenarios" / "single");
    const std::map<std::string, std::string> before = testing::folder_snapshot(work / "scenarios" / "single");
    const testing::ProgramRun without = run_program(own_name("maps_without_coastlines"),
                                                    "--data-dir " + data.string() + " -d ../scenarios/single", "",
                                                    work / "run", program);
    EXPECT_NE(without.exit_status, 0);
    EXPECT_NE(without.standard_error.find((data / "geophysical data" / "world.dat").string()), std::string::npos)
        << without.standard_error;
    // The run failed after its table: the files of the run before are back, no scene of its own stays.
    EXPECT_TRUE(testing::folder_snapshot(work / "scenarios" / "single") == before) << "the earlier results changed";
    fs::remove_all(work);
}

// A map dated between two epochs takes the geomagnetic tables of its date:
// tavo-query vtec with the map's decimal year (19 March 2001, day 78 of 365)
// gives every node of the map, and without the date (the tables of 2025) it
// does not across the South Atlantic. The map point works in 32-bit reals:
// even on an epoch (1 January 2000) it and the query differ by up to 2e-5 of
// the value, while a day's change of the tables moves TEC by about 1e-4.
TEST(TecMapOfADate, TavoQueryVtecWithTheDateGivesTheMap) {
    const std::string name = own_name("test_maps_tec_date");
    const fs::path project = make_project(name, map_data(2, "-20 0 0 10 0 0 3", "-60 0 0 20 0 0 3", 2));
    const testing::ProgramRun run = run_program(name, "-d " + name);
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    const MapTable table = read_table(project / "TEC map.txt");
    ASSERT_EQ(table.rows.size(), 3u);
    const std::string date = " 2001.2109589041";  // 2001 + 77 / 365
    int moved = 0;
    for (std::size_t j = 0; j < 3; ++j) {
        ASSERT_EQ(table.rows[j].size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            const std::string node = std::to_string(-20 + 10 * static_cast<int>(j)) + " " +
                                     std::to_string(-60 + 20 * static_cast<int>(i)) + " 3 180 2";
            const testing::QueryRun dated = testing::run_query("vtec " + node + date);
            ASSERT_EQ(dated.values().size(), 1u) << node;
            const double map = table.rows[j][i];
            EXPECT_NEAR(dated.values()[0], map, 4e-5 * map) << "node " << node;
            const testing::QueryRun latest = testing::run_query("vtec " + node);
            ASSERT_EQ(latest.values().size(), 1u) << node;
            if (std::fabs(latest.values()[0] - map) > 1e-3 * map) ++moved;
        }
    }
    EXPECT_GT(moved, 0) << "the tables of 2025 give the map of 2001 at every node";
    fs::remove_all(project);
}

}  // namespace
}  // namespace tavo

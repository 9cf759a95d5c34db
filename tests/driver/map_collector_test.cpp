// The map run without files: the records it gives its sinks, how it stops,
// and the grids it collects in memory against maps.nc and the map tables of
// the program's run of the same scenario.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#if TAVO_TEST_NETCDF
#include <netcdf.h>
#endif

#include "driver/compute_maps.h"
#include "maps/map_projects.h"
#include "maps/map_table.h"
#include "maps/map_table_text.h"
#include "platform/interruption.h"
#include "scenario/scenario_toml.h"
#include "support/staged_program.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;
using testing::make_project;
using testing::map_data;
using testing::own_name;
using testing::read_lines;
using testing::run_program;

// The slash at the end is part of the value, since the functions given this folder take a text
// rather than a path.
const std::string program_folder = std::string(TAVO_TEST_STAGE_BIN) + "/";

// The scenario of a project of the tests, read as the program reads it.
Scenario read_scenario(const std::string& project) {
    return read_project_scenario_file((testing::staged_projects() / project).string() + "/").scenario;
}

// A computation of this process on `threads` threads with the staged data.
MapComputation computation(const GeophysicalData& geophysical_data, int threads) {
    // The members not set here keep their defaults. A test that wants the run to be stoppable sets
    // `interruption` itself on the copy it receives.
    MapComputation computation;
    computation.program_folder = program_folder;
    // Only the address is kept, so the tables must outlive the computation. Each caller holds them
    // in a local variable until run_map or collect_map has returned.
    computation.geophysical_data = &geophysical_data;
    computation.threads = threads;
    return computation;
}

// The records a sink is given, and whether it was told the map is complete.
class RecordingSink : public MapRecordSink {
public:
    void point(const MapPointRecord& record) override {
        records.push_back(record);
        // The record is stored before the signal is raised, so the sink ends up holding it. The
        // size is at least 1 here, which is why a stop_after of 0 never matches. SIGTERM by
        // default ends the process, so a test that sets stop_after needs a handler in place first.
        if (static_cast<int>(records.size()) == stop_after) std::raise(SIGTERM);
    }
    void complete() override { completed = true; }

    std::vector<MapPointRecord> records;
    bool completed = false;
    int stop_after = 0;  // SIGTERM once it has this many records; never when 0
};

// A grid small enough to check by hand. Start, step and count are given for latitude, then for
// longitude: -20, 0, 20 by 0, 90, 180, 270, which makes 12 points.
Scenario small_grid_scenario(MapKind kind) {
    Scenario scenario;
    scenario.run_kind = RunKind::maps;
    scenario.map_kind = kind;
    scenario.map_grid = {-20, 20, 3, 0, 90, 4};
    return scenario;
}

// Each result is a different multiple of `tec`, so a value put in the wrong grid shows up. Number
// 6 with 30 TECU gives local time 3.0, rotation -30, S4 0.3 and sigma phi 0.6. The local time
// depends on the number alone, which ties it to the point.
MapPointRecord record_of(int number, float tec) {
    MapPointRecord record;
    record.number = number;
    record.place.local_time_hours = 0.5f * static_cast<float>(number);
    record.result.tec_units = tec;
    record.result.faraday_rotation_deg = -tec;
    record.result.s4 = 0.01f * tec;
    record.result.sigma_phi_rad = 0.02f * tec;
    return record;
}

TEST(MapGridCollector, HoldsTheGridsOfMapsNcInItsOrderWithTheRegistryNamesAndUnits) {
    for (const MapKind kind : {MapKind::tec, MapKind::scintillation, MapKind::tec_and_scintillation}) {
        // The grids are held by value because the collector is a temporary that ends with this
        // statement. The `variable` pointers are followed after that, so they must not point into
        // the collector.
        const MapGrids grids = MapGridCollector(small_grid_scenario(kind)).grids();
        const std::vector<MapGridName> names = map_grid_names(has_scintillation_maps(kind));
        // Fatal on a mismatch, because the loop below indexes both lists with the same k.
        ASSERT_EQ(grids.grids.size(), names.size()) << "map kind " << static_cast<int>(kind);
        for (std::size_t k = 0; k < names.size(); ++k) {
            EXPECT_EQ(grids.grids[k].variable->name, names[k].name) << "map kind " << static_cast<int>(kind);
            EXPECT_EQ(grids.grids[k].variable->units, names[k].units) << names[k].name;
            // 3 latitudes by 4 longitudes: the grids have their full size before the first record
            // arrives.
            EXPECT_EQ(grids.grids[k].values.size(), 12u) << names[k].name;
        }
        EXPECT_EQ(grids.latitudes_deg, (std::vector<float>{-20, 0, 20})) << "map kind " << static_cast<int>(kind);
        EXPECT_EQ(grids.longitudes_deg, (std::vector<float>{0, 90, 180, 270})) << "map kind " << static_cast<int>(kind);
    }
}

TEST(MapGridCollector, PutsEachRecordAtItsPointAndLeavesThePointsNotReceivedNaN) {
    // The kind with both TEC and scintillation is needed here, since the test reads the S4 and
    // sigma phi grids as well as the TEC grid.
    MapGridCollector collector(small_grid_scenario(MapKind::tec_and_scintillation));
    // Point 6: row 1, column 1 (longitude index fastest).
    collector.point(record_of(6, 30));
    // Point 12 is the last one: index 11 = 2 * 4 + 3, row 2, column 3. The points before it are
    // missing, so a collector that merely appended records would fail.
    collector.point(record_of(12, 40));
    const MapGrids& grids = collector.grids();
    EXPECT_EQ(grids.points_received, 2);
    EXPECT_FALSE(grids.complete());
    for (int k = 0; k < 12; ++k) {
        const float tec = grids.values("tec")[k];
        // k counts from 0 and record numbers from 1, so indices 5 and 11 are points 6 and 12.
        if (k == 5 || k == 11) {
            const float expected = k == 5 ? 30 : 40;
            EXPECT_EQ(tec, expected) << "point " << k + 1;
            EXPECT_EQ(grids.values("faraday_rotation")[k], -expected) << "point " << k + 1;
            // The products with 0.01 and 0.02 are rounded, so these two checks allow a few units
            // in the last place. The negated TEC and the half hours are exact in a float and are
            // compared exactly.
            EXPECT_FLOAT_EQ(grids.values("s4")[k], 0.01f * expected) << "point " << k + 1;
            EXPECT_FLOAT_EQ(grids.values("sigma_phi")[k], 0.02f * expected) << "point " << k + 1;
            EXPECT_EQ(grids.local_time_hours[k], 0.5f * static_cast<float>(k + 1)) << "point " << k + 1;
        } else {
            // NaN compares unequal even to itself, so a point not received has to be recognised
            // with isnan.
            EXPECT_TRUE(std::isnan(tec)) << "point " << k + 1;
            EXPECT_TRUE(std::isnan(grids.local_time_hours[k])) << "point " << k + 1;
        }
    }
    // The ten remaining points are given once each. With points 6 and 12 they make up the 12 that
    // complete() needs.
    for (int number = 1; number <= 12; ++number)
        if (number != 6 && number != 12) collector.point(record_of(number, 1));
    EXPECT_TRUE(collector.grids().complete());
}

TEST(MapGridCollector, RefusesAPointOutsideItsGrid) {
    MapGridCollector collector(small_grid_scenario(MapKind::tec));
    // The nearest numbers on either side of the valid range 1 to 12.
    for (const int number : {0, 13}) {
        try {
            collector.point(record_of(number, 1));
            // Reached only when point() did not throw. The failure is not fatal, so the other
            // number is still tried.
            ADD_FAILURE() << "point " << number << " of a grid of 12 was taken";
        } catch (const std::logic_error& error) {
            EXPECT_NE(std::string(error.what()).find("map point " + std::to_string(number) + " outside"),
                      std::string::npos)
                << error.what();
        }
    }
    // Asking for a grid the map kind lacks is an error of the caller, not an empty result.
    EXPECT_THROW(collector.grids().values("s4"), std::logic_error) << "a TEC map holds no S4 grid";
}

// A TEC map of 4 latitudes by 5 longitudes, computed in this process without files.
class MapRunWithoutFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        name_ = own_name("map_without_files");
        // Kind 2 at 22 h UT. Latitudes run from -45 in 4 steps of 30 degrees, longitudes from -150
        // in 5 steps of 75.
        make_project(name_, map_data(2, "-45 0 0 30 0 0 4", "-150 0 0 75 0 0 5", 22));
        scenario_ = read_scenario(name_);
        // The project served only to have its scenario parsed. With its folder gone before the
        // first test, the runs below cannot depend on it.
        fs::remove_all(testing::staged_projects() / name_);
    }

    // Reads the tables for the scenario's date anew at each call. The caller must keep the result
    // in a variable, because a computation holds only its address.
    static GeophysicalData tables() {
        return read_geophysical_data(program_folder,
                                     decimal_year(scenario_.year, scenario_.month, scenario_.day_of_month));
    }

    // GoogleTest builds a new fixture object for each test, so what SetUpTestSuite prepares once
    // has to be static to be shared.
    static inline std::string name_;
    static inline Scenario scenario_;
};

TEST_F(MapRunWithoutFiles, EverySinkHasEveryPointInGridOrderThenTheEnd) {
    const GeophysicalData geophysical_data = tables();
    // Several threads may finish points out of order, yet the sinks must still see them in grid
    // order.
    for (const int threads : {1, 4}) {
        RecordingSink first, second;
        MapRecordSink* const sinks[] = {&first, &second};
        const MapRunEnd end = run_map(scenario_, computation(geophysical_data, threads), sinks);
        EXPECT_FALSE(end.interrupting_signal) << threads << " threads";
        EXPECT_EQ(end.points_done, 20) << threads << " threads";
        EXPECT_EQ(end.point_count, 20) << threads << " threads";
        for (const RecordingSink* sink : {&first, &second}) {
            EXPECT_TRUE(sink->completed) << threads << " threads";
            ASSERT_EQ(sink->records.size(), 20u) << threads << " threads";
            for (std::size_t k = 0; k < 20; ++k) {
                const MapPointRecord& record = sink->records[k];
                // Longitude runs fastest. k = 7 gives row 1, column 2: point 8 at latitude -15,
                // longitude 0. These multiples of 15 are exact in a float, so the places are
                // compared exactly.
                const int row = static_cast<int>(k) / 5, column = static_cast<int>(k) % 5;
                EXPECT_EQ(record.number, static_cast<int>(k) + 1) << threads << " threads";
                EXPECT_EQ(record.place.latitude_deg, -45.0f + 30.0f * static_cast<float>(row)) << "point " << k + 1;
                EXPECT_EQ(record.place.longitude_deg, -150.0f + 75.0f * static_cast<float>(column))
                    << "point " << k + 1;
                EXPECT_EQ(record.end_altitude_km, 20000.0f) << "point " << k + 1;
                EXPECT_GT(record.result.tec_units, 0.0f) << "point " << k + 1;
            }
        }
        // Both sinks are given the same computed result, hence the exact comparison. The size
        // checks above make back() valid.
        EXPECT_EQ(first.records.back().result.tec_units, second.records.back().result.tec_units);
    }
}

TEST_F(MapRunWithoutFiles, AnInterruptionLeavesTheSinksWithTheFirstPointsAndNoEnd) {
    const GeophysicalData geophysical_data = tables();
    // Declared before the run and alive until after it, so that the SIGTERM the sink raises is
    // recorded here instead of ending the test process.
    const Interruption interruption;
    RecordingSink sink;
    sink.stop_after = 3;
    MapGridCollector collector(scenario_);
    // The signal is raised while `sink` is taking the third record, and the collector must still
    // hold that record too: a point reaches both sinks or neither.
    MapRecordSink* const sinks[] = {&sink, &collector};
    MapComputation stoppable = computation(geophysical_data, 1);
    stoppable.interruption = &interruption;
    const MapRunEnd end = run_map(scenario_, stoppable, sinks);
    // Fatal when no signal was reported, because the next line dereferences it.
    ASSERT_TRUE(end.interrupting_signal);
    EXPECT_EQ(*end.interrupting_signal, SIGTERM);
    EXPECT_EQ(end.points_done, 3);
    EXPECT_EQ(end.point_count, 20);
    EXPECT_FALSE(sink.completed);
    ASSERT_EQ(sink.records.size(), 3u);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(sink.records[static_cast<std::size_t>(k)].number, k + 1);
    EXPECT_EQ(collector.grids().points_received, 3);
    // Index 3 is point 4, the first one after the stop.
    EXPECT_TRUE(std::isnan(collector.grids().values("tec")[3])) << "point 4 was not done";
}

// Map kind 3 (TEC and scintillation) on 5 latitudes by 6 longitudes at 2 h
// UT, the evening over the Americas scintillating: the program's run writes
// maps.nc and the tables, collect_map computes the same scenario in memory.
class CollectedMapAgainstFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        name_ = own_name("collected_map");
        project_ = make_project(name_, map_data(3, "-30 0 0 15 0 0 5", "-180 0 0 60 0 0 6", 2));
        // The program runs on 2 threads and collect_map below on 3, so the comparisons also
        // require results that do not depend on the thread count.
        run_ = run_program(name_, "-d " + name_ + " --quiet --threads 2");
        const Scenario scenario = read_scenario(name_);
        const GeophysicalData geophysical_data = read_geophysical_data(
            program_folder, decimal_year(scenario.year, scenario.month, scenario.day_of_month));
        collected_ = collect_map(scenario, computation(geophysical_data, 3));
        // Called only once the grids are in `collected_`, their final place, because the layers
        // point into them. `collected_` must not change afterwards. The tables are local and end
        // here, while the dataset lives on.
        dataset_ = map_dataset(scenario, geophysical_data, collected_.grids);
    }
    // The tests read the tables and maps.nc from this folder, so it is removed only after the last
    // of them.
    static void TearDownTestSuite() { fs::remove_all(project_); }

    static inline std::string name_;
    static inline fs::path project_;
    static inline testing::ProgramRun run_;
    static inline CollectedMap collected_;
    static inline MapDataset dataset_;  // its layers show collected_'s grids
};

TEST_F(CollectedMapAgainstFiles, TheRunReachedTheEndOfItsGrid) {
    ASSERT_EQ(run_.exit_status, 0) << run_.standard_error;
    EXPECT_FALSE(collected_.end.interrupting_signal);
    // 5 latitudes by 6 longitudes.
    EXPECT_EQ(collected_.end.points_done, 30);
    EXPECT_TRUE(collected_.grids.complete());
    // Some of the evening scintillates, or the comparison of the S4 grids shows nothing.
    const std::span<const float> s4 = collected_.grids.values("s4");
    EXPECT_GT(*std::max_element(s4.begin(), s4.end()), 0.05f);
}

TEST_F(CollectedMapAgainstFiles, GridsHoldTheValuesOfTheMapTablesAndLocalTimesOfTheSynthesis) {
    ASSERT_EQ(run_.exit_status, 0) << run_.standard_error;
    const MapGrids& grids = collected_.grids;
    // Pairs each table file with the grid that holds the same quantity. The Faraday rotation is
    // not among them.
    for (const auto& [table_name, grid_name] : {std::pair{"TEC map.txt", "tec"}, std::pair{"s4 map.txt", "s4"},
                                                std::pair{"phase_scint map.txt", "sigma_phi"}}) {
        const MapTable table = read_table(project_ / table_name);
        ASSERT_EQ(table.rows.size(), 5u) << table_name;
        const std::span<const float> values = grids.values(grid_name);
        for (std::size_t row = 0; row < 5; ++row) {
            ASSERT_EQ(table.rows[row].size(), 6u) << table_name << " row " << row + 1;
            for (std::size_t column = 0; column < 6; ++column) {
                // The grid is flat with longitude fastest: row 2, column 3 is index 15. Rounding
                // to seven digits changes a value by at most 5e-7 of itself, within the 1e-6
                // allowed. The small constant keeps a tolerance where the table has 0.
                const double value = values[row * 6 + column], written = table.rows[row][column];
                // The table's free format keeps seven significant digits.
                EXPECT_NEAR(value, written, 1e-6 * std::abs(written) + 1e-30)
                    << table_name << " row " << row + 1 << " column " << column + 1;
            }
        }
    }
    // The LT column of the mean effects synthesis (F6.2), point after point.
    std::vector<double> local_times;
    bool after_titles = false;
    for (const std::string& line : read_lines(project_ / "mean_effects_link_budget_synthesis.txt")) {
        // The flag is tested before the next statement can set it, so the title line itself is not
        // parsed as numbers. The local time is the second number, and at() throws on a line with
        // fewer than two.
        if (after_titles && !line.empty()) local_times.push_back(scene_text::numbers_of(line).at(1));
        after_titles = after_titles || line.starts_with("    UT        LT");
    }
    ASSERT_EQ(local_times.size(), 30u);
    // Two decimals round by at most 0.005 h. The extra 1e-6 covers the float arithmetic at that
    // limit.
    for (std::size_t k = 0; k < 30; ++k)
        EXPECT_NEAR(grids.local_time_hours[k], local_times[k], 0.005 + 1e-6) << "point " << k + 1;
}

#if TAVO_TEST_NETCDF
// The length is asked for first because netCDF does not promise a terminating null in a text
// attribute. A missing attribute comes back as a readable text, which then shows in the failed
// comparison.
std::string text_attribute(int file, int variable, const char* name) {
    std::size_t length = 0;
    if (nc_inq_attlen(file, variable, name, &length) != NC_NOERR) return "(no attribute " + std::string(name) + ")";
    std::string text(length, '\0');
    nc_get_att_text(file, variable, name, text.data());
    return text;
}

// `size` must be the variable's full number of values, since nc_get_var_float fills the buffer
// with the whole variable. A name not found fails the test without ending it, and zeros are
// returned.
std::vector<float> float_variable(int file, const std::string& name, std::size_t size) {
    int variable = -1;
    EXPECT_EQ(nc_inq_varid(file, name.c_str(), &variable), NC_NOERR) << "maps.nc has no variable " << name;
    std::vector<float> values(size);
    if (variable >= 0) {
        EXPECT_EQ(nc_get_var_float(file, variable, values.data()), NC_NOERR) << name;
    }
    return values;
}

TEST_F(CollectedMapAgainstFiles, GridsAndAxesAreThoseOfMapsNcBitForBit) {
    ASSERT_EQ(run_.exit_status, 0) << run_.standard_error;
    int file = -1;
    ASSERT_EQ(nc_open((project_ / "maps.nc").c_str(), NC_NOWRITE, &file), NC_NOERR);
    const MapGrids& grids = collected_.grids;
    EXPECT_EQ(float_variable(file, "lat", 5), grids.latitudes_deg);
    EXPECT_EQ(float_variable(file, "lon", 6), grids.longitudes_deg);
    // Every variable of maps.nc on the grid is one of the collector's, in the same order.
    int variables = 0;
    ASSERT_EQ(nc_inq_nvars(file, &variables), NC_NOERR);
    std::vector<std::string> gridded;
    // netCDF numbers variables from 0 in the order they were defined, so this loop yields the
    // file's own order for the comparison with the collector's.
    for (int v = 0; v < variables; ++v) {
        int dimensions = 0;
        char name[NC_MAX_NAME + 1] = {};
        nc_inq_varndims(file, v, &dimensions);
        nc_inq_varname(file, v, name);
        if (dimensions == 3) gridded.push_back(name);  // time, lat, lon
    }
    std::vector<std::string> collected;
    for (const MapGridValues& grid : grids.grids) collected.push_back(std::string(grid.variable->name));
    EXPECT_EQ(gridded, collected);
    for (const MapGridValues& grid : grids.grids) {
        const std::string name(grid.variable->name);
        // Exact equality of every element, with no tolerance. A NaN on either side would fail it,
        // so it also needs a complete map.
        EXPECT_EQ(float_variable(file, name, 30), grid.values) << name;
        int variable = -1;
        nc_inq_varid(file, name.c_str(), &variable);
        EXPECT_EQ(text_attribute(file, variable, "units"), grid.variable->units) << name;
        EXPECT_EQ(text_attribute(file, variable, "long_name"), grid.variable->long_name) << name;
    }
    // What the module's Dataset takes for its attributes.
    EXPECT_EQ(text_attribute(file, NC_GLOBAL, "geophysical_tables"), dataset_.geophysical_tables);
    EXPECT_EQ(text_attribute(file, NC_GLOBAL, "source"), dataset_.program);
    // The list needs pairs of one type, so the epoch is cast to float like the other values. The
    // attributes are read as floats too, which makes the exact comparison meaningful.
    for (const auto& [name, value] : {std::pair{"f107", dataset_.flux}, std::pair{"frequency_hz", dataset_.frequency_hz},
                                      std::pair{"universal_time_h", dataset_.ut_hours},
                                      std::pair{"geomagnetic_tables_epoch",
                                                static_cast<float>(dataset_.geomagnetic_epoch)}}) {
        float written = 0;
        EXPECT_EQ(nc_get_att_float(file, NC_GLOBAL, name, &written), NC_NOERR) << name;
        EXPECT_EQ(written, value) << name;
    }
    ASSERT_EQ(dataset_.layers.size(), grids.grids.size());
    // Compares addresses, not values: each layer must show the collector's own memory rather than
    // a copy.
    for (std::size_t k = 0; k < dataset_.layers.size(); ++k)
        EXPECT_EQ(dataset_.layers[k].values.data(), grids.grids[k].values.data()) << dataset_.layers[k].name;
    nc_close(file);
}
#endif

}  // namespace
}  // namespace tavo

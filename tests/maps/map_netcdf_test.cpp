// maps.nc of map runs, read back with the netCDF-C library and checked
// against the text tables and synthesis records of the same run; then opened
// by GMT and by Python's xarray where they are installed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <unistd.h>

#include "maps/map_netcdf.h"
#include "maps/map_projects.h"
#include "maps/map_table_text.h"
#include "platform/text_file.h"

#if TAVO_TEST_NETCDF
#include <netcdf.h>
#endif

namespace tavo {
namespace {

namespace fs = std::filesystem;
using testing::make_project;
using testing::map_data;
using testing::own_name;
using testing::read_file;
using testing::read_lines;
using testing::run_program;

// The standard output of a shell command, and its exit status.
struct CommandRun {
    // A status of -1 means that the command was not started or did not end by itself; a real exit
    // status is never negative.
    int status = -1;
    std::string output;
};
// Standard error is joined to the output so that a failed check can show the command's own
// message. The redirection is appended last: a command that already sends its output to a file
// sends its errors there too, and output then stays empty.
CommandRun run_command(const std::string& command) {
    CommandRun run;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return run;
    // A line longer than the buffer arrives in pieces, which the appending joins again.
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) run.output += buffer;
    // pclose waits for the command to end and returns a wait status, not the exit status, so it
    // has to be decoded: an exit with 3 comes back as 768 on Linux. A command killed by a signal
    // has no exit status and gives -1.
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(NetcdfOff, NothingIsWrittenAndTheRunSaysSoInOneLine) {
    // The stand-in of a program built without netCDF-C, linked into this test in every build.
    EXPECT_FALSE(netcdf_enabled());
    std::ostringstream text;
    TextOutput console(text);
    announce_netcdf_off(console);
    EXPECT_EQ(text.str(), " NetCDF output is off: this program was built without netCDF-C (libnetcdf-dev)\n");
    const fs::path folder = fs::path(TAVO_TEST_WORK_DIR) / own_name("netcdf_off");
    // Clears what an earlier, interrupted run may have left, since the check below needs a folder
    // that starts empty.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::vector<float> values{1, 2, 3, 4};
    // Two latitudes by two longitudes match the four values, so an empty folder cannot be put down
    // to a malformed dataset.
    MapDataset dataset;
    dataset.latitudes_deg = {0, 10};
    dataset.longitudes_deg = {0, 10};
    dataset.layers.push_back({"tec", "TEC", "1e16 m-2", values});
    write_map_netcdf((folder / "maps.nc").string(), dataset);
    // Looks at the whole folder and not just for maps.nc, so a file under another name would be
    // noticed too.
    EXPECT_TRUE(fs::is_empty(folder));
    fs::remove_all(folder);
}

// Map kind 3 (TEC and scintillation) on 7 latitudes by 12 longitudes at 2 h
// UT: scintillating evening over the Americas.
class MapFileRun : public ::testing::Test {
protected:
    // The program runs once for the whole suite, as the tests only need its results. A failed run
    // is not reported here: each test first asserts the exit status in run_.
    static void SetUpTestSuite() {
        name_ = own_name("test_maps_netcdf");
        project_ = make_project(name_, map_data(3, "-30 0 0 10 0 0 7", "-180 0 0 30 0 0 12", 2));
        run_ = run_program(name_, "-d " + name_);
    }
    static void TearDownTestSuite() { fs::remove_all(project_); }

    // Tells a build without NetCDF from a run that lost its file. Without maps.nc the console must
    // say that the output is off; if it does not, the failure recorded here stands even though the
    // caller then skips its test.
    static bool netcdf_written() {
        if (fs::exists(project_ / "maps.nc")) return true;
        EXPECT_NE(run_.standard_output.find(" NetCDF output is off: "), std::string::npos)
            << "no maps.nc, and the run does not say why";
        return false;
    }

    // Static because the suite's set-up fills these before any fixture object exists, and each
    // test gets a new fixture object.
    static inline std::string name_;
    static inline fs::path project_;
    static inline testing::ProgramRun run_;
};

#if TAVO_TEST_NETCDF

// A NetCDF file opened for reading; every call must succeed.
class NetcdfReader {
public:
    // A constructor cannot hold a fatal assertion, so a failed open is only recorded.
    explicit NetcdfReader(const fs::path& path) { EXPECT_EQ(nc_open(path.c_str(), NC_NOWRITE, &id_), NC_NOERR); }
    // The reader owns the open file: a copy would close the same id a second time, so each test
    // keeps one local reader.
    ~NetcdfReader() { nc_close(id_); }

    // A missing variable gives -1 after the failure is recorded. That is also the value of
    // NC_GLOBAL, so only the recorded failure marks the miss, not the id.
    int variable(const char* name) const {
        int variable_id = -1;
        EXPECT_EQ(nc_inq_varid(id_, name, &variable_id), NC_NOERR) << name;
        return variable_id;
    }
    // Unlike variable(), this records no failure, so a test can demand that a variable is absent.
    bool has_variable(const char* name) const {
        int variable_id = -1;
        return nc_inq_varid(id_, name, &variable_id) == NC_NOERR;
    }
    std::size_t dimension(const char* name) const {
        int dimension_id = -1;
        std::size_t length = 0;
        EXPECT_EQ(nc_inq_dimid(id_, name, &dimension_id), NC_NOERR) << name;
        EXPECT_EQ(nc_inq_dimlen(id_, dimension_id, &length), NC_NOERR) << name;
        return length;
    }
    // The ids come in the order of the variable's dimensions, the slowest varying first. Comparing
    // the names in that order therefore also checks how the flat arrays from values() are laid
    // out.
    std::vector<std::string> dimensions_of(const char* name) const {
        const int v = variable(name);
        int count = 0;
        EXPECT_EQ(nc_inq_varndims(id_, v, &count), NC_NOERR);
        std::vector<int> ids(static_cast<std::size_t>(count));
        EXPECT_EQ(nc_inq_vardimid(id_, v, ids.data()), NC_NOERR);
        std::vector<std::string> names;
        for (const int id : ids) {
            // NC_MAX_NAME does not count the closing zero, hence the extra byte.
            char dimension_name[NC_MAX_NAME + 1] = {};
            EXPECT_EQ(nc_inq_dimname(id_, id, dimension_name), NC_NOERR);
            names.emplace_back(dimension_name);
        }
        return names;
    }
    // A null variable name asks for a global attribute. A missing attribute gives "(none)" and no
    // failure here, so it shows up in the caller's comparison.
    std::string text(const char* variable_name, const char* attribute) const {
        const int v = variable_name ? variable(variable_name) : NC_GLOBAL;
        std::size_t length = 0;
        if (nc_inq_attlen(id_, v, attribute, &length) != NC_NOERR) return "(none)";
        // A text attribute is stored with its length and need not end in a zero, so the string
        // gets its size from the file.
        std::string value(length, '\0');
        EXPECT_EQ(nc_get_att_text(id_, v, attribute, value.data()), NC_NOERR);
        return value;
    }
    // Here a missing attribute is a failure, and the result is then empty. The library converts
    // other numeric types to float.
    std::vector<float> floats(const char* variable_name, const char* attribute) const {
        const int v = variable_name ? variable(variable_name) : NC_GLOBAL;
        std::size_t length = 0;
        EXPECT_EQ(nc_inq_attlen(id_, v, attribute, &length), NC_NOERR) << attribute;
        std::vector<float> values(length);
        EXPECT_EQ(nc_get_att_float(id_, v, attribute, values.data()), NC_NOERR) << attribute;
        return values;
    }
    // The count must be the variable's full number of values: the library writes the whole
    // variable whatever the size of the vector, and a smaller count would overrun it.
    std::vector<double> values(const char* name, std::size_t count) const {
        std::vector<double> numbers(count);
        EXPECT_EQ(nc_get_var_double(id_, variable(name), numbers.data()), NC_NOERR) << name;
        return numbers;
    }

private:
    int id_ = -1;
};

// The point records of a map run's mean-effects synthesis: UT, LT, latitude,
// longitude, TEC, Faraday rotation.
std::vector<std::vector<double>> mean_effects_records(const fs::path& path) {
    std::vector<std::vector<double>> records;
    bool after_titles = false;
    for (const std::string& line : read_lines(path)) {
        // Everything before the title line is skipped, and every non-empty line after it is taken
        // as a record. A repeated title line takes this branch again and so never becomes one.
        if (line.starts_with("    UT        LT")) after_titles = true;
        else if (after_titles && !line.empty()) records.push_back(scene_text::numbers_of(line));
    }
    return records;
}

TEST_F(MapFileRun, GridsEqualTheTextTablesOnTheirAxes) {
    ASSERT_EQ(run_.exit_status, 0) << run_.standard_error;
    if (!netcdf_written()) GTEST_SKIP() << "NetCDF output is off in this build";
    const NetcdfReader file(project_ / "maps.nc");
    EXPECT_EQ(file.dimension("time"), 1u);
    const std::size_t latitudes = file.dimension("lat"), longitudes = file.dimension("lon");
    // These asserts protect the indexing below and give values() the counts it needs.
    ASSERT_EQ(latitudes, 7u);
    ASSERT_EQ(longitudes, 12u);
    const std::vector<double> lat = file.values("lat", latitudes), lon = file.values("lon", longitudes);
    // Exact comparison works because whole degrees have no rounding error in floating point.
    for (std::size_t j = 0; j < latitudes; ++j) EXPECT_EQ(lat[j], -30.0 + 10.0 * static_cast<double>(j));
    for (std::size_t i = 0; i < longitudes; ++i) EXPECT_EQ(lon[i], -180.0 + 30.0 * static_cast<double>(i));
    EXPECT_EQ(file.values("time", 1)[0], 2.0);

    struct Layer {
        const char* variable;
        const char* table;
        const char* units;
    };
    // Counts the points with S4 above 0.1 over the S4 layer alone.
    int scintillating = 0;
    for (const Layer& layer : {Layer{"tec", "TEC map.txt", "1e16 m-2"}, Layer{"s4", "s4 map.txt", "1"},
                               Layer{"sigma_phi", "phase_scint map.txt", "rad"}}) {
        const MapTable table = read_table(project_ / layer.table);
        ASSERT_EQ(table.rows.size(), latitudes) << layer.table;
        EXPECT_EQ(file.dimensions_of(layer.variable), (std::vector<std::string>{"time", "lat", "lon"}));
        EXPECT_EQ(file.text(layer.variable, "units"), layer.units);
        EXPECT_NE(file.text(layer.variable, "long_name"), "(none)");
        const std::vector<double> grid = file.values(layer.variable, latitudes * longitudes);
        // The range starts from the first value, so it needs no outer limits; the grid's size was
        // asserted above.
        double low = grid[0], high = grid[0];
        for (std::size_t k = 0; k < grid.size(); ++k) {
            // Point 14 is row 1, column 2, at 20 S and 120 W. Seven digits are off by at most half
            // a unit in the last one, 5e-7 of the value for 1.000000, which the factor 6e-7
            // covers. Where the table says 0 the bound is 0, and the grid must hold exactly 0.
            const double text_value = table.rows[k / longitudes].at(k % longitudes);
            // The tables print seven significant digits.
            EXPECT_NEAR(grid[k], text_value, 6e-7 * std::fabs(text_value)) << layer.variable << " point " << k;
            low = std::min(low, grid[k]);
            high = std::max(high, grid[k]);
            // The name becomes a std::string because comparing two char pointers would compare
            // addresses.
            if (std::string(layer.variable) == "s4" && grid[k] > 0.1) ++scintillating;
        }
        // The attribute holds the smallest value, then the largest. They are compared as floats,
        // since the doubles read from the grid would carry more digits than the attribute.
        const std::vector<float> range = file.floats(layer.variable, "actual_range");
        ASSERT_EQ(range.size(), 2u);
        EXPECT_EQ(range[0], static_cast<float>(low));
        EXPECT_EQ(range[1], static_cast<float>(high));
    }
    // Without this the S4 layer could be zero everywhere and still agree with its table.
    EXPECT_GT(scintillating, 2);

    // The Faraday rotation has no table: the synthesis records hold it (F7.2).
    const std::vector<std::vector<double>> records =
        mean_effects_records(project_ / "mean_effects_link_budget_synthesis.txt");
    // Makes the number of records equal to the grid's size, so it can serve as the count for
    // values() below.
    ASSERT_EQ(records.size(), latitudes * longitudes);
    const std::vector<double> rotation = file.values("faraday_rotation", records.size());
    EXPECT_EQ(file.text("faraday_rotation", "units"), "degree");
    for (std::size_t k = 0; k < records.size(); ++k) {
        // The places are checked first: only if the records run through the longitudes within each
        // latitude does record k belong to grid point k. Columns count from 0, so 2 is latitude, 3
        // longitude and 5 the rotation.
        EXPECT_EQ(records[k].at(2), lat[k / longitudes]);
        EXPECT_EQ(records[k].at(3), lon[k % longitudes]);
        // Two decimals are off by at most 0.005; the last 0.0001 is margin.
        EXPECT_NEAR(rotation[k], records[k].at(5), 0.0051) << "point " << k;
    }
}

TEST_F(MapFileRun, CoordinatesAndScenarioFollowTheConventions) {
    ASSERT_EQ(run_.exit_status, 0) << run_.standard_error;
    if (!netcdf_written()) GTEST_SKIP() << "NetCDF output is off in this build";
    const NetcdfReader file(project_ / "maps.nc");
    struct Attribute {
        const char* variable;  // nullptr: a global attribute
        const char* name;
        const char* value;
    };
    const Attribute attributes[] = {
        {nullptr, "Conventions", "CF-1.8"},
        {nullptr, "source", "tavo 5.1"},
        {nullptr, "scenario_date", "2001-03-19"},
        {nullptr, "time_utc", "2001-03-19T02:00:00Z"},
        {"lat", "units", "degrees_north"},
        {"lat", "standard_name", "latitude"},
        {"lon", "units", "degrees_east"},
        {"lon", "standard_name", "longitude"},
        {"time", "units", "hours since 2001-03-19 00:00:00"},
        {"time", "standard_name", "time"},
        {"time", "calendar", "standard"},
    };
    for (const Attribute& a : attributes)
        EXPECT_EQ(file.text(a.variable, a.name), a.value) << (a.variable ? a.variable : "global") << " " << a.name;
    // Comparing whole vectors also checks that the attribute holds exactly one number.
    EXPECT_EQ(file.floats(nullptr, "f107"), std::vector<float>{180.0f});
    EXPECT_EQ(file.floats(nullptr, "frequency_hz"), std::vector<float>{1575.42e6f});
    EXPECT_EQ(file.floats(nullptr, "universal_time_h"), std::vector<float>{2.0f});
    // March: the CCIR maps of month 3; 19 March 2001 (day 78 of 365): the geomagnetic tables
    // interpolated between the epochs 2000 and 2005, at 2001 + 77 / 365.
    const std::string tables = file.text(nullptr, "geophysical_tables");
    EXPECT_NE(tables.find("CCIR/ccir13.asc"), std::string::npos) << tables;
    EXPECT_NE(tables.find("geophysical data/diplats_2000.asc"), std::string::npos) << tables;
    EXPECT_NE(tables.find("geophysical data/cglalo_2000.dat"), std::string::npos) << tables;
    EXPECT_NE(tables.find("geophysical data/diplats_2005.asc"), std::string::npos) << tables;
    EXPECT_NE(tables.find("geophysical data/cglalo_2005.dat"), std::string::npos) << tables;
    // 77 / 365 is 0.21096, so the epoch is about 2001.211. The sum is done in double and rounded
    // to float once, as the comparison is exact.
    EXPECT_EQ(file.floats(nullptr, "geomagnetic_tables_epoch"), std::vector<float>{static_cast<float>(2001 + 77.0 / 365)});
}

// The shared run holds scintillation grids, so this test makes its own run of map kind 2, TEC
// alone, on 5 latitudes by 4 longitudes.
TEST(TecMapFile, HoldsNoScintillationGrids) {
    const std::string name = own_name("test_maps_netcdf_tec");
    const fs::path project = make_project(name, map_data(2, "-40 0 0 20 0 0 5", "0 0 0 90 0 0 4", 12));
    const testing::ProgramRun run = run_program(name, "-d " + name);
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    if (!fs::exists(project / "maps.nc")) GTEST_SKIP() << "NetCDF output is off in this build";
    const NetcdfReader file(project / "maps.nc");
    EXPECT_TRUE(file.has_variable("tec"));
    EXPECT_TRUE(file.has_variable("faraday_rotation"));
    EXPECT_FALSE(file.has_variable("s4"));
    EXPECT_FALSE(file.has_variable("sigma_phi"));
    fs::remove_all(project);
}

#endif  // TAVO_TEST_NETCDF

TEST_F(MapFileRun, GmtReadsAndDrawsTheTecGrid) {
    ASSERT_EQ(run_.exit_status, 0) << run_.standard_error;
    if (!netcdf_written()) GTEST_SKIP() << "NetCDF output is off in this build";
    const std::string gmt = TAVO_TEST_GMT;
    if (gmt.empty()) GTEST_SKIP() << "gmt is not installed (Debian package gmt)";
    std::string grid = (project_ / "maps.nc").string();
    // GMT draws two-dimensional grids, so the suffix picks the variable tec at its first time. The
    // quotes keep the shell from reading the question mark and brackets as a file pattern, and
    // hold a path with spaces together.
    grid = "'" + grid + "?tec[0]'";
    // -C: name w e s n v_min v_max dx dy nx ny (-M: from the values themselves).
    const CommandRun info = run_command(gmt + " grdinfo -C -M " + grid);
    ASSERT_EQ(info.status, 0) << info.output;
    // The line starts with the file's name, which is not a number, so reading begins at the first
    // tab.
    std::istringstream words(info.output.substr(info.output.find('\t')));
    std::vector<double> numbers;
    // Reads at most ten numbers and stops early at a word that is none; the assert then shows the
    // whole line.
    for (double value; numbers.size() < 10 && words >> value;) numbers.push_back(value);
    ASSERT_EQ(numbers.size(), 10u) << info.output;
    EXPECT_EQ(numbers[0], -180.0);
    // The last of 12 longitudes is -180 + 11 x 30 = 150: the limits are those of the grid points,
    // not of cells around them.
    EXPECT_EQ(numbers[1], 150.0);
    EXPECT_EQ(numbers[2], -30.0);
    EXPECT_EQ(numbers[3], 30.0);
    const MapTable table = read_table(project_ / "TEC map.txt");
    // The start values lie far outside any TEC, so the first table value replaces both.
    double low = 1e30, high = -1e30;
    for (const auto& row : table.rows)
        for (const double value : row) low = std::min(low, value), high = std::max(high, value);
    // The bounds are a fraction of the value itself and so need a positive TEC.
    EXPECT_NEAR(numbers[4], low, 1e-5 * low);
    EXPECT_NEAR(numbers[5], high, 1e-5 * high);
    EXPECT_EQ(numbers[6], 30.0);
    EXPECT_EQ(numbers[7], 10.0);
    EXPECT_EQ(numbers[8], 12.0);
    EXPECT_EQ(numbers[9], 7.0);
    // A picture of the grid, in PostScript (no Ghostscript needed).
    const fs::path picture = project_ / "tec_gmt.ps";
    // Draws the same quoted grid 15 cm wide on a cylindrical equidistant projection, with
    // automatic axes.
    const CommandRun image =
        run_command(gmt + " grdimage " + grid + " -JQ15c -Baf > '" + picture.string() + "'");
    ASSERT_EQ(image.status, 0) << image.output;
    EXPECT_TRUE(read_file(picture).starts_with("%!PS-Adobe"));
    // The opening words alone could come from an empty page, so the size must also show that
    // something was drawn.
    EXPECT_GT(fs::file_size(picture), 10000u);
}

TEST_F(MapFileRun, XarrayAndNetcdf4ReadTheTextTablesValues) {
    ASSERT_EQ(run_.exit_status, 0) << run_.standard_error;
    if (!netcdf_written()) GTEST_SKIP() << "NetCDF output is off in this build";
    if (std::string(TAVO_TEST_XARRAY_PYTHON).empty())
        GTEST_SKIP() << "no Python with xarray and netCDF4 (Debian packages python3-xarray python3-netcdf4)";
    // The script gets the project folder, with both the NetCDF file and the text tables in it.
    // Exit status 0 counts as agreement, and whatever it prints becomes the failure message.
    const CommandRun check = run_command(std::string(TAVO_TEST_XARRAY_PYTHON) + " '" + TAVO_SOURCE_DIR +
                                         "/tests/maps/read_maps.py' '" + project_.string() + "'");
    EXPECT_EQ(check.status, 0) << check.output;
}

}  // namespace
}  // namespace tavo

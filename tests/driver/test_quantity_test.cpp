// A program built with one result quantity more, added by one registry entry
// alone (the TEC in electrons/m^2, 1e16 times the TEC in TEC units): the new
// quantity reaches results.csv and maps.nc under its registry names, beside
// the value it is computed from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifdef TAVO_TEST_NETCDF
#include <netcdf.h>
#endif

#include "support/run_results.h"
#include "support/staged_program.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;
using testing::make_project;
using testing::read_file;
using testing::read_lines;
using testing::csv_fields;
using testing::run_program;

// Both tests pass this with TAVO_TEST_STAGE_BIN to run_program(), so that they run the build
// holding the added quantity.
const std::string program = "./tavo-with-test-quantity";

// A missing column is reported as a failure but still gives index 0, so the caller can carry on
// with its other checks.
std::size_t column_of(const std::vector<std::string>& header, const std::string& name) {
    for (std::size_t k = 0; k < header.size(); ++k)
        if (header[k] == name) return k;
    ADD_FAILURE() << "results.csv has no column " << name;
    return 0;
}

TEST(TestQuantity, ItsColumnFollowsTheMeanEffectsOfResultsCsvWithTheValueOfItsEntry) {
    const fs::path project =
        make_project("test_quantity_links", read_file(fs::path(TAVO_SOURCE_DIR) / "scenarios/fixed_point/data.txt"));
    const testing::ProgramRun run = run_program("test_quantity_links", "-d test_quantity_links --quiet", "",
                                                TAVO_TEST_STAGE_BIN, program);
    ASSERT_EQ(run.exit_status, 0) << run.standard_output << run.standard_error;
    const std::vector<std::string> lines = read_lines(project / "results.csv");
    ASSERT_GT(lines.size(), 1u);
    const std::vector<std::string> header = csv_fields(lines[0]);
    // Both columns are found by name, so the conversion check does not depend on where they stand;
    // the order is checked separately.
    const std::size_t tec = column_of(header, "tec_tecu"), added = column_of(header, "tec_electrons_m2");
    // Where its entry stands: after the last mean effect.
    EXPECT_EQ(added, column_of(header, "angular_deviation_mrad") + 1);
    // Row 0 is the header. The message gives k + 1, the line number as an editor counts it.
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const std::vector<std::string> row = csv_fields(lines[k]);
        // The indices come from the header, so a row of another length must stop the test before
        // it is read with them.
        ASSERT_EQ(row.size(), header.size()) << "results.csv line " << k + 1;
        const double tecu = std::stod(row[tec]), electrons = std::stod(row[added]);
        // A positive TEC keeps a column of zeros from passing, and keeps the relative tolerance
        // below from being zero. For 20 TEC units the other column must be 2e17 within 2e11.
        EXPECT_GT(tecu, 0.0) << "results.csv line " << k + 1;
        EXPECT_NEAR(electrons, tecu * 1e16, tecu * 1e16 * 1e-6) << "results.csv line " << k + 1;
    }
}

#ifdef TAVO_TEST_NETCDF
TEST(TestQuantity, ItsGridIsAVariableOfMapsNcWithTheUnitsOfItsEntry) {
    const fs::path project =
        make_project("test_quantity_map", read_file(fs::path(TAVO_SOURCE_DIR) / "scenarios/tec_map/data.txt"));
    const testing::ProgramRun run =
        run_program("test_quantity_map", "-d test_quantity_map --quiet", "", TAVO_TEST_STAGE_BIN, program);
    ASSERT_EQ(run.exit_status, 0) << run.standard_output << run.standard_error;
    int file = -1;
    ASSERT_EQ(nc_open((project / "maps.nc").c_str(), NC_NOWRITE, &file), NC_NOERR);
    int tec = -1, added = -1;
    // Variables are looked up by their names in the file, so their order in maps.nc does not
    // matter.
    ASSERT_EQ(nc_inq_varid(file, "tec", &tec), NC_NOERR);
    ASSERT_EQ(nc_inq_varid(file, "tec_electrons", &added), NC_NOERR) << "maps.nc has no variable tec_electrons";
    std::size_t length = 0;
    // A text attribute is stored with its length and need not end in a null character, so the
    // length is read first and the string sized to it.
    ASSERT_EQ(nc_inq_attlen(file, added, "units", &length), NC_NOERR);
    std::string units(length, '\0');
    ASSERT_EQ(nc_get_att_text(file, added, "units", units.data()), NC_NOERR);
    EXPECT_EQ(units, "m-2");
    int latitude = -1, longitude = -1;
    std::size_t latitudes = 0, longitudes = 0;
    ASSERT_EQ(nc_inq_dimid(file, "lat", &latitude), NC_NOERR);
    ASSERT_EQ(nc_inq_dimid(file, "lon", &longitude), NC_NOERR);
    ASSERT_EQ(nc_inq_dimlen(file, latitude, &latitudes), NC_NOERR);
    ASSERT_EQ(nc_inq_dimlen(file, longitude, &longitudes), NC_NOERR);
    ASSERT_EQ(latitudes * longitudes, 54u) << "the grid of tec_map: 9 latitudes by 6 longitudes";
    // One value per grid point. nc_get_var_float() takes no buffer size and writes the whole
    // variable, so the dimensions have to be known before these are made.
    std::vector<float> tecu(latitudes * longitudes), electrons(latitudes * longitudes);
    ASSERT_EQ(nc_get_var_float(file, tec, tecu.data()), NC_NOERR);
    ASSERT_EQ(nc_get_var_float(file, added, electrons.data()), NC_NOERR);
    // Both grids are in memory by now, so the file can be closed before they are compared.
    nc_close(file);
    for (std::size_t k = 0; k < tecu.size(); ++k) {
        EXPECT_GT(tecu[k], 0.0f) << "point " << k;
        // The product is computed in double because 1e16 is one. A 32-bit float rounds by about
        // 6e-8 of its value, well inside the 1e-6 allowed.
        EXPECT_NEAR(electrons[k], tecu[k] * 1e16, tecu[k] * 1e16 * 1e-6) << "point " << k;
    }
}
#endif

}  // namespace
}  // namespace tavo

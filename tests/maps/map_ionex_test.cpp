// maps.ionex: the IONEX writer and reader on a map checked by hand, the
// reader's faults, the grids IONEX can hold, and the file of a map run read
// back and compared with its map table.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "maps/ionex.h"
#include "maps/map_projects.h"
#include "maps/map_table_text.h"
#include "platform/text_file.h"
#include "support/staged_program.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;
// NaN compares unequal even to itself, so a missing value must be tested with isnan, not with
// EXPECT_EQ or EXPECT_NEAR.
constexpr double none = std::numeric_limits<double>::quiet_NaN();

// Two rows (10 S and 10 N) of 17 longitudes (0 to 80 E by 5): a row takes
// two value lines, 16 and 1.
IonexFile small_file() {
    IonexFile file;
    file.program = "tavo";
    file.run_by = "test";
    file.date = "19-MAR-01 04:00";
    // One chained assignment gives both epochs the same instant, as a file with a single map
    // needs; the map itself takes it over below.
    file.first_epoch = file.last_epoch = {2001, 3, 19, 4, 30, 0};
    file.map_count = 1;
    file.elevation_cutoff_deg = 90;
    file.base_radius_km = 6371.2;
    // An axis is first, last and step: from -10 to 10 by 20 is two latitudes, and from 0 to 80 by
    // 5 is 17 longitudes.
    file.latitude_deg = {-10, 10, 20};
    file.longitude_deg = {0, 80, 5};
    IonexTecMap map{file.first_epoch, {}};
    // The 34 values are 2 rows of 17, from the southern row on and west to east. They rise
    // unevenly so that rounding shows: value 1 is 10.37 and is written as 104 tenths. A change of
    // the axes above must change this count too.
    for (int k = 0; k < 34; ++k) map.tec_units.push_back(10 + 0.37 * k);
    map.tec_units[3] = none;     // not computed
    map.tec_units[5] = 1234.56;  // beyond what five columns of 0.1 TECU say apart from 9999
    map.tec_units[6] = 999.84;   // the largest that is not the marker
    file.maps.push_back(map);
    return file;
}

std::string text_of(const IonexFile& file) {
    const fs::path path = fs::path(TAVO_TEST_WORK_DIR) / testing::own_name("small.ionex");
    {
        // The inner block ends the writer's life before the file is read back and removed.
        TextOutput out = TextOutput::create(path.string());
        write_ionex(file, out);
        out.flush();
    }
    const std::string text = testing::read_file(path);
    // Only the text goes back to the caller, so the tests can damage copies of it in memory and
    // leave no file behind.
    fs::remove(path);
    return text;
}

// Each expected string carries its line end, so blanks after a label would fail. The search fixes
// the content of the records but not their order. In the value lines, 1234.56 would need 12346
// tenths and becomes the marker 9999, while 999.84 becomes 9998.
TEST(Ionex, RecordsAreInTheirColumnsAndValuesInTenthsOfTecUnits) {
    const std::string text = text_of(small_file());
    // Written out by hand from the format's column rules (F8.1,12X,A1,19X,A3; 2X,3F6.1; 6I6; 16I5).
    for (const char* line : {
             "     1.1            I                   GNS                 IONEX VERSION / TYPE\n",
             "tavo                test                19-MAR-01 04:00     PGM / RUN BY / DATE\n",
             "  2001     3    19     4    30     0                        EPOCH OF FIRST MAP\n",
             "    -1                                                      EXPONENT\n",
             "   -10.0  10.0  20.0                                        LAT1 / LAT2 / DLAT\n",
             "     0.0  80.0   5.0                                        LON1 / LON2 / DLON\n",
             "                                                            END OF HEADER\n",
             "     1                                                      START OF TEC MAP\n",
             "   -10.0   0.0  80.0   5.0   0.0                            LAT/LON1/LON2/DLON/H\n",
             "  100  104  107 9999  115 9999 9998  126  130  133  137  141  144  148  152  156\n  159\n",
             "    10.0   0.0  80.0   5.0   0.0                            LAT/LON1/LON2/DLON/H\n",
             "                                                            END OF FILE\n"})
        EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "in\n" << text;
    // The length of each line is counted without its line end and may reach 80 columns. Text after
    // the last line end would not be looked at.
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
}

TEST(Ionex, TheReaderGivesBackWhatWasWrittenToItsResolution) {
    const IonexFile written = small_file();
    TextInput input = TextInput::from_text("small.ionex", text_of(written));
    const IonexFile read = read_ionex(input);
    // small_file sets neither version, type, system, mapping function nor exponent, so the checks
    // of these pin what a file holds when its maker leaves them alone.
    EXPECT_EQ(read.version, 1.1);
    EXPECT_EQ(read.file_type, "I");
    EXPECT_EQ(read.system, "GNS");
    EXPECT_EQ(read.program, "tavo");
    EXPECT_EQ(read.date, "19-MAR-01 04:00");
    EXPECT_EQ(read.first_epoch, written.first_epoch);
    EXPECT_EQ(read.map_count, 1);
    EXPECT_EQ(read.mapping_function, "NONE");
    EXPECT_EQ(read.elevation_cutoff_deg, 90);
    EXPECT_EQ(read.base_radius_km, 6371.2);
    EXPECT_EQ(read.latitude_deg, written.latitude_deg);
    EXPECT_EQ(read.longitude_deg, written.longitude_deg);
    EXPECT_EQ(read.exponent, -1);
    // The asserts on the sizes stop the test before the indexing below could run past the end.
    ASSERT_EQ(read.maps.size(), 1u);
    const std::vector<double>& values = read.maps[0].tec_units;
    ASSERT_EQ(values.size(), 34u);
    // Rounding to tenths moves a value by at most 0.05, and value 15 reaches that limit: 15.55 is
    // written as 156 and read as 15.6. The extra 1e-9 covers the floating-point error there.
    // Values 3 and 5 were both written as the marker, so both come back as NaN.
    for (std::size_t k = 0; k < values.size(); ++k) {
        const double given = written.maps[0].tec_units[k];
        if (k == 3 || k == 5)
            EXPECT_TRUE(std::isnan(values[k])) << k;
        else
            EXPECT_NEAR(values[k], given, 0.05 + 1e-9) << k;
    }
}

TEST(Ionex, AFileOutOfShapeIsRefusedNamingTheLine) {
    const std::string good = text_of(small_file());
    // Changes the first occurrence in a copy and leaves the good text alone. The searched text
    // must occur: a failed find gives npos, and replace then throws out_of_range.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    struct Case {
        std::string what, text, said;
    };
    const Case cases[] = {
        {"no header end", good.substr(0, good.find("      END OF HEADER")), "expected END OF HEADER before the end"},
        {"a row off the grid", replaced("    10.0   0.0  80.0", "    15.0   0.0  80.0"),
         "line 22: expected row 2 of the grid of the header (latitude 10"},
        {"a value that is no integer", replaced("  100  104", "  1x0  104"), "line 20: expected a number"},
        {"no file end", good.substr(0, good.find("                                                            END OF FILE")),
         "expected END OF FILE at the end of the file"},
        {"another record in the map", replaced("END OF TEC MAP", "END OF TEC MAPS"),
         "found \"END OF TEC MAPS\""},
        {"no latitude axis", replaced("LAT1 / LAT2 / DLAT", "LAT1 / LAT2 / DLAX"), "a header with LAT1 / LAT2 / DLAT"},
    };
    for (const Case& c : cases) {
        TextInput input = TextInput::from_text("bad.ionex", c.text);
        try {
            read_ionex(input);
            // Reached only if the reader accepted the text. The failure is not fatal, so the
            // remaining cases still run.
            ADD_FAILURE() << c.what << ": was read";
        } catch (const InputError& error) {
            // The message must name the input, by the name given to from_text, as well as the
            // fault.
            const std::string message = error.what();
            EXPECT_NE(message.find("bad.ionex"), std::string::npos) << c.what << ": " << message;
            EXPECT_NE(message.find(c.said), std::string::npos) << c.what << ": " << message;
        }
    }
}

TEST(Ionex, GridsOfWholeTenthsOfADegreeFitAndOthersSayWhyNot) {
    std::string why;
    // The grid is start, step and count for latitude, then the same for longitude: -87.5 + 70 x
    // 2.5 gives the last latitude 87.5.
    const std::optional<IonexGridAxes> half = ionex_axes({-87.5f, 2.5f, 71, -180.0f, 0.1f, 3601}, &why);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->latitude_deg, (IonexAxis{-87.5, 87.5, 2.5}));
    // The float nearest 0.1 is slightly too large: 3600 such steps from -180 would end about 5e-6
    // beyond 180. The tight bound therefore demands a step taken as an exact tenth.
    EXPECT_NEAR(half->longitude_deg.last, 180.0, 1e-9);
    EXPECT_EQ(half->longitude_deg.count(), 3601);
    // 30' 15" is 0.504166... degrees.
    EXPECT_FALSE(ionex_axes({0.0f, 0.5041667f, 3, 0.0f, 1.0f, 3}, &why));
    EXPECT_EQ(why, "its latitude start 0 or step 0.5041667 is not a whole number of tenths of a degree");
    // A zero step is refused even for an axis of one point, which never uses its step.
    EXPECT_FALSE(ionex_axes({0.0f, 1.0f, 3, 10.0f, 0.0f, 1}, &why));
    EXPECT_EQ(why, "its longitude step is zero");
}

// The shipped TEC map (9 latitudes from 40 S by 10, 6 longitudes from 60 W
// by 60) by quadrature: maps.ionex holds the map of the table.
TEST(IonexRun, TheTecMapOfARunReadsBackAsItsTableToATenthOfATecUnit) {
    const std::string name = testing::own_name("ionex_tec_map");
    const fs::path project = testing::make_project(
        name, testing::map_data(2, " -40 0 0 10 0 0 9", " -60 0 0 60 0 0 6", 4) + "#maps_integration\nquadrature\n");
    const testing::ProgramRun run = testing::run_program(name, "-d " + name);
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    TextInput input = TextInput::open((project / "maps.ionex").string());
    const IonexFile file = read_ionex(input);
    EXPECT_EQ(file.version, 1.1);
    EXPECT_EQ(file.date, "19-MAR-01 04:00");
    EXPECT_EQ(file.first_epoch, (IonexEpoch{2001, 3, 19, 4, 0, 0}));
    EXPECT_EQ(file.last_epoch, file.first_epoch);
    EXPECT_EQ(file.map_count, 1);
    EXPECT_EQ(file.exponent, -1);
    EXPECT_EQ(file.map_dimension, 2);
    EXPECT_EQ(file.latitude_deg, (IonexAxis{-40, 40, 10}));
    // Six longitudes from -60 by 60 end at 240: the axis runs on past 180 and is not wrapped.
    EXPECT_EQ(file.longitude_deg, (IonexAxis{-60, 240, 60}));
    ASSERT_EQ(file.descriptions.size(), 2u);
    EXPECT_NE(file.descriptions[1].find("by quadrature"), std::string::npos) << file.descriptions[1];
    ASSERT_EQ(file.maps.size(), 1u);
    const MapTable table = read_table(project / "TEC map.txt");
    ASSERT_EQ(table.rows.size(), 9u);
    ASSERT_EQ(file.maps[0].tec_units.size(), 54u);
    // Both sides run through the longitudes of one latitude before the next: point 13 is row 2,
    // column 1, at 20 S and 0 E.
    for (std::size_t k = 0; k < 54; ++k) {
        const double expected = table.rows[k / 6].at(k % 6);
        EXPECT_NEAR(file.maps[0].tec_units[k], expected, 0.05 + 1e-6) << "point " << k;
        // Keeps a map of zeros from passing merely because the file and the table agree.
        EXPECT_GT(expected, 1) << "point " << k;
    }
    fs::remove_all(project);
}

TEST(IonexRun, AGridIonexCannotHoldIsNotWrittenAndTheConsoleSaysWhy) {
    const std::string name = testing::own_name("ionex_dms_grid");
    const fs::path project =
        testing::make_project(name, testing::map_data(2, " -40 0 0 10 30 15 3", " 0 0 0 60 0 0 2", 4));
    const testing::ProgramRun run = testing::run_program(name, "-d " + name);
    // A grid that IONEX cannot hold does not fail the run.
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    EXPECT_FALSE(fs::exists(project / "maps.ionex"));
    // The reason in brackets has the wording ionex_axes gives. The step of 10 degrees 30 minutes
    // 15 seconds is 10 + 0.5 + 0.004167 = 10.504167 degrees.
    EXPECT_NE(run.standard_output.find(" maps.ionex is not written: IONEX cannot hold this map's grid (its latitude "
                                       "start -40 or step 10.504167 is not a whole number of tenths of a degree)\n"),
              std::string::npos)
        << run.standard_output;
    EXPECT_TRUE(fs::exists(project / "TEC map.txt"));
    fs::remove_all(project);
}

}  // namespace
}  // namespace tavo

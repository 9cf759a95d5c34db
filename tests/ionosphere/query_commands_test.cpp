// tavo-query's density subcommands as users run them from the staged program folder.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ionosphere/electron_density_model.h"
#include "ionosphere/vertical_tec.h"
#include "support/query_program.h"

namespace tavo {
namespace {

using testing::run_query;

// Seven significant digits, as the query prints them.
void expect_printed(const std::vector<double>& printed, const std::vector<double>& expected) {
    // Ends this helper before the loop can index past a short output. Rounding to seven digits
    // errs by at most 5e-7 of the value, so the 1e-6 below leaves room.
    ASSERT_EQ(printed.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k)
        EXPECT_NEAR(printed[k], expected[k], 1e-6 * std::fabs(expected[k])) << "value " << k;
}

TEST(TavoQueryDensity, SubcommandsPrintTheModelValues) {
    // The expected values come from a model in this process that reads the staged folder too, so
    // both sides work from the same data files.
    ElectronDensityModel model(std::string(TAVO_STAGE_BIN) + "/");
    {
        // Height, latitude, longitude, month, flux and universal time, in the order of
        // electron_density. A longitude above 180 must pass unchanged.
        const testing::QueryRun run = run_query("density 350 -12.5 285 10 160 17.5");
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(run.header(), "# electron_density");
        expect_printed(run.values(), {model.electron_density(350, -12.5, 285, 10, 160, 17.5)});
    }
    {
        const testing::QueryRun run = run_query("profile 48 2.5 6 120 11");
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(run.header(), "# foF2 M3000F2 foE foF1 hmF2 hmF1 hmE NmF2 modip");
        const PointIonosphere p = model.point_ionosphere(48, 2.5, 6, 120, 11);
        // nm_f2 is held in units of 1e11 electrons/m^3 and the program prints electrons/m^3: foF2
        // = 9 MHz gives 0.124 x 81 = 10.044, printed as 1.0044e12.
        expect_printed(run.values(), {p.ccir.fo_f2, p.ccir.m3000_f2, p.e_layers.fo_e, p.e_layers.fo_f1, p.profile.hm_f2,
                                    p.profile.hm_f1, p.profile.hm_e, p.profile.nm_f2 * 1e11, p.modip_deg});
    }
    {
        const testing::QueryRun run = run_query("ccir 20 15 30 4 80 12");
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(run.header(), "# foF2 M3000F2");
        const CcirValues maps = model.ccir_maps(20, 15, 30, 4, 80, 12);
        expect_printed(run.values(), {maps.fo_f2, maps.m3000_f2});
    }
    {
        const testing::QueryRun run = run_query("vtec 30 120 3 150 5");
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(run.header(), "# vertical_tec");
        expect_printed(run.values(), {vertical_tec(model, 30, 120, 3, 150, 5)});
    }
}

TEST(TavoQueryDensity, ArgumentsOutOfRangeAreRefused) {
    // Each line breaks one rule: latitude 95, month 13, a fractional month, a negative flux, a
    // first argument of 91, month 0, and a missing universal time.
    for (const char* arguments : {"density 300 95 0 3 150 12", "density 300 10 0 13 150 12",
                                  "density 300 10 0 2.5 150 12", "profile 10 0 3 -5 12", "ccir 91 10 0 3 100 12",
                                  "vtec 10 0 0 150 12", "vtec 10 0 3 150"}) {
        const testing::QueryRun run = run_query(arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        // A refusal must print no values either, so that a caller reading only the output cannot
        // take a partial answer for a result.
        EXPECT_TRUE(run.values().empty()) << arguments;
    }
}

}  // namespace
}  // namespace tavo

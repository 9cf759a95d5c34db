// A campaign expanded into runs: folder names, index values, and data.txt
// files that the scenario reader reads back as the swept values.
#include <gtest/gtest.h>

#include <sstream>

#include "campaign/campaign_files.h"
#include "campaign/campaign_plan.h"
#include "platform/text_file.h"
#include "scenario/scenario.h"

namespace tavo {
namespace {

// Expands small campaigns into runs and checks them from two sides: the names and values that the
// campaign lists for a run, and the scenario that the reader gets from the run's data.txt lines.
// The two templates below, one of a map and one of links, are the data that the sweeps change.
// Each test passes a template and the text of its sweeps to plan(), then takes single runs by
// number and mostly hands them to read_back(). The last test goes through error_of() instead, for
// sweeps that must be refused.
const std::string map_template =
    "#project_name\nmap\n\n#maps_coordinates\n2\n -40 0 0 10 0 0 9\n -60 0 0 60 0 0 6\n\n"
    "#maps_frequency\n1575.420\n\n#maps_flux_number\n180.00\n\n#date\nmonday 19 3 2001 4 0 0\n";

// The span of #time runs from 10:00 to 13:30 in steps of 30 minutes, which makes 8 instants. The
// runs keep this length and step when their start is swept. The position of #flux_number matters
// too: a test below cuts the text from there on.
const std::string links_template =
    "#project_name\nlinks\n\n#fixed_point\n 0.0 15.5 35786.0\n\n#frequency\nL1\n\n#receiver\n1\n1\nToulouse\n"
    "static\n43  36   0    1  26   0  0.150000E+03\nStandard Isotropic Pattern assumed\n 5.0\n"
    "  0.200000E+02    0.122000E+00    0.000000E+00    0.191000E+01    0.250000E+01\n"
    "  0.293052E+03    0.100000E+02    0.100000E+00\n  0.100000E-01    0.100000E+02    0.300000E+01\n\n"
    "#flux_number\n150.00\n\n#time\nmonday  15  03  2004  10   0   0\nmonday  15  03  2004  13   30   0\n"
    " 0  30   0\n\n#UT\n";

// Files are written under the test's own folder: the template, the campaign file c.txt, and the
// project used for reading back.
class CampaignPlanTest : public testing::CampaignFolderTest {
protected:
    CampaignPlan plan(const std::string& data, const std::string& sweeps) {
        write("template/data.txt", data);
        return CampaignPlan(read_campaign(write("c.txt", "#template\ntemplate\n#runs_folder\nruns\n" + sweeps)));
    }

    // The run's data.txt read back by the scenario reader.
    Scenario read_back(const CampaignRun& run) {
        std::string text;
        for (const std::string& line : run.data_lines) text += line + "\n";
        const std::string project = (folder_ / "read_back").string() + "/";
        // A folder apart from the template's, so that reading a run back does not change the data
        // the plan came from. Each call replaces the file of the call before.
        write("read_back/data.txt", text);
        return read_project_scenario(project).scenario;
    }

    std::string error_of(const std::string& data, const std::string& sweeps) {
        try {
            plan(data, sweeps);
        } catch (const InputError& error) {
            return error.what();
        }
        // Contains none of the expected messages, so a sweep wrongly taken fails the comparison
        // and shows as accepted.
        return "accepted";
    }
};

TEST_F(CampaignPlanTest, MapRunsTakeTheirInstantFluxAndFrequency) {
    // From 23 h to 1 h by steps of one hour gives three instants, both ends included, across
    // midnight. Fluxes and frequencies start with their count.
    const CampaignPlan p = plan(map_template,
                                "#dates\n2001 3 18 23 0 0\n2001 3 19 1 0 0\n1 0 0\n#fluxes\n2\n120 180\n"
                                "#frequencies\n2\n1227.6 1575.42\n");
    ASSERT_EQ(p.run_count(), 3 * 2 * 2);
    // The columns follow the same order as the parts of the folder name, whatever is swept.
    EXPECT_EQ(p.parameter_columns(), (std::vector<std::string>{"ut", "flux", "frequency_mhz"}));
    struct Expected {
        long long run;
        std::string folder;
        int weekday, day, hours;
        float flux, frequency_hz;
    };
    // The frequencies vary fastest; 18 March 2001 is a Sunday.
    for (const Expected& e : std::vector<Expected>{{0, "20010318T230000_F120.00_1227.600MHz", 0, 18, 23, 120, 1227.6e6f},
                                                   {1, "20010318T230000_F120.00_1575.420MHz", 0, 18, 23, 120, 1575.42e6f},
                                                   {2, "20010318T230000_F180.00_1227.600MHz", 0, 18, 23, 180, 1227.6e6f},
                                                   {5, "20010319T000000_F120.00_1575.420MHz", 1, 19, 0, 120, 1575.42e6f},
                                                   {11, "20010319T010000_F180.00_1575.420MHz", 1, 19, 1, 180, 1575.42e6f}}) {
        // With 2 fluxes and 2 frequencies an instant takes 4 runs: run 5 is 1 * 4 + 0 * 2 + 1, the
        // second instant, the first flux and the second frequency.
        const CampaignRun run = p.run(e.run);
        EXPECT_EQ(run.folder_name, e.folder);
        const Scenario s = read_back(run);
        EXPECT_EQ(s.run_kind, RunKind::maps) << e.folder;
        EXPECT_TRUE(has_tec_map(s.map_kind)) << e.folder;
        EXPECT_EQ(s.map_weekday, e.weekday) << e.folder;
        EXPECT_EQ(s.day_of_month, e.day) << e.folder;
        EXPECT_EQ(s.month, 3) << e.folder;
        EXPECT_EQ(s.year, 2001) << e.folder;
        EXPECT_FLOAT_EQ(s.map_ut_hours, static_cast<float>(e.hours)) << e.folder;
        EXPECT_FLOAT_EQ(s.flux, e.flux) << e.folder;
        EXPECT_FLOAT_EQ(s.frequency_hz, e.frequency_hz) << e.folder;
        // The grid is not swept and stays the template's 9 by 6 points.
        EXPECT_EQ(s.map_grid.latitude_count * s.map_grid.longitude_count, 54) << e.folder;
    }
    const CampaignRun last = p.run(11);
    // The index values are easier to read than the folder name: the instant keeps its dashes and
    // colons, and flux and frequency come without the F and the MHz.
    EXPECT_EQ(last.parameters[0].value, "2001-03-19T01:00:00");
    EXPECT_EQ(last.parameters[1].value, "180.00");
    EXPECT_EQ(last.parameters[2].value, "1575.420");
}

TEST_F(CampaignPlanTest, UnsweptRecordsStayAsTheTemplateHasThem) {
    const CampaignPlan p = plan(map_template, "#fluxes\n1\n99.5\n");
    std::istringstream template_lines(map_template);
    const CampaignRun run = p.run(0);
    // Only swept parameters enter the folder name; with no dates swept there is no instant in it.
    EXPECT_EQ(run.folder_name, "F99.50");
    std::size_t k = 0;
    for (std::string line; std::getline(template_lines, line); ++k) {
        // Stops before reading past the end if the run has fewer lines than the template.
        ASSERT_LT(k, run.data_lines.size());
        // The new flux is padded to the six characters of "180.00", hence the space in front. That
        // line occurs once in the template, so all others must be equal.
        EXPECT_EQ(run.data_lines[k], line == "180.00" ? " 99.50" : line);
    }
    // Catches lines added after the template's last one.
    EXPECT_EQ(k, run.data_lines.size());
}

TEST_F(CampaignPlanTest, LinkRunsTakeTheirSpanStationFluxAndCarrier) {
    const CampaignPlan p = plan(links_template,
                                "#dates\n2004 2 28 10 0 0\n2004 2 28 22 0 0\n12 0 0\n"
                                "#stations\n2\n\"Saint Paul\" -21 -2 0 55 29 0 50\nTromso 69 39 0 18 57 0 100\n"
                                "#fluxes\n1\n70\n#frequencies\n1\n1176.45\n");
    // Two instants at two stations; the single flux and frequency add no runs, yet they appear in
    // the columns and the folder name.
    ASSERT_EQ(p.run_count(), 2 * 2);
    // One swept station fills four columns, so the index of a value in `parameters` moves: the
    // flux is at 5 here and at 1 for a map.
    EXPECT_EQ(p.parameter_columns(), (std::vector<std::string>{"ut", "station", "latitude_deg", "longitude_deg",
                                                                "altitude_m", "flux", "frequency_mhz"}));
    const CampaignRun first = p.run(0);
    // The space of the station name becomes a dash in the folder name only; the data keeps the
    // space, as checked next.
    EXPECT_EQ(first.folder_name, "20040228T100000_Saint-Paul_F70.00_1176.450MHz");
    const Scenario s = read_back(first);
    EXPECT_EQ(std::string(s.station_name.substr(0, 11)), "Saint Paul ");
    // The minutes carry the sign as well as the degrees: -21 -2 0 is -(21 + 2/60), about -21.033.
    EXPECT_FLOAT_EQ(s.station_latitude, -21.0f - 2.0f / 60.0f);
    EXPECT_FLOAT_EQ(s.station_longitude, 55.0f + 29.0f / 60.0f);
    // The sweep gives the altitude in metres, 50, and the scenario holds kilometres.
    EXPECT_FLOAT_EQ(s.station_altitude_km, 0.05f);
    EXPECT_FLOAT_EQ(s.flux, 70.0f);
    EXPECT_FLOAT_EQ(s.frequency_hz, 1176.45e6f);
    // The span keeps the template's 3.5 hours from its new start, Saturday 28 February 2004 10 h.
    EXPECT_EQ(s.day_of_month, 28);
    EXPECT_EQ(s.month, 2);
    EXPECT_FLOAT_EQ(s.start_clock_hours, 10.0f);
    // Seconds since Sunday 0 h: Saturday is day 6, so 154 hours or 554400 s.
    EXPECT_FLOAT_EQ(s.start_week_seconds, (6 * 24 + 10) * 3600.0f);
    // 3.5 hours in steps of 30 minutes are 7 steps, so 8 instants with both ends.
    EXPECT_EQ(s.time_step_count, 8);
    // Stations vary faster than instants: run 3 is the second instant with the second station, and
    // run 1 below is the first instant with that same station.
    const CampaignRun last = p.run(3);
    EXPECT_EQ(last.folder_name, "20040228T220000_Tromso_F70.00_1176.450MHz");
    EXPECT_EQ(last.parameters[1].value, "Tromso");
    // 69 degrees and 39 minutes are 69 + 39/60 = 69.65.
    EXPECT_EQ(last.parameters[2].value, "69.65");
    EXPECT_EQ(read_back(p.run(1)).station_latitude, 69.65f);
    // From 22 h the span ends on 29 February (a Sunday) at 1:30, as written.
    const auto span_line = std::find(last.data_lines.begin(), last.data_lines.end(), "#time") + 1;
    EXPECT_EQ(*span_line, "saturday   28   2  2004  22   0   0");
    // 22 h plus 3.5 hours passes midnight, and 2004 is a leap year, so the next day is 29 February
    // and not 1 March. The weekday is written anew for each line and padded so that the day
    // numbers line up.
    EXPECT_EQ(*(span_line + 1), "sunday     29   2  2004   1  30   0");
}

// A sweep the template cannot take is refused with both files named.
TEST_F(CampaignPlanTest, RefusesSweepsTheTemplateHasNoRecordFor) {
    struct Case {
        const char* what;
        std::string data, sweeps, message;
    };
    // Cuts away #time and #UT along with the flux, as they come after it; the message must still
    // name the flux, which is what is swept.
    const std::string no_flux = links_template.substr(0, links_template.find("#flux_number"));
    // Two cases have values that differ in the campaign but not once written: "St Paul" and
    // St-Paul both give the folder name St-Paul, and 120.001 and 120.004 both become 120.00. The
    // last case has a fault in the template itself, so its message names a line of data.txt
    // instead of c.txt.
    const std::vector<Case> cases{
        {"stations of a map", map_template, "#stations\n1\nA 0 0 0 0 0 0 0\n",
         "c.txt, line 5: a map template has no station to sweep (" + (folder_ / "template/data.txt").string() + ")"},
        {"flux missing", no_flux, "#fluxes\n1\n100\n", "c.txt, line 5: the template has no #flux_number section"},
        {"links date missing", map_template.substr(0, map_template.find("#date")), "#dates\n2001 1 1 0 0 0\n2001 1 1 0 0 0\n1 0 0\n",
         "c.txt, line 5: the template has no #date section"},
        {"glonass carriers", "#glonass\nalmanac.txt\n#frequency\nL1\n", "#frequencies\n1\n1600\n",
         "c.txt, line 5: expected no #frequencies for the Glonass template"},
        {"station names alike", links_template, "#stations\n2\n\"St Paul\" 0 0 0 0 0 0 0\nSt-Paul 0 0 0 0 0 0 0\n",
         "c.txt, line 5: expected station names as folder names that differ, found St-Paul twice"},
        {"fluxes alike once written", map_template, "#fluxes\n2\n120.001 120.004\n",
         "c.txt, line 5: expected flux values as data.txt holds them that differ, found 120.00 twice"},
        {"template span without weekday", "#time\n15 03 2004 22 0 0\nmonday 15 03 2004 23 0 0\n1 0 0\n#UT\n",
         "#dates\n2001 1 1 0 0 0\n2001 1 1 0 0 0\n1 0 0\n", "data.txt, line 2: expected the start line of #time"},
    };
    for (const Case& c : cases) {
        const std::string message = error_of(c.data, c.sweeps);
        // The messages are searched for, not compared whole, because the path of the test's folder
        // may precede them.
        EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
    }
    // A template folder without data.txt.
    const std::string path = write("elsewhere.txt", "#template\nnowhere\n#runs_folder\nruns\n#fluxes\n1\n100\n");
    // Built without plan(), which would have written the template's data.txt.
    EXPECT_THROW(CampaignPlan(read_campaign(path)), InputError);
}

}  // namespace
}  // namespace tavo

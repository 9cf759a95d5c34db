// The campaign file: its keywords, its value groups and the errors that name
// the file and the line.
#include <gtest/gtest.h>

#include "campaign/campaign_file.h"
#include "campaign/campaign_files.h"
#include "platform/text_file.h"

namespace tavo {
namespace {

using namespace std::chrono;

class CampaignFileTest : public testing::CampaignFolderTest {};

const std::string folders = "#template\ntemplate\n#runs_folder\nruns\n";

TEST_F(CampaignFileTest, ReadsEverySweepWithFoldersBesideTheFile) {
    // One file tries the free forms together: a comment between sections, a quoted name with a
    // blank, commas as separators, three fluxes over two lines, and words after the last frequency
    // asked for.
    const std::string path = write("c.txt", folders +
                                                "comment lines are skipped\n"
                                                "#dates\n2001 12 31 22 0 0\n2002 1 1 1 30 0\n1 0 0\n"
                                                "#stations\n2\nToulouse 43 36 0 1 26 0 150\n"
                                                "\"Tromso north\", 69, 39, 0, 18, 57, 0, 100.5\n"
                                                "#fluxes\n3\n70 120\n180\n"
                                                "#frequencies\n1\n1575.42 what follows is ignored\n");
    const Campaign campaign = read_campaign(path);
    // A relative folder is taken from the folder of the campaign file, not from the working
    // directory, and comes back with a slash at its end.
    EXPECT_EQ(campaign.template_folder, (folder_ / "template").string() + "/");
    EXPECT_EQ(campaign.runs_folder, (folder_ / "runs").string() + "/");
    // 22 h, 23 h, 0 h and 1 h: the range crosses the year.
    ASSERT_EQ(campaign.instants.values.size(), 4u);
    EXPECT_EQ(campaign.instants.values.front(), sys_days(2001y / 12 / 31) + 22h);
    // The end is written as 1 h 30, but steps of one hour from 22 h reach 1 h and would then pass
    // it. An end that falls between two steps is not an instant itself.
    EXPECT_EQ(campaign.instants.values.back(), sys_days(2002y / 1 / 1) + 1h);
    // The line of the #dates keyword: the four lines of folders and the comment line come before
    // it.
    EXPECT_EQ(campaign.instants.line, 6);
    ASSERT_EQ(campaign.stations.values.size(), 2u);
    EXPECT_EQ(campaign.stations.values[1].name, "Tromso north");
    // Latitude, then longitude, as three whole numbers each.
    EXPECT_EQ(campaign.stations.values[1].angles, (std::array<int, 6>{69, 39, 0, 18, 57, 0}));
    EXPECT_FLOAT_EQ(campaign.stations.values[1].altitude_m, 100.5f);
    EXPECT_EQ(campaign.fluxes.values, (std::vector<float>{70, 120, 180}));
    EXPECT_EQ(campaign.frequencies_mhz.values, (std::vector<float>{1575.42f}));
    // The sweeps multiply: 24 runs, one for each combination.
    EXPECT_EQ(campaign.run_count(), 4 * 2 * 3 * 1);
}

TEST_F(CampaignFileTest, AbsoluteFoldersStayAsWritten) {
    const std::string path = write("c.txt", "#template\n/data/template\n#runs_folder\n/scratch/runs/\n#fluxes\n1\n100\n");
    const Campaign campaign = read_campaign(path);
    // The missing slash is added here, while the one already written after the runs folder is not
    // doubled.
    EXPECT_EQ(campaign.template_folder, "/data/template/");
    EXPECT_EQ(campaign.runs_folder, "/scratch/runs/");
    EXPECT_FALSE(campaign.instants.swept());
    // A sweep left out counts as one and not as zero, so a single flux alone makes one run.
    EXPECT_EQ(campaign.run_count(), 1);
}

// Each bad campaign is refused with a message naming the file, the line and what was expected.
TEST_F(CampaignFileTest, RefusesWhatCannotBeRun) {
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases{
        {"no template", "#runs_folder\nruns\n#fluxes\n1\n100\n", "c.txt: expected #template"},
        {"no runs folder", "#template\nt\n#fluxes\n1\n100\n", "c.txt: expected #runs_folder"},
        {"nothing swept", folders, "expected at least one of #dates, #stations, #fluxes, #frequencies"},
        {"misspelt keyword", folders + "#flux\n1\n100\n", "line 5: expected a campaign keyword"},
        {"date that does not exist", folders + "#dates\n2001 2 29 0 0 0\n2001 3 1 0 0 0\n1 0 0\n",
         "line 6: expected the first instant of #dates: a date that exists"},
        {"hour beyond the day", folders + "#dates\n2001 2 1 24 0 0\n2001 3 1 0 0 0\n1 0 0\n",
         "line 6: expected the first instant of #dates: a time of day"},
        {"step of zero", folders + "#dates\n2001 2 1 0 0 0\n2001 3 1 0 0 0\n0 0 0\n",
         "line 8: expected a step of #dates above zero"},
        {"last before first", folders + "#dates\n2001 3 1 0 0 0\n2001 2 1 0 0 0\n1 0 0\n",
         "line 8: expected a last instant of #dates not before the first"},
        {"dates without end", folders + "#dates\n2001 3 1 0 0 0\n", "expected the last instant of #dates"},
        {"too many instants", folders + "#dates\n2001 1 1 0 0 0\n2100 1 1 0 0 0\n0 0 1\n",
         "expected at most 100000 instants"},
        {"no station", folders + "#stations\n0\n", "line 6: expected a number of stations from 1"},
        {"station name with a folder", folders + "#stations\n1\n../x 0 0 0 0 0 0 0\n",
         "line 7: expected a station name of at most 50 letters"},
        {"station twice", folders + "#stations\n2\nA 0 0 0 0 0 0 0\nA 1 0 0 0 0 0 0\n",
         "line 8: expected station names that differ"},
        {"latitude beyond the pole", folders + "#stations\n1\nA 91 0 0 0 0 0 0\n",
         "line 7: expected station 1: name, latitude"},
        {"altitude not a number", folders + "#stations\n1\nA 1 0 0 0 0 0 high\n", "found \"high\""},
        {"altitude that data.txt refuses", folders + "#stations\n1\nA 1 0 0 0 0 0 1e6\n",
         "line 7: expected station 1: name, latitude and longitude (degrees minutes seconds each), altitude (m): "
         "station altitude 1000000 is outside -1000 to 50000 (m)"},
        {"flux the reader would change", folders + "#fluxes\n2\n100 60\n", "line 7: expected flux values F10.7 from 65"},
        {"count beyond the values", folders + "#fluxes\n3\n100 120\n", "expected flux values F10.7"},
        {"frequency of zero", folders + "#frequencies\n1\n0\n", "expected frequencies (MHz) from 1"},
        {"frequency the ray does not cross the ionosphere at", folders + "#frequencies\n2\n1575.42 50\n",
         "line 7: expected frequencies (MHz) from 100 to 100000, found 50"},
        // The runs' folders are emptied of the campaign's files: a template among them is refused.
        {"template inside the runs folder", "#template\nr/F120.00\n#runs_folder\nr\n#fluxes\n1\n120\n",
         "line 2: expected a template project outside the folder of the runs"},
        {"template that is the runs folder", "#runs_folder\nr/\n#template\n./r\n#fluxes\n1\n120\n",
         "line 4: expected a template project outside the folder of the runs"},
    };
    for (const Case& c : cases) {
        const std::string path = write("c.txt", c.text);
        try {
            // Getting past this call means the campaign was accepted; ADD_FAILURE notes that and
            // lets the remaining cases run. An exception other than InputError is not caught here
            // and fails the test.
            read_campaign(path);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const InputError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.what << ": " << error.what();
            EXPECT_NE(std::string(error.what()).find("c.txt"), std::string::npos) << c.what;
        }
    }
}

// A template reached through a link into the runs folder is inside it all
// the same; a runs folder inside the template is not (the template's own
// files are never a run's), nor a template beside the runs folder whose name
// starts with it.
TEST_F(CampaignFileTest, ATemplateIsRefusedWhereverItsLinksLeadIntoTheRunsFolder) {
    std::filesystem::create_directories(folder_ / "runs/F120.00");
    // By its name this link stands beside runs, yet it leads into it: comparing the written paths
    // would accept it.
    std::filesystem::create_symlink(folder_ / "runs/F120.00", folder_ / "linked");
    // Shares its first letters with runs without being inside it, so a plain prefix comparison
    // would refuse it wrongly.
    std::filesystem::create_directories(folder_ / "runs_template");
    struct Case {
        const char* template_folder;
        const char* runs_folder;
        bool refused;
    };
    // The second row goes out of runs and back in, which needs the ".." resolved. The third names
    // the parent of runs, the direction that is allowed.
    for (const Case& c : std::vector<Case>{
             {"linked", "runs", true}, {"runs/../runs/F120.00", "runs", true}, {".", "runs", false},
             {"runs_template", "runs", false}}) {
        const std::string path = write("c.txt", std::string("#template\n") + c.template_folder + "\n#runs_folder\n" +
                                                    c.runs_folder + "\n#fluxes\n1\n120\n");
        // An accepted template throws nothing and leaves this false. The message is checked when
        // something is thrown, and the comparison after the try covers both outcomes.
        bool refused = false;
        try {
            read_campaign(path);
        } catch (const InputError& error) {
            refused = true;
            EXPECT_NE(std::string(error.what()).find("c.txt, line 2: expected a template project outside"),
                      std::string::npos)
                << c.template_folder << ": " << error.what();
        }
        EXPECT_EQ(refused, c.refused) << c.template_folder;
    }
}

TEST_F(CampaignFileTest, RefusesACampaignBeyondItsRunLimit) {
    std::string fluxes = "#fluxes\n1000\n";
    // The values run from 65 to 964 and start over after 900 of them, so each stays at or above
    // the lowest flux accepted; the last 100 are repeats.
    for (int k = 0; k < 1000; ++k) fluxes += std::to_string(65 + k % 900) + " ";
    std::string frequencies = "#frequencies\n1001\n";
    // 1000 to 2000 MHz lies inside the accepted 100 to 100000, so no single value is refused
    // before the number of runs is.
    for (int k = 0; k < 1001; ++k) frequencies += std::to_string(1000 + k) + " ";
    // 1000 fluxes by 1001 frequencies are 1001000 runs. With 1000 frequencies the product would be
    // the 1000000 still allowed, so this is one frequency too many.
    const std::string path = write("c.txt", folders + fluxes + "\n" + frequencies + "\n");
    try {
        read_campaign(path);
        FAIL() << "accepted";
    } catch (const InputError& error) {
        EXPECT_NE(std::string(error.what()).find("a campaign of at most 1000000 runs, found 1001000"),
                  std::string::npos)
            << error.what();
    }
}

}  // namespace
}  // namespace tavo

// Campaigns run by the staged program: the projects and the index, an
// interrupted campaign resumed, and the same files under mpirun.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <regex>
#include <thread>
#include <unistd.h>

#include "campaign/campaign_files.h"
#include "platform/folder_lock.h"
#include "support/staged_program.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::run_program;

const fs::path repository = TAVO_SOURCE_DIR;

// The CPU times of the run log ("0.82 s  (100.00%)", "1 mn,  6.29 s  (100.00%)")
// are the only values that differ between two runs of one project.
const std::regex cpu_time_pattern(R"([0-9hmn,. ]+ s +\( *[0-9.]+%\))");
std::string without_cpu_times(const std::string& text) {
    return std::regex_replace(text, cpu_time_pattern, "CPU");
}

// Every file under `folder`, by its path relative to it; the folder's own
// path, which the console shows, is left out.
std::map<std::string, std::string> files_under(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::string text = without_cpu_times(read_file(entry.path()));
        for (std::size_t at = text.find(folder.string()); at != std::string::npos; at = text.find(folder.string(), at))
            text.replace(at, folder.string().size(), "FOLDER");
        files[fs::relative(entry.path(), folder).string()] = text;
    }
    return files;
}

void expect_same_files(const fs::path& expected, const fs::path& found) {
    const std::map<std::string, std::string> a = files_under(expected), b = files_under(found);
    EXPECT_GT(a.size(), 0u) << expected;
    for (const auto& [name, text] : a) {
        ASSERT_TRUE(b.contains(name)) << found / name;
        EXPECT_TRUE(b.at(name) == text) << "differs: " << found / name;
    }
    EXPECT_EQ(a.size(), b.size()) << found;
}

class CampaignRunTest : public testing::CampaignFolderTest {
protected:
    // A campaign of the shipped fixed-point project (a station, 10 h to 12 h
    // every 30 min) at two dates and two stations.
    std::string links_campaign(const std::string& name, const std::string& runs, const std::string& more = "") {
        return write(name, "#template\n" + (repository / "scenarios/fixed_point").string() + "\n#runs_folder\n" +
                               runs + "\n#dates\n2004 3 15 10 0 0\n2004 3 16 10 0 0\n24 0 0\n"
                               "#stations\n2\nToulouse 43 36 0 1 26 0 150\n\"Saint Paul\" -21 -2 0 55 29 0 50\n" +
                               more);
    }

    testing::ProgramRun campaign(const std::string& label, const std::string& file, const std::string& launcher = "") {
        return run_program(label, "--campaign '" + file + "' --threads 2", "", TAVO_TEST_STAGE_BIN,
                           launcher + "./tavo");
    }
};

const std::vector<std::string> link_runs{"20040315T100000_Toulouse", "20040315T100000_Saint-Paul",
                                         "20040316T100000_Toulouse", "20040316T100000_Saint-Paul"};

TEST_F(CampaignRunTest, TwoDatesAtTwoStationsGiveFourCompleteProjectsAndTheirIndex) {
    const testing::ProgramRun run = campaign("campaign_links", links_campaign("c.txt", "runs"));
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    EXPECT_NE(run.standard_output.find("4 runs, 0 complete, 4 to run on 1 process"), std::string::npos);
    EXPECT_NE(run.standard_output.find("4 runs complete, 0 failed"), std::string::npos);

    const std::vector<std::string> index = testing::read_lines(folder_ / "runs/index.csv");
    ASSERT_EQ(index.size(), 5u);
    EXPECT_EQ(index[0], "run,folder,ut,station,latitude_deg,longitude_deg,altitude_m,status,results,message");
    EXPECT_TRUE(index[2].starts_with("2,20040315T100000_Saint-Paul,2004-03-15T10:00:00,Saint Paul,-21.03333,55.48333,50,"
                                     "complete,20040315T100000_Saint-Paul/"))
        << index[2];
    for (std::size_t k = 0; k < link_runs.size(); ++k) {
        const fs::path folder = folder_ / "runs" / link_runs[k];
        EXPECT_NE(index[k + 1].find(",complete," + link_runs[k] + "/"), std::string::npos) << index[k + 1];
        EXPECT_NE(index[k + 1].find(link_runs[k] + "/history.txt"), std::string::npos) << index[k + 1];
        EXPECT_TRUE(read_file(folder / "history.txt").ends_with("end of job\n")) << folder;
        EXPECT_TRUE(read_file(folder / "console.txt").ends_with("end of job\n")) << folder;

        // The run gives the files that "-d" gives on the same data.txt.
        const std::string project = "campaign_direct_" + std::to_string(getpid());
        const fs::path direct = testing::make_project(project, read_file(folder / "data.txt"));
        const testing::ProgramRun alone = run_program("campaign_direct", "-d " + project + " --threads 1");
        ASSERT_EQ(alone.exit_status, 0) << alone.standard_error;
        for (const fs::directory_entry& entry : fs::directory_iterator(direct))
            EXPECT_EQ(without_cpu_times(read_file(entry.path())),
                      without_cpu_times(read_file(folder / entry.path().filename())))
                << entry.path().filename();
        fs::remove_all(direct);
    }
}

// A template's data.txt naming its almanac beside it, as the shipped projects
// do, and a campaign naming the template from its own folder: each run reads
// the template's almanac, whatever the working folder.
TEST_F(CampaignRunTest, ATemplateNamingItsAlmanacBesideItRunsFromAnotherWorkingFolder) {
    write("template/data.txt", read_file(repository / "scenarios/gps/data.txt"));
    write("template/almanac.txt", read_file(repository / "scenarios/gps/almanac.txt"));
    const testing::ProgramRun run =
        campaign("campaign_relative_template", write("c.txt", "#template\ntemplate\n#runs_folder\nruns\n#fluxes\n2\n120 150\n"));
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    EXPECT_NE(run.standard_output.find("2 runs complete, 0 failed"), std::string::npos) << run.standard_output;
    const std::string almanac = fs::absolute(folder_ / "template" / "almanac.txt").lexically_normal().string();
    for (const char* folder : {"runs/F120.00", "runs/F150.00"}) {
        const std::vector<std::string> data = testing::read_lines(folder_ / folder / "data.txt");
        EXPECT_NE(std::find(data.begin(), data.end(), almanac), data.end()) << folder << " names the template's almanac";
        EXPECT_TRUE(fs::exists(folder_ / folder / "Summary.txt")) << folder;
        EXPECT_EQ(read_file(folder_ / folder / "console.txt").find("taken from the working folder"), std::string::npos);
    }
}

TEST_F(CampaignRunTest, ACompleteCampaignRunsNothingAgainAndAChangedOneRunsWhatChanged) {
    const std::string file = links_campaign("c.txt", "runs");
    ASSERT_EQ(campaign("campaign_first", file).exit_status, 0);
    const std::string index = read_file(folder_ / "runs/index.csv");
    const auto history_time = fs::last_write_time(folder_ / "runs" / link_runs[0] / "history.txt");

    const testing::ProgramRun again = campaign("campaign_again", file);
    EXPECT_EQ(again.exit_status, 0);
    EXPECT_NE(again.standard_output.find("4 runs, 4 complete, 0 to run"), std::string::npos) << again.standard_output;
    EXPECT_EQ(read_file(folder_ / "runs/index.csv"), index);
    EXPECT_EQ(fs::last_write_time(folder_ / "runs" / link_runs[0] / "history.txt"), history_time);

    // A result file gone, and a data.txt that is not the campaign's: both runs again.
    fs::remove(folder_ / "runs" / link_runs[1] / "Summary.txt");
    write("runs/" + link_runs[2] + "/data.txt", "#project_name\nedited\n");
    const testing::ProgramRun resumed = campaign("campaign_mended", file);
    EXPECT_EQ(resumed.exit_status, 0);
    EXPECT_NE(resumed.standard_output.find("4 runs, 2 complete, 2 to run"), std::string::npos) << resumed.standard_output;
    EXPECT_EQ(read_file(folder_ / "runs/index.csv"), index);
}

// Killed while it runs, then started again, a campaign ends with the files
// and the index of a campaign that was never stopped.
TEST_F(CampaignRunTest, AnInterruptedCampaignResumesToTheSameFiles) {
    // Scintillations make each run long enough to be stopped in the middle.
    const std::string more = "#fluxes\n2\n150 180\n";
    std::string data = read_file(repository / "scenarios/fixed_point/data.txt");
    write("template/data.txt", data + "\n#scintillations\n");
    const auto campaign_of = [&](const std::string& name, const std::string& runs) {
        return write(name, "#template\ntemplate\n#runs_folder\n" + runs +
                               "\n#dates\n2004 3 15 10 0 0\n2004 3 16 10 0 0\n24 0 0\n"
                               "#stations\n2\nToulouse 43 36 0 1 26 0 150\nTromso 69 39 0 18 57 0 100\n" + more);
    };
    ASSERT_EQ(campaign("campaign_whole", campaign_of("whole.txt", "whole")).exit_status, 0);

    const std::string file = campaign_of("stopped.txt", "stopped");
    const fs::path index = folder_ / "stopped/index.csv";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        chdir(TAVO_TEST_STAGE_BIN);
        execl("./tavo", "./tavo", "--campaign", file.c_str(), "--threads", "2", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Stopped as soon as one run is complete, in the middle of the next.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < give_up &&
           (!fs::exists(index) || read_file(index).find(",complete,") == std::string::npos))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the campaign ended before it was stopped";
    const std::string left = read_file(index);
    EXPECT_TRUE(left.find(",running,") != std::string::npos || left.find(",pending,") != std::string::npos) << left;

    const testing::ProgramRun resumed = campaign("campaign_resumed", file);
    ASSERT_EQ(resumed.exit_status, 0) << resumed.standard_error;
    EXPECT_TRUE(std::regex_search(resumed.standard_output, std::regex("8 runs, [1-7] complete, [1-7] to run")))
        << resumed.standard_output;
    expect_same_files(folder_ / "whole", folder_ / "stopped");
}

// A campaign killed while it added a record to its index leaves a last line
// cut short: started again it passes over it and rewrites the index whole.
TEST_F(CampaignRunTest, AResumedCampaignPassesOverARecordCutShort) {
    const std::string file = links_campaign("c.txt", "runs");
    ASSERT_EQ(campaign("campaign_before_cut", file).exit_status, 0);
    const fs::path index = folder_ / "runs/index.csv";
    const std::string whole = read_file(index);
    std::ofstream(index, std::ios::app) << "2,20040315T100000_Saint-Paul,2004-03-15T10:00:00,Saint Paul,-21.03";

    const testing::ProgramRun resumed = campaign("campaign_after_cut", file);
    ASSERT_EQ(resumed.exit_status, 0) << resumed.standard_error;
    EXPECT_NE(resumed.standard_output.find("4 runs, 4 complete, 0 to run"), std::string::npos) << resumed.standard_output;
    EXPECT_EQ(read_file(index), whole);
}

// SIGINT or SIGTERM in the middle of a run stops the campaign: that run
// indexed as interrupted, no other run started, exit 128 + the signal; the
// campaign started again ends with the files of one never stopped.
TEST_F(CampaignRunTest, ASignalStopsTheCampaignWhichResumesToTheSameFiles) {
    // Scintillations and a span of 8 h make each run last long enough to be
    // signalled in the middle.
    std::string data = read_file(repository / "scenarios/fixed_point/data.txt");
    const std::string end = "monday  15  03  2004  12   0   0";
    ASSERT_NE(data.find(end), std::string::npos);
    data.replace(data.find(end), end.size(), "monday  15  03  2004  18   0   0");
    write("template/data.txt", data + "\n#scintillations\n");
    const auto campaign_of = [&](const std::string& name, const std::string& runs) {
        return write(name, "#template\ntemplate\n#runs_folder\n" + runs +
                               "\n#dates\n2004 3 15 10 0 0\n2004 3 16 10 0 0\n24 0 0\n"
                               "#stations\n2\nToulouse 43 36 0 1 26 0 150\nTromso 69 39 0 18 57 0 100\n");
    };
    ASSERT_EQ(campaign("campaign_unstopped", campaign_of("whole.txt", "whole")).exit_status, 0);

    for (const auto& [signal, name] : std::vector<std::pair<int, std::string>>{{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}}) {
        const std::string runs = "stopped_" + name;
        const std::string file = campaign_of(runs + ".txt", runs);
        const fs::path index = folder_ / runs / "index.csv";
        const fs::path console = folder_ / (runs + ".out");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            chdir(TAVO_TEST_STAGE_BIN);
            freopen(console.c_str(), "w", stdout);
            execl("./tavo", "./tavo", "--campaign", file.c_str(), "--threads", "2", static_cast<char*>(nullptr));
            _exit(127);
        }
        // Signalled as soon as the second run is under way.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The index gets a record as each run starts or ends.
        const auto second_running = [&] {
            const std::vector<std::string> lines = testing::read_lines(index);
            return lines.size() > 5 && lines.back().starts_with("2,") &&
                   lines.back().find(",running,") != std::string::npos;
        };
        while (std::chrono::steady_clock::now() < give_up && !second_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        kill(child, signal);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << name << ": ended by the signal itself";
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal) << name;

        // Written whole again at the end: one record per run.
        const std::vector<std::string> lines = testing::read_lines(index);
        ASSERT_EQ(lines.size(), 5u) << name;
        EXPECT_NE(lines[1].find(",complete,"), std::string::npos) << name << ": " << lines[1];
        EXPECT_NE(lines[2].find(",interrupted,"), std::string::npos) << name << ": " << lines[2];
        EXPECT_TRUE(lines[2].ends_with(",interrupted by " + name)) << name << ": " << lines[2];
        EXPECT_TRUE(lines[3].ends_with(",pending,,")) << name << ": " << lines[3];
        EXPECT_TRUE(lines[4].ends_with(",pending,,")) << name << ": " << lines[4];
        EXPECT_FALSE(fs::exists(folder_ / runs / "20040316T100000_Toulouse")) << name << ": a run started after the signal";
        const std::string said = read_file(console);
        EXPECT_NE(said.find("interrupted by " + name + " after 1 complete runs"), std::string::npos) << name << ": " << said;

        const testing::ProgramRun resumed = campaign("campaign_resumed_" + name, file);
        ASSERT_EQ(resumed.exit_status, 0) << resumed.standard_error;
        EXPECT_NE(resumed.standard_output.find("4 runs, 1 complete, 3 to run"), std::string::npos)
            << name << ": " << resumed.standard_output;
        fs::remove(folder_ / (runs + ".out"));
        expect_same_files(folder_ / "whole", folder_ / runs);
    }
}

TEST_F(CampaignRunTest, AFailedRunIsIndexedAndTheOthersGoOn) {
    // A run whose folder another process holds cannot start: it fails with
    // the lock's message and the three others are run.
    const std::string file = links_campaign("c.txt", "runs");
    const fs::path held = folder_ / "runs" / link_runs[1];
    fs::create_directories(held);
    testing::ProgramRun run;
    {
        const FolderLock lock = FolderLock::acquire(held.string() + "/");
        run = campaign("campaign_failing", file);
    }
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.standard_output.find("3 runs complete, 1 failed"), std::string::npos) << run.standard_output;
    const std::vector<std::string> index = testing::read_lines(folder_ / "runs/index.csv");
    ASSERT_EQ(index.size(), 5u);
    EXPECT_NE(index[2].find(",failed,"), std::string::npos) << index[2];
    EXPECT_NE(index[2].find(held.string()), std::string::npos) << index[2];
    for (const std::size_t k : {1u, 3u, 4u}) EXPECT_NE(index[k].find(",complete,"), std::string::npos) << index[k];
}

// Sweep values that every run would refuse stop the campaign before any run,
// the value named.
TEST_F(CampaignRunTest, SweepValuesNoRunCanTakeAreRefusedBeforeAnyRun) {
    struct Case {
        const char* what;
        std::string more;
        std::string message;
    };
    const std::vector<Case> cases{
        {"carrier below the ionosphere's plasma frequencies", "#frequencies\n2\n1575.42 50\n",
         "c.txt, line 15: expected frequencies (MHz) from 100 to 100000, found 50"},
        {"year beyond the field coefficients",
         "#dates\n2100 1 1 10 0 0\n2100 1 2 10 0 0\n24 0 0\n",
         "c.txt, line 13: expected instants in years that the field coefficients of ./geophysical data/igrf cover, found the year 2100"},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder_ / "runs");
        const testing::ProgramRun run = campaign("campaign_sweep_values", links_campaign("c.txt", "runs", c.more));
        EXPECT_EQ(run.exit_status, 1) << c.what;
        EXPECT_NE(run.standard_error.find(c.message), std::string::npos) << c.what << ": " << run.standard_error;
        EXPECT_FALSE(fs::exists(folder_ / "runs")) << c.what;
    }
}

// A campaign removes, before a run, only the files it wrote there itself.
TEST_F(CampaignRunTest, AFileTheCampaignDidNotWriteStaysInItsRunsFolder) {
    const std::string file = links_campaign("c.txt", "runs");
    const std::string note = "the user's own notes\n";
    write("runs/" + link_runs[0] + "/notes.txt", note);
    ASSERT_EQ(campaign("campaign_beside_notes", file).exit_status, 0);
    EXPECT_EQ(read_file(folder_ / "runs" / link_runs[0] / "notes.txt"), note);
    EXPECT_EQ(read_file(folder_ / "runs/index.csv").find("notes.txt"), std::string::npos);

    // Run again (its data.txt no longer the campaign's): its own files are
    // replaced, the notes kept, and a file it wrote but does not write again is gone.
    write("runs/" + link_runs[0] + "/data.txt", "#project_name\nedited\n");
    const std::string history = read_file(folder_ / "runs" / link_runs[0] / "history.txt");
    std::string index = read_file(folder_ / "runs/index.csv");
    const std::string listed = link_runs[0] + "/history.txt";
    index.replace(index.find(listed), listed.size(), listed + ";" + link_runs[0] + "/old_track.txt");
    write("runs/index.csv", index);
    write("runs/" + link_runs[0] + "/old_track.txt", "an earlier run's\n");
    ASSERT_EQ(campaign("campaign_again_beside_notes", file).exit_status, 0);
    EXPECT_EQ(read_file(folder_ / "runs" / link_runs[0] / "notes.txt"), note);
    EXPECT_FALSE(fs::exists(folder_ / "runs" / link_runs[0] / "old_track.txt"));
    EXPECT_EQ(without_cpu_times(read_file(folder_ / "runs" / link_runs[0] / "history.txt")), without_cpu_times(history));
}

// A template inside the runs folder would be emptied by the campaign: it is
// refused, and the template's folder stays as it was.
TEST_F(CampaignRunTest, ATemplateInsideTheRunsFolderIsRefusedAndLeftWhole) {
    const std::string data = read_file(repository / "scenarios/fixed_point/data.txt");
    write("r/F120.00/data.txt", data);
    write("r/F120.00/mine.txt", "kept\n");
    const testing::ProgramRun run =
        campaign("campaign_template_inside", write("c.txt", "#template\nr/F120.00\n#runs_folder\nr\n#fluxes\n1\n120\n"));
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.standard_error.find("c.txt, line 2: expected a template project outside the folder of the runs"),
              std::string::npos)
        << run.standard_error;
    EXPECT_EQ(read_file(folder_ / "r/F120.00/mine.txt"), "kept\n");
    EXPECT_EQ(read_file(folder_ / "r/F120.00/data.txt"), data);
    EXPECT_FALSE(fs::exists(folder_ / "r/index.csv"));
}

// A campaign holds its runs folder: a second one on the same folder, which
// would empty the folders of the first one's runs, is refused.
TEST_F(CampaignRunTest, ASecondCampaignOnTheSameRunsFolderIsRefused) {
    const std::string file = links_campaign("c.txt", "runs");
    fs::create_directories(folder_ / "runs");
    {
        const FolderLock first = FolderLock::acquire((folder_ / "runs").string() + "/");
        const testing::ProgramRun second = campaign("campaign_second", file);
        EXPECT_EQ(second.exit_status, 1);
        EXPECT_NE(second.standard_error.find((folder_ / "runs").string()), std::string::npos) << second.standard_error;
        EXPECT_FALSE(fs::exists(folder_ / "runs/index.csv"));
    }
    EXPECT_EQ(campaign("campaign_after", file).exit_status, 0);
}

TEST_F(CampaignRunTest, ABadCampaignFileStopsBeforeAnyRun) {
    const testing::ProgramRun run = campaign("campaign_bad", write("c.txt", "#template\nt\n#runs_folder\nruns\n#fluxes\n1\n50\n"));
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.standard_error.find("c.txt, line 7: expected flux values F10.7 from 65"), std::string::npos)
        << run.standard_error;
    EXPECT_FALSE(fs::exists(folder_ / "runs"));
}

#ifdef TAVO_MPIEXEC
// mpirun with as many processes as asked on any machine, also as root (CI).
// In sanitized builds the processes look for memory errors but not for
// leaks: Open MPI leaves memory to its components when it ends, which it has
// unloaded by then, so that the leak checker cannot tell them from ours (the
// runs of one process check our leaks).
std::string mpirun(int processes) {
    return "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" " + std::string(TAVO_MPIEXEC) + " --oversubscribe" +
           (geteuid() == 0 ? " --allow-run-as-root" : "") + " -n " + std::to_string(processes) + " ";
}

// A map with scintillations (map kind 3), two realisations of each point's
// screen, on three processes of two threads: the files and the console of
// one process.
TEST_F(CampaignRunTest, AMapRunUnderMpirunWritesTheFilesOfOneProcess) {
    const std::string project = "mpi_map_" + std::to_string(getpid());
    const std::string data = "#maps_coordinates\n3\n -60 0 0 20 0 0 7\n -180 0 0 40 0 0 10\n#maps_frequency\n1575.42\n"
                             "#maps_flux_number\n180\n#date\nmonday 19 3 2001 20 0 0\n#screen_realisations\n2\n";
    const fs::path folder = testing::make_project(project, data);
    const testing::ProgramRun alone = run_program("mpi_map_alone", "-d " + project + " --threads 2");
    ASSERT_EQ(alone.exit_status, 0) << alone.standard_error;
    fs::rename(folder, folder_ / "alone");
    testing::make_project(project, data);
    const testing::ProgramRun shared =
        run_program("mpi_map_shared", "-d " + project + " --threads 2", "", TAVO_TEST_STAGE_BIN, mpirun(3) + "./tavo");
    ASSERT_EQ(shared.exit_status, 0) << shared.standard_error;
    EXPECT_EQ(without_cpu_times(shared.standard_output), without_cpu_times(alone.standard_output));
    expect_same_files(folder_ / "alone", folder);
    fs::remove_all(folder);
}

// A GPS links run with scintillations, averaged over two realisations of
// each link's screen, on three processes of two threads: the files and the
// console of one process (each link's screens follow from the link alone).
TEST_F(CampaignRunTest, ALinksRunUnderMpirunWritesTheFilesOfOneProcess) {
    const std::string project = "mpi_links_" + std::to_string(getpid());
    // The shipped data.txt names its almanac beside it, as the copy has it.
    const std::string data =
        read_file(repository / "scenarios/gps/data.txt") + "\n#scintillations\n#screen_realisations\n2\n";
    const fs::path folder = testing::make_project(project, data, {"scenarios/gps/almanac.txt"});
    const testing::ProgramRun alone = run_program("mpi_links_alone", "-d " + project + " --threads 2");
    ASSERT_EQ(alone.exit_status, 0) << alone.standard_error;
    fs::rename(folder, folder_ / "alone");
    testing::make_project(project, data, {"scenarios/gps/almanac.txt"});
    const testing::ProgramRun shared = run_program("mpi_links_shared", "-d " + project + " --threads 2", "",
                                                   TAVO_TEST_STAGE_BIN, mpirun(3) + "./tavo");
    ASSERT_EQ(shared.exit_status, 0) << shared.standard_error;
    EXPECT_EQ(without_cpu_times(shared.standard_output), without_cpu_times(alone.standard_output));
    expect_same_files(folder_ / "alone", folder);
    fs::remove_all(folder);
}

// Four runs on three processes (one run each per round) and two runs on three
// processes (a run shared by two of them): the files and the index of one process.
TEST_F(CampaignRunTest, ACampaignUnderMpirunWritesTheFilesOfOneProcess) {
    const std::string map = "#maps_coordinates\n3\n -60 0 0 30 0 0 5\n -180 0 0 60 0 0 6\n#maps_frequency\n1575.42\n"
                            "#maps_flux_number\n180\n#date\nmonday 19 3 2001 20 0 0\n";
    write("template/data.txt", map);
    for (const std::string fluxes : {"2\n120 180", "1\n150"}) {
        for (const std::string runs : {"alone", "shared"})
            write(runs + ".txt", "#template\ntemplate\n#runs_folder\n" + runs +
                                     "\n#dates\n2001 3 19 0 0 0\n2001 3 19 12 0 0\n12 0 0\n#fluxes\n" + fluxes + "\n");
        fs::remove_all(folder_ / "alone");
        fs::remove_all(folder_ / "shared");
        const testing::ProgramRun alone = campaign("mpi_campaign_alone", (folder_ / "alone.txt").string());
        ASSERT_EQ(alone.exit_status, 0) << alone.standard_error;
        const testing::ProgramRun shared = campaign("mpi_campaign_shared", (folder_ / "shared.txt").string(), mpirun(3));
        ASSERT_EQ(shared.exit_status, 0) << shared.standard_error;
        EXPECT_NE(shared.standard_output.find("to run on 3 processes"), std::string::npos) << shared.standard_output;
        expect_same_files(folder_ / "alone", folder_ / "shared");
    }
}

// Processes started in different working folders would compute different
// scenarios or campaigns into one set of files: the job stops before any run
// with one message naming what differs, exit status 1.
TEST_F(CampaignRunTest, ProcessesThatReadDifferentInputsStopWithOneMessage) {
    const std::string program = std::string(TAVO_TEST_STAGE_BIN) + "/tavo";
    const std::string map = "#maps_coordinates\n2\n 0 0 0 10 0 0 2\n 0 0 0 10 0 0 2\n#maps_frequency\n1575.42\n"
                            "#date\nmonday 19 3 2001 20 0 0\n#maps_flux_number\n";
    const std::string gps = read_file(repository / "scenarios/gps/data.txt");  // names almanac.txt beside it
    const std::string almanac = read_file(repository / "scenarios/gps/almanac.txt");
    std::string other_almanac = almanac;
    other_almanac.replace(other_almanac.find("ID:"), 3, "id:");
    struct Case {
        const char* what;
        std::map<std::string, std::string> files_a, files_b;  // by path in the working folder
        std::string arguments;
        std::string message;
        bool before_result_files = true;  // the almanac is compared once the scenario is read
    };
    const std::vector<Case> cases{
        {"data.txt at another flux", {{"p/data.txt", map + "120\n"}}, {{"p/data.txt", map + "180\n"}}, "-d ./p",
         "do not read the same ./p/data.txt: processes 1, 2 differ from process 0"},
        {"no data.txt on some", {{"p/data.txt", map + "120\n"}}, {{"p/other.txt", ""}}, "-d ./p",
         "do not read the same ./p/data.txt: processes 1, 2 differ from process 0"},
        {"another almanac", {{"p/data.txt", gps}, {"p/almanac.txt", almanac}},
         {{"p/data.txt", gps}, {"p/almanac.txt", other_almanac}}, "-d ./p",
         "do not read the same files that ./p/data.txt names (almanac, trajectory): processes 1, 2 differ", false},
        {"another campaign", {{"t/data.txt", map + "120\n"}, {"c.txt", "#template\nt\n#runs_folder\nr\n#fluxes\n1\n120\n"}},
         {{"t/data.txt", map + "120\n"}, {"c.txt", "#template\nt\n#runs_folder\nr\n#fluxes\n1\n150\n"}},
         "--campaign c.txt", "do not read the same campaign c.txt: processes 1, 2 differ from process 0"},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder_ / "A");
        fs::remove_all(folder_ / "B");
        for (const auto& [place, files] : {std::pair{"A", c.files_a}, std::pair{"B", c.files_b}})
            for (const auto& [name, text] : files) write(std::string(place) + "/" + name, text);
        const std::string command = mpirun(1) + "-wdir A " + program + " " + c.arguments + " : -n 2 -wdir B " +
                                    program + " " + c.arguments;
        const testing::ProgramRun run = run_program("mpi_disagree", "", "", folder_, command);
        EXPECT_EQ(run.exit_status, 1) << c.what;
        EXPECT_NE(run.standard_error.find(c.message), std::string::npos) << c.what << ": " << run.standard_error;
        std::size_t said = 0;
        for (std::size_t at = run.standard_error.find("tavo:"); at != std::string::npos;
             at = run.standard_error.find("tavo:", at + 1))
            ++said;
        EXPECT_EQ(said, 1u) << c.what << ": " << run.standard_error;
        if (c.before_result_files) EXPECT_FALSE(fs::exists(folder_ / "A/p/Summary.txt")) << c.what << ": a run was begun";
        EXPECT_FALSE(fs::exists(folder_ / "A/p/results.csv")) << c.what << ": links were computed";
        EXPECT_FALSE(fs::exists(folder_ / "A/r")) << c.what << ": a campaign was begun";
    }
}

// mpirun passes SIGTERM on to every process: the runs under way stop and
// are indexed as interrupted, no other starts, and the campaign resumes from there.
TEST_F(CampaignRunTest, SigtermToMpirunStopsTheCampaignOnEveryProcess) {
    write("template/data.txt", read_file(repository / "scenarios/fixed_point/data.txt") + "\n#scintillations\n");
    const std::string file = write("c.txt", "#template\ntemplate\n#runs_folder\nruns\n#dates\n2004 3 15 10 0 0\n"
                                            "2004 5 15 10 0 0\n24 0 0\n#stations\n2\nToulouse 43 36 0 1 26 0 150\n"
                                            "Tromso 69 39 0 18 57 0 100\n");
    const fs::path index = folder_ / "runs/index.csv";
    const fs::path console = folder_ / "console.out";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        chdir(TAVO_TEST_STAGE_BIN);
        freopen(console.c_str(), "w", stdout);
        freopen((console.string() + ".err").c_str(), "w", stderr);
        const std::string command = "exec env " + mpirun(3) + "./tavo --campaign '" + file + "'";
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < give_up &&
           (!fs::exists(index) || read_file(index).find(",complete,") == std::string::npos))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(fs::exists(index)) << read_file(console.string() + ".err");
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);

    // The signal may come while the runs of a round are under way (those are
    // interrupted) or between two rounds (none is): no run is left running.
    const std::string left = read_file(index);
    EXPECT_EQ(left.find(",running,"), std::string::npos) << left;
    EXPECT_NE(left.find(",pending,"), std::string::npos) << left;
    EXPECT_NE(read_file(console).find("interrupted by SIGTERM after"), std::string::npos)
        << read_file(console) << read_file(console.string() + ".err");

    const testing::ProgramRun resumed = campaign("campaign_mpi_resumed", file, mpirun(3));
    ASSERT_EQ(resumed.exit_status, 0) << resumed.standard_error;
    EXPECT_NE(resumed.standard_output.find("124 runs complete, 0 failed"), std::string::npos) << resumed.standard_output;
}

// A run that fails on every process stops the job with its message.
TEST_F(CampaignRunTest, AFailureUnderMpirunStopsTheJobWithItsMessage) {
    const std::string project = "mpi_bad_" + std::to_string(getpid());
    testing::make_project(project, "#maps_coordinates\n2\n 0 0 0 10 0 0 2\n 0 0 0 10 0 0 2\n#maps_flux_number\n180\n");
    const testing::ProgramRun run =
        run_program("mpi_bad", "-d " + project, "", TAVO_TEST_STAGE_BIN, mpirun(3) + "./tavo");
    EXPECT_NE(run.exit_status, 0);
    EXPECT_NE(run.standard_error.find(project + "/data.txt: no #date"), std::string::npos) << run.standard_error;
    fs::remove_all(testing::staged_projects() / project);
}
#endif

}  // namespace
}  // namespace tavo

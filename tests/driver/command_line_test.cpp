// The command line: what each form asks for, what a mistaken one says, and
// that a project runs from any working folder and by a path.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "driver/folders.h"
#include "driver/run.h"
#include "support/run_results.h"
#include "support/staged_program.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;
using testing::make_project;
using testing::read_file;
using testing::run_program;

// A fixed-point scenario of two steps, quick to run.
std::string fixed_point_scenario() {
    // The start 10 0 0, the end 10 30 0 and the step 0 30 0 give the two steps, 10:00 and 10:30.
    // Other tests build on this text: two of them cut it at "#frequency" to put another
    // transmitter section in front, and one appends a section, so that heading must stay, with the
    // transmitter before it, and the text must end with a newline.
    return "#fixed_point\n0.0 15.5 35786.0\n#frequency\nL1\n#receiver\n1\n1\nToulouse\nstatic\n"
           "43 36 0 1 26 0 150.0\npattern\n5.0\n20.0 0.122 0.0 1.91 2.5\n293.0523 10.0 0.1\n0.01 10.0 3.0\n"
           "#flux_number\n150\n#time\nmonday 15 03 2004 10 0 0\nmonday 15 03 2004 10 30 0\n0 30 0\n#UT\n";
}

// Lays the arguments out as main would receive them, with a program name in slot 0. The pointers
// borrow from the caller's strings, which outlive the call. No null pointer follows the last
// argument, so the parser has to stop at the count it is given.
ParsedCommandLine parse(const std::vector<std::string>& arguments) {
    std::vector<const char*> argv{"./tavo"};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    return parse_command_line(static_cast<int>(argv.size()), argv.data());
}

// Parses in this process and starts no program, so a row here costs nothing. The table holds
// accepted command lines only; the refused ones are run against the staged program further down.
TEST(CommandLine, ReadsTheOptionsInAnyOrder) {
    struct Case {
        std::vector<std::string> arguments;
        CommandRequest request;
        std::string option, project;
        int threads;  // 0: every core
        bool quiet;
        // The default lets a row stop at quiet. Only the two rows that pass --recent-profiles give
        // a value here.
        int recent_profiles = default_recent_profiles;
    };
    const std::vector<Case> cases{
        {{"-d", "demo"}, CommandRequest::run, "-d", "demo", 0, false},
        {{"-n", "new"}, CommandRequest::run, "-n", "new", 0, false},
        {{"--toml", "-n", "new"}, CommandRequest::run, "-n", "new", 0, false},
        {{"-n", "new", "--toml"}, CommandRequest::run, "-n", "new", 0, false},
        {{"--threads", "3", "-d", "demo"}, CommandRequest::run, "-d", "demo", 3, false},
        {{"-d", "demo", "--threads", "2", "--quiet"}, CommandRequest::run, "-d", "demo", 2, true},
        {{"--quiet", "-d", "./runs/tromso"}, CommandRequest::run, "-d", "./runs/tromso", 0, true},
        {{"--recent-profiles", "1", "-d", "demo", "--threads", "4"}, CommandRequest::run, "-d", "demo", 4, false, 1},
        {{"--recent-profiles", "1024", "-d", "demo", "--threads", "1024"}, CommandRequest::run, "-d", "demo", 1024, false,
         1024},
        {{"-h"}, CommandRequest::help, "", "", 0, false},
        {{"-d", "demo", "--help"}, CommandRequest::help, "-d", "demo", 0, false},
        {{"--version"}, CommandRequest::version, "", "", 0, false},
    };
    for (const Case& c : cases) {
        // front() needs at least one argument, so a row with an empty list cannot be added here.
        // The trace shows the first argument only, which several rows share.
        SCOPED_TRACE(c.arguments.front());
        const ParsedCommandLine parsed = parse(c.arguments);
        EXPECT_EQ(parsed.request, c.request);
        // For help and version only the request is compared; the other columns of those rows are
        // not looked at.
        if (c.request != CommandRequest::run) continue;
        EXPECT_EQ(parsed.command_line.option, c.option);
        EXPECT_EQ(parsed.command_line.project_name, c.project);
        // Without --threads the count depends on the machine, so a row with 0 is only held to the
        // lower bound of 1 below. A row with 3 must give exactly 3.
        if (c.threads > 0) {
            EXPECT_EQ(parsed.command_line.threads, c.threads);
        }
        EXPECT_GE(parsed.command_line.threads, 1);
        EXPECT_EQ(parsed.command_line.quiet, c.quiet);
        EXPECT_EQ(parsed.command_line.recent_profiles, c.recent_profiles);
        // The expected flag is taken from the arguments themselves rather than from a column:
        // {"-n", "new", "--toml"} contains the word, so toml must be true, and {"-d", "demo"} does
        // not, so it must be false.
        EXPECT_EQ(parsed.command_line.toml, std::find(c.arguments.begin(), c.arguments.end(), "--toml") != c.arguments.end());
    }
}

// Calls project_place_for directly, with real folders on disk, because the answer depends on which
// of them exist. The expected folders are compared as text, so "./" and the closing slash count.
TEST(CommandLine, ProjectIsAFolderOfTheWorkingFolderOrElseTheOlderName) {
    // A working folder with ./here, ./both and ../scenarios/{both,old}; a staged
    // program folder with a ../scenarios/ beside it and an installed one without.
    const fs::path root = fs::path(TAVO_TEST_WORK_DIR) / "command_line_places";
    // Leftovers of an earlier run would change the answers: "none" and usr/bin must not exist, and
    // create_directories below would not remove them.
    fs::remove_all(root);
    for (const char* folder : {"work/here", "work/both", "scenarios/both", "scenarios/old", "stage/bin", "stage/scenarios"})
        fs::create_directories(root / folder);
    const std::string stage = (root / "stage" / "bin").string() + "/";
    // This folder is only a string and is never created, so there is no ../scenarios/ beside it.
    // The closing slash matters here and in stage, since the expected folder is made by joining
    // the text directly to it.
    const std::string installed = (root / "usr" / "bin").string() + "/";
    struct Case {
        std::string option, project, program_folder, folder;
        bool note;
    };
    // "both" exists in the two places and the working folder wins, without a note. "old" exists
    // only under ../scenarios/, so that folder is taken and noted. "none" exists nowhere and stays
    // in the working folder. For -n, "demo" goes beside the staged program because stage/scenarios
    // exists, and into the working folder for the installed one. A name with a slash in it is used
    // as a path and ends in exactly one slash: "runs/tromso/" does not gain a second.
    const std::vector<Case> cases{
        {"-d", "here", "./", "here/", false},
        {"-d", "both", "./", "both/", false},
        {"-d", "old", "./", "../scenarios/old/", true},
        {"-d", "none", "./", "none/", false},
        {"-n", "demo", stage, stage + "../scenarios/demo/", false},
        {"-n", "demo", installed, "demo/", false},
        {"-d", "./runs/tromso", "./", "./runs/tromso/", false},
        {"-n", "runs/tromso/", "/opt/tavo/bin/", "runs/tromso/", false},
        {"-d", "/data/tromso", "/opt/tavo/bin/", "/data/tromso/", false},
    };
    const fs::path earlier = fs::current_path();
    // The working folder belongs to the whole process, so it is put back after the loop for the
    // tests that follow. The loop uses EXPECT and not ASSERT, because an ASSERT that failed would
    // return before the folder is restored.
    fs::current_path(root / "work");
    for (const Case& c : cases) {
        const ProjectPlace place = project_place_for(c.option, c.project, c.program_folder);
        EXPECT_EQ(place.folder, c.folder) << c.option << " " << c.project << " from " << c.program_folder;
        EXPECT_EQ(!place.note.empty(), c.note) << c.option << " " << c.project << ": " << place.note;
        // The note has to contain a command that can be typed as it stands: for "old" that is "-d
        // ../scenarios/old/".
        if (c.note) {
            EXPECT_NE(place.note.find("-d " + c.folder), std::string::npos) << place.note;
        }
    }
    fs::current_path(earlier);
}

// Runs of the staged program that ask for the usage, the version, or that
// are mistaken: none of them reads or writes a project.
TEST(CommandLine, MistakenOrInformativeCommandsRunNoProject) {
    make_project("cl_present", fixed_point_scenario());
    // The project folder must exist while its data.txt does not, so that its row reaches the
    // message about the scenario file. cl_absent, which is never made, gets the message about the
    // folder instead.
    const fs::path without_data = make_project("cl_without_data", "");
    fs::remove(without_data / "data.txt");
    struct Case {
        std::string arguments;
        // 2 is for a command line that is itself mistaken; 1 is for a well-formed one that names a
        // file or folder that cannot be used, such as "-d cl_absent".
        int exit_status;
        std::string standard_output;  // found in standard output ("" : standard output is empty)
        std::string standard_error;   // found in standard error ("" : standard error is empty)
    };
    // The same text is expected on standard output with status 0 when -h asks for it, and on
    // standard error with status 2 when there are no arguments or a project is given without an
    // option.
    const std::string usage = "usage: tavo -d PROJECT";
    // The counts end at 1024, which the parsing test accepts, and 1025 is refused here. An option
    // that lacks its value meets the next word: --recent-profiles takes "-d" as the count and
    // reports it as found, while --data-dir followed by -d gives the same message as --data-dir at
    // the end of the line.
    const std::vector<Case> cases{
        {"", 2, "", usage},
        {"-h", 0, usage, ""},
        {"--help", 0, "example: build/bin/tavo -d build/scenarios/demo", ""},
        {"--version", 0, "tavo 5.1\n", ""},
        {"cl_present", 2, "", "tavo: cl_present: a project is given after -d (run it) or -n (create it)\n" + usage},
        {"-d", 2, "", "tavo: -d: expected a project name or folder after it"},
        {"-x cl_present", 2, "", "tavo: -x: unknown option"},
        {"-d cl_present -n cl_present", 2, "", "tavo: -n: one option only, -d was given before"},
        {"--convert", 2, "", "tavo: --convert: expected a data.txt or scenario.toml after it"},
        {"-d cl_present --convert ../scenarios/cl_present/data.txt", 2, "", "tavo: --convert: one option only, -d was given before"},
        {"--convert ../scenarios/cl_present/history.txt", 1, "",
         "tavo: ../scenarios/cl_present/history.txt: expected a scenario file named data.txt or scenario.toml"},
        {"--convert ../scenarios/cl_absent/data.txt", 1, "", "tavo: ../scenarios/cl_absent/data.txt: no such file"},
        {"--quiet", 2, "", "tavo: no project: -d PROJECT runs one"},
        {"-d cl_present --toml", 2, "", "tavo: --toml: the dialogue of -n writes scenario.toml with it; -d writes no scenario"},
        {"--toml --convert ../scenarios/cl_present/data.txt", 2, "",
         "tavo: --toml: the dialogue of -n writes scenario.toml with it; --convert writes no scenario"},
        {"-d cl_present --threads 0", 2, "", "tavo: --threads: expected a whole number of threads from 1 to 1024, found \"0\""},
        {"--threads x -d cl_present", 2, "", "found \"x\""},
        {"-d cl_present --threads", 2, "", "found nothing"},
        {"-d cl_present --recent-profiles 0", 2, "",
         "tavo: --recent-profiles: expected a whole number of profiles from 1 to 1024, found \"0\""},
        {"--recent-profiles -d cl_present", 2, "", "found \"-d\""},
        // Counts that would exhaust the machine: threads each with their models, profiles reserved per thread.
        {"-d cl_present --threads 1025", 2, "", "tavo: --threads: expected a whole number of threads from 1 to 1024, found \"1025\""},
        {"-d cl_present --threads 2147483647", 2, "", "found \"2147483647\""},
        {"-d cl_present --recent-profiles 1025", 2, "",
         "tavo: --recent-profiles: expected a whole number of profiles from 1 to 1024, found \"1025\""},
        {"--recent-profiles 2000000000 -d cl_present", 2, "", "found \"2000000000\""},
        {"-d cl_present --data-dir", 2, "", "tavo: --data-dir: expected the folder of the geophysical data after it"},
        {"--data-dir -d cl_present", 2, "", "tavo: --data-dir: expected the folder of the geophysical data after it"},
        {"-d cl_absent", 1, "", "tavo: ../scenarios/cl_absent/: no such project folder"},
        {"-d cl_without_data", 1, "",
         "tavo: ../scenarios/cl_without_data/data.txt: the project folder holds no scenario file data.txt"},
    };
    const fs::path projects = testing::staged_projects();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const testing::ProgramRun run = run_program("command_line", c.arguments);
        EXPECT_EQ(run.exit_status, c.exit_status);
        // An empty expectation needs its own branch: find("") succeeds at position 0 in any text,
        // so it would never notice unwanted output.
        if (c.standard_output.empty()) EXPECT_EQ(run.standard_output, "");
        else EXPECT_NE(run.standard_output.find(c.standard_output), std::string::npos) << run.standard_output;
        if (c.standard_error.empty()) EXPECT_EQ(run.standard_error, "");
        else EXPECT_NE(run.standard_error.find(c.standard_error), std::string::npos) << run.standard_error;
        // Looked at after every row, so that the trace names the command that ran a project. The
        // folder above the projects is included in case a summary is written there rather than in
        // a project.
        for (const fs::path& folder : {projects, projects / "cl_present", without_data})
            EXPECT_FALSE(fs::exists(folder / "Summary.txt")) << folder;
    }
}

// The project by a path, the program by its path, from another working
// folder; the almanac and trajectory names of data.txt are found in the
// project folder.
TEST(CommandLine, AProjectRunsFromAnyWorkingFolder) {
    const fs::path work = fs::path(TAVO_TEST_WORK_DIR) / "command_line_elsewhere";
    fs::remove_all(work);
    fs::create_directories(work / "runs");
    // Keeps everything from "#frequency" to the end and drops the fixed transmitter, so that each
    // row can supply its own. If the heading were not found, substr would throw. The two calls
    // return equal texts, so a position found in one holds in the other.
    const std::string station = fixed_point_scenario().substr(fixed_point_scenario().find("#frequency"));
    struct Case {
        std::string name, transmitter;
        std::vector<std::pair<std::string, std::string>> files;  // copied into the project: repository path, name
    };
    const std::vector<Case> cases{
        {"gps", "#gps\nalmanac.txt\n", {{"scenarios/gps/almanac.txt", "almanac.txt"}}},
        {"trajectory", "#orbit_trajectory\nleo_pass.txt\n2\n", {{"scenarios/trajectory/leo_pass.txt", "leo_pass.txt"}}},
    };
    // The program is named by its path because the working folder of these runs holds only runs/.
    const std::string program = (fs::path(TAVO_TEST_STAGE_BIN) / "tavo").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path project = work / "runs" / c.name;
        fs::create_directories(project);
        // The stream is a temporary that closes at the end of this statement, so data.txt is
        // complete on disk before the program starts.
        std::ofstream(project / "data.txt", std::ios::binary) << c.transmitter + station;
        for (const auto& [source, name] : c.files)
            fs::copy_file(fs::path(TAVO_SOURCE_DIR) / source, project / name, fs::copy_options::overwrite_existing);
        // The same project is run twice, once by a path relative to the working folder and once by
        // the path the test itself uses.
        for (const std::string& argument : {"./runs/" + c.name, project.string()}) {
            // Without this the summary of the first run would satisfy the check on the second.
            fs::remove(project / "Summary.txt");
            const testing::ProgramRun run =
                run_program("command_line_elsewhere", "--threads 2 -d " + argument + " --quiet", "", work, program);
            EXPECT_EQ(run.exit_status, 0) << run.standard_error;
            EXPECT_TRUE(fs::exists(project / "Summary.txt")) << argument;
            EXPECT_NE(read_file(project / "mean_effects_link_budget_synthesis.txt").find("ground station coordinates"),
                      std::string::npos);
        }
    }
}

// The older forms still run, each with one line on standard error that says
// how to name it now: a bare project name found under ../scenarios/ only, and
// an almanac named from the working folder rather than from the project folder.
TEST(CommandLine, TheOlderFormsRunWithANoteThatNamesTheNewForm) {
    const fs::path work = fs::path(TAVO_TEST_WORK_DIR) / "command_line_older";
    fs::remove_all(work);
    // The runs start in bin, so ../scenarios/ means the scenarios folder under work and touches no
    // staged project.
    fs::create_directories(work / "bin");
    const std::string station = fixed_point_scenario().substr(fixed_point_scenario().find("#frequency"));
    const std::string program = (fs::path(TAVO_TEST_STAGE_BIN) / "tavo").string();
    struct Case {
        std::string what, folder, almanac_name, arguments, note;
    };
    // In the first row bin holds no older_name, so the one under ../scenarios/ is run. In the
    // second the almanac's path, taken from the project folder, would lead to
    // scenarios/scenarios/older_almanac, which does not exist; taken from bin it leads to the
    // file. The third row has its folder in bin and its almanac in the project, so the expected
    // note is empty.
    const std::vector<Case> cases{
        {"a bare name under ../scenarios/", "scenarios/older_name", "almanac.txt", "-d older_name",
         "tavo: note: older_name: no folder older_name in the working folder; the project ../scenarios/older_name/ "
         "is run (as earlier versions did; -d ../scenarios/older_name/ names it)\n"},
        {"an almanac named from the working folder", "scenarios/older_almanac", "../scenarios/older_almanac/almanac.txt",
         "-d ../scenarios/older_almanac",
         "tavo: warning: ../scenarios/older_almanac/almanac.txt: not in the project folder ../scenarios/older_almanac/, "
         "taken from the working folder; move it into the project folder or name it by an absolute path\n"},
        {"the new forms", "bin/new_forms", "almanac.txt", "-d new_forms", ""},
    };
    for (const Case& c : cases) {
        const fs::path project = work / c.folder;
        fs::create_directories(project);
        std::ofstream(project / "data.txt", std::ios::binary) << "#gps\n" + c.almanac_name + "\n" + station;
        // copy_file throws when the target exists, so this relies on the folder having been
        // emptied at the start of the test.
        fs::copy_file(fs::path(TAVO_SOURCE_DIR) / "scenarios/gps/almanac.txt", project / "almanac.txt");
        const testing::ProgramRun run =
            testing::run_program_as_typed("command_line_older", c.arguments + " --quiet", "", work / "bin", program);
        EXPECT_EQ(run.exit_status, 0) << c.what << ": " << run.standard_error;
        // The 2000 almanac is old for the 2004 run: that warning is not the one looked for.
        std::string lines;
        // The remaining lines are joined again with their newlines and compared whole, so any
        // further message fails the test, also in the row that expects none.
        std::istringstream error_lines(run.standard_error);
        for (std::string line; std::getline(error_lines, line);)
            if (line.find("the almanac's reference time") == std::string::npos) lines += line + "\n";
        EXPECT_EQ(lines, c.note) << c.what;
        EXPECT_TRUE(fs::exists(project / "Summary.txt")) << c.what;
    }
}

// A program folder without the data: tavo reads them from --data-dir or
// TAVO_DATA, and without either stops before writing, naming where it looked.
TEST(CommandLine, TheDataComeFromTheOptionOrTheEnvironmentWhenTheProgramFolderHasNone) {
    const fs::path work = fs::path(TAVO_TEST_WORK_DIR) / "command_line_data";
    fs::remove_all(work);
    fs::create_directories(work / "bin");
    // The links lead to the staged folder, which the later rows name as the data folder. The first
    // row still expects no data to be found, so the search must start from the folder the program
    // is called in and not from where the link points.
    for (const char* entry : {"tavo", "libphase.so", TAVO_PHASE_SONAME})
        fs::create_symlink(fs::path(TAVO_STAGE_BIN) / entry, work / "bin" / entry);
    const fs::path project = work / "bin" / "p";
    fs::create_directories(project);
    std::ofstream(project / "data.txt", std::ios::binary) << fixed_point_scenario();
    struct Case {
        std::string environment, options;
        int exit_status;
        std::string standard_error;
    };
    // The first row also fixes the order in which the places are listed, ../share/tavo/ before ./,
    // since standard error is compared whole. The other two rows reach the same data, one by the
    // option and one by the variable, and must print no message.
    const std::vector<Case> cases{
        {"", "", 1,
         "tavo: no geophysical data (the folders CCIR/ and geophysical data/) found; looked in ../share/tavo/, ./ "
         "(give the folder with --data-dir or the TAVO_DATA environment variable)\n"},
        {"", "--data-dir " + std::string(TAVO_STAGE_BIN), 0, ""},
        {"TAVO_DATA=" + std::string(TAVO_STAGE_BIN), "", 0, ""},
    };
    for (const Case& c : cases) {
        fs::remove(project / "Summary.txt");
        // env first drops any TAVO_DATA inherited from the shell that runs the tests and then sets
        // the row's own, if it has one. Otherwise a developer's setting would make the first row
        // succeed.
        const testing::ProgramRun run = testing::run_program_as_typed(
            "command_line_data", c.options + " -d p --quiet", "", work / "bin", "env -u TAVO_DATA " + c.environment + " ./tavo");
        EXPECT_EQ(run.exit_status, c.exit_status) << c.environment << c.options << ": " << run.standard_error;
        EXPECT_EQ(run.standard_error, c.standard_error) << c.environment << c.options;
        // The summary must exist exactly when the run succeeded; the one from the row before was
        // removed above.
        EXPECT_EQ(fs::exists(project / "Summary.txt"), c.exit_status == 0) << c.environment << c.options;
    }
}

// --quiet leaves out the block of every link; the files are the same.
TEST(CommandLine, QuietLeavesOutTheLinkBlocksOnly) {
    const std::vector<std::string> files{"mean_effects_link_budget_synthesis.txt", "scintillations_synthesis.txt",
                                         "Summary.txt"};
    struct Case {
        std::string project, scenario;
        std::string block_line;  // a line of every link's or point's console block
    };
    // One row is a single link over two time steps, the other a map, since both kinds of run print
    // blocks that --quiet has to suppress.
    const std::vector<Case> cases{
        {"cl_quiet_link", fixed_point_scenario() + "#scintillations\n", "T.E.C. = "},
        {"cl_quiet_map",
         "#maps_coordinates\n3\n-10 0 0 10 0 0 3\n0 0 0 20 0 0 3\n#maps_frequency\n1575.42\n#maps_flux_number\n150\n"
         "#date\nmonday 15 3 2004 21 0 0\n",
         "T.E.C. = "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.project);
        const fs::path project = make_project(c.project, c.scenario);
        const testing::ProgramRun loud = run_program(c.project, "-d " + c.project);
        ASSERT_EQ(loud.exit_status, 0) << loud.standard_error;
        std::vector<std::string> loud_files;
        // Both runs write into the same project folder, so the contents are kept in memory before
        // the quiet run replaces them.
        for (const std::string& file : files) loud_files.push_back(read_file(project / file));
        const testing::ProgramRun quiet = run_program(c.project, "-d " + c.project + " --quiet");
        ASSERT_EQ(quiet.exit_status, 0) << quiet.standard_error;
        for (std::size_t k = 0; k < files.size(); ++k) EXPECT_EQ(read_file(project / files[k]), loud_files[k]) << files[k];
        EXPECT_NE(loud.standard_output.find(c.block_line), std::string::npos);
        EXPECT_EQ(quiet.standard_output.find(c.block_line), std::string::npos);
        EXPECT_LT(quiet.standard_output.size(), loud.standard_output.size());
        // The quiet run still prints its closing line, which may be in English or in French.
        EXPECT_TRUE(quiet.standard_output.find("end of job") != std::string::npos ||
                    quiet.standard_output.find("Fin de l'execution.") != std::string::npos);
    }
}

// -n on a project that has a data.txt asks first; only Y replaces it, and
// the old one is kept as data.txt.bak.
TEST(CommandLine, NewScenarioReplacesAnExistingOneOnlyWhenAgreed) {
    const std::string old_scenario = fixed_point_scenario();
    // The answers to the questions of -n, one per line and in the order asked. The start and end
    // times are equal, which keeps the run to one step.
    const std::string dialogue =
        "L\ngalileo\n100\nE1\n0.5\nY\nToulouse\n43 36 0 1 26 0 150.0\n10\n20\n0.122\n3\n2.5\n293.0523\n10\n0.1\n0.01\n"
        "15\n3\nY\n150\nfriday\n3 1 2020 18 0 0\nfriday\n3 1 2020 18 0 0\n0 30 0\nUT\nN\nY\n";
    struct Case {
        std::string answer;
        bool replaced;
    };
    // With the empty answer nothing precedes the dialogue, so its first line, "L", is read as the
    // reply and refuses. "yes" refuses too: only the single letter agrees, in either case.
    for (const Case& c : std::vector<Case>{{"N\n", false}, {"\n", false}, {"", false}, {"yes\n", false}, {"Y\n", true},
                                           {"y\n", true}}) {
        SCOPED_TRACE(c.answer);
        // The project is set up again for each answer, because an agreed replacement leaves a
        // different data.txt behind.
        const fs::path project = make_project("cl_replace", old_scenario);
        const testing::ProgramRun run = run_program("cl_replace", "-n cl_replace --quiet", c.answer + dialogue);
        EXPECT_NE(run.standard_output.find("data.txt already holds a scenario."), std::string::npos);
        if (c.replaced) {
            EXPECT_EQ(run.exit_status, 0) << run.standard_error;
            EXPECT_EQ(read_file(project / "data.txt.bak"), old_scenario);
            // "#galileo" comes from the second answer of the dialogue and is not in the old
            // scenario, so finding it shows that the new text was written.
            EXPECT_NE(read_file(project / "data.txt").find("#galileo"), std::string::npos);
        } else {
            // A refusal ends with status 1 and leaves the folder as it was: the same data.txt, no
            // backup and no results.
            EXPECT_EQ(run.exit_status, 1);
            EXPECT_NE(run.standard_error.find("data.txt: kept as it was (the answer was not Y); nothing was run"),
                      std::string::npos)
                << run.standard_error;
            EXPECT_EQ(read_file(project / "data.txt"), old_scenario);
            EXPECT_FALSE(fs::exists(project / "data.txt.bak"));
            EXPECT_FALSE(fs::exists(project / "Summary.txt"));
        }
    }
}

// -n --toml: the same dialogue writes scenario.toml, and its run gives the
// files of the run of the data.txt the same answers write; a later -d reads
// the scenario.toml to the same files.
TEST(CommandLine, NewScenarioAsScenarioTomlRunsAsItsDataTxtWould) {
    // Unlike the dialogue of the test before, the end is 18 30 0, which with the step 0 30 0 gives
    // two steps, 18:00 and 18:30.
    const std::string dialogue =
        "L\ngalileo\n100\nE1\n0.5\nY\nToulouse\n43 36 0 1 26 0 150.0\n10\n20\n0.122\n3\n2.5\n293.0523\n10\n0.1\n0.01\n"
        "15\n3\nY\n150\nfriday\n3 1 2020 18 0 0\nfriday\n3 1 2020 18 30 0\n0 30 0\nUT\nN\nY\n";
    fs::path project = make_project("cl_new_form", "");
    // With a data.txt present, -n would first ask whether to replace it and take the first line of
    // the dialogue as the reply.
    fs::remove(project / "data.txt");
    const testing::ProgramRun as_data = run_program("cl_new_data", "-n cl_new_form --quiet", dialogue);
    ASSERT_EQ(as_data.exit_status, 0) << as_data.standard_error;
    std::map<std::string, std::string> data_files = testing::results_without_timing(project);
    // Does two things: the count of 1 shows that the run wrote a data.txt, and the entry is taken
    // out because the other run writes its scenario under another name. What is left must be equal
    // in both.
    ASSERT_EQ(data_files.erase("data.txt"), 1u);

    // The same project name is used again on purpose, so that wherever the console or a result
    // file mentions it, the two runs agree.
    project = make_project("cl_new_form", "");
    fs::remove(project / "data.txt");
    const testing::ProgramRun as_toml = run_program("cl_new_toml", "-n cl_new_form --toml --quiet", dialogue);
    ASSERT_EQ(as_toml.exit_status, 0) << as_toml.standard_error;
    EXPECT_FALSE(fs::exists(project / "data.txt"));
    std::map<std::string, std::string> toml_files = testing::results_without_timing(project);
    ASSERT_EQ(toml_files.erase("scenario.toml"), 1u);
    EXPECT_EQ(toml_files, data_files);
    std::string expected_console = testing::console_without_timing(as_data.standard_output);
    const std::string stored = "stored in data.txt file";
    // The line that says where the scenario was stored is the one difference allowed between the
    // two consoles. If that text were missing, find would return npos and replace would throw, so
    // the test cannot pass without it.
    expected_console.replace(expected_console.find(stored), stored.size(), "stored in scenario.toml file");
    EXPECT_EQ(testing::console_without_timing(as_toml.standard_output), expected_console);

    // -d is given no --toml: it has to find scenario.toml by itself, as the folder holds no
    // data.txt.
    const testing::ProgramRun again = run_program("cl_new_toml_again", "-d cl_new_form --quiet");
    ASSERT_EQ(again.exit_status, 0) << again.standard_error;
    std::map<std::string, std::string> reread = testing::results_without_timing(project);
    // The scenario is left out here as it was from toml_files, so that only results are compared.
    reread.erase("scenario.toml");
    EXPECT_EQ(reread, toml_files);

    // A second -n --toml asks before it replaces the scenario.toml.
    const testing::ProgramRun refused = run_program("cl_new_toml_kept", "-n cl_new_form --toml --quiet", "N\n" + dialogue);
    EXPECT_EQ(refused.exit_status, 1);
    // The question must name scenario.toml and its backup, not data.txt. The match starts at the
    // project's name, so the part of the path before it is not fixed.
    EXPECT_NE(refused.standard_output.find("cl_new_form/scenario.toml already holds a scenario.\n Replace it (the old "
                                           "file is kept as scenario.toml.bak) ? (Y/N)\n"),
              std::string::npos)
        << refused.standard_output;
}

}  // namespace
}  // namespace tavo

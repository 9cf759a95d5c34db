// The lookup of the geophysical data: --data-dir, TAVO_DATA, the installed
// share/tavo, the program's own folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/text_file.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;

// Each case names a folder for the four places, in the order in which they are tried, and either
// the folder that must be chosen or the parts of the refusal.
TEST(DataFolder, TheFirstPlaceGivenOrHoldingTheDataIsUsedAndAMissingSetNamesEveryPlaceLooked) {
    // Folders with a data set (CCIR/ and geophysical data/), one with only CCIR/, one empty.
    const fs::path root = fs::path(TAVO_TEST_WORK_DIR) / "data_folder";
    // Leftovers of an earlier run could put data into "half" or "empty" and change which place is
    // chosen.
    fs::remove_all(root);
    for (const char* name : {"given", "environment", "installed", "program"}) {
        fs::create_directories(root / name / "CCIR");
        fs::create_directories(root / name / "geophysical data");
    }
    fs::create_directories(root / "half" / "CCIR");
    fs::create_directories(root / "empty");
    // An empty name stays an empty string, which means that the place was not given. Other names
    // become a full path with a closing slash, the form in which the lookup returns its folder.
    const auto at = [&](const char* name) { return name[0] ? (root / name).string() + "/" : std::string(); };
    struct Case {
        const char* given;
        const char* environment;
        const char* installed;
        const char* program;
        const char* used;                   // "" when none is
        std::vector<std::string> message;  // parts of the refusal
    };
    const std::vector<Case> cases{
        {"given", "environment", "installed", "program", "given", {}},
        {"", "environment", "installed", "program", "environment", {}},
        {"", "", "installed", "program", "installed", {}},
        {"", "", "empty", "program", "program", {}},
        {"", "", "half", "program", "program", {}},
        // A folder named is used or refused, never passed over for another.
        {"empty", "environment", "installed", "program", "", {"empty/ (--data-dir): expected the geophysical data"}},
        {"", "half", "installed", "program", "", {"half/ (TAVO_DATA): expected the geophysical data"}},
        {"", "", "empty", "half", "", {"no geophysical data", "looked in " + at("empty") + ", " + at("half"),
                                       "--data-dir", "TAVO_DATA"}},
    };
    // For example, with nothing given, no TAVO_DATA and "half" as the installed folder, CCIR/
    // alone does not make a data set, so the lookup goes on to "program".
    for (const Case& c : cases) {
        const DataSearch search{at(c.given), at(c.environment), at(c.installed), at(c.program)};
        const std::string label = std::string("given ") + c.given + ", TAVO_DATA " + c.environment + ", installed " +
                                  c.installed + ", program " + c.program;
        if (c.used[0] != '\0') {
            EXPECT_EQ(data_folder_for(search), at(c.used)) << label;
            continue;
        }
        // The failure line is reached only when a folder is returned. An exception of another type
        // than InputError is not caught here and fails the test as well.
        try {
            const std::string used = data_folder_for(search);
            ADD_FAILURE() << label << ": " << used << " used, not refused";
        } catch (const InputError& error) {
            for (const std::string& part : c.message)
                EXPECT_NE(std::string(error.what()).find(part), std::string::npos) << label << ": " << error.what();
        }
    }
}

// The expected folders are worked out from the text of the path; nothing is created under /opt for
// this test.
TEST(DataFolder, TheInstalledFolderIsShareTavoBesideTheProgramsFolder) {
    const DataSearch search = data_search_for("", "/opt/tavo/bin/");
    EXPECT_EQ(search.installed, "/opt/tavo/share/tavo/");
    EXPECT_EQ(search.program, "/opt/tavo/bin/");
    // "./" has no folder name to take off, so the way up is written as "..".
    EXPECT_EQ(data_search_for("", "./").installed, "../share/tavo/");
}

// A name with a slash already carries its folder, which is kept up to and including the last
// slash. A bare name carries none, so the folder has to come from the system.
TEST(DataFolder, AProgramStartedByItsBareNameIsInTheFolderOfItsExecutable) {
    EXPECT_EQ(running_program_folder("./tavo"), "./");
    EXPECT_EQ(running_program_folder("/opt/tavo/bin/tavo"), "/opt/tavo/bin/");
    // This test program, found as the system reports it.
    const std::string folder = running_program_folder("platform_tests");
    // This needs the test executable to be called platform_tests; renaming it means changing both
    // places here.
    EXPECT_TRUE(fs::exists(fs::path(folder) / "platform_tests")) << folder;
}

}  // namespace
}  // namespace tavo

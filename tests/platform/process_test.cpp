#include "platform/process.h"

#include <gtest/gtest.h>

#include <string>

namespace tavo {
namespace {

// The program folder that tavo and tavo-query find from their argument 0.
TEST(ProgramFolder, FromArgumentZeroAsTyped) {
    const struct {
        const char* argument0;
        const char* folder;
    } cases[] = {
        {"tavo", "./"},
        {"tavo-query", "./"},  // a bare name of any program is the working folder
        {"./tavo", "./"},
        {"build/bin/tavo", "build/bin/"},
        {"/opt/tavo/bin/tavo-query", "/opt/tavo/bin/"},
        {"..\\bin\\tavo.exe", "..\\bin\\"},
        // Up to the last "/", then up to the last "\" of that.
        {"runs/a\\b/tavo", "runs/a\\"},
        {"c:\\tavo\\bin/tavo", "c:\\tavo\\"},
    };
    for (const auto& c : cases) EXPECT_EQ(program_folder_from(c.argument0), c.folder) << c.argument0;
}

TEST(ProgramFolder, GeophysicalDataFilesInOneSpelling) {
    EXPECT_EQ(geophysical_data_file("build/bin/", "igrf"), "build/bin/geophysical data/igrf");
    EXPECT_EQ(geophysical_data_file("./   ", "cglalo_2020.dat"), "./geophysical data/cglalo_2020.dat");
}

}  // namespace
}  // namespace tavo

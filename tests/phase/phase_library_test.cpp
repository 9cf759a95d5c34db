// The shared library as the program meets it: staged beside the program and
// exporting the three operations and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::filesystem::path staged_library = std::filesystem::path(TAVO_STAGE_BIN) / "libphase.so";

// Output of a shell command, or nothing when it cannot run.
std::string command_output(const std::string& command) {
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), &pclose);
    if (!pipe) return {};
    std::string output;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe.get())) output += buffer;
    return output;
}

TEST(PhaseLibrary, IsStagedBesideTheProgram) { EXPECT_TRUE(std::filesystem::is_regular_file(staged_library)); }

TEST(PhaseLibrary, ExportsExactlyTheThreeOperations) {
    if (command_output("command -v nm").empty()) GTEST_SKIP() << "nm is not available";
    const std::string table = command_output("nm -D --defined-only '" + staged_library.string() + "'");
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < table.size()) {
        const std::size_t end = table.find('\n', start);
        const std::string line = table.substr(start, end - start);
        if (!line.empty()) names.push_back(line.substr(line.find_last_of(' ') + 1));
        start = end == std::string::npos ? table.size() : end + 1;
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"EQLAYER", "PHASE", "SOLVEPE"})) << table;
}

}  // namespace

// The shared library as the program meets it: staged beside the program and
// exporting the three operations and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <functional>
#include <limits>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "phase/phase.h"

namespace {

// TAVO_STAGE_BIN must come from the build as a string literal. This path serves only the two tests
// that look at the file itself; the calls further down reach the operations through the
// declarations in phase.h and do not open this file.
const std::filesystem::path staged_library = std::filesystem::path(TAVO_STAGE_BIN) / "libphase.so";

// Output of a shell command, or nothing when it cannot run.
std::string command_output(const std::string& command) {
    // The deleter closes the pipe on every way out, including an exception while the string grows,
    // and is not run for a null pointer. The exit status is dropped, so a command that fails
    // silently looks like one that printed nothing.
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), &pclose);
    if (!pipe) return {};
    std::string output;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe.get())) output += buffer;
    return output;
}

TEST(PhaseLibrary, IsStagedBesideTheProgram) { EXPECT_TRUE(std::filesystem::is_regular_file(staged_library)); }

TEST(PhaseLibrary, ExportsExactlyTheThreeOperations) {
    // "command -v" prints something only when the shell finds the tool, so empty output means
    // skip, not fail.
    if (command_output("command -v nm").empty()) GTEST_SKIP() << "nm is not available";
    // -D reads the dynamic symbols, which are what a program can link to, and --defined-only drops
    // those the library merely imports, which would otherwise join the list.
    const std::string table = command_output("nm -D --defined-only '" + staged_library.string() + "'");
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < table.size()) {
        // On a last line without a newline, end is npos: substr then stops at the end of the
        // table, and start must be set to its size, since npos + 1 would wrap to 0 and begin
        // again.
        const std::size_t end = table.find('\n', start);
        const std::string line = table.substr(start, end - start);
        // The name is the last column: "0000000000001139 T PHASE" gives "PHASE".
        if (!line.empty()) names.push_back(line.substr(line.find_last_of(' ') + 1));
        start = end == std::string::npos ? table.size() : end + 1;
    }
    // Sorting frees the comparison from nm's own order; the expected names are listed
    // alphabetically.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"EQLAYER", "PHASE", "SOLVEPE"})) << table;
}

// Arguments the operations cannot work with end the process with the
// operation's one-line message instead of NaN arrays.
struct Arguments {
    int n = 2;
    float local_time = 22.0f;
    float wave_number = 33.0f;
    float variance = 0.5f;
    float screen_length = 2500.0f;
    float distance = 300000.0f;
    int samples = 16;
    // Six values for each of the n = 2 points, so n, path and density have to change together;
    // path[7] is the second value of the second point.
    std::vector<double> path = std::vector<double>(12, 6.4e6);
    std::vector<float> density = std::vector<float>(2, 1e12f);
    std::vector<float> phase = std::vector<float>(16, 0.1f);
};

// The screen distance and the phase variance.
std::vector<float> call_eqlayer(Arguments a) {
    // Negative starting values make an output that was never written fail the value >= 0 check
    // below.
    float screen_distance = -1, variance = -1;
    const std::vector<float> table(2 * 36 * 89, 0.0f);
    EQLAYER(&a.n, &a.local_time, &screen_distance, &variance, a.path.data(), a.density.data(), &a.wave_number,
            table.data());
    return {screen_distance, variance};
}
std::vector<float> call_phase(Arguments a) {
    // PHASE is passed no length, so the buffer must hold the whole 16384-sample screen.
    std::vector<float> screen(16384);
    const int32_t seed = 0;  // the fixed screen
    PHASE(screen.data(), &a.variance, &seed, " ", 1);
    return screen;
}
std::vector<std::complex<float>> call_solvepe(Arguments a) {
    const auto count = static_cast<std::size_t>(a.samples);
    std::vector<float> x(count), frequencies(count);
    std::vector<std::complex<float>> field(count);
    // With the default 16 samples this changes nothing, so a spoiled sample survives; a larger
    // count is filled up with 0.1.
    a.phase.resize(count, 0.1f);
    SOLVEPE(x.data(), frequencies.data(), a.phase.data(), &a.screen_length, &a.distance,
            reinterpret_cast<float*>(field.data()), &a.samples, &a.wave_number);
    return field;
}

TEST(PhaseLibrary, UnusableArgumentsStopWithTheOperationsMessage) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case {
        std::string name;
        // The call is deferred so that it runs inside EXPECT_DEATH, in a child process whose end
        // leaves the test running.
        std::function<void()> call;
        std::string message;
    };
    // Each lambda builds its own Arguments, so a spoiled value cannot reach the next case. The
    // message is searched for as a pattern within the error output, so a fragment is enough; the
    // full prefix is checked once per operation.
    const std::vector<Case> cases{
        {"eqlayer zero wave number", [] { Arguments a; a.wave_number = 0; call_eqlayer(a); },
         "phase library: EQLAYER: the wave number is zero, negative or not finite"},
        {"eqlayer infinite wave number", [&] { Arguments a; a.wave_number = infinity; call_eqlayer(a); },
         "EQLAYER: the wave number is zero"},
        {"eqlayer local time NaN", [&] { Arguments a; a.local_time = nan; call_eqlayer(a); },
         "EQLAYER: the local time is not within 0 to 24 h"},
        {"eqlayer path NaN", [&] { Arguments a; a.path[7] = nan; call_eqlayer(a); },
         "EQLAYER: a path coordinate is not finite"},
        {"eqlayer density infinite", [&] { Arguments a; a.density[1] = infinity; call_eqlayer(a); },
         "EQLAYER: an electron density is not finite"},
        {"phase negative variance", [] { Arguments a; a.variance = -1; call_phase(a); },
         "phase library: PHASE: the phase variance is negative or not finite"},
        {"phase NaN variance", [&] { Arguments a; a.variance = nan; call_phase(a); }, "PHASE: the phase variance"},
        {"solvepe zero screen", [] { Arguments a; a.screen_length = 0; call_solvepe(a); },
         "phase library: SOLVEPE: the screen length is zero, negative or not finite"},
        {"solvepe zero wave number", [] { Arguments a; a.wave_number = 0; call_solvepe(a); },
         "SOLVEPE: the wave number is zero, negative or not finite"},
        {"solvepe negative distance", [] { Arguments a; a.distance = -1; call_solvepe(a); },
         "SOLVEPE: the distance is negative or not finite"},
        {"solvepe NaN sample", [&] { Arguments a; a.phase[3] = nan; call_solvepe(a); },
         "SOLVEPE: a phase sample is not finite"},
    };
    for (const Case& c : cases) EXPECT_DEATH(c.call(), c.message) << c.name;
}

// The fixtures of the cases above, unchanged, give finite results: each case
// stops for the one argument it spoils.
TEST(PhaseLibrary, TheUnspoiledArgumentsGiveFiniteResults) {
    for (const float value : call_eqlayer({})) EXPECT_TRUE(std::isfinite(value) && value >= 0) << value;
    const std::vector<float> screen = call_phase({});
    double variance = 0;
    // Mean square about zero, summed in double. The bound of 0.05 is far below the requested 0.5:
    // it only shows that the screen is not flat.
    for (const float sample : screen) variance += static_cast<double>(sample) * sample / screen.size();
    EXPECT_GT(variance, 0.05);
    // The default phase is 0.1 at every sample, so the wave leaves the screen with one common
    // phase and stays at unit amplitude; a varying screen would develop amplitude changes over
    // this distance.
    for (const std::complex<float> sample : call_solvepe({}))
        EXPECT_NEAR(std::abs(sample), 1.0f, 1e-3f);  // a pure phase screen keeps the amplitude
}

}  // namespace

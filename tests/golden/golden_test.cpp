// Every shipped project of scenarios/ is run and its result files are compared
// with the outputs kept under tests/golden/PROJECT/, which were checked by hand
// (tests/golden/NOTES.md). What a run writes is first put in the form kept
// there, under test-work/golden/PROJECT/ (regenerate.cmake copies it from there
// for review):
// - every text file the run writes (synthesis and track files, history.txt,
//   Summary.txt, the map tables, results.csv), byte for byte, except the CPU
//   times of the run log in history.txt, masked by masked_run_log();
// - maps.nc as maps.nc.values: its dimensions, variables, attributes and values
//   read through netCDF-C, compared as numbers within number_tolerance;
// - the VRML scenes as scenes.digest: size, line count and a 64-bit FNV-1a
//   digest of each (they are too large to keep; their content is checked by
//   the map scene tests);
// - not the PNG pictures (their tests check them), the lock file or the
//   project's own inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/staged_program.h"

#if TAVO_TEST_NETCDF
#include <netcdf.h>
#endif

namespace tavo {
namespace {

namespace fs = std::filesystem;

const fs::path golden_root = fs::path(TAVO_SOURCE_DIR) / "tests" / "golden";
const fs::path written_root = fs::path(TAVO_TEST_WORK_DIR) / "golden";
// A program folder of the golden runs' own (links to the staged programs and
// data), whose ../scenarios/NAME is where the shipped data.txt files look for
// their almanacs: the other tests' runs of the same projects never share it.
const fs::path golden_stage = fs::path(TAVO_TEST_WORK_DIR) / "golden-stage";

// Two numbers of maps.nc.values agree when |a - b| <= number_tolerance * max(|a|, |b|):
// about 8 units in the last place of a 32-bit float, far below any change of a model
// and above any difference a reader's conversion to decimal could make.
constexpr double number_tolerance = 1e-6;

// Masking rule of the run log: a CPU-time line ends with its share of the total,
// "(  0.26%)"; its first 37 columns (5 blanks and the 32-column stage label) are kept
// and the duration and share after them, which differ from run to run and machine to
// machine, are replaced by "<CPU time>". Every other line is kept as it is.
std::string masked_run_log(const std::string& text) {
    std::string masked;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.ends_with("%)") && line.size() > 37) line = line.substr(0, 37) + "<CPU time>";
        masked += line + "\n";
    }
    return masked;
}

std::string fnv1a_digest(const std::string& bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string number_text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

#if TAVO_TEST_NETCDF
// maps.nc in text: the dimensions, then every variable with its type, dimensions and
// attributes and its values (one line per run of the last dimension), then the global
// attributes. Numbers at 9 significant digits, which give every 32-bit value back.
std::string netcdf_values(const fs::path& path, std::string& failure) {
    int id = -1;
    if (nc_open(path.c_str(), NC_NOWRITE, &id) != NC_NOERR) {
        failure = "netCDF-C cannot open " + path.string();
        return {};
    }
    std::ostringstream text;
    const auto attributes = [&](int variable, const std::string& owner) {
        int count = 0;
        nc_inq_varnatts(id, variable, &count);
        for (int a = 0; a < count; ++a) {
            char name[NC_MAX_NAME + 1] = {};
            nc_inq_attname(id, variable, a, name);
            nc_type type = 0;
            size_t length = 0;
            nc_inq_att(id, variable, name, &type, &length);
            text << "attribute " << owner << " " << name;
            if (type == NC_CHAR) {
                std::string value(length, '\0');
                nc_get_att_text(id, variable, name, value.data());
                text << " \"" << value << "\"";
            } else {
                std::vector<double> values(length);
                nc_get_att_double(id, variable, name, values.data());
                for (const double value : values) text << " " << number_text(value);
            }
            text << "\n";
        }
    };
    int dimension_count = 0, variable_count = 0;
    nc_inq_ndims(id, &dimension_count);
    nc_inq_nvars(id, &variable_count);
    std::vector<size_t> lengths(dimension_count);
    for (int d = 0; d < dimension_count; ++d) {
        char name[NC_MAX_NAME + 1] = {};
        nc_inq_dim(id, d, name, &lengths[d]);
        text << "dimension " << name << " " << lengths[d] << "\n";
    }
    for (int v = 0; v < variable_count; ++v) {
        char name[NC_MAX_NAME + 1] = {};
        nc_type type = 0;
        int dimensions = 0;
        int dimension_ids[NC_MAX_VAR_DIMS] = {};
        nc_inq_var(id, v, name, &type, &dimensions, dimension_ids, nullptr);
        char type_name[NC_MAX_NAME + 1] = {};
        nc_inq_type(id, type, type_name, nullptr);
        text << "variable " << name << " " << type_name << " (";
        size_t size = 1, row = 1;
        for (int d = 0; d < dimensions; ++d) {
            char dimension[NC_MAX_NAME + 1] = {};
            nc_inq_dimname(id, dimension_ids[d], dimension);
            text << (d ? ", " : "") << dimension;
            size *= lengths[dimension_ids[d]];
            row = lengths[dimension_ids[d]];
        }
        text << ")\n";
        attributes(v, name);
        std::vector<double> values(size);
        if (size > 0 && nc_get_var_double(id, v, values.data()) != NC_NOERR)
            failure = "cannot read variable " + std::string(name);
        for (size_t i = 0; i < size; ++i)
            text << (i % row ? " " : "") << number_text(values[i]) << ((i + 1) % row ? "" : "\n");
    }
    attributes(NC_GLOBAL, "global");
    nc_close(id);
    return text.str();
}
#endif

// Lines split at "\n", a carriage return kept in its line, so that the
// comparison is byte for byte; a last empty item when the text ends a line.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

// A line as a reader sees it: non-printing bytes as \r, \xNN.
std::string shown(const std::string& line) {
    std::string text;
    for (const unsigned char c : line) {
        if (c == '\r') text += "\\r";
        else if (c < 0x20 || c >= 0x7f) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", c);
            text += code;
        } else text += static_cast<char>(c);
    }
    return "\"" + text + "\"";
}

bool same_number_line(const std::string& expected, const std::string& got) {
    std::istringstream left(expected), right(got);
    std::string a, b;
    while (true) {
        const bool more_a = static_cast<bool>(left >> a), more_b = static_cast<bool>(right >> b);
        if (more_a != more_b) return false;
        if (!more_a) return true;
        if (a == b) continue;
        char *end_a = nullptr, *end_b = nullptr;
        const double x = std::strtod(a.c_str(), &end_a), y = std::strtod(b.c_str(), &end_b);
        if (*end_a != '\0' || *end_b != '\0' || end_a == a.c_str() || end_b == b.c_str()) return false;
        if (std::isnan(x) && std::isnan(y)) continue;
        if (!(std::fabs(x - y) <= number_tolerance * std::max(std::fabs(x), std::fabs(y)))) return false;
    }
}

// The first line where `got` differs from `expected`, as a message; empty when they agree.
std::string first_difference(const std::string& expected, const std::string& got, bool as_numbers) {
    if (!as_numbers && expected == got) return {};
    const std::vector<std::string> want = split_lines(expected), have = split_lines(got);
    for (size_t i = 0; i < std::max(want.size(), have.size()); ++i) {
        const bool in_want = i < want.size(), in_have = i < have.size();
        if (in_want && in_have &&
            (as_numbers ? same_number_line(want[i], have[i]) : want[i] == have[i]))
            continue;
        return "first difference at line " + std::to_string(i + 1) + "\n  expected: " +
               (in_want ? shown(want[i]) : "(end of file)") + "\n  got:      " +
               (in_have ? shown(have[i]) : "(end of file)");
    }
    return as_numbers ? std::string() : "the files differ in bytes the lines do not show";
}

std::set<std::string> file_names(const fs::path& folder) {
    std::set<std::string> names;
    if (fs::exists(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file()) names.insert(entry.path().filename().string());
    return names;
}

// The run's results in the form kept under tests/golden/PROJECT, into `kept`.
void keep_results(const fs::path& project, const std::set<std::string>& inputs, const fs::path& kept,
                  std::string& failure) {
    fs::remove_all(kept);
    fs::create_directories(kept);
    std::string scenes;
    for (const std::string& name : file_names(project)) {
        const fs::path file = project / name;
        if (inputs.contains(name) || name == "tavo.lock" || file.extension() == ".png" || file.extension() == ".pdf" ||
            file.extension() == ".svg")
            continue;
        const std::string bytes = testing::read_file(file);
        if (file.extension() == ".wrl") {
            const size_t lines = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
            scenes += name + " " + std::to_string(bytes.size()) + " bytes " + std::to_string(lines) +
                      " lines fnv1a64 " + fnv1a_digest(bytes) + "\n";
        } else if (name == "maps.nc") {
#if TAVO_TEST_NETCDF
            std::ofstream(kept / "maps.nc.values", std::ios::binary) << netcdf_values(file, failure);
#endif
        } else {
            std::ofstream(kept / name, std::ios::binary) << (name == "history.txt" ? masked_run_log(bytes) : bytes);
        }
    }
    if (!scenes.empty()) std::ofstream(kept / "scenes.digest", std::ios::binary) << scenes;
}

class GoldenOutputs : public ::testing::TestWithParam<const char*> {};

TEST_P(GoldenOutputs, SameAsTheCheckedFiles) {
    const std::string name = GetParam();
    const fs::path shipped = fs::path(TAVO_SOURCE_DIR) / "scenarios" / name;
    const fs::path project = golden_stage / "scenarios" / name;
    fs::remove_all(project);
    fs::create_directories(project.parent_path());
    fs::copy(shipped, project, fs::copy_options::recursive);
    const std::set<std::string> inputs = file_names(shipped);

    const testing::ProgramRun run =
        testing::run_program("golden_" + name, "-d " + name + " --threads 3", "", golden_stage / "bin");
    ASSERT_EQ(run.exit_status, 0) << name << ": the run failed\n" << run.standard_error;

    const fs::path kept = written_root / name;
    std::string failure;
    keep_results(project, inputs, kept, failure);
    EXPECT_TRUE(failure.empty()) << name << ": " << failure;

    const fs::path golden = golden_root / name;
    std::set<std::string> expected = file_names(golden);
    const std::set<std::string> got = file_names(kept);
#if !TAVO_TEST_NETCDF
    // A test built without netCDF-C cannot read maps.nc: its values are not compared.
    expected.erase("maps.nc.values");
#endif
    ASSERT_FALSE(expected.empty()) << name << ": no golden files under tests/golden/" << name;
    for (const std::string& file : expected)
        if (!got.contains(file)) ADD_FAILURE() << name << ": the run did not write " << file;
    for (const std::string& file : got)
        if (!expected.contains(file))
            ADD_FAILURE() << name << ": the run wrote " << file << ", which has no golden (see tests/golden/README.md)";
    for (const std::string& file : expected) {
        if (!got.contains(file)) continue;
        const std::string difference = first_difference(testing::read_file(golden / file),
                                                        testing::read_file(kept / file), file == "maps.nc.values");
        EXPECT_TRUE(difference.empty()) << name << ": " << file << " differs from tests/golden/" << name << "/"
                                        << file << ": " << difference;
    }
}

INSTANTIATE_TEST_SUITE_P(ShippedProjects, GoldenOutputs,
                         ::testing::Values("demo", "fixed_point", "galileo", "glonass", "gps", "tec_map",
                                           "trajectory", "world_map"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The masking rule and the comparison, on small texts whose answer is known.
TEST(GoldenComparison, MasksOnlyTheCpuTimesAndNamesTheFirstDifferingLine) {
    const std::string log = "Statistics...\n"
                            "     Post-traitement :                                  2.19 s        ( 99.74%)\n"
                            "end of job\n";
    const std::string label = std::string(5, ' ') + "Post-traitement :" + std::string(15, ' ');
    EXPECT_EQ(masked_run_log(log), "Statistics...\n" + label + "<CPU time>\nend of job\n");
    EXPECT_EQ(first_difference("a\nb\r\nc\n", "a\nb\r\nc\n", false), "");
    EXPECT_EQ(first_difference("a\nb\r\nc\n", "a\nb\nc\n", false),
              "first difference at line 2\n  expected: \"b\\r\"\n  got:      \"b\"");
    EXPECT_EQ(first_difference("a\n", "a\nb\n", false),
              "first difference at line 2\n  expected: \"\"\n  got:      \"b\"");
    EXPECT_EQ(first_difference("x 1.5 2\n", "x 1.5000001 2\n", true), "");
    EXPECT_NE(first_difference("x 1.5 2\n", "x 1.5001 2\n", true), "");
    EXPECT_NE(first_difference("x 0\n", "x 1e-30\n", true), "");
    EXPECT_NE(first_difference("x 1\n", "y 1\n", true), "");
    EXPECT_NE(first_difference("x 1\n", "x 1 1\n", true), "");
}

}  // namespace
}  // namespace tavo

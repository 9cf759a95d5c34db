// Runs the staged tavo-query and splits what it prints: a header line that
// names the columns, then a line of numbers.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace tavo::testing {

struct QueryRun {
    int status = -1;
    std::vector<std::string> lines;  // standard output, line by line

    std::string header() const { return lines.empty() ? std::string() : lines[0]; }
    // The numbers of the line after the header (none without one).
    std::vector<double> values() const {
        std::vector<double> numbers;
        if (lines.size() < 2) return numbers;
        std::istringstream words(lines[1]);
        for (double value; words >> value;) numbers.push_back(value);
        return numbers;
    }
};

// `tavo-query arguments`, standard error discarded.
inline QueryRun run_query(const std::string& arguments) {
    const std::string command = "\"" TAVO_STAGE_BIN "/tavo-query\" " + arguments + " 2>/dev/null";
    QueryRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) run.lines.push_back(line);
    return run;
}

}  // namespace tavo::testing

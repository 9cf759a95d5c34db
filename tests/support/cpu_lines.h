// The CPU-time lines that end a run log, read back: each stage's seconds
// ("1 h,  2 mn,  5.50 s" counted out) and percentage, then the total.
#pragma once

#include <sys/resource.h>

#include <map>
#include <regex>
#include <string>

namespace tavo::testing {

struct CpuLine {
    double seconds = 0;
    double percent = 0;
};

// The lines by label ("Lecture des fichiers d'entree", "Calcul scintillations",
// "Post-traitement", "Total"); none when the log has none.
inline std::map<std::string, CpuLine> cpu_lines(const std::string& log) {
    static const std::regex line(
        R"(\n {5}(Lecture des fichiers d'entree|Calcul scintillations|Post-traitement|Total) :[ ]+)"
        R"((?:(\d+) h, +)?(?:(\d+) mn, +)?([0-9.]+) s +\( *([0-9.]+)%\))");
    std::map<std::string, CpuLine> lines;
    for (std::sregex_iterator match(log.begin(), log.end(), line), end; match != end; ++match) {
        const auto& m = *match;
        const double hours = m[2].matched ? std::stod(m[2]) : 0, minutes = m[3].matched ? std::stod(m[3]) : 0;
        lines[m[1]] = {3600 * hours + 60 * minutes + std::stod(m[4]), std::stod(m[5])};
    }
    return lines;
}

// CPU seconds (user and system) of the children waited for so far.
inline double children_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace tavo::testing

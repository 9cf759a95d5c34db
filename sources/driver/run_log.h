// The run log: lines that go to the console and to history.txt, and the
// breakdown of the run's CPU time printed at its end.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/text_file.h"

namespace tavo {

// Writes each log line to the console and to the history file.
class RunLog {
public:
    // Both outputs must stay open for the life of the log.
    RunLog(TextOutput& console, TextOutput& history);

    // Writes `text` without its trailing blanks, as one line to the console
    // (left open when `keep_console_line_open`) and as one line to history.txt.
    void write_log_line(std::string_view text, bool to_console = true, bool to_history = true,
                        bool keep_console_line_open = false);

private:
    TextOutput& console_;
    TextOutput& history_;
};

// Process CPU times (seconds) recorded at the moments of a run; instant i of
// the run is element i-1, an instant never recorded stays 0.
using CpuInstants = std::array<float, 9>;

// A non-negative duration (seconds) as a 30-character text: "5.50 s",
// "2 mn,  5.50 s" or "1 h,  2 mn,  5.50 s", right-aligned in fixed columns.
std::string format_duration(float seconds);

// Records the instants of a run's three stages after its start
// (instants[0]): reading its inputs, up to `inputs_read`; its scintillation
// step, `scintillation_seconds` of CPU time summed over the threads that ran
// it; and the rest up to `end` (tracing, mean effects, the result files),
// which the log counts as post-processing. The stages add up to the run's
// CPU time from its start to `end`.
void record_run_stages(CpuInstants& instants, float inputs_read, float scintillation_seconds, float end);

// Writes the CPU time of the stages between consecutive instants (input,
// scintillations, post-processing) and the total to the log; nothing when
// `compute` is false or when the total is 0.
void print_timing_statistics(const CpuInstants& instants, bool compute, RunLog& log);

}  // namespace tavo

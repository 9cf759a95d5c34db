// The results summary: averages of the records of the whole run, read back
// from the track files (constellation) or the synthesis files (trajectory).
#pragma once

#include <string>
#include <vector>

#include "driver/link_records.h"
#include "platform/text_file.h"

namespace tavo {

// A synthesis file to read back, with the records it received.
struct SynthesisReadBack {
    std::string path;
    const WrittenRecords* written = nullptr;
};

struct SummaryRun {
    bool constellation_run = false;
    bool trajectory_run = false;
    std::vector<int> prns;  // the satellite list, in list order
    int link_count = 0;     // links of a trajectory
};

// Writes the averages to the summary file. A field that overflowed its
// columns when it was written is replaced by the value written into it.
void write_results_summary(const SummaryRun& run, TrackFiles& tracks, const SynthesisReadBack& mean_effects,
                           const SynthesisReadBack& scintillations, TextOutput& summary);

}  // namespace tavo

// The results summary: averages of the records of the whole run, per
// satellite over its track files (constellation) or over the synthesis files
// (trajectory).
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "driver/link_records.h"
#include "link/carrier_combinations.h"
#include "platform/text_file.h"
#include "scenario/scenario.h"

namespace tavo {

// Add a record just written (its lines, with or without the PRN column) to
// the sums of its file, as the record reads back from its columns: a field
// that overflowed them counts with the value written into it. Sums kept as
// the records are written make the summary the same as reading the files
// back, without holding the records.
void add_mean_effects_record(const std::vector<std::string>& record, bool constellation, const MeanEffects& written,
                             RecordSums& sums);
void add_scintillation_record(const std::vector<std::string>& record, bool constellation,
                              const ScintillationEffects& written, RecordSums& sums);

// The sums of the records of each track file, by (station, PRN, frequency).
using TrackSums = std::map<std::tuple<int, int, float>, RecordSums>;

struct SummaryRun {
    TransmitterKind transmitter = TransmitterKind::none;
    std::vector<int> prns;  // the satellite list, in list order
    std::vector<std::string> labels;  // of a run of orbit files: the satellites' names, beside prns
};

// Writes the averages to the summary file: per PRN over the sums of its track
// files, or, for a trajectory, over the sums of the synthesis files.
void write_results_summary(const SummaryRun& run, const TrackSums& tracks, const RecordSums& synthesis,
                           TextOutput& summary);

// The combinations of a pair of carriers over the links in view, and the
// slant TEC of the pair's first carrier on the same links.
struct CarrierPairSums {
    int count = 0;
    double geometry_free_tec_units = 0;
    double slant_tec_units = 0;
    double ionosphere_free_residual_m = 0;
    double largest_residual_m = 0;  // the residual of the largest size, with its sign

    void add(const CarrierCombination& combination, float slant_tec_units);
};
// Each pair ("L1_L2") in the order of their first link.
using CarrierPairTable = std::vector<std::pair<std::string, CarrierPairSums>>;

// The lines of the pairs of carriers, after the averages of a run of several
// carriers: the means of each pair's combinations over its links.
void write_carrier_pairs_summary(const CarrierPairTable& pairs, TextOutput& summary);

}  // namespace tavo

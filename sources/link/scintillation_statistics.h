// The scintillation statistics of a run: percentiles of S4 and sigma-phi,
// the fractions of time S4 stood above 0.3, 0.5 and 0.7, and the intervals of
// loss of lock, for all satellites and per satellite, over the whole run and
// binned by elevation (10 degrees) and by the station's local time (1 hour).
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

namespace tavo {

// One link with scintillation results, in the order of the run. A quiet
// record (no irregularity layer, S4 0) is a measurement of no scintillation.
struct ScintillationSample {
    int track = 0;          // the satellite (or transmitter) and station the link belongs to
    std::string satellite;  // its name in the statistics ("PRN 4", "G05", "transmitter")
    int step = 0;           // time step of the run (1, 2, ...)
    float elevation_deg = 0;
    float local_time_hours = 0;
    float s4 = 0;
    float sigma_phi_rad = 0;
    float loss_of_lock_probability = 0;
};

inline constexpr std::array<int, 3> statistics_percentiles{50, 90, 99};
inline constexpr std::array<float, 3> s4_thresholds{0.3f, 0.5f, 0.7f};
// A link counts as lost when its loop is more likely lost than held; that
// includes every deep-fading link, whose probability is 1.
inline constexpr float loss_of_lock_threshold = 0.5f;

// The nearest-rank percentile: the smallest value with at least p % of the
// values at or below it (sorted x, x[ceil(p n / 100) - 1]); 0 without values.
float nearest_rank_percentile(std::vector<float> values, int percent);

enum class StatisticsBinning { whole_run, elevation, local_time };

// The statistics of one group of links.
struct StatisticsCell {
    int records = 0;
    std::array<float, 3> s4_percentiles{};         // of statistics_percentiles
    std::array<float, 3> sigma_phi_percentiles{};  // (rad)
    std::array<double, 3> s4_fraction_above{};      // of s4_thresholds, strictly above
    int loss_of_lock_records = 0;
    // The intervals that begin in the group (a run of consecutive time steps
    // of one track all lost), as their numbers of time steps.
    std::vector<int> loss_of_lock_intervals;
};

struct StatisticsRow {
    std::string satellite;  // "all" or the sample's satellite
    StatisticsBinning binning = StatisticsBinning::whole_run;
    int bin_low = 0;   // degrees or hours (a binned row)
    int bin_high = 0;
    StatisticsCell cell;
};

// The rows of all satellites, then of each track in increasing order: each
// the whole run, then its elevation bins and its local-time
// bins that hold records (a bin includes its low edge; 90 degrees falls in
// the last).
std::vector<StatisticsRow> scintillation_statistics(std::span<const ScintillationSample> samples);

// statistics.csv of the rows, durations in hours at `time_step_hours` per step.
std::string statistics_csv(std::span<const StatisticsRow> rows, float time_step_hours);

}  // namespace tavo

/*
 * Groups a run's samples into cells by satellite, elevation and local time, and writes the
 * resulting rows as CSV. Intervals of loss of lock are found once over the full sample list and
 * keyed by the index of their first sample. The cells then pick samples through a predicate while
 * scanning that same list, so the indices stay valid in every group. Filtering the samples into a
 * new list before cell_of would break that link.
 */
#include "link/scintillation_statistics.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numeric>

#include "platform/interchange_text.h"

namespace tavo {

namespace {

// The clamp puts 90 degrees, whose quotient is 9, into the last bin 80 to 90, and a negative
// elevation into the first.
int elevation_bin(float elevation_deg) {
    return std::clamp(static_cast<int>(std::floor(elevation_deg / 10.0f)), 0, 8);
}

// An hour of exactly 24 goes to the bin 23 to 24 and does not wrap to hour 0.
int local_time_bin(float local_time_hours) {
    return std::clamp(static_cast<int>(std::floor(local_time_hours)), 0, 23);
}

// Where each interval of loss of lock begins (index of its first sample) and
// how many time steps it lasts: consecutive steps of a track, all lost.
std::map<std::size_t, int> loss_of_lock_intervals(std::span<const ScintillationSample> samples) {
    struct Open {
        std::size_t first = 0;
        int last_step = 0;
    };
    std::map<int, Open> open;  // by track
    std::map<std::size_t, int> intervals;
    for (std::size_t n = 0; n < samples.size(); ++n) {
        const ScintillationSample& sample = samples[n];
        const bool lost = sample.loss_of_lock_probability >= loss_of_lock_threshold;
        const auto current = open.find(sample.track);
        // Closing comes before opening: a lost sample after a gap erases the old interval here and
        // starts a new one below.
        if (current != open.end() && (!lost || sample.step != current->second.last_step + 1)) open.erase(current);
        if (!lost) continue;
        // try_emplace leaves an interval that is still open untouched, so its first index stays
        // the key under which the steps are counted.
        const auto [interval, opened] = open.try_emplace(sample.track, Open{n, sample.step});
        interval->second.last_step = sample.step;
        ++intervals[interval->second.first];
    }
    return intervals;
}

// An interval belongs to the cell holding its first sample and keeps its full length there. A loss
// of two steps at 19 and 21 degrees counts as one interval of 2 in the bin 10 to 20, while each of
// the two bins gets one lost record. Interval steps and lost records of a bin can therefore
// differ.
StatisticsCell cell_of(std::span<const ScintillationSample> samples, const std::map<std::size_t, int>& intervals,
                       const std::function<bool(const ScintillationSample&)>& member) {
    StatisticsCell cell;
    std::vector<float> s4, sigma_phi;
    std::array<int, 3> above{};
    for (std::size_t n = 0; n < samples.size(); ++n) {
        const ScintillationSample& sample = samples[n];
        if (!member(sample)) continue;
        s4.push_back(sample.s4);
        sigma_phi.push_back(sample.sigma_phi_rad);
        // The comparison is strict, so an S4 equal to the threshold is not above it; the
        // loss-of-lock test below does include its threshold.
        for (std::size_t t = 0; t < s4_thresholds.size(); ++t) above[t] += sample.s4 > s4_thresholds[t] ? 1 : 0;
        if (sample.loss_of_lock_probability >= loss_of_lock_threshold) ++cell.loss_of_lock_records;
        if (const auto interval = intervals.find(n); interval != intervals.end())
            cell.loss_of_lock_intervals.push_back(interval->second);
    }
    cell.records = static_cast<int>(s4.size());
    for (std::size_t p = 0; p < statistics_percentiles.size(); ++p) {
        cell.s4_percentiles[p] = nearest_rank_percentile(s4, statistics_percentiles[p]);
        cell.sigma_phi_percentiles[p] = nearest_rank_percentile(sigma_phi, statistics_percentiles[p]);
    }
    // Guards the division for a cell without records, where the percentiles are 0 as well.
    for (std::size_t t = 0; t < s4_thresholds.size(); ++t)
        cell.s4_fraction_above[t] = cell.records > 0 ? static_cast<double>(above[t]) / cell.records : 0.0;
    return cell;
}

// The whole-run row is added whatever it holds, while a bin without records gets no row. Each bin
// narrows the caller's predicate, so the same code serves all satellites and a single track.
void add_rows(std::span<const ScintillationSample> samples, const std::map<std::size_t, int>& intervals,
              const std::string& satellite, const std::function<bool(const ScintillationSample&)>& member,
              std::vector<StatisticsRow>& rows) {
    rows.push_back({satellite, StatisticsBinning::whole_run, 0, 0, cell_of(samples, intervals, member)});
    for (int bin = 0; bin < 9; ++bin) {
        StatisticsCell cell = cell_of(samples, intervals, [&](const ScintillationSample& s) {
            return member(s) && elevation_bin(s.elevation_deg) == bin;
        });
        if (cell.records > 0) rows.push_back({satellite, StatisticsBinning::elevation, 10 * bin, 10 * bin + 10, std::move(cell)});
    }
    for (int bin = 0; bin < 24; ++bin) {
        StatisticsCell cell = cell_of(samples, intervals, [&](const ScintillationSample& s) {
            return member(s) && local_time_bin(s.local_time_hours) == bin;
        });
        if (cell.records > 0) rows.push_back({satellite, StatisticsBinning::local_time, bin, bin + 1, std::move(cell)});
    }
}

std::string_view binning_name(StatisticsBinning binning) {
    switch (binning) {
    case StatisticsBinning::elevation: return "elevation_deg";
    case StatisticsBinning::local_time: return "local_time_h";
    case StatisticsBinning::whole_run: break;
    }
    return "run";
}

}  // namespace

// Takes its values by copy, since sorting must not disturb the caller's order. Adding 99 before
// dividing rounds the rank up: 50 % of 5 values is 349 / 100, the 3rd, and 99 % of 10 is the 10th.
// The clamp makes 0 % the smallest value.
float nearest_rank_percentile(std::vector<float> values, int percent) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // In integers, so that 90 % of 10 values is exactly the 9th.
    const std::size_t rank = (static_cast<std::size_t>(percent) * values.size() + 99) / 100;
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

std::vector<StatisticsRow> scintillation_statistics(std::span<const ScintillationSample> samples) {
    std::vector<StatisticsRow> rows;
    if (samples.empty()) return rows;
    const std::map<std::size_t, int> intervals = loss_of_lock_intervals(samples);
    add_rows(samples, intervals, "all", [](const ScintillationSample&) { return true; }, rows);
    // The ordered map gives the tracks in increasing number, and try_emplace keeps the name of a
    // track's first sample.
    std::map<int, std::string> tracks;
    for (const ScintillationSample& sample : samples) tracks.try_emplace(sample.track, sample.satellite);
    for (const auto& [number, satellite] : tracks) {
        const int track = number;  // a structured binding, which not every compiler lets a lambda capture
        add_rows(samples, intervals, satellite, [track](const ScintillationSample& s) { return s.track == track; }, rows);
    }
    return rows;
}

// The header and the fields are built separately and must keep the same order and number, 19
// columns at present. A new column has to be added at the same place in both.
std::string statistics_csv(std::span<const StatisticsRow> rows, float time_step_hours) {
    std::vector<std::string> header{"satellite", "binning", "bin_low", "bin_high", "records"};
    for (const int p : statistics_percentiles) header.push_back("s4_p" + std::to_string(p));
    for (const int p : statistics_percentiles) header.push_back("sigma_phi_p" + std::to_string(p) + "_rad");
    // The thresholds are spelled out because std::to_string would write 0.300000; they must be
    // changed together with s4_thresholds.
    for (const char* threshold : {"0.3", "0.5", "0.7"}) header.push_back(std::string("s4_above_") + threshold);
    for (const char* name : {"loss_of_lock_records", "loss_of_lock_intervals", "loss_of_lock_mean_h",
                             "loss_of_lock_longest_h", "loss_of_lock_total_h"})
        header.push_back(name);
    std::string text = csv_record(header);
    for (const StatisticsRow& row : rows) {
        const StatisticsCell& c = row.cell;
        // A whole-run row leaves its bin edges blank, so it cannot be taken for a bin from 0 to 0.
        const bool binned = row.binning != StatisticsBinning::whole_run;
        std::vector<std::string> fields{row.satellite, std::string(binning_name(row.binning)),
                                        binned ? std::to_string(row.bin_low) : "",
                                        binned ? std::to_string(row.bin_high) : "", std::to_string(c.records)};
        for (const float value : c.s4_percentiles) fields.push_back(shortest_text(value));
        for (const float value : c.sigma_phi_percentiles) fields.push_back(shortest_text(value));
        for (const double fraction : c.s4_fraction_above) fields.push_back(shortest_text(fraction));
        // Durations are counted in steps and converted at the end. Intervals of 2 and 1 steps at
        // 0.25 h give a mean of 0.375 h, a longest of 0.5 h and a total of 0.75 h. Without
        // intervals all three are 0.
        const int steps = std::accumulate(c.loss_of_lock_intervals.begin(), c.loss_of_lock_intervals.end(), 0);
        const int longest = c.loss_of_lock_intervals.empty()
                                ? 0
                                : *std::max_element(c.loss_of_lock_intervals.begin(), c.loss_of_lock_intervals.end());
        const double step_hours = static_cast<double>(time_step_hours);
        const std::size_t count = c.loss_of_lock_intervals.size();
        fields.push_back(std::to_string(c.loss_of_lock_records));
        fields.push_back(std::to_string(count));
        fields.push_back(shortest_text(count > 0 ? steps * step_hours / static_cast<double>(count) : 0.0));
        fields.push_back(shortest_text(longest * step_hours));
        fields.push_back(shortest_text(steps * step_hours));
        text += csv_record(fields);
    }
    return text;
}

}  // namespace tavo

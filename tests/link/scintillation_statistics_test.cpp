// The statistics of a run's scintillation records: the percentile method, the
// bins, the fractions above the thresholds and the intervals of loss of lock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/scintillation_statistics.h"

namespace tavo {
namespace {

// The rank is the share of the count rounded up, with no interpolation: 90 percent of eleven
// values is 9.9, so the tenth sorted value (9 in 0..10) is returned, while 90 percent of ten is
// exactly the ninth.
TEST(NearestRankPercentile, IsTheSmallestValueWithAtLeastThatShareAtOrBelowIt) {
    struct Case {
        const char* name;
        std::vector<float> values;
        int percent;
        float expected;
    };
    // Several lists are unsorted or descending, so the function has to order the values itself.
    // The empty list fixes the result for no data at 0.
    const std::vector<Case> cases{
        {"median of an odd count", {5, 1, 3}, 50, 3},
        {"median of an even count is the lower middle", {4, 1, 3, 2}, 50, 2},
        {"90th of ten values is the ninth", {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 90, 9},
        {"99th of ten values is the largest", {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 99, 10},
        {"90th of eleven values is the tenth", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 90, 9},
        {"one value is every percentile", {0.25f}, 99, 0.25f},
        {"quiet zeros count as values", {0, 0, 0, 0.8f}, 50, 0},
        {"no values give 0", {}, 50, 0},
    };
    // Exact equality suits floats here because the result is one of the inputs, or 0, and never a
    // computed mean.
    for (const Case& c : cases) EXPECT_EQ(nearest_rank_percentile(c.values, c.percent), c.expected) << c.name;
}

// Sigma-phi is set to half of S4, so its expected percentiles follow from those of S4. The
// satellite name comes from the track number, and a loss of 0 keeps the record in lock.
ScintillationSample sample(int track, int step, float elevation, float local_time, float s4, float loss = 0) {
    return {track, "sat " + std::to_string(track), step, elevation, local_time, s4, s4 / 2, loss};
}

// The returned pointer refers into rows and is valid only while that vector lives unchanged. For
// whole_run the bin_low argument is ignored, as such a row has no bin edges to match.
const StatisticsRow* find_row(const std::vector<StatisticsRow>& rows, const std::string& satellite,
                              StatisticsBinning binning, int bin_low = 0) {
    for (const StatisticsRow& row : rows)
        if (row.satellite == satellite && row.binning == binning && (binning == StatisticsBinning::whole_run || row.bin_low == bin_low))
            return &row;
    return nullptr;
}

TEST(ScintillationStatistics, BinsTakeTheirLowEdgeAndNinetyDegreesFallsInTheLast) {
    // The values sit on or just beside bin edges: 10 and 19.99 share one elevation bin, 90 would
    // open a bin of its own if the last were not closed, and local time 0.0 is the first hour's
    // low edge.
    const std::vector<ScintillationSample> samples{sample(1, 1, 10.0f, 19.0f, 0.1f), sample(1, 2, 19.99f, 19.5f, 0.2f),
                                                   sample(1, 3, 90.0f, 23.99f, 0.3f), sample(2, 1, 85.0f, 0.0f, 0.4f)};
    const std::vector<StatisticsRow> rows = scintillation_statistics(samples);
    const StatisticsRow* ten = find_row(rows, "all", StatisticsBinning::elevation, 10);
    ASSERT_NE(ten, nullptr);
    EXPECT_EQ(ten->bin_high, 20);
    EXPECT_EQ(ten->cell.records, 2) << "10 and 19.99 degrees";
    const StatisticsRow* eighty = find_row(rows, "all", StatisticsBinning::elevation, 80);
    ASSERT_NE(eighty, nullptr);
    EXPECT_EQ(eighty->cell.records, 2) << "85 and 90 degrees";
    EXPECT_EQ(find_row(rows, "all", StatisticsBinning::elevation, 90), nullptr) << "no bin beyond the zenith";
    EXPECT_EQ(find_row(rows, "all", StatisticsBinning::elevation, 0), nullptr) << "empty bins are left out";
    ASSERT_NE(find_row(rows, "all", StatisticsBinning::local_time, 19), nullptr);
    EXPECT_EQ(find_row(rows, "all", StatisticsBinning::local_time, 19)->cell.records, 2);
    EXPECT_EQ(find_row(rows, "all", StatisticsBinning::local_time, 23)->cell.records, 1);
    EXPECT_EQ(find_row(rows, "all", StatisticsBinning::local_time, 0)->cell.records, 1);
    EXPECT_EQ(find_row(rows, "sat 2", StatisticsBinning::whole_run)->cell.records, 1);
    // The rows over all satellites come first; the next test relies on this when it takes front()
    // as the overall cell.
    EXPECT_EQ(rows.front().satellite, "all");
}

TEST(ScintillationStatistics, FractionsCountTheRecordsStrictlyAboveEachThreshold) {
    // Three records lie exactly on a threshold and must not count. As a double, 0.3f is slightly
    // above 0.3, so comparing in double precision would count it and give 5/8 instead of 4/8.
    const std::vector<ScintillationSample> samples{sample(1, 1, 30, 20, 0.0f), sample(1, 2, 30, 20, 0.3f),
                                                   sample(1, 3, 30, 20, 0.31f), sample(1, 4, 30, 20, 0.5f),
                                                   sample(1, 5, 30, 20, 0.7f), sample(1, 6, 30, 20, 0.95f),
                                                   sample(1, 7, 30, 20, 0.0f), sample(1, 8, 30, 20, 0.0f)};
    const StatisticsCell all = scintillation_statistics(samples).front().cell;
    EXPECT_EQ(all.records, 8);
    EXPECT_DOUBLE_EQ(all.s4_fraction_above[0], 4.0 / 8) << "0.31, 0.5, 0.7 and 0.95 above 0.3";
    EXPECT_DOUBLE_EQ(all.s4_fraction_above[1], 2.0 / 8) << "0.7 and 0.95 above 0.5";
    EXPECT_DOUBLE_EQ(all.s4_fraction_above[2], 1.0 / 8) << "0.95 above 0.7";
    EXPECT_EQ(all.s4_percentiles[0], 0.3f) << "4th of 8 sorted: 0 0 0 0.3 ...";
    // Index 2 is the 99th percentile: 7.92 of 8 rounds up to the eighth value, S4 0.95, whose half
    // is 0.475.
    EXPECT_EQ(all.sigma_phi_percentiles[2], 0.475f);
}

TEST(ScintillationStatistics, LossOfLockIntervalsAreConsecutiveStepsOfOneTrack) {
    // Track 1: lost at steps 2-4, held at 5, lost at 6, not seen at 7, lost at 8.
    // Track 2, interleaved: lost at steps 3-4. 0.5 is lost, just below it is not.
    const std::vector<ScintillationSample> samples{
        sample(1, 1, 40, 20, 0.2f, 0.49f), sample(1, 2, 40, 20, 0.8f, 1), sample(1, 3, 40, 20, 0.8f, 0.5f),
        sample(2, 3, 12, 20, 0.8f, 1),     sample(1, 4, 40, 21, 0.8f, 1), sample(2, 4, 12, 20, 0.8f, 1),
        sample(1, 5, 40, 21, 0.4f, 0.1f),  sample(1, 6, 40, 21, 0.8f, 1), sample(1, 8, 40, 21, 0.8f, 1)};
    const std::vector<StatisticsRow> rows = scintillation_statistics(samples);
    const StatisticsCell& all = find_row(rows, "all", StatisticsBinning::whole_run)->cell;
    // Track 1 is lost at steps 2, 3, 4, 6 and 8, track 2 at 3 and 4: seven records.
    EXPECT_EQ(all.loss_of_lock_records, 7);
    // Lengths are in steps, longest first. Steps 6 and 8 stay separate because a missing step
    // breaks an interval just as a held one does.
    EXPECT_EQ(all.loss_of_lock_intervals, (std::vector<int>{3, 2, 1, 1}));
    EXPECT_EQ(find_row(rows, "sat 1", StatisticsBinning::whole_run)->cell.loss_of_lock_intervals,
              (std::vector<int>{3, 1, 1}));
    // An interval is counted in the bin of its first link: track 1's first
    // begins at 20 h and runs on into 21 h.
    EXPECT_EQ(find_row(rows, "all", StatisticsBinning::local_time, 20)->cell.loss_of_lock_intervals,
              (std::vector<int>{3, 2}));
    EXPECT_EQ(find_row(rows, "all", StatisticsBinning::local_time, 21)->cell.loss_of_lock_intervals,
              (std::vector<int>{1, 1}));
    // Records are binned by their own hour, intervals by their start: step 4 counts here although
    // its interval belongs to 20 h, so three records stand beside intervals totalling two steps.
    EXPECT_EQ(find_row(rows, "all", StatisticsBinning::local_time, 21)->cell.loss_of_lock_records, 3);

    // Intervals are held in steps; the step length of 0.25 h passed here turns them into hours.
    const std::string csv = statistics_csv(rows, 0.25f);
    const std::string header = csv.substr(0, csv.find("\r\n"));
    EXPECT_EQ(header,
              "satellite,binning,bin_low,bin_high,records,s4_p50,s4_p90,s4_p99,sigma_phi_p50_rad,sigma_phi_p90_rad,"
              "sigma_phi_p99_rad,s4_above_0.3,s4_above_0.5,s4_above_0.7,loss_of_lock_records,loss_of_lock_intervals,"
              "loss_of_lock_mean_h,loss_of_lock_longest_h,loss_of_lock_total_h");
    const std::size_t first_row = csv.find("\r\n") + 2;
    const std::string all_row = csv.substr(first_row, csv.find("\r\n", first_row) - first_row);
    // 4 intervals of 7 steps of a quarter hour: mean 0.4375 h, longest 0.75 h, 1.75 h in all.
    EXPECT_EQ(all_row.substr(all_row.size() - 21), ",7,4,0.4375,0.75,1.75") << all_row;
    // A whole-run row leaves both bin edges empty, hence the three commas in a row before the 9
    // records.
    EXPECT_EQ(all_row.substr(0, 14), "all,run,,,9,0.") << all_row;
}

// Without records even the overall row is absent, so front() may be taken only when there was at
// least one sample.
TEST(ScintillationStatistics, NoRecordsNoRows) {
    EXPECT_TRUE(scintillation_statistics({}).empty());
}

}  // namespace
}  // namespace tavo

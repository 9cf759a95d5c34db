/*
 * Checks parallel_for_in_order, which computes indices on several threads and hands each to a
 * consuming callback in ascending order. The tests cover the order itself, the overlap of
 * consuming with computing, and an exception thrown from either callback. The callbacks share
 * plain vectors without locks, relying on one computation per index and on consuming calls that do
 * not overlap.
 */
#include "platform/parallel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace tavo {
namespace {

// Made by the factory lambda and passed to the computing callback by reference; the unlocked
// increment needs a Worker that no two threads use at once.
struct Worker {
    int computed = 0;
};

TEST(ParallelForInOrder, ConsumesEveryIndexInOrderOnceComputed) {
    for (const int threads : {1, 2, 4, 8}) {
        for (const int count : {0, 1, 5, 200}) {
            // No square is -1, so an index consumed before its computation shows up. The vector
            // has its full size beforehand, so threads write separate elements and nothing
            // reallocates.
            std::vector<int> values(static_cast<std::size_t>(count), -1);
            std::vector<int> consumed;
            parallel_for_in_order<Worker>(
                count, threads, [] { return Worker(); },
                [&](int index, Worker& worker) {
                    ++worker.computed;
                    values[static_cast<std::size_t>(index)] = index * index;
                },
                [&](int index) {
                    EXPECT_EQ(values[static_cast<std::size_t>(index)], index * index) << threads << " " << index;
                    consumed.push_back(index);
                });
            std::vector<int> expected(static_cast<std::size_t>(count));
            std::iota(expected.begin(), expected.end(), 0);
            EXPECT_EQ(consumed, expected) << threads << " threads, " << count << " indices";
        }
    }
}

TEST(ParallelForInOrder, TheFirstIndicesAreConsumedWhileTheLastIsComputed) {
    // The last computation waits until index 0 has been consumed: it would
    // wait in vain if consuming began only after every computation.
    std::mutex mutex;
    std::condition_variable changed;
    bool first_consumed = false, seen_while_computing = false;
    const int count = 6;
    parallel_for_in_order<Worker>(
        count, 2, [] { return Worker(); },
        [&](int index, Worker&) {
            if (index != count - 1) return;
            std::unique_lock lock(mutex);
            seen_while_computing =
                changed.wait_for(lock, std::chrono::seconds(30), [&] { return first_consumed; });
        },
        [&](int index) {
            if (index != 0) return;
            const std::lock_guard lock(mutex);
            first_consumed = true;
            changed.notify_all();
        });
    EXPECT_TRUE(seen_while_computing);
}

TEST(ParallelForInOrder, AFailureStopsTheConsumingBeforeTheFailedIndex) {
    for (const int threads : {1, 4}) {
        std::vector<int> consumed;
        EXPECT_THROW(parallel_for_in_order<Worker>(
                         40, threads, [] { return Worker(); },
                         [&](int index, Worker&) {
                             if (index == 7) throw std::runtime_error("index 7");
                         },
                         [&](int index) { consumed.push_back(index); }),
                     std::runtime_error)
            << threads;
        // With four threads, how far consuming got before the failure depends on timing; one
        // thread must have consumed exactly 0 to 6.
        ASSERT_LE(consumed.size(), 7u) << threads;
        for (std::size_t k = 0; k < consumed.size(); ++k) EXPECT_EQ(consumed[k], static_cast<int>(k)) << threads;
        if (threads == 1) {
            EXPECT_EQ(consumed.size(), 7u);
        }

        consumed.clear();
        EXPECT_THROW(parallel_for_in_order<Worker>(
                         40, threads, [] { return Worker(); }, [](int, Worker&) {},
                         [&](int index) {
                             if (index == 3) throw std::runtime_error("cannot write");
                             consumed.push_back(index);
                         }),
                     std::runtime_error)
            << threads;
        // Exact for both thread counts, since consuming runs in order and index 3 throws before it
        // is appended.
        EXPECT_EQ(consumed, (std::vector<int>{0, 1, 2})) << threads;
    }
}

}  // namespace
}  // namespace tavo

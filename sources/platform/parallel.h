// Independent computations spread over threads, each thread with its own
// worker state, results kept in the order of their indices.
#pragma once

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

namespace tavo {

// Number of threads a run uses when it is not told: every core of the machine.
inline int default_thread_count() { return std::max(1u, std::thread::hardware_concurrency()); }

// Calls compute(index, worker) for every index in [0, count), spread over
// `threads` threads; `worker` is the state of the calling thread (one per
// thread, made by make_worker on that thread). `done` is called after each
// index, from the thread that computed it, with the number done so far.
// The first exception thrown by a computation is rethrown once all threads
// have stopped; the remaining indices are then left undone.
template <class Worker, class MakeWorker, class Compute>
void parallel_for(int count, int threads, MakeWorker make_worker, Compute compute,
                  const std::function<void(int)>& done = {}) {
    std::atomic<int> next{0};
    std::atomic<int> finished{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::atomic_flag failure_taken = ATOMIC_FLAG_INIT;
    const auto work = [&] {
        try {
            Worker worker = make_worker();
            for (int index = next++; index < count && !failed; index = next++) {
                compute(index, worker);
                const int so_far = ++finished;
                if (done) done(so_far);
            }
        } catch (...) {
            if (!failure_taken.test_and_set()) failure = std::current_exception();
            failed = true;
        }
    };
    const int used = std::clamp(threads, 1, std::max(count, 1));
    if (used == 1) {
        work();
    } else {
        std::vector<std::jthread> pool;
        pool.reserve(static_cast<std::size_t>(used));
        for (int t = 0; t < used; ++t) pool.emplace_back(work);
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace tavo

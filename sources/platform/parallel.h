// Independent computations spread over threads, each thread with its own
// worker state, results kept in the order of their indices.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tavo {

// Number of threads a run uses when it is not told: every core of the machine.
inline int default_thread_count() { return std::max(1u, std::thread::hardware_concurrency()); }

// Worker states kept from one parallel_for to the next: thread t of every
// call uses slot t, made by make_worker on that thread at its first use.
template <class Worker>
using WorkerSlots = std::vector<std::unique_ptr<Worker>>;

// Calls compute(index, worker) for every index in [0, count), spread over
// `threads` threads; `worker` is the state of the calling thread (one per
// thread, from `slots`). `done` is called after each index, from the thread
// that computed it, with the number done so far. The first exception thrown
// by a computation is rethrown once all threads have stopped; the remaining
// indices are then left undone.
template <class Worker, class MakeWorker, class Compute>
void parallel_for(WorkerSlots<Worker>& slots, int count, int threads, MakeWorker make_worker, Compute compute,
                  const std::function<void(int)>& done = {}) {
    std::atomic<int> next{0};
    std::atomic<int> finished{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::atomic_flag failure_taken = ATOMIC_FLAG_INIT;
    const int used = std::clamp(threads, 1, std::max(count, 1));
    if (slots.size() < static_cast<std::size_t>(used)) slots.resize(static_cast<std::size_t>(used));
    const auto work = [&](std::size_t thread) {
        try {
            if (!slots[thread]) slots[thread] = std::unique_ptr<Worker>(new Worker(make_worker()));
            Worker& worker = *slots[thread];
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
    if (used == 1) {
        work(0);
    } else {
        std::vector<std::jthread> pool;
        pool.reserve(static_cast<std::size_t>(used));
        for (int t = 0; t < used; ++t) pool.emplace_back(work, static_cast<std::size_t>(t));
    }
    if (failure) std::rethrow_exception(failure);
}

// The same with worker states made for this call only.
template <class Worker, class MakeWorker, class Compute>
void parallel_for(int count, int threads, MakeWorker make_worker, Compute compute,
                  const std::function<void(int)>& done = {}) {
    WorkerSlots<Worker> slots;
    parallel_for<Worker>(slots, count, threads, make_worker, compute, done);
}

// As parallel_for, and consume(index) is called on the calling thread for
// every index in increasing order as soon as that index and every one before
// it are computed, while the later ones are still being computed: output in
// order off the critical path. With one thread each index is computed, then
// consumed, in turn. An exception from a computation or from consume stops
// the computing, and the first one is rethrown once every thread has
// stopped; indices after the first that failed are not consumed.
template <class Worker, class MakeWorker, class Compute, class Consume>
void parallel_for_in_order(int count, int threads, MakeWorker make_worker, Compute compute, Consume consume,
                           const std::function<void(int)>& done = {}) {
    if (std::clamp(threads, 1, std::max(count, 1)) == 1) {
        if (count <= 0) return;
        Worker worker = make_worker();
        for (int index = 0; index < count; ++index) {
            compute(index, worker);
            if (done) done(index + 1);
            consume(index);
        }
        return;
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<char> computed(static_cast<std::size_t>(count), 0);
    bool computing_over = false;
    std::atomic<bool> stop{false};
    std::exception_ptr compute_failure;
    {
        std::jthread computing([&] {
            try {
                parallel_for<Worker>(
                    count, threads, make_worker,
                    [&](int index, Worker& worker) {
                        if (stop) return;
                        compute(index, worker);
                        const std::lock_guard lock(mutex);
                        computed[static_cast<std::size_t>(index)] = 1;
                        changed.notify_all();
                    },
                    done);
            } catch (...) {
                compute_failure = std::current_exception();
            }
            const std::lock_guard lock(mutex);
            computing_over = true;
            changed.notify_all();
        });
        try {
            for (int index = 0; index < count; ++index) {
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return computed[static_cast<std::size_t>(index)] || computing_over; });
                    if (!computed[static_cast<std::size_t>(index)]) break;
                }
                consume(index);
            }
        } catch (...) {
            stop = true;
            throw;  // the computing thread is joined as the exception leaves this block
        }
    }
    if (compute_failure) std::rethrow_exception(compute_failure);
}

}  // namespace tavo

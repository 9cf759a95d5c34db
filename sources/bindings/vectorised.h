// numpy arguments broadcast against each other, and the elements of a
// vectorised call spread over the program's threads with the GIL released.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/parallel.h"

namespace tavo::bindings {

namespace py = pybind11;

using DoubleArray = py::array_t<double, py::array::forcecast>;
// Arrays read element by element in memory order.
using ContiguousArray = py::array_t<double, py::array::c_style | py::array::forcecast>;
using ContiguousIntArray = py::array_t<int, py::array::c_style | py::array::forcecast>;

// N arrays of any shapes that broadcast together, read as doubles.
template <std::size_t N>
class Broadcast {
public:
    // Must be built holding the GIL; raises ValueError for shapes that do not broadcast.
    explicit Broadcast(const std::array<DoubleArray, N>& inputs) : inputs_(inputs) {
        py::ssize_t dimensions = 0;
        for (const DoubleArray& input : inputs_) dimensions = std::max(dimensions, input.ndim());
        shape_.assign(static_cast<std::size_t>(dimensions), 1);
        for (const DoubleArray& input : inputs_)
            for (py::ssize_t d = 0; d < input.ndim(); ++d) {
                py::ssize_t& size = shape_[static_cast<std::size_t>(dimensions - input.ndim() + d)];
                const py::ssize_t extent = input.shape(d);
                if (extent != size && extent != 1 && size != 1)
                    throw std::invalid_argument("the arguments' shapes do not broadcast together");
                if (size == 1) size = extent;
            }
        for (std::size_t k = 0; k < N; ++k) {
            const DoubleArray& input = inputs_[k];
            data_[k] = reinterpret_cast<const char*>(input.data());
            strides_[k].assign(static_cast<std::size_t>(dimensions), 0);
            for (py::ssize_t d = 0; d < input.ndim(); ++d)
                if (input.shape(d) != 1)
                    strides_[k][static_cast<std::size_t>(dimensions - input.ndim() + d)] = input.strides(d);
        }
        size_ = 1;
        for (const py::ssize_t extent : shape_) size_ *= extent;
    }

    const std::vector<py::ssize_t>& shape() const { return shape_; }
    py::ssize_t size() const { return size_; }

    // The values of the N arguments at element `flat` of the result (C order).
    std::array<double, N> at(py::ssize_t flat) const {
        std::array<py::ssize_t, N> offsets{};
        for (std::size_t d = shape_.size(); d-- > 0;) {
            const py::ssize_t index = flat % shape_[d];
            flat /= shape_[d];
            for (std::size_t k = 0; k < N; ++k) offsets[k] += index * strides_[k][d];
        }
        std::array<double, N> values;
        for (std::size_t k = 0; k < N; ++k) values[k] = *reinterpret_cast<const double*>(data_[k] + offsets[k]);
        return values;
    }

    // A new array of the broadcast shape.
    template <class T = double>
    py::array_t<T> make_result() const {
        return py::array_t<T>(shape_);
    }

private:
    std::array<DoubleArray, N> inputs_;  // keeps the converted arguments alive
    std::array<const char*, N> data_{};
    std::array<std::vector<py::ssize_t>, N> strides_;  // bytes; 0 along broadcast axes
    std::vector<py::ssize_t> shape_;
    py::ssize_t size_ = 0;
};

// Elements per task: large enough that a thread's models are built once for
// many of them, small enough to spread a large array over every thread.
inline constexpr py::ssize_t elements_per_task = 4096;

// The number of threads a call asks for: every core when none.
inline int thread_count(std::optional<int> threads) {
    // Asked once: the count of cores costs microseconds, more than a scalar call.
    static const int every_core = default_thread_count();
    if (!threads) return every_core;
    if (*threads < 1) throw std::invalid_argument("threads must be a whole number from 1");
    return *threads;
}

// Calls compute(first, end, worker) over [0, size) in tasks of
// elements_per_task, on up to `threads` threads (one worker each, made by
// make_worker), without the GIL. Python objects must not be touched inside.
template <class Worker, class MakeWorker, class Compute>
void for_elements(py::ssize_t size, int threads, MakeWorker make_worker, Compute compute) {
    const int tasks = static_cast<int>((size + elements_per_task - 1) / elements_per_task);
    py::gil_scoped_release release;
    parallel_for<Worker>(tasks, threads, make_worker, [&](int task, Worker& worker) {
        const py::ssize_t first = task * elements_per_task;
        compute(first, std::min(size, first + elements_per_task), worker);
    });
}

// As for_elements, with the workers kept in `slots` from one call to the
// next (a model built once serves every later call). `mutex` guards them; it
// is taken once the GIL is released, so that a call waiting for another
// thread's does not hold the interpreter.
template <class Worker, class MakeWorker, class Compute>
void for_elements_kept(WorkerSlots<Worker>& slots, std::mutex& mutex, py::ssize_t size, int threads,
                       MakeWorker make_worker, Compute compute) {
    const int tasks = static_cast<int>((size + elements_per_task - 1) / elements_per_task);
    py::gil_scoped_release release;
    const std::lock_guard lock(mutex);
    parallel_for<Worker>(slots, tasks, threads, make_worker, [&](int task, Worker& worker) {
        const py::ssize_t first = task * elements_per_task;
        compute(first, std::min(size, first + elements_per_task), worker);
    });
}

// The program folder as the models expect it: ending with a separator.
inline std::string folder_text(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace tavo::bindings

// The processes of a job that share the work of a run: one process when the
// program runs alone, the ranks of an MPI job under mpirun or srun.
//
// The work of a run is a range of items (map points, links); each process
// computes its share of the range, and the leader (rank 0) gathers the
// results in rank order, which is the order of the items, and writes every
// file. The job is stopped as a whole when any process fails, so that no
// process waits for one that has gone.
#pragma once

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tavo {

// Items [begin, end) of a range.
struct IndexRange {
    int begin = 0;
    int end = 0;
    int size() const { return end - begin; }
};

// The share of process `rank` of `size` in [0, count): consecutive blocks in
// rank order, the first count % size processes one item more.
IndexRange share_of(int count, int rank, int size);

class ProcessGroup {
public:
    // A group of this process alone.
    ProcessGroup() = default;

    int rank() const { return rank_; }
    int size() const { return size_; }
    bool leader() const { return rank_ == 0; }
    // Whether this process is the leader of the whole job, whose terminal
    // shows the progress of a run.
    bool job_leader() const { return job_leader_; }

    IndexRange share(int count) const { return share_of(count, rank_, size_); }

    // The processes of this group with the same colour, ranked as here.
    // Every process of the group calls it.
    ProcessGroup split(int colour) const;

    // On the leader, the bytes of every process in rank order; elsewhere
    // nothing. Every process of the group calls it.
    std::vector<std::string> gather(std::string_view bytes) const;

    // The leader's bytes, on every process of the group.
    std::string broadcast(std::string_view bytes) const;

    struct Communicator;

private:
    ProcessGroup(std::shared_ptr<const Communicator> communicator, int rank, int size, bool job_leader)
        : communicator_(std::move(communicator)), rank_(rank), size_(size), job_leader_(job_leader) {}
    friend class DistributedRuntime;

    std::shared_ptr<const Communicator> communicator_;
    int rank_ = 0;
    int size_ = 1;
    bool job_leader_ = true;
};

// The items of every process of `group` on its leader, in rank order, from
// the share `mine` of each (plain values of fixed size); nothing elsewhere.
template <class Item>
std::vector<Item> gather_in_rank_order(const ProcessGroup& group, const std::vector<Item>& mine) {
    static_assert(std::is_trivially_copyable_v<Item>);
    const std::vector<std::string> parts = group.gather(
        std::string_view(reinterpret_cast<const char*>(mine.data()), mine.size() * sizeof(Item)));
    std::vector<Item> all;
    for (const std::string& part : parts) {
        const std::size_t first = all.size();
        all.resize(first + part.size() / sizeof(Item));
        std::memcpy(all.data() + first, part.data(), part.size());
    }
    return all;
}

// Raised together on every process of a group whose processes do not hold
// the same input. The leader's message says what differs and where; the
// others' is empty, so that the job says it once.
class ProcessesDisagree : public std::runtime_error {
public:
    ProcessesDisagree(const std::string& message, int group_size)
        : std::runtime_error(message), group_size_(group_size) {}
    // The processes that raised it together: the whole job, or a part of it
    // that the others would wait for.
    int group_size() const { return group_size_; }

private:
    int group_size_;
};

// The processes of `group` must compute on the same input (a scenario and its
// files, a campaign): each gives its own `bytes`, and when any differs from
// the leader's every process raises ProcessesDisagree, `what` naming the
// input in the message. Every process of the group calls it.
void require_same_input(const ProcessGroup& group, std::string_view bytes, std::string_view what);

// Starts and ends MPI for the program when it was started by an MPI launcher
// (mpirun, srun); otherwise the program runs as one process, without MPI.
class DistributedRuntime {
public:
    DistributedRuntime(int& argc, char**& argv);
    ~DistributedRuntime();
    DistributedRuntime(const DistributedRuntime&) = delete;
    DistributedRuntime& operator=(const DistributedRuntime&) = delete;

    // Every process of the job.
    const ProcessGroup& world() const { return world_; }

    // Stops every process of the job with `status` (a process that returns
    // alone would leave the others waiting).
    [[noreturn]] void abort(int status) const;

    // Whether the program was built with MPI.
    static bool built_with_mpi();

private:
    bool started_ = false;
    ProcessGroup world_;
};

}  // namespace tavo

// A job of MPI processes. Only the thread that started MPI calls it; the
// threads of a process compute without it.
#include <mpi.h>

#include <cstdlib>

#include "platform/distributed.h"

namespace tavo {

// Holds an MPI communicator shared by copies of a group; copying it is barred so that a handle is
// freed once.
struct ProcessGroup::Communicator {
    MPI_Comm handle = MPI_COMM_NULL;
    bool owned = false;  // made by a split, freed with the last group that holds it

    Communicator(MPI_Comm communicator, bool made_here) : handle(communicator), owned(made_here) {}
    ~Communicator() {
        int finalized = 0;
        MPI_Finalized(&finalized);
        // MPI_COMM_WORLD is never owned, as it must not be freed. A group may also outlive the
        // runtime, and freeing a communicator after MPI_Finalize is an error.
        if (owned && !finalized) MPI_Comm_free(&handle);
    }
    Communicator(const Communicator&) = delete;
    Communicator& operator=(const Communicator&) = delete;
};

namespace {

// Started by a launcher: Open MPI's mpirun, or a PMI / PMIx launcher such as srun.
bool started_by_launcher() {
    // Only the presence of a variable counts, not its value.
    for (const char* variable : {"OMPI_COMM_WORLD_SIZE", "PMIX_RANK", "PMI_RANK", "PMI_SIZE"})
        if (std::getenv(variable)) return true;
    return false;
}

}  // namespace

ProcessGroup ProcessGroup::split(int colour) const {
    // Without a communicator the group is this process alone, so any colour gives the same group.
    if (!communicator_) return *this;
    MPI_Comm part = MPI_COMM_NULL;
    // Passing rank_ as the key keeps the present order within each part.
    MPI_Comm_split(communicator_->handle, colour, rank_, &part);
    int rank = 0, size = 1;
    MPI_Comm_rank(part, &rank);
    MPI_Comm_size(part, &size);
    // The job leader flag is inherited: with four processes split into two pairs, process 2 leads
    // its pair but not the job.
    return ProcessGroup(std::make_shared<const Communicator>(part, true), rank, size, job_leader_);
}

std::vector<std::string> ProcessGroup::gather(std::string_view bytes) const {
    if (!communicator_) return {std::string(bytes)};
    const MPI_Comm handle = communicator_->handle;
    int length = static_cast<int>(bytes.size());
    // Empty off the leader, so the loops below do nothing there and an empty list is returned.
    std::vector<int> lengths(leader() ? static_cast<std::size_t>(size_) : 0);
    // The lengths go first, since the leader needs them to size the buffer and place each part.
    // Lengths 3, 0 and 2 give offsets 0, 3 and 3.
    MPI_Gather(&length, 1, MPI_INT, lengths.data(), 1, MPI_INT, 0, handle);
    std::vector<int> offsets(lengths.size());
    std::string all;
    for (std::size_t k = 0; k < lengths.size(); ++k) {
        offsets[k] = static_cast<int>(all.size());
        all.resize(all.size() + static_cast<std::size_t>(lengths[k]));
    }
    // MPI reads the receive arguments only on the root, so the empty arrays elsewhere are fine.
    MPI_Gatherv(bytes.data(), length, MPI_CHAR, all.data(), lengths.data(), offsets.data(), MPI_CHAR, 0, handle);
    std::vector<std::string> parts;
    for (std::size_t k = 0; k < lengths.size(); ++k)
        parts.push_back(all.substr(static_cast<std::size_t>(offsets[k]), static_cast<std::size_t>(lengths[k])));
    return parts;
}

std::string ProcessGroup::broadcast(std::string_view bytes) const {
    if (!communicator_) return std::string(bytes);
    const MPI_Comm handle = communicator_->handle;
    int length = static_cast<int>(bytes.size());
    MPI_Bcast(&length, 1, MPI_INT, 0, handle);
    // Off the leader the buffer takes the length just received, whatever bytes the caller passed.
    std::string received = leader() ? std::string(bytes) : std::string(static_cast<std::size_t>(length), '\0');
    MPI_Bcast(received.data(), length, MPI_CHAR, 0, handle);
    return received;
}

DistributedRuntime::DistributedRuntime(int& argc, char**& argv) {
    // MPI stays unstarted in a plain run, and world_ remains the default group of one.
    if (!started_by_launcher()) return;
    int provided = 0;
    MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
    started_ = true;
    int rank = 0, size = 1;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    world_ = ProcessGroup(std::make_shared<const ProcessGroup::Communicator>(MPI_COMM_WORLD, false), rank, size,
                          rank == 0);
}

DistributedRuntime::~DistributedRuntime() {
    if (!started_) return;
    // Drops the runtime's hold on the communicator while MPI is still running.
    world_ = ProcessGroup();
    MPI_Finalize();
}

void DistributedRuntime::abort(int status) const {
    // MPI_Abort may be called only after MPI has started; a lone process just exits.
    if (started_) MPI_Abort(MPI_COMM_WORLD, status);
    std::exit(status);
}

bool DistributedRuntime::built_with_mpi() { return true; }

}  // namespace tavo

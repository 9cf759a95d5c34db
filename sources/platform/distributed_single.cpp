// A job of one process: the program built without MPI.
#include <cstdlib>

#include "platform/distributed.h"

namespace tavo {

// Completes the nested type; no object of it is made here, as groups hold a null pointer.
struct ProcessGroup::Communicator {};

ProcessGroup ProcessGroup::split(int) const { return *this; }

// The only process is also the leader, so it gets its own bytes as the single part.
std::vector<std::string> ProcessGroup::gather(std::string_view bytes) const { return {std::string(bytes)}; }

std::string ProcessGroup::broadcast(std::string_view bytes) const { return std::string(bytes); }

DistributedRuntime::DistributedRuntime(int&, char**&) {}

DistributedRuntime::~DistributedRuntime() = default;

void DistributedRuntime::abort(int status) const { std::exit(status); }

bool DistributedRuntime::built_with_mpi() { return false; }

}  // namespace tavo

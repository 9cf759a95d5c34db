/*
 * Splits a range of items among processes and checks that they all read the same input. The check
 * gathers digests on the leader, which alone compares them, then broadcasts the verdict so that
 * all processes throw or none does.
 */
#include "platform/distributed.h"

#include <algorithm>
#include <cstdint>

namespace tavo {

IndexRange share_of(int count, int rank, int size) {
    if (count <= 0 || size <= 0) return {};
    const int base = count / size;
    const int extra = count % size;
    // Ten items on four processes give [0, 3), [3, 6), [6, 8) and [8, 10); min counts the longer
    // blocks that lie before this rank.
    const int begin = rank * base + std::min(rank, extra);
    return {begin, begin + base + (rank < extra ? 1 : 0)};
}

namespace {

// 64-bit FNV-1a: the processes compare a digest rather than whole files.
std::string digest_of(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    // The length is part of the digest, so inputs of different length never match.
    return std::to_string(hash) + ":" + std::to_string(bytes.size());
}

}  // namespace

void require_same_input(const ProcessGroup& group, std::string_view bytes, std::string_view what) {
    if (group.size() == 1) return;
    const std::vector<std::string> digests = group.gather(digest_of(bytes));
    std::string message;
    if (group.leader()) {
        std::string differing;
        for (std::size_t rank = 1; rank < digests.size(); ++rank)
            if (digests[rank] != digests[0]) differing += (differing.empty() ? "" : ", ") + std::to_string(rank);
        if (!differing.empty())
            message = "the processes of the job do not read the same " + std::string(what) + ": " +
                      (differing.find(',') == std::string::npos ? "process " + differing + " differs"
                                                                : "processes " + differing + " differ") +
                      " from process 0 (give every process the same input, from the same working folder)";
    }
    // Off the leader the message is still empty; a non-empty result tells every process to throw.
    message = group.broadcast(message);
    if (!message.empty()) throw ProcessesDisagree(group.leader() ? message : "", group.size());
}

}  // namespace tavo

#include "platform/distributed.h"

#include <algorithm>

namespace tavo {

IndexRange share_of(int count, int rank, int size) {
    if (count <= 0 || size <= 0) return {};
    const int base = count / size;
    const int extra = count % size;
    const int begin = rank * base + std::min(rank, extra);
    return {begin, begin + base + (rank < extra ? 1 : 0)};
}

}  // namespace tavo

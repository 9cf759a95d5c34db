// A limit on the size of the files this process writes, for the tests of a
// write that fails as on a full disk.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace tavo::testing {

// Files may grow to `bytes` while it lives: writes beyond fail with EFBIG
// (as a full disk fails them with ENOSPC) instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : signal_handler_(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &before_);
        rlimit limit = before_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, signal_handler_);
    }

private:
    rlimit before_{};
    void (*signal_handler_)(int);
};

}  // namespace tavo::testing

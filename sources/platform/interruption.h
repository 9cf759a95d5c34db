// SIGINT and SIGTERM as requests to stop: while an Interruption lives, the
// first of these signals is recorded instead of ending the process, so that
// a run can stop where its results are whole and say so. A second signal
// ends the process as usual.
#pragma once

#include <optional>
#include <string>

namespace tavo {

class Interruption {
public:
    // Takes over SIGINT and SIGTERM until destroyed. One at a time.
    Interruption();
    ~Interruption();
    Interruption(const Interruption&) = delete;
    Interruption& operator=(const Interruption&) = delete;

    // The signal received since construction, if any.
    std::optional<int> requested() const;
};

// A file grown past the process's file size limit (ulimit -f) makes the
// write fail (EFBIG), which the file reports with its name and reason, instead
// of ending the process without a word. For the whole program.
void ignore_file_size_signal();

// "SIGINT", "SIGTERM", or "signal N".
std::string signal_name(int signal);

}  // namespace tavo

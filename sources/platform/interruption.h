// SIGINT and SIGTERM as requests to stop: while an Interruption lives, the
// first of these signals is recorded instead of ending the process, so that
// a run can stop where its results are whole and say so. A second signal
// does what it did before: it ends the process as usual, or reaches the
// handler of the program the run is in (Python's); the outermost
// Interruption gives back the handlers it found.
//
// One may live inside another (a campaign around its runs): the inner one
// sees a signal the outer one received, and gives the signals back to the
// outer one when it ends.
//
// The handlers and the count of living ones are the process's: only the one
// thread that runs the program makes them (in Python, a run on the main
// thread; the runs of other threads make none).
#pragma once

#include <optional>
#include <string>

namespace tavo {

class Interruption {
public:
    // Takes over SIGINT and SIGTERM until destroyed.
    Interruption();
    ~Interruption();
    Interruption(const Interruption&) = delete;
    Interruption& operator=(const Interruption&) = delete;

    // The signal received since construction, if any.
    std::optional<int> requested() const;

private:
    bool outermost_ = true;
};

// A file grown past the process's file size limit (ulimit -f) makes the
// write fail (EFBIG), which the file reports with its name and reason, instead
// of ending the process without a word. For the whole program.
void ignore_file_size_signal();

// "SIGINT", "SIGTERM", or "signal N".
std::string signal_name(int signal);

}  // namespace tavo

// A progress line on standard error while a run computes: items done of
// items total and the estimated time left. Shown only when standard error is
// a terminal, so that redirected runs stay as they are.
#pragma once

#include <chrono>
#include <mutex>
#include <string>

namespace tavo {

class ProgressLine {
public:
    // `what` names the items ("links", "points"); `shown_here` is false on
    // the processes of a job whose terminal does not show progress.
    ProgressLine(std::string what, int total, bool shown_here = true);
    ~ProgressLine();

    // Called from any thread with the number of items done.
    void update(int done);

private:
    std::string what_;
    int total_;
    bool shown_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_draw_;
    std::mutex mutex_;
};

}  // namespace tavo

/*
 * Redraws one terminal line in place, at most every 200 ms except on completion, and erases it on
 * destruction.
 */
#include "platform/progress.h"

#include <cstdio>
#include <unistd.h>

namespace tavo {

ProgressLine::ProgressLine(std::string what, int total, bool shown_here)
    : what_(std::move(what)),
      total_(total),
      shown_(shown_here && isatty(STDERR_FILENO) != 0 && total > 0),
      start_(std::chrono::steady_clock::now()),
      last_draw_(start_) {}

ProgressLine::~ProgressLine() {
    if (shown_) std::fprintf(stderr, "\r\033[K");
}

void ProgressLine::update(int done) {
    if (!shown_) return;
    const std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    if (done < total_ && now - last_draw_ < std::chrono::milliseconds(200)) return;
    last_draw_ = now;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    // The mean time per item so far is applied to the rest: 30 of 120 done in 10 s gives 10 * 90 /
    // 30 = 30 s.
    const double left = done > 0 ? elapsed * (total_ - done) / done : 0.0;
    std::fprintf(stderr, "\r\033[K%s done %d of %d, about %.0f s left", what_.c_str(), done, total_, left);
    std::fflush(stderr);
}

}  // namespace tavo

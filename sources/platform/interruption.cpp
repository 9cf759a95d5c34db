#include "platform/interruption.h"

#include <signal.h>

#include <csignal>

namespace tavo {

namespace {

// A signal handler can reach nothing but a process-wide flag of this type.
volatile std::sig_atomic_t received_signal = 0;

extern "C" void record_signal(int signal) { received_signal = signal; }

constexpr int stop_signals[] = {SIGINT, SIGTERM};

// Interruptions alive, the outermost first; only the thread that runs the
// program makes them.
int living = 0;

void take_signals() {
    struct sigaction action {};
    action.sa_handler = record_signal;
    sigemptyset(&action.sa_mask);
    // The handler is removed once it has run: a second signal ends the process.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int signal : stop_signals) sigaction(signal, &action, nullptr);
}

}  // namespace

Interruption::Interruption() : outermost_(living == 0) {
    ++living;
    if (outermost_) received_signal = 0;
    // After a first signal the next one ends the process, inside as outside.
    if (received_signal == 0) take_signals();
}

Interruption::~Interruption() {
    --living;
    if (outermost_) {
        for (const int signal : stop_signals) std::signal(signal, SIG_DFL);
    } else if (received_signal == 0) {
        take_signals();
    }
}

std::optional<int> Interruption::requested() const {
    const int signal = received_signal;
    if (signal == 0) return std::nullopt;
    return signal;
}

void ignore_file_size_signal() { std::signal(SIGXFSZ, SIG_IGN); }

std::string signal_name(int signal) {
    if (signal == SIGINT) return "SIGINT";
    if (signal == SIGTERM) return "SIGTERM";
    return "signal " + std::to_string(signal);
}

}  // namespace tavo

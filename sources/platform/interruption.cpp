#include "platform/interruption.h"

#include <signal.h>

#include <csignal>
#include <iterator>

namespace tavo {

namespace {

// A signal handler can reach nothing but a process-wide flag of this type.
volatile std::sig_atomic_t received_signal = 0;

constexpr int stop_signals[] = {SIGINT, SIGTERM};

// What the outermost Interruption found for each signal (the default for the
// program, the host's handler for a run inside Python), given back at its end.
struct sigaction previous_actions[std::size(stop_signals)];

// The first signal is recorded; the next one does what it did before the
// run: it ends the program, or reaches the host's handler.
extern "C" void record_signal(int signal) {
    received_signal = signal;
    for (std::size_t k = 0; k < std::size(stop_signals); ++k)
        if (stop_signals[k] == signal) sigaction(signal, &previous_actions[k], nullptr);
}

// Interruptions alive, the outermost first; only the thread that runs the
// program makes them.
int living = 0;

void take_signals() {
    struct sigaction action {};
    action.sa_handler = record_signal;
    sigemptyset(&action.sa_mask);
    // The handler gives the signal back once it has run (record_signal).
    action.sa_flags = SA_RESTART;
    for (const int signal : stop_signals) sigaction(signal, &action, nullptr);
}

}  // namespace

Interruption::Interruption() : outermost_(living == 0) {
    ++living;
    if (outermost_) {
        received_signal = 0;
        for (std::size_t k = 0; k < std::size(stop_signals); ++k)
            sigaction(stop_signals[k], nullptr, &previous_actions[k]);
    }
    // After a first signal the next one ends the process, inside as outside.
    if (received_signal == 0) take_signals();
}

Interruption::~Interruption() {
    --living;
    if (outermost_) {
        for (std::size_t k = 0; k < std::size(stop_signals); ++k)
            sigaction(stop_signals[k], &previous_actions[k], nullptr);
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

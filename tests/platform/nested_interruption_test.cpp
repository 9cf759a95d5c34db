// An Interruption inside another, as a run's inside a campaign's: each case
// runs in a child process, since a signal may end it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "platform/interruption.h"

namespace tavo {
namespace {

// How a child that runs `body` ended: its exit status, or -signal.
int in_child(const std::function<bool()>& body) {
    const pid_t child = fork();
    // _exit leaves the child without running exit handlers or flushing stdio buffers copied from
    // the parent, so the test program's pending output is not written twice.
    if (child == 0) _exit(body() ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    // Exit statuses run from 0 to 255, so a negative result can only mean a signal: a child ended
    // by SIGINT (2) gives -2.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

TEST(NestedInterruption, TheOuterOneKeepsTheSignalsAndSeesWhatTheInnerOneSaw) {
    struct Case {
        const char* what;
        std::function<bool()> body;
        int ending;  // exit status 0: every check held; -signal: ended by it
    };
    const std::vector<Case> cases{
        {"a signal after an inner one ended is recorded by the outer one",
         [] {
             const Interruption outer;
             { const Interruption inner; }
             // Had the end of the inner one restored the default action, this would end the child
             // and give -SIGINT instead of 0.
             std::raise(SIGINT);
             return outer.requested() == SIGINT;
         },
         0},
        {"a signal received by the inner one is the outer one's too",
         [] {
             const Interruption outer;
             {
                 const Interruption inner;
                 std::raise(SIGTERM);
                 if (inner.requested() != SIGTERM) return false;
             }
             // Asked after the inner one is gone, so the signal must outlive the object that was
             // there to receive it.
             return outer.requested() == SIGTERM;
         },
         0},
        {"an inner one made after a signal sees it",
         [] {
             const Interruption outer;
             std::raise(SIGINT);
             const Interruption inner;
             return inner.requested() == SIGINT;
         },
         0},
        {"a second signal ends the process, inside an inner one made after the first",
         [] {
             const Interruption outer;
             std::raise(SIGINT);
             // Made between the two signals: if it started the count afresh, the next raise would
             // only be recorded and the child would exit with 0.
             const Interruption inner;
             std::raise(SIGINT);
             return true;
         },
         -SIGINT},
        {"a new outermost one starts with no signal",
         [] {
             { const Interruption first; std::raise(SIGTERM); }
             const Interruption second;
             return !second.requested().has_value();
         },
         0},
        {"the outermost one gives back the handler it found, after a signal too",
         [] {
             // A handler passed to std::signal cannot capture, so it reaches only static data;
             // volatile sig_atomic_t is the type a handler may write.
             static volatile std::sig_atomic_t host_saw = 0;
             std::signal(SIGINT, [](int signal) { host_saw = signal; });
             {
                 const Interruption outer;
                 std::raise(SIGINT);
                 if (!outer.requested() || host_saw != 0) return false;
                 std::raise(SIGINT);  // the second one is the host's
                 if (host_saw != SIGINT) return false;
                 // Cleared so that the last check sees the signal raised after the scope, not what
                 // the second one left.
                 host_saw = 0;
             }
             std::raise(SIGINT);
             return host_saw == SIGINT;
         },
         0},
        {"once the outermost one ended, a signal ends the process",
         [] {
             { const Interruption outer; const Interruption inner; }
             std::raise(SIGTERM);
             return true;
         },
         -SIGTERM},
    };
    for (const Case& c : cases) EXPECT_EQ(in_child(c.body), c.ending) << c.what;
}

}  // namespace
}  // namespace tavo

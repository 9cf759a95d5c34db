// The staged program started as a process of its own, for the tests that
// act on a run while it runs (signals, a second run of the same project) or
// that look at what the process used (peak memory, a file size limit).
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/staged_program.h"

namespace tavo::testing {

struct ProcessEnd {
    int exit_status = -1;       // the status it exited with, -1 when a signal ended it
    int ending_signal = 0;      // the signal that ended it, 0 when it exited
    long peak_memory_kb = 0;    // its largest resident set (kilobytes)
    std::string standard_output;
    std::string standard_error;
};

class RunningProgram {
public:
    // Starts `./tavo arguments...` in the tests' program folder, standard
    // input empty, standard output and error captured under the work folder
    // as `label`. With `file_size_limit`, a file grows no further than that
    // many bytes: a write beyond fails (EFBIG) as on a full disk, and raises
    // SIGXFSZ, whose default ends the process, unless the program ignores it.
    // `launcher` (the full path of mpirun and its options) starts the program.
    RunningProgram(const std::string& label, const std::vector<std::string>& arguments,
                   std::optional<rlim_t> file_size_limit = std::nullopt,
                   const std::vector<std::string>& launcher = {}) {
        const std::filesystem::path captures = std::filesystem::path(TAVO_TEST_WORK_DIR) / "runs";
        std::filesystem::create_directories(captures);
        output_ = captures / (label + ".out");
        error_ = captures / (label + ".err");
        std::vector<std::string> words = launcher;
        words.push_back("./tavo");
        const std::vector<std::string> named = with_project_paths(arguments);
        words.insert(words.end(), named.begin(), named.end());
        pid_ = ::fork();
        if (pid_ == 0) start_in_child(words, file_size_limit);
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
    ~RunningProgram() {
        if (!ended_ && pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    pid_t pid() const { return pid_; }
    void send(int signal) const { ::kill(pid_, signal); }

    // Waits up to `timeout` until `ready` holds; false when it did not. The
    // deadline only ends a wait for something that is not coming, so it is
    // generous: a sanitized build on a loaded machine takes minutes where a
    // plain one takes seconds.
    template <class Condition>
    static bool wait_until(Condition ready, std::chrono::seconds timeout = std::chrono::seconds(300)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!ready()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    ProcessEnd wait() {
        int status = 0;
        rusage usage{};
        ::wait4(pid_, &status, 0, &usage);
        ended_ = true;
        ProcessEnd end;
        if (WIFEXITED(status)) end.exit_status = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) end.ending_signal = WTERMSIG(status);
        end.peak_memory_kb = usage.ru_maxrss;
        end.standard_output = read_file(output_);
        end.standard_error = read_file(error_);
        return end;
    }

private:
    [[noreturn]] void start_in_child(const std::vector<std::string>& words, std::optional<rlim_t> file_size_limit) {
        if (::chdir(TAVO_TEST_STAGE_BIN) != 0) ::_exit(126);
        const int input = ::open("/dev/null", O_RDONLY);
        const int output = ::open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int error = ::open(error_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (input < 0 || output < 0 || error < 0) ::_exit(126);
        ::dup2(input, 0);
        ::dup2(output, 1);
        ::dup2(error, 2);
        // The program meets SIGXFSZ as a user's shell leaves it.
        ::signal(SIGXFSZ, SIG_DFL);
        if (file_size_limit) {
            const rlimit limit{*file_size_limit, *file_size_limit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<char*> argv;
        for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }

    std::filesystem::path output_, error_;
    pid_t pid_ = -1;
    bool ended_ = false;
};

}  // namespace tavo::testing

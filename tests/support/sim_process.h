// pelmora-sim as a child process for end-to-end tests: started with its arguments, waited for
// until it prints its "ready" line, stopped with a signal. Plain POSIX, no event loop needed.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace pelmora::test {

class SimProcess {
public:
    // Starts the program; Ready() then blocks until it serves or ends.
    SimProcess(const std::string& program, const std::vector<std::string>& args) {
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        for (int fd : {out[0], out[1], err[0], err[1]})
            posix_spawn_file_actions_addclose(&actions, fd);
        std::vector<std::string> all{program};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(err[1]);
        out_ = fdopen(out[0], "r");
        errFd_ = err[0];
    }

    ~SimProcess() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_)
            std::fclose(out_);
        if (errFd_ >= 0)
            close(errFd_);
    }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // The first line on standard output, without its line end; empty when it ended first.
    std::string FirstLine() {
        std::string line;
        int c;
        while (out_ && (c = std::fgetc(out_)) != EOF && c != '\n')
            line += static_cast<char>(c);
        return line;
    }

    // Sends the signal (none: 0) and waits for the end; the exit status, or -1 when killed.
    int Stop(int signal) {
        if (pid_ <= 0)
            return -1;
        if (signal != 0)
            kill(pid_, signal);
        int status = 0;
        waitpid(pid_, &status, 0);
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Everything it wrote on standard error (after Stop).
    std::string ErrorText() {
        std::string text;
        char buffer[512];
        ssize_t n;
        while ((n = read(errFd_, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }

    std::string RestOfOutput() {
        std::string text;
        int c;
        while (out_ && (c = std::fgetc(out_)) != EOF)
            text += static_cast<char>(c);
        return text;
    }

private:
    pid_t pid_ = -1;
    std::FILE* out_ = nullptr;
    int errFd_ = -1;
    bool exited_ = false;
};

} // namespace pelmora::test

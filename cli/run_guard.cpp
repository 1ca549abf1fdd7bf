// The run guard on Linux: signals, with a pipe that wakes the event loop.
#include "cli/run_guard.h"

#include "cli/command_support.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <iostream>

namespace pelmora {

namespace {

volatile std::sig_atomic_t caught = 0;
int wakePipe[2] = {-1, -1};

extern "C" void NoteInterrupt(int signal) {
    caught = signal;
    const char byte = 0;
    (void)!::write(wakePipe[1], &byte, 1);
}

} // namespace

void GuardRun() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = NoteInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void StopLoopsOnInterrupt(QCoreApplication& app) {
    if (wakePipe[0] < 0)
        return;
    // The byte is never read, so the notifier fires in every loop from then on.
    auto* notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app,
                     [] { QCoreApplication::exit(-1); });
}

int CaughtInterrupt() {
    return caught;
}

void EndByInterrupt(int interrupt) {
    std::cerr << kProgram << ": stopped by " << (interrupt == SIGINT ? "SIGINT" : "SIGTERM")
              << "\n";
    std::signal(interrupt, SIG_DFL);
    std::raise(interrupt);
    std::_Exit(128 + interrupt);
}

} // namespace pelmora

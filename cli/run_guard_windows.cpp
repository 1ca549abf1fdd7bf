// The run guard on Windows: the console's control events (Ctrl-C, Ctrl-Break, the console
// window closed, a logout or shutdown), which arrive on a thread of their own, set an event that
// the event loop watches.
#include "cli/run_guard.h"

#include "cli/command_support.h"
#include "link/windows_api.h"

#include <QCoreApplication>
#include <QWinEventNotifier>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <iostream>

namespace pelmora {

namespace {

std::atomic<int> caught{0};
HANDLE wakeEvent = nullptr;

BOOL WINAPI NoteInterrupt(DWORD event) {
    if (event == CTRL_C_EVENT)
        caught = SIGINT;
    else if (event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT ||
             event == CTRL_SHUTDOWN_EVENT)
        caught = SIGTERM;
    else
        return FALSE;
    SetEvent(wakeEvent);
    return TRUE;
}

} // namespace

void GuardRun() {
    // Settings files and reports keep their own line ends.
    _setmode(_fileno(stdout), _O_BINARY);
    // Manual reset: once set it stays set, so every later loop ends at once too.
    wakeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (wakeEvent != nullptr)
        SetConsoleCtrlHandler(NoteInterrupt, TRUE);
}

void StopLoopsOnInterrupt(QCoreApplication& app) {
    if (wakeEvent == nullptr)
        return;
    auto* notifier = new QWinEventNotifier(wakeEvent, &app);
    QObject::connect(notifier, &QWinEventNotifier::activated, &app,
                     [] { QCoreApplication::exit(-1); });
}

int CaughtInterrupt() {
    return caught;
}

void EndByInterrupt(int interrupt) {
    std::cerr << kProgram << ": stopped by "
              << (interrupt == SIGINT ? "Ctrl-C" : "Ctrl-Break or the console closing")
              << std::endl;
    // The status Windows gives a console program that Ctrl-C ended.
    ExitProcess(0xC000013AU);
}

} // namespace pelmora

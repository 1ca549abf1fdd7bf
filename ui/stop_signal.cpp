#include "ui/stop_signal.h"

#include "ui/application.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QWidget>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace pelmora::ui {

#ifdef Q_OS_UNIX

namespace {

int stopPipe[2] = {-1, -1};

// Only what a signal handler may do: the event loop does the rest.
extern "C" void NoteTermination(int) {
    const char byte = 0;
    (void)!::write(stopPipe[1], &byte, 1);
}

} // namespace

void CloseOnTerminationSignal(Application& app) {
    if (!app.Form)
        return;
    if (stopPipe[0] < 0 && ::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(stopPipe[0], QSocketNotifier::Read, app.Form.get());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [&app] {
        char drained[16];
        while (::read(stopPipe[0], drained, sizeof drained) > 0) {
        }
        if (app.Form)
            app.Form->close();
        if (!app.Unloaded)
            UnloadSequence(app);
        // A dialog left open would keep the program running: before the program's event loop
        // runs (a message box of the start-up), quitting does nothing, and each box open is
        // closed as its close button would, so that the start-up goes on to its end.
        for (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr;
             modal = QApplication::activeModalWidget()) {
            if (!modal->close())
                break;
        }
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = NoteTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
}

#else

void CloseOnTerminationSignal(Application&) {}

#endif

} // namespace pelmora::ui

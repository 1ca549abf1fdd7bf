// The yardstick of pelmora-startup-bench: a bare main window with one label, built against the
// same Qt and marked with the same start-up trace as the Pelmora window.
#include "ui/startup_trace.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    pelmora::ui::StartupMark("main");
    QApplication qapp(argc, argv);
    pelmora::ui::StartupMark("application made");
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Pelmora"), &window));
    pelmora::ui::StartupMark("window built");
    pelmora::ui::MarkWhenShown(window);
    window.show();
    pelmora::ui::StartupMark("event loop");
    return QApplication::exec();
}

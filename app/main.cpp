// Program entry: the application record, the main window and the event loop.
#include "app/display_check.h"
#include "translations/system_language.h"
#include "ui/application.h"
#include "ui/startup_trace.h"

#include <QApplication>

#include <cstdlib>
#include <iostream>

int main(int argc, char* argv[]) {
    pelmora::ui::StartupMark("main");
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // The check runs before QApplication is constructed, so the message is printed in place of the
    // toolkit's abort. Unset variables are passed as empty strings.
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (const auto missing = pelmora::MissingDisplayMessage(
            pelmora::ChosenPlatform(argc, argv, std::getenv("QT_QPA_PLATFORM")),
            display ? display : "", wayland ? wayland : "")) {
        std::cerr << *missing << '\n';
        // Exit status 1 tells a calling script that the window never came up.
        return 1;
    }
#endif
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelmora"));
    pelmora::ui::StartupMark("application made");
    pelmora::LoadSystemLanguage();
    pelmora::ui::StartupMark("translations loaded");
    pelmora::ui::Application app;
    // When StartApplication declines, the program ends with status 0 and never enters the event
    // loop.
    if (!pelmora::ui::StartApplication(app))
        return 0;
    pelmora::ui::StartupMark("event loop");
    return QApplication::exec();
}

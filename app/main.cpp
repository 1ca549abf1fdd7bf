// Program entry: the application record, the main window and the event loop.
#include "ui/application.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelmora"));
    pelmora::ui::Application app;
    if (!pelmora::ui::StartApplication(app))
        return 0;
    return QApplication::exec();
}

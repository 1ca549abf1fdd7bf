// Saves a picture of another program's window on the X display, as the screen shows it:
// pelmora-grab-window WINDOW-ID OUTPUT.png   (the id as xwininfo prints it, 0x... or decimal)
// Used for the picture of the Windows program running under Wine. Exit status 0 when saved,
// 1 when the window could not be grabbed or the file not written, 2 for wrong arguments.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    bool ok = false;
    const WId id = argc == 3 ? QString::fromLocal8Bit(argv[1]).toULongLong(&ok, 0) : 0;
    if (!ok) {
        QTextStream(stderr) << "usage: pelmora-grab-window WINDOW-ID OUTPUT.png\n";
        return 2;
    }
    const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(id);
    if (picture.isNull()) {
        QTextStream(stderr) << "pelmora-grab-window: cannot grab window " << argv[1] << '\n';
        return 1;
    }
    if (!picture.save(QString::fromLocal8Bit(argv[2]))) {
        QTextStream(stderr) << "pelmora-grab-window: cannot write " << argv[2] << '\n';
        return 1;
    }
    return 0;
}

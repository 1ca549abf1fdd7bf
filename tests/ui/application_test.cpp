/*
 * Drives the whole application start-up and some of its commands, with every dialog answered by a
 * script instead of a person. Each start-up test first writes a private preferences store with
 * WriteStore, whose COM1 entry names a file that never exists, then runs StartApplication and
 * checks the status line or the boxes the script recorded. BoxAfterWindow extends the script to
 * note, at the first box, whether the main window was already exposed and painted, counting paints
 * through an application-wide event filter. The remaining tests call helpers directly: window
 * placement, the proposed PDF name, the About box and the credits counted from frame
 * double-clicks.
 */
#include "ui/application.h"
#include "ui/load_sequence.h"

#include "tests/support/config_home.h"
#include "tests/support/scripted_dialogs.h"

#include "ui/main_window.h"
#include "ui/record_commands.h"
#include "ui/status_line.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using namespace pelmora;
using namespace pelmora::ui;

// Notes, at the first box the program shows, whether the main window was on the screen and had
// been painted by then.
class BoxAfterWindow : public test::ScriptedDialogs, public QObject {
public:
    // The filter is installed on the application so events for every object pass through
    // eventFilter; the destructor removes it before the object goes away.
    BoxAfterWindow() { QCoreApplication::instance()->installEventFilter(this); }
    ~BoxAfterWindow() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool asked = false;
    bool windowExposed = false;
    int windowPaints = 0;
    // -1 until the first box appears; from then on, the number of main window paints seen by that
    // moment.
    int paintsAtBox = -1;

    ui::MsgResult MessageBox(const QString& text, const QString& title, ui::MsgIcon icon,
                             ui::MsgButtons buttons) override {
        // Only the first box is recorded; every box, the first included, is still answered by the
        // script.
        if (!asked) {
            asked = true;
            paintsAtBox = windowPaints;
            // Finds the main window among the top-level widgets and asks its native window whether
            // it is exposed; a window with no handle yet leaves windowExposed false.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<MainWindow*>(w) && w->windowHandle())
                    windowExposed = w->windowHandle()->isExposed();
        }
        return ScriptedDialogs::MessageBox(text, title, icon, buttons);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto* widget = qobject_cast<QWidget*>(watched);
        // widget->window() makes paints of any widget inside the main window count, not only the
        // window itself; returning false lets every event go on to its target.
        if (event->type() == QEvent::Paint && widget && qobject_cast<MainWindow*>(widget->window()))
            ++windowPaints;
        return false;
    }
};

class ApplicationTest : public QObject {
    Q_OBJECT

    // A private preferences store with the given values and a port 1 that is not there.
    static void WriteStore(const test::ConfigHome& config, const QByteArray& values) {
        // Creates the store's directory, then writes a registry-export text: a Ports key whose
        // COM1 entry is a path "gone" in the config home that is never created, then the given
        // values under the main key.
        QDir(config.path()).mkpath(QStringLiteral("pelmora"));
        QFile store(config.filePath(QStringLiteral("pelmora/registry.reg")));
        // QVERIFY in a void helper returns from the helper only; the calling test carries on.
        QVERIFY(store.open(QIODevice::WriteOnly));
        store.write("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Pelmora\\Ports]\r\n"
                    "\"COM1\"=\"" +
                    config.filePath(QStringLiteral("gone")).toLatin1() +
                    "\"\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Pelmora]\r\n" + values + "\r\n");
    }

private slots:
    void placement_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("edge");
        // Sizes in the window's coordinate unit: a screen 19200 wide and a window 11160 wide give
        // a far edge of 19200 - 11160 = 8040.
        const int screen = 19200, size = 11160;
        QTest::newRow("one past the far edge") << screen - size + 1 << screen - size;
        QTest::newRow("at the far edge") << screen - size << screen - size;
        QTest::newRow("negative") << -300 << 0;
        QTest::newRow("inside") << 2000 << 2000;
    }
    void placement() {
        QFETCH(int, stored);
        QFETCH(int, edge);
        // The stored edge is held between 0 and screen minus size: 8041 becomes 8040, 8040 stays,
        // -300 becomes 0 and 2000 stays.
        QCOMPARE(PlaceEdge(stored, 11160, 19200), edge);
        // A window larger than the screen starts at the near edge, whatever was stored: its
        // title bar and menu stay on the screen (1366x768 at 150%: a window 8115 + frame high
        // on a screen 7680 high).
        QCOMPARE(PlaceEdge(0, 11160, 9000), 0);
        QCOMPARE(PlaceEdge(-300, 8970, 7680), 0);
        // A window of 8970 on a screen of 7680 cannot fit, so both -300 and 4000 give 0.
        QCOMPARE(PlaceEdge(4000, 8970, 7680), 0);
    }

    // Export PDF proposes the settings file's name, or the panel's description and the date.
    void pdfNameProposed_data() {
        QTest::addColumn<QString>("settingsFile");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("loaded file") << "/home/eng/site/panel7.dat"
                                     << "ANN Pelmora"
                                     << "panel7.pdf";
        // Spaces, punctuation and the carriage return of the description turn into single hyphens
        // before the date; the " / " row has nothing usable left, so a fixed name with the date is
        // proposed.
        QTest::newRow("description")
            << ""
            << "Hardware Description: ANN Pelmora\rFirmware: 1.4"
            << "Hardware-Description-ANN-Pelmora-Firmware-1.4-2026-12-14.pdf";
        QTest::newRow("no description") << ""
                                        << " / "
                                        << "commissioning-record-2026-12-14.pdf";
    }
    void pdfNameProposed() {
        QFETCH(QString, settingsFile);
        QFETCH(QString, description);
        // The date is passed in, so the expected names do not depend on the day the test runs.
        QTEST(ProposedPdfName(settingsFile, description, QDate(2026, 12, 14)), "proposed");
    }

    // The start-up read that could not start says why on the status line, its text unchanged;
    // so does the read command.
    void failedReadGivesItsReason() {
        test::ConfigHome config;
        // An empty values block: the store holds only the port that is not there.
        WriteStore(config, "");
        test::ScriptedDialogs dialogs;
        Application app;
        QVERIFY(StartApplication(app));
        // The status text is kStatusStartReadFailed unchanged; the reason goes to the tooltip and
        // the accessible description, which must match each other.
        QCOMPARE(app.Form->Status->text(), QString::fromLatin1(kStatusStartReadFailed));
        QCOMPARE(app.Form->Status->toolTip(), QStringLiteral("the port could not be opened"));
        QCOMPARE(app.Form->Status->accessibleDescription(), app.Form->Status->toolTip());
        // The read command fails on the same missing port: the text becomes "Reading Error" and
        // the same reason stays in the tooltip.
        app.Form->MReadSettings->trigger();
        QCOMPARE(app.Form->Status->text(), QStringLiteral("Reading Error"));
        QCOMPARE(app.Form->Status->toolTip(), QStringLiteral("the port could not be opened"));
        app.Form->close();
    }

    // The window is on the screen and painted before the start-up asks anything: the crash
    // prompt and the warning about a port that is not there both come over a whole window.
    void startUpBoxesComeOverAPaintedWindow_data() {
        QTest::addColumn<QByteArray>("values");
        QTest::addColumn<QString>("firstBox");
        // With no values the first box is the warning about the missing port, whose text includes
        // its path ending in "gone"; a stored RunStatus of 1 brings the crash prompt first.
        QTest::newRow("port not there") << QByteArray() << QStringLiteral("gone");
        QTest::newRow("crash prompt")
            << QByteArray("\"RunStatus\"=dword:00000001\r\n") << QString::fromLatin1(kCrashPrompt);
    }
    void startUpBoxesComeOverAPaintedWindow() {
        QFETCH(QByteArray, values);
        QFETCH(QString, firstBox);
        test::ConfigHome config;
        WriteStore(config, values);
        BoxAfterWindow dialogs;
        // A scripted Yes for the box asked at start-up.
        dialogs.answers.push_back(MsgResult::Yes);
        Application app;
        QVERIFY(StartApplication(app));
        QVERIFY(dialogs.asked);
        QVERIFY2(dialogs.boxes.front().text.contains(firstBox),
                 qPrintable(dialogs.boxes.front().text));
        // By the time the first box appears the window must be exposed and have received at least
        // one paint.
        QVERIFY(dialogs.windowExposed);
        QVERIFY(dialogs.paintsAtBox > 0);
        app.Form->close();
    }

    // Export PDF proposes a name and says on the status line where the record went.
    void exportPdfSaysWhereItSaved() {
        test::ConfigHome config;
        WriteStore(config, "");
        test::ScriptedDialogs dialogs;
        Application app;
        QVERIFY(StartApplication(app));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("record.pdf"));
        dialogs.files.push_back(path);
        app.Form->MExportPdf->trigger();
        // Exactly one file request, proposing the fixed name with today's ISO date, the name used
        // when no settings file and no description are known.
        QCOMPARE(dialogs.fileRequests.size(), std::size_t(1));
        QCOMPARE(dialogs.fileRequests[0].fileName,
                 QStringLiteral("commissioning-record-%1.pdf")
                     .arg(QDate::currentDate().toString(Qt::ISODate)));
        QVERIFY(QFile::exists(path));
        // The status line names the saved file with the platform's native separators.
        QVERIFY2(app.Form->Status->text().contains(QDir::toNativeSeparators(path)),
                 qPrintable(app.Form->Status->text()));
        app.Form->close();
    }

    void placedWithItsWholeOuterFrameOnTheScreen() {
        // A saved position beyond the bottom right corner.
        test::ConfigHome config;
        WriteStore(config, "\"Form Top\"=dword:00007530\r\n\"Form Left\"=dword:00007530\r\n");
        test::ScriptedDialogs dialogs;
        Application app;
        QVERIFY(StartApplication(app));

        const MainWindow& form = *app.Form;
        const QRect screen = form.screen()->geometry();
        // The title bar and border come on top of the client area and the menu bar.
        QVERIFY(form.frameGeometry().height() > form.Client->height() + form.menuBar()->height());
        const int onePixel = 1; // rounding through the window coordinate unit
        // The outer frame may overhang the screen's bottom and right by at most one pixel of
        // rounding, and its bottom must also reach the screen's bottom within one pixel, as the
        // window is pulled back to the far edge.
        QVERIFY2(form.frameGeometry().bottom() <= screen.bottom() + onePixel,
                 qPrintable(QStringLiteral("frame bottom %1, screen bottom %2")
                                .arg(form.frameGeometry().bottom())
                                .arg(screen.bottom())));
        QVERIFY(form.frameGeometry().right() <= screen.right() + onePixel);
        QVERIFY(form.frameGeometry().bottom() >= screen.bottom() - onePixel);
        // The last pixel row of the status line must lie on the screen.
        const QPoint statusBottom = form.Status->mapToGlobal(QPoint(0, form.Status->height() - 1));
        QVERIFY(statusBottom.y() <= screen.bottom());
        app.Form->close();
    }

    void creditsCountLabelsAsTheirFrames_data() {
        QTest::addColumn<QStringList>("clicked");
        QTest::addColumn<int>("boxes");
        QTest::newRow("labels of ringback, acknowledge")
            << QStringList{"Label(6)", "Label(8)"} << 1;
        QTest::newRow("frame and label of ringback, acknowledge")
            << QStringList{"Frame(2)", "Label(5)", "Label(7)"} << 0;
        QTest::newRow("label of alarm silence restarts")
            << QStringList{"Frame(2)", "Label(1)", "Label(6)", "Frame(3)"} << 1;
    }
    void creditsCountLabelsAsTheirFrames() {
        QFETCH(QStringList, clicked);
        test::ConfigHome config;
        WriteStore(config, {});
        test::ScriptedDialogs dialogs;
        Application app;
        QVERIFY(StartApplication(app));
        // The warning about the missing port is recorded at start-up, so only boxes after it
        // count.
        const std::size_t before = dialogs.boxes.size(); // the port that is not there
        for (const QString& name : clicked) {
            QWidget* w = app.Form->findChild<QWidget*>(name);
            QVERIFY2(w, qPrintable(name));
            // Through the window, as the window system delivers it.
            const QPoint at = w->mapTo(app.Form.get(), w->rect().center());
            QTest::mouseDClick(app.Form->windowHandle(), Qt::LeftButton, {}, at);
        }
        // Labels 6 and 8 in the ringback and acknowledge frames give the box, as frames 2 then 3
        // do in credits; a preceding frame 2 and its label 5 stop it.
        QTEST(static_cast<int>(dialogs.boxes.size() - before), "boxes");
        app.Form->close();
    }

    void aboutEndsWithTheDeviceDescription() {
        test::ScriptedDialogs dialogs;
        SettingsModel m;
        // The first call has an empty DeviceInfoText: the text ends after the maker line and one
        // carriage return; the second ends with the device text as given.
        ShowAbout(m);
        m.DeviceInfoText =
            "Hardware Description: B A\rFirmare Version: 1.4\rNumber of Windows : 40";
        ShowAbout(m);
        QCOMPARE(dialogs.boxes.size(), std::size_t{2});
        QCOMPARE(dialogs.boxes[0].title, QStringLiteral("About Pelmora"));
        QVERIFY(dialogs.boxes[0].icon == MsgIcon::None);
        QCOMPARE(dialogs.boxes[0].text, QStringLiteral("Pelmora Version 1.1\r") +
                                            QString::fromLatin1(kAboutMakerLine) +
                                            QStringLiteral("\r"));
        QVERIFY(dialogs.boxes[1].text.endsWith(QLatin1String("\rNumber of Windows : 40")));
    }

    void credits_data() {
        QTest::addColumn<QList<int>>("frames");
        QTest::addColumn<int>("boxes");
        // The box needs 2 directly followed by 3 among the counted frames: 2, 2, 3 gives none; a 1
        // restarts, so 2, 2, 1, 2, 3 gives one; frames 0, 4 and 8 are ignored, so 0, 4, 2, 8, 3
        // still gives one.
        QTest::newRow("ringback, acknowledge") << QList<int>{2, 3} << 1;
        QTest::newRow("acknowledge alone") << QList<int>{3} << 0;
        QTest::newRow("ringback twice, acknowledge") << QList<int>{2, 2, 3} << 0;
        QTest::newRow("alarm silence restarts") << QList<int>{2, 2, 1, 2, 3} << 1;
        QTest::newRow("other frames count nothing") << QList<int>{0, 4, 2, 8, 3} << 1;
    }
    void credits() {
        QFETCH(QList<int>, frames);
        QFETCH(int, boxes);
        test::ScriptedDialogs dialogs;
        // The Application is never started; FrameDoubleClicked is called on it directly.
        Application app;
        for (int i : frames)
            FrameDoubleClicked(app, i);
        QCOMPARE(static_cast<int>(dialogs.boxes.size()), boxes);
        if (boxes == 1) {
            QCOMPARE(dialogs.boxes[0].title, QStringLiteral("Pelmora 1.1"));
            QVERIFY(
                dialogs.boxes[0].text.endsWith(QLatin1String("\rThank you for using Pelmora!")));
        }
    }
};

QTEST_MAIN(ApplicationTest)
#include "application_test.moc"

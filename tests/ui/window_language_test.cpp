// The window in the system's language: run with LANGUAGE=de (see CMakeLists.txt), its menus,
// its status texts and its message boxes are German, and so are Qt's own buttons.
#include "link/modbus_crc.h"
#include "translations/system_language.h"
#include "ui/application.h"
#include "ui/communication_log.h"
#include "ui/main_window.h"
#include "ui/port_control.h"
#include "ui/status_line.h"
#include "ui/toolkit.h"

#include "tests/support/scripted_dialogs.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace pelmora;
using namespace pelmora::ui;

class WindowLanguageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QCOMPARE(LoadSystemLanguage(), QStringLiteral("de")); }

    void menusAndControls() {
        SettingsModel model;
        MainWindow form(model);
        QCOMPARE(form.MFile->title(), QStringLiteral("&Datei"));
        QCOMPARE(form.MTools->title(), QStringLiteral("&Extras"));
        QCOMPARE(form.MReadSettings->text(), QStringLiteral("Einstellungen vom Tableau &lesen"));
        QCOMPARE(form.MFileExit->text(), QStringLiteral("&Beenden"));
        QCOMPARE(form.CommandSend->text(), QStringLiteral("Einst. &schreiben"));
        QCOMPARE(form.findChild<QGroupBox*>(QStringLiteral("Frame(4)"))->title(),
                 QStringLiteral("Allgemeine Einstellungen"));
        form.FillLists();
        QCOMPARE(form.findChild<QComboBox*>(QStringLiteral("ComboSequence"))->itemText(2),
                 QStringLiteral("Rückmeldung"));
    }

    void statusText() {
        SettingsModel model;
        MainWindow form(model);
        SetStatus(form, QString::fromLatin1(kStatusLoadOk), StatusColour::WindowText);
        QCOMPARE(form.Status->text(), QStringLiteral("Einstellungen geladen"));
        // The padding the window gives some texts stays.
        SetStatusText(form, QString::fromLatin1(kStatusStartReadOk));
        QCOMPARE(form.Status->text(), QStringLiteral("Einstellungen gelesen   "));
        // A text the catalogue does not hold (a reason from the system) shows as it is.
        SetStatusText(form, QStringLiteral("/dev/ttyUSB9: no such device"));
        QCOMPARE(form.Status->text(), QStringLiteral("/dev/ttyUSB9: no such device"));
        QCOMPARE(ConnectionSummaryText(QStringLiteral("19200,e,8,1"), 1, true, 5),
                 QStringLiteral("Com: 1  Baud: 19200bit/s  Parität: gerade  Stoppbit: 1  Port: "
                                "offen   Adresse: 5"));
    }

    void messageBox() {
        test::ScriptedDialogs dialogs;
        ShowAbout(SettingsModel{});
        QCOMPARE(dialogs.boxes.size(), std::size_t{1});
        QCOMPARE(dialogs.boxes[0].title, QStringLiteral("Über Pelmora"));
        QVERIFY(dialogs.boxes[0].text.startsWith(QStringLiteral("Pelmora Version 1.1\r")));
        QVERIFY(dialogs.boxes[0].text.contains(QStringLiteral("Pelmora-Entwicklern")));
    }

    // The communication log's Request column: the link's description of a request, in German.
    void logRequestColumn() {
        ExchangeRecord r;
        r.Request = 12;
        r.Frame = WithCrc({0x01, 0x03, 0x11, 0x00, 0x00, 0x05});
        QCOMPARE(RequestText(r), QStringLiteral("12: lesen 0x1100 (5 Register)"));
        r.Frame = WithCrc({0x01, 0x10, 0x10, 0x1e, 0x00, 0x02, 0x04, 0, 1, 0, 2});
        QCOMPARE(RequestText(r), QStringLiteral("12: schreiben 0x101e (2 Register)"));
        r.Frame = WithCrc({0x01, 0x06, 0x11, 0x00, 0x00, 0x01});
        QCOMPARE(RequestText(r), QStringLiteral("12: Funktion 6"));
    }

    void qtOwnTexts() {
        // Qt's buttons (Yes and No of a question box) come from Qt's own catalogue.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Ja"));
    }
};

QTEST_MAIN(WindowLanguageTest)
#include "window_language_test.moc"

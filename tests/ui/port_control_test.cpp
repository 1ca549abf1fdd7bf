/*
 * Drives TogglePort, ToggleShowCommSettings, ConnectionSummaryText and CommSettingsDialog against
 * a fake serial port, while scripted dialogs record each message box instead of showing it. Each
 * test builds a Rig that wires the model, port, menu actions, summary label, window and a save
 * counter into a PortControl. It then checks the port state, the action check marks, the summary
 * text and the model. Dialog tests build CommSettingsDialog from that PortControl, which probes
 * the ports and fills in its options on construction. They then act through Select, Ok, mouse
 * clicks or key presses and compare what reached the port, the model and the preferences.
 */
#include "ui/comm_dialog.h"
#include "ui/port_control.h"

#include "link/serial_port.h"
#include "link/transaction_engine.h"
#include "tests/support/fake_port.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/scripted_peer.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWidget>

using namespace pelmora;
using namespace pelmora::ui;

// Qt Test runs each private slot as a test. A slot ending in _data fills a table whose rows are
// fed one by one, through QFETCH, to the slot of the same name. Each test builds its own Rig, so
// no port, model or save count carries over from one test to the next.
class PortControlTest : public QObject {
    Q_OBJECT

    struct Rig {
        // Members are built in declaration order, so the clock comes before the timer that takes
        // it, and port and timer come before the engine. The window is declared before the actions
        // and label parented to it, so they are destroyed first and leave its child list, and it
        // never deletes them itself.
        SettingsModel model;
        test::FakePort port;
        test::VirtualClock clock;
        test::VirtualTimer timer{clock};
        TransactionEngine engine{port, timer}; // takes its timing from the port
        QWidget window;
        QAction MOpen{&window};
        QAction MShowComm{&window};
        QLabel LabelCommSet{&window};
        // Counts calls to SavePreferences; tests compare it with how many times preferences should
        // have been written.
        int saves = 0;
        PortControl pc;
        // Collects each message box the code under test raises, in boxes, so a test can check its
        // text, title and icon.
        test::ScriptedDialogs dialogs;

        Rig() {
            MOpen.setCheckable(true);
            MShowComm.setCheckable(true);
            MShowComm.setChecked(true);
            // WindowCount 40 and SlaveNo 7 are marker values: tests check that the port code
            // leaves the first alone and that a refused OK keeps the second.
            model.WindowCount = 40;
            model.SlaveNo = 7;
            pc.model = &model;
            pc.port = &port;
            pc.MOpen = &MOpen;
            pc.MShowComm = &MShowComm;
            pc.LabelCommSet = &LabelCommSet;
            pc.window = &window;
            // The lambda captures this, so a Rig must stay where it was built; no test here copies
            // or moves one.
            pc.SavePreferences = [this] { ++saves; };
        }
    };

    // Lists the numbers of the enabled port options from 1 to 8; ComPort is indexed from 1, so
    // slot 0 is never read. With ports 1 and 3 present this gives "1" and "3".
    static QStringList Enabled(const CommSettingsDialog& d) {
        QStringList out;
        for (int n = 1; n <= 8; ++n)
            if (d.ComPort[static_cast<std::size_t>(n)]->isEnabled())
                out << QString::number(n);
        return out;
    }
    // Gathers the object names of every checked radio button in the dialog, whatever group it sits
    // in, and sorts them so the comparison does not depend on the order the buttons were created.
    static QStringList Checked(const CommSettingsDialog& d) {
        QStringList out;
        for (QRadioButton* o : d.findChildren<QRadioButton*>())
            if (o->isChecked())
                out << o->objectName();
        out.sort();
        return out;
    }

private slots:
    // Parity letters e, n and o become even, none and odd; any other letter, here an upper-case E,
    // appears as given. The open flag picks Open or Close, and three spaces set the address apart.
    void summaryText_data() {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("address");
        QTest::addColumn<QString>("text");
        QTest::newRow("even") << "19200,e,8,1" << 1 << true << 0
                              << "Com: 1  Baud: 19200bps  Parity: even  Stop bit: 1  Port: Open"
                                 "   Address: 0";
        QTest::newRow("none") << "9600,n,8,2" << 3 << false << 17
                              << "Com: 3  Baud: 9600bps  Parity: none  Stop bit: 2  Port: Close"
                                 "   Address: 17";
        QTest::newRow("odd") << "1200,o,8,1" << 8 << false << 255
                             << "Com: 8  Baud: 1200bps  Parity: odd  Stop bit: 1  Port: Close"
                                "   Address: 255";
        QTest::newRow("other parity shown as is")
            << "4800,E,8,1" << 2 << true << 1
            << "Com: 2  Baud: 4800bps  Parity: E  Stop bit: 1  Port: Open   Address: 1";
    }
    void summaryText() {
        QFETCH(QString, settings);
        QFETCH(int, port);
        QFETCH(bool, open);
        QFETCH(int, address);
        QFETCH(QString, text);
        QCOMPARE(ConnectionSummaryText(settings, port, open, address), text);
    }

    void toggleOpensAndClosesAndSetsCharTime() {
        Rig r;
        // The settings are set before the first toggle, so the open uses them. The engine's
        // character time is expected to be 20 after opening and to stay 20 after closing.
        r.port.settings = QStringLiteral("9600,n,8,2");
        TogglePort(r.pc);
        QVERIFY(r.port.open);
        QVERIFY(r.MOpen.isChecked());
        QVERIFY(r.LabelCommSet.text().contains(QLatin1String("Port: Open")));
        QCOMPARE(r.engine.Timing().CharTime, 20);
        // Opening the port also shows the main window.
        QVERIFY(r.window.isVisible());
        // The annunciator's window count is not the port's business.
        QCOMPARE(r.model.WindowCount, 40);

        TogglePort(r.pc);
        QVERIFY(!r.port.open);
        QVERIFY(!r.MOpen.isChecked());
        QVERIFY(r.LabelCommSet.text().contains(QLatin1String("Port: Close")));
        QCOMPARE(r.engine.Timing().CharTime, 20);
        // A successful open followed by a close raises no message box.
        QVERIFY(r.dialogs.boxes.empty());
    }

    void toggleFailures_data() {
        QTest::addColumn<bool>("held");
        QTest::addColumn<QString>("message");
        QTest::newRow("held by another program")
            << true << "Communication Port already opened by another program";
        QTest::newRow("no such port") << false << "Invalid Port Number";
    }
    void toggleFailures() {
        QFETCH(bool, held);
        QFETCH(QString, message);
        Rig r;
        // Port 5 fails in both rows: in one it is held elsewhere, in the other it is missing from
        // the existing set {1}.
        r.port.port = 5;
        if (held)
            r.port.heldElsewhere = {5};
        else
            r.port.existing = {1};
        // The action starts checked and the label hidden, so the test can see the failure clear
        // the check mark and still rewrite the label.
        r.MOpen.setChecked(true);
        r.LabelCommSet.hide();
        TogglePort(r.pc);
        QCOMPARE(r.dialogs.boxes.size(), std::size_t{1});
        QCOMPARE(r.dialogs.boxes[0].text, message);
        QCOMPARE(r.dialogs.boxes[0].title, QStringLiteral("Pelmora 1.1"));
        QVERIFY(r.dialogs.boxes[0].icon == MsgIcon::Exclamation);
        QVERIFY(!r.MOpen.isChecked());
        // A hidden summary is kept up to date all the same.
        QVERIFY(r.LabelCommSet.text().contains(QLatin1String("Port: Close")));
    }

    void showCommSettingsTogglesAndSaves() {
        Rig r;
        // Rig starts with MShowComm checked, so the first toggle hides the summary and the second
        // shows it again. Each toggle writes ShowCommSetting and calls SavePreferences once,
        // giving 2 saves.
        ToggleShowCommSettings(r.pc);
        QVERIFY(!r.MShowComm.isChecked());
        QVERIFY(r.LabelCommSet.isHidden());
        QCOMPARE(r.model.ShowCommSetting, false);
        ToggleShowCommSettings(r.pc);
        QVERIFY(r.MShowComm.isChecked());
        QVERIFY(!r.LabelCommSet.isHidden());
        QCOMPARE(r.model.ShowCommSetting, true);
        QCOMPARE(r.saves, 2);
    }

    void probeDisablesMissingPortsAndLeavesThePortAsItWas_data() {
        QTest::addColumn<bool>("wasOpen");
        QTest::newRow("closed") << false;
        QTest::newRow("open") << true;
    }
    void probeDisablesMissingPortsAndLeavesThePortAsItWas() {
        QFETCH(bool, wasOpen);
        Rig r;
        r.port.existing = {1, 3};
        r.port.port = 3;
        r.port.open = wasOpen;
        // Building the dialog probes ports 1 to 8; only 1 and 3 exist, so only their options are
        // enabled. In both rows the probe must put the port number back to 3 and the open state
        // back to what it was, and the model receives the current port and settings.
        CommSettingsDialog d(r.pc);
        QCOMPARE(Enabled(d), (QStringList{"1", "3"}));
        QCOMPARE(r.port.port, 3);
        QCOMPARE(r.port.open, wasOpen);
        QVERIFY(d.ComPort[3]->isChecked());
        QCOMPARE(d.ChosenPort, 3);
        QCOMPARE(r.model.CommPortNo, 3);
        QCOMPARE(QString::fromStdString(r.model.CommSettings), QStringLiteral("19200,e,8,1"));
        // The fake port's rts flag is expected to be set once the dialog has been built.
        QVERIFY(r.port.rts);
    }

    // The tooltip names the device the number stands for, with what the system calls it.
    void portOptionsNameTheirDevices() {
        Rig r;
        // The resolver is global: it maps 2 and 3 to paths and returns nothing for other numbers,
        // which then get their default path. It is reset right after the dialog is built, so later
        // tests see the default paths again.
        SetPortPathResolver([](int n) -> std::optional<QString> {
            if (n == 2)
                return QStringLiteral("/dev/ttyACM0");
            if (n == 3)
                return QStringLiteral("rtu-tcp://127.0.0.1:4001");
            return std::nullopt;
        });
        // A listed system port with the same path adds its description in brackets. Port 1 falls
        // back to its default path, which the first entry matches, and port 2 resolves to the
        // second entry's path. Port 3 has no listed match and shows its path alone; port 4 shows
        // its default path.
        r.pc.SystemPorts = [] {
            SystemPort usb, acm;
            usb.path = *DefaultPortPath(1); // /dev/ttyUSB0, or COM1 on Windows
            usb.description = QStringLiteral("FT232R USB UART");
            acm.path = QStringLiteral("/dev/ttyACM0");
            acm.description = QStringLiteral("Pelmora Sim");
            return std::vector<SystemPort>{usb, acm};
        };
        CommSettingsDialog d(r.pc);
        SetPortPathResolver(nullptr);
        const QStringList expected{*DefaultPortPath(1) + " (FT232R USB UART)",
                                   "/dev/ttyACM0 (Pelmora Sim)", "rtu-tcp://127.0.0.1:4001",
                                   *DefaultPortPath(4)};
        for (int n = 1; n <= 4; ++n)
            QCOMPARE(d.ComPort[static_cast<std::size_t>(n)]->toolTip(), expected[n - 1]);
        // Only the tooltip names the device; the caption stays the bare number.
        QCOMPARE(d.ComPort[4]->text(), QStringLiteral("4"));
    }

    void invalidCurrentPortChoosesTheLowestThatExists() {
        Rig r;
        r.port.existing = {2, 6};
        r.port.port = 5;
        // The current port 5 does not exist, so the dialog picks 2, the lowest of {2, 6}, and
        // moves the port to it.
        CommSettingsDialog d(r.pc);
        QVERIFY(d.ComPort[2]->isChecked());
        QCOMPARE(r.port.port, 2);
        QCOMPARE(d.ChosenPort, 2);
    }

    // In these rows Stop2 is enabled only with no parity. Settings with odd parity and 2 stop bits
    // check Stop1 instead, and a baud rate of 14400 matches no option, so no baud option is
    // checked.
    void optionsFollowThePortSettings_data() {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<bool>("stop2Enabled");
        QTest::newRow("9600,e,8,1")
            << "9600,e,8,1" << QStringList{"Baud96", "ComPort(1)", "EvenParity", "Stop1"} << false;
        QTest::newRow("9600,n,8,2")
            << "9600,n,8,2" << QStringList{"Baud96", "ComPort(1)", "NoParity", "Stop2"} << true;
        QTest::newRow("odd forces one stop bit")
            << "57600,o,8,2" << QStringList{"Baud576", "ComPort(1)", "OddParity", "Stop1"} << false;
        QTest::newRow("unknown baud")
            << "14400,n,8,1" << QStringList{"ComPort(1)", "NoParity", "Stop1"} << true;
    }
    void optionsFollowThePortSettings() {
        QFETCH(QString, settings);
        QFETCH(QStringList, checked);
        QFETCH(bool, stop2Enabled);
        Rig r;
        r.port.settings = settings;
        CommSettingsDialog d(r.pc);
        QCOMPARE(Checked(d), checked);
        QCOMPARE(d.Stop2->isEnabled(), stop2Enabled);
    }

    void optionCaptionsFitAtTheirPlaces() {
        Rig r;
        CommSettingsDialog d(r.pc);
        // The dialog is shown so the layout gives each radio button its real geometry before the
        // widths are checked.
        d.show();
        for (QRadioButton* o : d.findChildren<QRadioButton*>()) {
            QVERIFY2(o->sizeHint().width() <= o->width(), qPrintable(o->objectName()));
            // Widened to the right only, and still inside its frame.
            QVERIFY2(o->geometry().right() < o->parentWidget()->width(),
                     qPrintable(o->objectName()));
        }
        // Two baud options sit at fixed places, given in twips and converted with TwipsToPixels.
        QCOMPARE(d.Baud[6]->pos(), QPoint(TwipsToPixels(2115), TwipsToPixels(270)));
        QCOMPARE(d.Baud[8]->pos(), QPoint(TwipsToPixels(2115), TwipsToPixels(990)));
    }

    void parityRulesForStopBits() {
        Rig r;
        r.port.settings = QStringLiteral("9600,n,8,2");
        CommSettingsDialog d(r.pc);
        d.show();
        // Starting from no parity and 2 stop bits, choosing odd parity forces Stop1 and disables
        // Stop2.
        QTest::mouseClick(d.OddParity, Qt::LeftButton);
        QVERIFY(d.Stop1->isChecked());
        QVERIFY(!d.Stop2->isEnabled());
        QCOMPARE(d.StopBitsText, QStringLiteral("1"));
        // Going back to no parity only re-enables Stop2: Stop1 stays checked, and ParityLetter is
        // kept in upper case.
        QTest::mouseClick(d.NoParity, Qt::LeftButton);
        QVERIFY(d.Stop2->isEnabled());
        QVERIFY(d.Stop1->isChecked());
        QCOMPARE(d.ParityLetter, QStringLiteral("N"));
    }

    // The address box takes digits only and caps the value at 255. Typing 300 into an empty box
    // ends as 255 with the whole text selected. Typing 1a2b drops the letters and leaves 12, and a
    // 0 typed after 0 leaves 0.
    void addressBox_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("allSelected");
        QTest::newRow("zero into zero") << "0"
                                        << "0"
                                        << "0" << false;
        QTest::newRow("above 255") << ""
                                   << "300"
                                   << "255" << true;
        QTest::newRow("letters ignored") << ""
                                         << "1a2b"
                                         << "12" << false;
    }
    void addressBox() {
        QFETCH(QString, start);
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(bool, allSelected);
        Rig r;
        CommSettingsDialog d(r.pc);
        d.TextAddress->setText(start);
        // The cursor is put at the end and any selection dropped, so the typed keys add to the
        // starting text instead of replacing it.
        d.TextAddress->setCursorPosition(static_cast<int>(start.size()));
        d.TextAddress->deselect();
        QTest::keyClicks(d.TextAddress, typed);
        QCOMPARE(d.TextAddress->text(), text);
        QCOMPARE(d.TextAddress->selectedText() == text, allSelected);
    }

    void emptyAddressBecomesZeroWhenLeft() {
        Rig r;
        CommSettingsDialog d(r.pc);
        d.show();
        // Waiting until the window is exposed lets the focus change below deliver a real focus-out
        // to the address box; an emptied box then reads 0.
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        d.TextAddress->setFocus();
        d.TextAddress->clear();
        d.OKButton->setFocus();
        QCOMPARE(d.TextAddress->text(), QStringLiteral("0"));
    }

    void okWithoutChangesAppliesAndSaves() {
        Rig r;
        r.port.open = true;
        CommSettingsDialog d(r.pc);
        d.TextAddress->setText(QStringLiteral("42"));
        // With the port open and nothing else changed, Ok passes 19200,E,,1 to the port once, with
        // the parity in upper case and the data bits field empty. It also sets handshaking to 0,
        // keeps 19200,e,8,1 in the model, stores address 42 and saves once.
        d.Ok();
        QCOMPARE(r.port.settingsGiven, (std::vector<QString>{QStringLiteral("19200,E,,1")}));
        QCOMPARE(r.port.handshaking, 0);
        QCOMPARE(QString::fromStdString(r.model.CommSettings), QStringLiteral("19200,e,8,1"));
        QCOMPARE(r.model.SlaveNo, 42);
        QCOMPARE(r.saves, 1);
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }

    void okMovesThePortAndOpensIt() {
        Rig r;
        CommSettingsDialog d(r.pc);
        // Select stands for a user's choice; Baud[5] is the option that produces 9600 in the
        // stored settings.
        d.Select(d.ComPort[4]);
        d.Select(d.Baud[5]);
        d.Select(d.NoParity);
        d.Select(d.Stop2);
        d.Ok();
        // After Ok the port is on 4 and open, with the open action checked.
        QCOMPARE(r.port.port, 4);
        QVERIFY(r.port.open);
        QVERIFY(r.MOpen.isChecked());
        QCOMPARE(r.model.CommPortNo, 4);
        QCOMPARE(QString::fromStdString(r.model.CommSettings), QStringLiteral("9600,n,8,2"));
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }

    void okWithAPortHeldElsewhereKeepsTheDialogOpen() {
        Rig r;
        r.port.heldElsewhere = {2};
        r.port.open = true;
        CommSettingsDialog d(r.pc);
        d.Select(d.ComPort[2]);
        // Port 2 is held elsewhere, so Ok reports it and rolls back. The port stays on 1 and open,
        // the dialog checks option 1 again, no settings are passed or saved, and the dialog is not
        // accepted.
        d.Ok();
        QCOMPARE(r.dialogs.boxes.size(), std::size_t{1});
        QCOMPARE(r.dialogs.boxes[0].text, QStringLiteral("Port already open"));
        QCOMPARE(r.port.port, 1);
        QVERIFY(r.port.open);
        QVERIFY(d.ComPort[1]->isChecked());
        QCOMPARE(d.ChosenPort, 1);
        QVERIFY(r.port.settingsGiven.empty());
        QCOMPARE(r.saves, 0);
        QVERIFY(d.result() != int(QDialog::Accepted));
    }

    void okWithRefusedSettingsStoresNothing() {
        Rig r;
        r.port.settings = QStringLiteral("14400,n,8,1"); // no baud option fits
        CommSettingsDialog d(r.pc);
        d.TextAddress->setText(QStringLiteral("9"));
        // Address 9 is typed before Ok, yet SlaveNo keeps the Rig's 7: nothing is stored when the
        // settings are refused.
        d.Ok();
        QCOMPARE(r.dialogs.boxes.size(), std::size_t{1});
        QCOMPARE(r.dialogs.boxes[0].text, QStringLiteral("Invalid property value"));
        QCOMPARE(r.model.SlaveNo, 7);
        QCOMPARE(r.saves, 0);
        QVERIFY(d.result() != int(QDialog::Accepted));
    }

    void cancelAppliesNothing() {
        Rig r;
        r.port.port = 2;
        r.port.settings = QStringLiteral("9600,n,8,1");
        CommSettingsDialog d(r.pc);
        // A new baud option is selected and then dropped with Escape. The dialog is rejected, and
        // the model still holds port 2 and the settings it received when the dialog opened.
        d.Select(d.Baud[0]);
        QTest::keyClick(&d, Qt::Key_Escape);
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(r.port.settingsGiven.empty());
        QCOMPARE(r.model.CommPortNo, 2);
        QCOMPARE(QString::fromStdString(r.model.CommSettings), QStringLiteral("9600,n,8,1"));
        QCOMPARE(r.saves, 0);
    }
};

// QTEST_MAIN supplies a main that creates the Qt application and runs the test slots; the moc
// include brings in the meta-object code for the Q_OBJECT class defined here.
QTEST_MAIN(PortControlTest)
#include "port_control_test.moc"

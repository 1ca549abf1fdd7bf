/*
 * Tests PortMapDialog, which offers an editable device box and an RS-485 direction box for each of
 * ports 1 to 8. The preferences store lives in a fresh config home for each test. The dialog takes
 * Reported as its source of system ports, lists them as choices and prefills each box from the
 * stored map. Tests type into or pick from the boxes, press OK or Cancel, and read the store back
 * through ReadPortMapping and ReadPortRs485. They check that only the dialog's changes were
 * written, and that a refused or failed OK leaves both the store and the typed text as they were.
 */
#include "ui/port_map_dialog.h"

#include "storage/preferences.h"
#include "tests/support/config_home.h"
#include "tests/support/scripted_dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>

using namespace pelmora;
using namespace pelmora::ui;

// init and cleanup run around every test function, so each test starts from a new config home that
// holds mappings for ports 2 and 5 only.
class PortMapDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ConfigHome> config_;

    // Two ports as the system would report them: an adapter with a stable name, a plain UART.
    static std::vector<SystemPort> Reported() {
        SystemPort acm;
        acm.path = QStringLiteral("/dev/ttyACM0");
        // When the port is chosen from the list, byId is the name put in the box in place of the
        // path.
        acm.byId = QStringLiteral("/dev/serial/by-id/usb-Pelmora_Sim-if00");
        acm.description = QStringLiteral("Pelmora Sim");
        acm.serialNumber = QStringLiteral("0042");
        SystemPort uart;
        uart.path = QStringLiteral("/dev/ttyS0");
        return {acm, uart};
    }

    // The map as the store holds it, "-" for an unmapped port.
    static QStringList StoredMap() {
        QStringList out;
        for (int n = 1; n <= 8; ++n)
            out << QString::fromStdString(ReadPortMapping(n).value_or("-"));
        return out;
    }

    // Clears the combo's edit line and types the text key by key, so it arrives as user input
    // would; an empty text just leaves the line empty.
    static void Type(QComboBox* combo, const QString& text) {
        combo->lineEdit()->clear();
        QTest::keyClicks(combo->lineEdit(), text);
    }

private slots:
    void init() {
        config_ = std::make_unique<test::ConfigHome>();
        WritePortMappings({{2, "/dev/ttyS1"}, {5, "/dev/ttyUSB9"}});
    }
    void cleanup() { config_.reset(); }

    void choicesAreStoredAndShownAgain() {
        {
            PortMapDialog dialog(Reported);
            // Port 1 has no mapping, so its box is empty and shows its default path only as a
            // placeholder.
            QCOMPARE(dialog.ComboDevice[1]->currentText(), QString());
            QCOMPARE(dialog.ComboDevice[1]->lineEdit()->placeholderText(),
                     QStringLiteral("/dev/ttyUSB0 (default)"));
            QCOMPARE(dialog.ComboDevice[2]->currentText(), QStringLiteral("/dev/ttyS1"));
            // A port with a stable name is listed under that name, then two spaces, then its path,
            // description and serial number in brackets; the plain UART shows its path alone.
            QCOMPARE(dialog.ComboDevice[1]->itemText(0),
                     QStringLiteral("/dev/serial/by-id/usb-Pelmora_Sim-if00  (/dev/ttyACM0, "
                                    "Pelmora Sim, serial number 0042)"));
            QCOMPARE(dialog.ComboDevice[1]->itemText(1), QStringLiteral("/dev/ttyS0"));

            // Chosen from the list: the stable name goes in the box.
            QComboBox* com1 = dialog.ComboDevice[1];
            com1->setCurrentIndex(0);
            // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so
            // the signal is emitted by hand.
            emit com1->activated(0);
            QCOMPARE(com1->currentText(), QStringLiteral("/dev/serial/by-id/usb-Pelmora_Sim-if00"));
            // A choice's whole text left in the box stands for its port.
            dialog.ComboDevice[3]->setEditText(dialog.ComboDevice[3]->itemText(0));
            // Leading and trailing spaces are dropped, the emptied box removes port 5's mapping,
            // and the path with a space is kept whole.
            Type(dialog.ComboDevice[4], QStringLiteral(" rtu-tcp://192.0.2.7:4001 "));
            Type(dialog.ComboDevice[5], QString());
            Type(dialog.ComboDevice[8], QStringLiteral("/tmp/my ports/ttyACM0"));
            QTest::mouseClick(dialog.OKButton, Qt::LeftButton);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        // In order: 1 and 3 come from the list, 2 is left from init, 4 is trimmed, 5 is cleared, 6
        // and 7 were never mapped, and 8 is as typed.
        const QStringList expected{"/dev/serial/by-id/usb-Pelmora_Sim-if00",
                                   "/dev/ttyS1",
                                   "/dev/serial/by-id/usb-Pelmora_Sim-if00",
                                   "rtu-tcp://192.0.2.7:4001",
                                   "-",
                                   "-",
                                   "-",
                                   "/tmp/my ports/ttyACM0"};
        QCOMPARE(StoredMap(), expected);

        PortMapDialog again(Reported);
        // Reopened, each box shows the stored path, and an unmapped port shows empty text.
        for (int n = 1; n <= 8; ++n)
            QCOMPARE(again.ComboDevice[static_cast<std::size_t>(n)]->currentText(),
                     expected[n - 1] == QLatin1String("-") ? QString() : expected[n - 1]);
    }

    // A port mapped elsewhere while the dialog is open keeps its device: OK stores only what
    // was changed in the dialog.
    // Each port's RS-485 direction: stored beside the map and shown again; only a changed one
    // is written, so one chosen meanwhile elsewhere stays.
    void rs485DirectionIsStoredBesideTheMap() {
        WritePortRs485({{3, Rs485Mode::RtsLow}});
        {
            PortMapDialog dialog(Reported);
            QCOMPARE(dialog.Rs485(1), Rs485Mode::Off);
            QCOMPARE(dialog.Rs485(3), Rs485Mode::RtsLow);
            dialog.ComboRs485[1]->setCurrentIndex(
                dialog.ComboRs485[1]->findData(QStringLiteral("rts-high")));
            // Written while the dialog is open. The dialog did not change port 3, so its OK must
            // keep this value rather than the RtsLow it showed.
            WritePortRs485({{3, Rs485Mode::Off}});
            dialog.Ok();
            QCOMPARE(dialog.result(), int{QDialog::Accepted});
        }
        QCOMPARE(ReadPortRs485(1), Rs485Mode::RtsHigh);
        QCOMPARE(ReadPortRs485(3), Rs485Mode::Off);
        // The device map is left just as init wrote it.
        QCOMPARE(StoredMap(),
                 QStringList({"-", "/dev/ttyS1", "-", "-", "/dev/ttyUSB9", "-", "-", "-"}));
        PortMapDialog again(Reported);
        QCOMPARE(again.Rs485(1), Rs485Mode::RtsHigh);
        QCOMPARE(again.ComboRs485[1]->currentText(), QStringLiteral("RS-485: RTS high to send"));
    }

    void okKeepsAMappingMadeMeanwhile() {
        PortMapDialog dialog(Reported);
        // Port 5 is changed and port 8 added outside the dialog. Since OK writes only port 1, both
        // of those stay, as does port 2.
        WritePortMappings({{8, "/dev/ttyS7"}, {5, "/dev/ttyUSB3"}});
        Type(dialog.ComboDevice[1], QStringLiteral("/dev/ttyACM1"));
        QTest::mouseClick(dialog.OKButton, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(StoredMap(), (QStringList{"/dev/ttyACM1", "/dev/ttyS1", "-", "-", "/dev/ttyUSB3",
                                           "-", "-", "/dev/ttyS7"}));
    }

    void cancelAndRefusalKeepTheStore_data() {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("warning");
        QTest::newRow("cancel") << true << QStringLiteral("/dev/ttyACM3") << QString();
        // "/dev/" plus 250 letters is 255 bytes, one more than the 254 the store keeps, so OK is
        // refused with a warning that names the port as COM6.
        QTest::newRow("too long for the store")
            << false << QStringLiteral("/dev/") + QString(250, QLatin1Char('x'))
            << QStringLiteral("COM6: the path is 255 bytes long; the port map keeps 254 at most");
    }
    void cancelAndRefusalKeepTheStore() {
        QFETCH(bool, cancel);
        QFETCH(QString, typed);
        QFETCH(QString, warning);
        const QStringList before = StoredMap();
        test::ScriptedDialogs dialogs;
        PortMapDialog dialog(Reported);
        Type(dialog.ComboDevice[6], typed);
        // Port 2 is cleared too, so the check below shows that a refused OK drops no mapping at
        // all, not only the long one.
        Type(dialog.ComboDevice[2], QString());
        QTest::mouseClick(cancel ? dialog.CancelButton : dialog.OKButton, Qt::LeftButton);
        // Cancel and refusal both leave every stored mapping as it was.
        QCOMPARE(StoredMap(), before);
        if (cancel) {
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            QVERIFY(dialogs.boxes.empty());
            return;
        }
        QCOMPARE(dialogs.boxes.size(), std::size_t{1});
        QCOMPARE(dialogs.boxes[0].text, warning);
        QCOMPARE(dialogs.boxes[0].title, QStringLiteral("Port Map"));
        // Nothing typed is lost.
        QCOMPARE(dialog.ComboDevice[6]->currentText(), typed);
        QCOMPARE(dialog.ComboDevice[2]->currentText(), QString());
    }

    // A store that cannot be written is said, and the dialog keeps what was chosen in it.
    void aStoreThatCannotBeWrittenIsSaid() {
        test::ScriptedDialogs dialogs;
        PortMapDialog dialog(Reported);
        // Where the store's folder should be there is a file: nothing can be written under it.
        std::filesystem::remove_all(config_->Dir() / "pelmora");
        QFile(QString::fromStdString((config_->Dir() / "pelmora").string()))
            .open(QIODevice::WriteOnly);
        Type(dialog.ComboDevice[1], QStringLiteral("/dev/ttyACM1"));
        QTest::mouseClick(dialog.OKButton, Qt::LeftButton);
        // The failed write keeps the dialog from being accepted; one message says so, and the
        // typed path stays in its box.
        QVERIFY(dialog.result() != int(QDialog::Accepted));
        QCOMPARE(dialogs.boxes.size(), std::size_t{1});
        QCOMPARE(
            dialogs.boxes[0].text,
            QStringLiteral("The port map could not be stored: the preferences cannot be written."));
        QCOMPARE(dialog.ComboDevice[1]->currentText(), QStringLiteral("/dev/ttyACM1"));
    }
};

// QTEST_MAIN supplies the main that runs these slots; the moc include adds the meta-object code
// for the class above.
QTEST_MAIN(PortMapDialogTest)
#include "port_map_dialog_test.moc"

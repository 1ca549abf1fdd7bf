// The whole tool in this process, on the offscreen platform, with a private preferences store,
// against pelmora-sim on a pseudo-terminal (and once against libmodbus's Modbus TCP server).
#include "ui/application.h"

#include "link/register_map.h"
#include "storage/preferences.h"
#include "storage/registry.h"
#include "storage/settings_file.h"
#include "tests/support/config_home.h"
#include "tests/support/odd_panel.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/store_rewrites.h"
#include "tests/support/tcp_peers.h"
#include "ui/main_window.h"
#include "ui/port_map_dialog.h"
#include "ui/stop_signal.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

using namespace pelmora;
using namespace pelmora::ui;

namespace {

QString ReadText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

// The simulator as a separate process; it serves once it has printed its "ready" line.
struct Sim {
    QProcess process;
    QString link, log, state;

    explicit Sim(const QString& dir)
        : link(dir + QStringLiteral("/annunciator")), log(dir + QStringLiteral("/frames.log")),
          state(dir + QStringLiteral("/panel.dat")) {}
    ~Sim() {
        process.terminate();
        process.waitForFinished(5000);
    }
    bool Start(const QStringList& extra) {
        QStringList args{"--windows", "40", "--firmware", "14", "--settings", "19200,e,8,1",
                         "--link",    link, "--log",      log,  "--state",    state};
        process.start(QStringLiteral(PELMORA_SIM_PATH), args + extra);
        while (!process.canReadLine())
            if (!process.waitForReadyRead(10000))
                return false;
        return process.readLine().startsWith("ready ");
    }
    QStringList Requests() const {
        QStringList out;
        for (const QString& line : ReadText(log).split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("rx ")))
                out << line.mid(3).trimmed();
        return out;
    }
    // The requests with retries folded into one: on a loaded machine a paced answer may stall
    // past the silence and be asked again, which is the retry rule at work, not a fault.
    QStringList RequestsOnce() const {
        QStringList out;
        for (const QString& request : Requests())
            if (out.isEmpty() || out.last() != request)
                out << request;
        return out;
    }
    SettingsFileValues State() const {
        return ParseSettingsFile(ReadText(state).toStdString()).values;
    }
};

} // namespace

class EndToEndTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<test::ConfigHome> config_;
    std::unique_ptr<Sim> sim_;

    QString Dir() const { return dir_->path(); }

    // A store that maps COM1 (or the port given) to the simulator's link, with extra lines for
    // the main key.
    void WriteStore(const QString& link, const QString& extra = QString(), int comNo = 1) {
        QDir().mkpath(config_->filePath(QStringLiteral("pelmora")));
        QFile f(QString::fromStdString(StoreFile()));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QString text =
            QStringLiteral("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Pelmora\\Ports]"
                           "\r\n\"COM%2\"=\"%1\"\r\n\r\n")
                .arg(link)
                .arg(comNo);
        if (!extra.isEmpty())
            text += QStringLiteral("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Pelmora]\r\n") + extra +
                    QStringLiteral("\r\n\r\n");
        f.write(text.toLatin1());
    }

    bool StartSim(const QStringList& extra = {}) {
        sim_ = std::make_unique<Sim>(Dir());
        return sim_->Start(extra);
    }

    static QString Stored(const char* name) {
        return QString::fromStdString(
            ReadRegistryValue(RegistryRoot::LocalMachine, kPreferencesKey, name));
    }

    std::string StoreFile() const { return config_->StoreFile().string(); }

    // The window read the odd panel at start-up and edits point by point.
    void StartOnOddPanel(Application& app, int windows = 40) {
        // The simulator starts with the panel in its state file.
        test::WritePanelFile(Dir() + QStringLiteral("/panel.dat"), test::OddPanel(windows, false));
        QVERIFY(StartSim({"--windows", QString::number(windows)}));
        WriteStore(sim_->link);
        QVERIFY(StartApplication(app));
        QCOMPARE(app.Form->Status->text(), QStringLiteral("Reading Settings OK   "));
        app.Form->SetSetAllMode(false);
        app.Form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app.Form.get()));
    }

    // Clicks into a box, which gives it the focus as the user does, and types nothing.
    static void Visit(Application& app, const QString& name) {
        if (name.isEmpty())
            return;
        auto* box = app.Form->findChild<QLineEdit*>(name);
        QVERIFY(box && box->isEnabled());
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(box->hasFocus());
    }

    static bool StatusIsRed(const Application& app) {
        return app.Form->Status->palette().color(QPalette::WindowText) == QColor(255, 0, 0);
    }

    // Starts the real program with the start-up trace on and a port that is not there, and
    // returns its trace once the window is painted (its message box for the port then up).
    QByteArray StartUpToTheWindowShown(QProcess& pelmora) {
        WriteStore(Dir() + QStringLiteral("/no-such-device"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PELMORA_STARTUP_TRACE"), QStringLiteral("1"));
        pelmora.setProcessEnvironment(env);
        pelmora.setReadChannel(QProcess::StandardError);
        pelmora.start(QStringLiteral(PELMORA_PATH), QStringList());
        QByteArray trace;
        while (!trace.contains("startup: shown ") && pelmora.waitForReadyRead(20000))
            trace += pelmora.readAllStandardError();
        return trace;
    }

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        config_ = std::make_unique<test::ConfigHome>();
    }
    void cleanup() {
        sim_.reset();
        config_.reset();
        dir_.reset();
    }

    void firstStartReadsTheWholePanelAndExitSavesThePreferences() {
        QVERIFY(StartSim({"--pace"}));
        WriteStore(sim_->link);
        test::ScriptedDialogs dialogs;
        Application app;
        QVERIFY(StartApplication(app));
        QCOMPARE(Stored("RunStatus"), QStringLiteral("1"));

        QVERIFY(dialogs.boxes.empty());
        QCOMPARE(app.Form->Status->text(), QStringLiteral("Reading Settings OK   "));
        QVERIFY(!StatusIsRed(app));
        QCOMPARE(sim_->RequestsOnce(),
                 (QStringList{"00 03 00 00 00 08 45 DD", "00 03 11 00 00 05 81 24",
                              "00 03 10 00 00 20 41 03", "00 03 10 20 00 20 40 C9",
                              "00 03 10 40 00 20 40 D7"}));
        QCOMPARE(app.Model.WindowCount, 40);
        QCOMPARE(app.Model.FirmwareCode, 14);
        QVERIFY(app.Port.PortOpen());
        QVERIFY(app.Form->MOpen->isChecked());
        QCOMPARE(app.Diagnostics.LinkState, QStringLiteral("CRC CORRECT"));
        // A serial line keeps the silence rule.
        QVERIFY(!app.Engine.Timing().EndAtExpectedLength);
        QCOMPARE(app.Engine.Timing().FirstWaitAllowance, 0);

        app.Form->close();
        QVERIFY(!app.Port.PortOpen());
        QCOMPARE(Stored("RunStatus"), QStringLiteral("0"));
        for (const char* name : {"CommSettings", "CommPortNo", "SlaveNo", "WindowNo",
                                 "Show Comm Setting", "Global Set", "Form Top", "Form Left"})
            QVERIFY2(!Stored(name).isEmpty(), name);
        QCOMPARE(Stored("CommSettings"), QStringLiteral("19200,e,8,1"));
        QCOMPARE(Stored("WindowNo"), QStringLiteral("40"));
    }

    // The window on COM3, a device that is not there, until Tools > "Port Map..." lets COM3
    // stand for a device named otherwise than /dev/ttyUSBn, or for the stable link udev would
    // make to it: the next read reaches the panel.
    void portMapLeadsTheWindowToThePanel_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("ttyACM") << QStringLiteral("ttyACM0");
        QTest::newRow("by-id") << QStringLiteral("serial/by-id/usb-Pelmora_Sim-if00");
    }
    void portMapLeadsTheWindowToThePanel() {
        QFETCH(QString, name);
        QVERIFY(StartSim());
        const QString dev = Dir() + QStringLiteral("/dev/");
        QVERIFY(QDir().mkpath(dev + QStringLiteral("serial/by-id")));
        QVERIFY(QFile::link(QFileInfo(sim_->link).canonicalFilePath(),
                            dev + QStringLiteral("ttyACM0")));
        QVERIFY(QFile::link(QStringLiteral("../../ttyACM0"),
                            dev + QStringLiteral("serial/by-id/usb-Pelmora_Sim-if00")));
        WriteStore(
            dev + QStringLiteral("gone"),
            QStringLiteral("\"CommSettings\"=\"19200,e,8,1\"\r\n\"CommPortNo\"=dword:00000003"
                           "\r\n\"SlaveNo\"=dword:00000000\r\n\"WindowNo\"=dword:0000000c"),
            3);
        test::ScriptedDialogs dialogs;
        Application app;
        QVERIFY(StartApplication(app));
        QCOMPARE(app.Port.CommPort(), 3);
        QVERIFY(!app.Port.PortOpen());
        QVERIFY(StatusIsRed(app));

        const QString path = dev + name;
        bool mapped = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<PortMapDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            dialog->ComboDevice[3]->setEditText(path);
            QTest::mouseClick(dialog->OKButton, Qt::LeftButton);
            mapped = true;
        });
        app.Form->MPortMap->trigger();
        QVERIFY(mapped);
        QCOMPARE(ReadPortMapping(3), path.toStdString());

        app.Form->MReadSettings->trigger();
        QCOMPARE(app.Form->Status->text(), QStringLiteral("Reading OK"));
        QVERIFY(app.Port.PortOpen());
        QCOMPARE(app.Model.WindowCount, 40);
        app.Form->close();
    }

    // COM1 mapped to libmodbus's Modbus TCP server: the window reads the panel at start and
    // writes an edit back, with the network allowance of the preferences.
    void networkPortFromThePortMap() {
        test::LibmodbusTcpPanel panel;
        QVERIFY(panel.Port() > 0);
        std::uint16_t* reg = panel.Registers();
        reg[PointRegister(39)] = 0x0380; // config 3, auxiliary outputs 0x80
        reg[PointRegister(39) + 1] = 7;
        WriteStore(QStringLiteral("modbus-tcp://127.0.0.1:%1").arg(panel.Port()),
                   QStringLiteral("\"SlaveNo\"=dword:00000001\r\n"
                                  "\"NetworkTimeout\"=dword:000001f4"));
        test::ScriptedDialogs dialogs;
        Application app;
        QVERIFY(StartApplication(app));
        QCOMPARE(app.Form->Status->text(), QStringLiteral("Reading Settings OK   "));
        QCOMPARE(app.Model.WindowCount, 40);
        QCOMPARE(app.Model.PointConfig[39], 3);
        QCOMPARE(app.Model.PointInputDelay[39], 7);
        QVERIFY(app.Engine.Timing().EndAtExpectedLength);
        QCOMPARE(app.Engine.Timing().FirstWaitAllowance, 500);
        QCOMPARE(app.Engine.Timing().AnswerAwait, 0); // the window's event loop never pauses

        app.Model.PointInputDelay[20] = 8;
        QTest::mouseClick(app.Form->CommandSend, Qt::LeftButton);
        QCOMPARE(app.Form->Status->text(), QStringLiteral("Writing to Annunciator OK"));
        QCOMPARE(reg[PointRegister(20) + 1], 8);
        app.Form->close();
    }

    // A gateway whose panel stops answering after the start-up read: the write fails as on a
    // silent serial line, and says so.
    void networkWriteFailsWhenTheGatewayLosesThePanel() {
        test::ScriptedGateway gateway(test::GatewayFault::GatewayException, 0, 5);
        WriteStore(QStringLiteral("modbus-tcp://127.0.0.1:%1").arg(gateway.Port()),
                   QStringLiteral("\"NetworkTimeout\"=dword:00000032"));
        test::ScriptedDialogs dialogs;
        Application app;
        QVERIFY(StartApplication(app));
        QCOMPARE(app.Form->Status->text(), QStringLiteral("Reading Settings OK   "));

        QTest::mouseClick(app.Form->CommandSend, Qt::LeftButton);
        QCOMPARE(app.Form->Status->text(), QStringLiteral("Writing to Annunciator Error"));
        QVERIFY(StatusIsRed(app));
        QCOMPARE(app.Diagnostics.LinkState, QStringLiteral("write fail"));
        QCOMPARE(gateway.Requests(), 5 + 6);
        app.Form->close();
    }

    void editsAreWrittenToThePanel() {
        QVERIFY(StartSim());
        WriteStore(sim_->link);
        test::ScriptedDialogs dialogs;
        Application app;
        QVERIFY(StartApplication(app));
        // A half-typed delay is committed by the write itself.
        app.Form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app.Form.get()));
        app.Form->General.OptionAlarmSilence[1]->click();
        QLineEdit* silence = app.Form->General.TextAlarmSilence;
        silence->setFocus(Qt::MouseFocusReason);
        silence->selectAll();
        QTest::keyClicks(silence, "45");
        app.Model.PointConfig[39] = 0x43;
        app.Model.PointInputDelay[20] = 8;
        QTest::mouseClick(app.Form->CommandSend, Qt::LeftButton);

        QCOMPARE(app.Form->Status->text(), QStringLiteral("Writing to Annunciator OK"));
        QCOMPARE(app.Diagnostics.LinkState, QStringLiteral("Write ok"));
        const SettingsFileValues state = sim_->State();
        QCOMPARE(app.Model.AlarmSilenceDelay, 45);
        QCOMPARE(state.AlarmSilenceDelay, 45);
        QCOMPARE(state.PointConfig[39], 0x43);
        QCOMPARE(state.PointInputDelay[20], 8);
        app.Form->close();
    }

    void setAllWritesThePointBeingEditedToEveryWindow() {
        QVERIFY(StartSim());
        WriteStore(sim_->link);
        test::ScriptedDialogs dialogs;
        Application app;
        QVERIFY(StartApplication(app));
        app.Form->SetSetAllMode(true);
        app.Form->Editor.ComboSequence->setCurrentIndex(5);
        const std::int16_t config = app.Model.CurrentPointConfig;
        app.Form->MApply->trigger();

        QCOMPARE(app.Form->Status->text(), QStringLiteral("Writing to Annunciator OK"));
        const SettingsFileValues state = sim_->State();
        for (int p = 0; p < 40; ++p) {
            QCOMPARE(state.PointConfig[p], config);
            QCOMPARE(app.Model.PointConfig[p], config);
        }
        app.Form->close();
        QCOMPARE(Stored("Global Set"), QStringLiteral("1"));
    }

    void untouchedSettingsGoOutExactlyAsRead_data() {
        QTest::addColumn<QString>("visited");
        QTest::newRow("no box visited") << QString();
        QTest::newRow("input delay visited") << QStringLiteral("TextInputDelay");
        QTest::newRow("alarm silence delay visited") << QStringLiteral("TextAlarmSilence");
        QTest::newRow("acknowledge delay visited") << QStringLiteral("TextAcknowledge");
    }
    void untouchedSettingsGoOutExactlyAsRead() {
        QFETCH(QString, visited);
        test::ScriptedDialogs dialogs;
        Application app;
        StartOnOddPanel(app);
        if (QTest::currentTestFailed())
            return;
        const SettingsModel read = app.Model;
        QCOMPARE(app.Form->Editor.TextInputDelay->text(), QStringLiteral("5")); // code 3

        Visit(app, visited);
        QTest::mouseClick(app.Form->CommandSend, Qt::LeftButton);
        QCOMPARE(app.Form->Status->text(), QStringLiteral("Writing to Annunciator OK"));
        const test::Carried asRead = test::CarriedBy(sim_->log, false);
        const test::Carried written = test::CarriedBy(sim_->log, true);
        QCOMPARE(written.general.toHex(' '), asRead.general.toHex(' '));
        QCOMPARE(written.points.toHex(' '), asRead.points.left(4 * 40).toHex(' '));
        QVERIFY(app.Model == read);

        Visit(app, visited);
        const QString file = Dir() + QStringLiteral("/saved.dat");
        dialogs.files.push_back(file);
        app.Form->MSaveFile->trigger();
        QVERIFY(dialogs.boxes.empty());
        const SettingsFileValues saved = ParseSettingsFile(ReadText(file).toStdString()).values;
        QVERIFY(saved == test::AsRead(test::OddPanel(40, false)));
        QVERIFY(app.Model == read);
        app.Form->close();
    }

    // Panels of odd values, of every size a file holds, through the window: read at start,
    // saved, loaded back and written, the panel is byte for byte as it was.
    void roundTripKeepsThePanel_data() {
        QTest::addColumn<int>("windows");
        QTest::newRow("40 windows") << 40;
        QTest::newRow("64 windows") << 64;
        QTest::newRow("0 windows") << 0;
    }
    void roundTripKeepsThePanel() {
        QFETCH(int, windows);
        test::ScriptedDialogs dialogs;
        Application app;
        StartOnOddPanel(app, windows);
        if (QTest::currentTestFailed())
            return;
        const QString before = ReadText(sim_->state);
        const SettingsModel read = app.Model;

        const QString file = Dir() + QStringLiteral("/saved.dat");
        dialogs.files.push_back(file);
        app.Form->MSaveFile->trigger();
        QVERIFY(dialogs.boxes.empty());
        dialogs.files.push_back(file);
        app.Form->MLoadFile->trigger();
        QVERIFY(dialogs.boxes.empty());
        QCOMPARE(app.Form->Status->text(), QStringLiteral("Load Settings OK"));
        QVERIFY(app.Model == read);

        QTest::mouseClick(app.Form->CommandSend, Qt::LeftButton);
        QCOMPARE(app.Form->Status->text(), QStringLiteral("Writing to Annunciator OK"));
        QCOMPARE(ReadText(sim_->state), before);
        // No request for zero registers: with no windows the general block goes alone.
        for (const QString& request : sim_->Requests())
            QVERIFY2(!QRegularExpression(QStringLiteral("^[0-9A-F]{2} 10 10 [0-9A-F]{2} 00 00 "))
                          .match(request)
                          .hasMatch(),
                     qPrintable(request));
        app.Form->close();
    }

    void failedReadLeavesTheModelAsRead() {
        test::ScriptedDialogs dialogs;
        Application app;
        StartOnOddPanel(app);
        if (QTest::currentTestFailed())
            return;
        SettingsModel read = app.Model;
        // The port closes and will not open again.
        app.Form->MOpen->trigger();
        QVERIFY(!app.Port.PortOpen());
        WriteStore(Dir() + QStringLiteral("/gone"));

        Visit(app, QStringLiteral("TextInputDelay"));
        app.Form->MReadSettings->trigger();
        QCOMPARE(app.Form->Status->text(), QStringLiteral("Reading Error"));
        QCOMPARE(dialogs.boxes.size(), std::size_t{1});
        read.SettingsRead = false;
        QVERIFY(app.Model == read);
        app.Form->close();
    }

    void typedValuesAreSent() {
        test::ScriptedDialogs dialogs;
        Application app;
        StartOnOddPanel(app);
        if (QTest::currentTestFailed())
            return;
        const test::Carried asRead = test::CarriedBy(sim_->log, false);

        QLineEdit* delay = app.Form->Editor.TextInputDelay;
        QCOMPARE(delay->text(), QStringLiteral("5"));
        QTest::mouseClick(delay, Qt::LeftButton);
        QTest::keyClicks(delay, "30");
        QLineEdit* silence = app.Form->General.TextAlarmSilence;
        QTest::mouseClick(silence, Qt::LeftButton);
        QTest::keyClicks(silence, "45");
        QTest::mouseClick(app.Form->CommandSend, Qt::LeftButton);

        QCOMPARE(app.Form->Status->text(), QStringLiteral("Writing to Annunciator OK"));
        test::Carried expected = asRead;
        expected.general[6] = 45;
        expected.points.truncate(4 * 40);
        expected.points[3] = 12;
        const test::Carried written = test::CarriedBy(sim_->log, true);
        QCOMPARE(written.general.toHex(' '), expected.general.toHex(' '));
        QCOMPARE(written.points.toHex(' '), expected.points.toHex(' '));
        app.Form->close();
    }

    void failedStartReads_data() {
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<int>("windows");
        QTest::newRow("no answer") << QStringList{"--fault-silent"} << 12;
        QTest::newRow("exception to the general block")
            << QStringList{"--fault-exception", "2", "--fault-register", "0x1100"} << 40;
        QTest::newRow("wrong CRC from the general block")
            << QStringList{"--fault-bad-crc", "--fault-register", "0x1100"} << 40;
    }
    void failedStartReads() {
        QFETCH(QStringList, faults);
        QFETCH(int, windows);
        QVERIFY(StartSim(faults));
        WriteStore(sim_->link);
        test::ScriptedDialogs dialogs;
        Application app;
        QVERIFY(StartApplication(app));
        QCOMPARE(app.Form->Status->text(),
                 QStringLiteral("Communication Error. Using Default Value. Please Check "
                                "Communication Settings.   "));
        QVERIFY(StatusIsRed(app));
        QCOMPARE(app.Model.SettingsRead, false);
        QCOMPARE(app.Model.WindowCount, windows);
        // The built-in values cover the count the panel gave, or the stored one.
        QCOMPARE(app.Model.AuxFunction[0], 3);
        QCOMPARE(app.Model.PointConfig[windows - 1], 32);
        QCOMPARE(app.Model.PointInputDelay[windows - 1], 2);
        QVERIFY(app.Port.PortOpen());
        app.Form->close();
    }

    void unansweredFirstTriesThenSuccess() {
        QVERIFY(StartSim({"--fault-from-try", "3"}));
        WriteStore(sim_->link);
        test::ScriptedDialogs dialogs;
        Application app;
        QVERIFY(StartApplication(app));
        QCOMPARE(app.Form->Status->text(), QStringLiteral("Reading Settings OK   "));
        // Five requests, each tried three times at least: a loaded machine may need one more.
        QCOMPARE(sim_->RequestsOnce().size(), 5);
        QVERIFY(sim_->Requests().size() >= 15);
        app.Form->close();
    }

    // The peers of the command line's table, met by the window's own commands. A read either
    // fails or brings the panel's values; a write reports success only when the panel took it.
    void misbehavingPeers_data() {
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<bool>("write");
        QTest::addColumn<int>("outcome"); // 1 OK, 0 Error, -1 either
        QTest::newRow("normal panel, read") << QStringList{"--pace"} << false << 1;
        QTest::newRow("normal panel, write") << QStringList{"--pace"} << true << 1;
        QTest::newRow("late answers")
            << QStringList{"--pace", "--fault-late", "80-130"} << false << -1;
        QTest::newRow("late echoes and one refused chunk")
            << QStringList{"--pace", "--fault-late",     "80-130", "--fault-exception",
                           "4",      "--fault-register", "0x101E"}
            << true << 0;
        QTest::newRow("echoing line") << QStringList{"--fault-echo"} << true << 0;
        QTest::newRow("wrong byte count")
            << QStringList{"--fault-alter", "byte-count", "--fault-register", "0x1020"} << false
            << 0;
        QTest::newRow("wrong echoed register")
            << QStringList{"--fault-alter", "register", "--fault-register", "0x1000"} << true << 0;
        QTest::newRow("endless stream") << QStringList{"--fault-stream"} << false << 0;
    }
    void misbehavingPeers() {
        QFETCH(QStringList, faults);
        QFETCH(bool, write);
        QFETCH(int, outcome);
        // Every point of the panel differs from the same point of the other blocks.
        SettingsModel panel;
        panel.WindowCount = 40;
        ApplyFallbackSettings(panel);
        for (int p = 0; p < 40; ++p) {
            panel.PointAuxOutputs[p] = static_cast<std::int16_t>(p / 16 + 1);
            panel.PointInputDelay[p] = static_cast<std::int16_t>(p);
        }
        QFile state(Dir() + QStringLiteral("/panel.dat"));
        QVERIFY(state.open(QIODevice::WriteOnly));
        state.write(FormatSettingsFile(TakeSettingsFileValues(panel, false)).c_str());
        state.close();
        QVERIFY(StartSim(faults));
        WriteStore(sim_->link);
        test::ScriptedDialogs dialogs;
        Application app;
        QVERIFY(StartApplication(app));
        app.Model.WindowCount = 40;
        app.Model.PointInputDelay[39] = 7;

        QElapsedTimer clock;
        clock.start();
        (write ? app.Form->MApply : app.Form->MReadSettings)->trigger();
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        const QString ok =
            write ? QStringLiteral("Writing to Annunciator OK") : QStringLiteral("Reading OK");
        const QString error = write ? QStringLiteral("Writing to Annunciator Error")
                                    : QStringLiteral("Reading Error");
        const QString status = app.Form->Status->text();
        QVERIFY2(status == (outcome == 0 ? error : ok) || (outcome < 0 && status == error),
                 qPrintable(status));
        if (status == ok) {
            const SettingsFileValues held = sim_->State();
            for (int p = 0; p < 40; ++p) {
                QCOMPARE(app.Model.PointInputDelay[p], held.PointInputDelay[p]);
                QCOMPARE(app.Model.PointAuxOutputs[p], held.PointAuxOutputs[p]);
            }
            QCOMPARE(held.PointInputDelay[39], write ? 7 : 39);
        }
        app.Form->close();
    }

    // The hidden trace boxes hold the whole traces once the read is over, and were copied about
    // once per exchange rather than once per byte.
    void traceBoxesFollowTheEngineOncePerExchange() {
        QVERIFY(StartSim({"--pace", "--settings", "57600,e,8,1"}));
        WriteStore(sim_->link);
        test::ScriptedDialogs dialogs;
        Application app;
        QVERIFY(StartApplication(app));
        int copies = 0;
        connect(app.Form->ReceiveTraceBox, &QPlainTextEdit::textChanged, this,
                [&copies] { ++copies; });
        app.Form->MReadSettings->trigger();
        QCoreApplication::processEvents();

        QCOMPARE(app.Form->Status->text(), QStringLiteral("Reading OK"));
        QCOMPARE(app.Form->TransmitTraceBox->toPlainText(), app.Diagnostics.TransmitTrace);
        QCOMPARE(app.Form->ReceiveTraceBox->toPlainText(), app.Diagnostics.ReceiveTrace);
        QCOMPARE(app.Form->LinkStateLabel->text(), QStringLiteral("CRC CORRECT"));
        QVERIFY(app.Diagnostics.ReceiveTrace.count(QLatin1Char(',')) > 200);
        QVERIFY2(copies <= 5 + 2, qPrintable(QString::number(copies)));
        app.Form->close();
    }

    void portHeldByAnotherProgram() {
        QVERIFY(StartSim());
        WriteStore(sim_->link);
        QSerialPort other(sim_->link);
        QVERIFY(other.open(QIODevice::ReadWrite));
        test::ScriptedDialogs dialogs;
        Application app;
        QVERIFY(StartApplication(app));
        QCOMPARE(dialogs.boxes.size(), std::size_t{1});
        QCOMPARE(dialogs.boxes[0].text,
                 QStringLiteral("Communication Port already opened by another program"));
        QVERIFY(!app.Port.PortOpen());
        QVERIFY(!app.Form->MOpen->isChecked());
        QVERIFY(StatusIsRed(app));
        QVERIFY(app.Form->Status->text().startsWith(QLatin1String("Communication Error.")));
        QVERIFY(sim_->Requests().isEmpty());
        app.Form->close();
    }

    void crashPromptAfterARunThatDidNotEnd() {
        QVERIFY(StartSim());
        WriteStore(sim_->link);
        {
            test::ScriptedDialogs dialogs;
            Application killed;
            QVERIFY(StartApplication(killed));
            // The process dies here: no unload sequence runs.
        }
        QCOMPARE(Stored("RunStatus"), QStringLiteral("1"));
        const qsizetype before = sim_->Requests().size();

        test::ScriptedDialogs dialogs; // answers No
        Application app;
        QVERIFY(StartApplication(app));
        QCOMPARE(dialogs.boxes.size(), std::size_t{1});
        QCOMPARE(
            dialogs.boxes[0].text,
            QStringLiteral("Pelmora was terminated unexpectedly, try to read from Annunciator?"));
        QVERIFY(dialogs.boxes[0].buttons == MsgButtons::YesNo);
        QCOMPARE(app.Form->Status->text(), QStringLiteral("Not reading from Annunciator"));
        QVERIFY(StatusIsRed(app));
        QVERIFY(!app.Port.PortOpen());
        QVERIFY(app.Form->LabelCommSet->text().contains(QLatin1String("Port: Close")));
        QCOMPARE(sim_->Requests().size(), before);
        app.Form->close();
        QCOMPARE(Stored("RunStatus"), QStringLiteral("0"));
    }

    // A desktop logout sends SIGTERM: the window closes as the user would close it, and the
    // next start asks no crash question.
    void terminationSignalIsANormalClose() {
        QVERIFY(StartSim());
        WriteStore(sim_->link);
        {
            test::ScriptedDialogs dialogs;
            Application app;
            QVERIFY(StartApplication(app));
            QCOMPARE(Stored("RunStatus"), QStringLiteral("1"));
            std::raise(SIGTERM);
            QTRY_VERIFY(app.Unloaded);
            QVERIFY(!app.Port.PortOpen());
            QCOMPARE(Stored("RunStatus"), QStringLiteral("0"));
        }
        test::ScriptedDialogs dialogs;
        Application again;
        QVERIFY(StartApplication(again));
        QVERIFY(dialogs.boxes.empty());
        again.Form->close();
    }

    // A SIGTERM while the window reads the panel at start-up is a close too: the read ends,
    // the port closes and the run is marked as ended normally.
    void terminationSignalDuringTheStartUpRead() {
        QVERIFY(StartSim({"--fault-silent"}));
        WriteStore(sim_->link);
        test::ScriptedDialogs dialogs;
        Application app;
        QElapsedTimer clock;
        clock.start();
        // The first turn of the event loop is inside the start-up read's wait.
        QTimer::singleShot(0, [] { std::raise(SIGTERM); });
        QVERIFY(!StartApplication(app));
        QVERIFY(app.Unloaded);
        QVERIFY(!app.Port.PortOpen());
        QCOMPARE(Stored("RunStatus"), QStringLiteral("0"));
        // Well before the silent panel's tries would have ended.
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    }

    // The start-up trace of the real program, on which pelmora-startup-bench relies: its marks
    // in order, up to the window painted on the screen, which the load sequence's summary step
    // puts there before the port that is not there gets its message box.
    void startupTraceMarksEachStepUpToTheWindowShown() {
        QProcess pelmora;
        const QByteArray trace = StartUpToTheWindowShown(pelmora);
        pelmora.kill();
        pelmora.waitForFinished(5000);
        QStringList marks;
        for (const QByteArray& line : trace.split('\n'))
            if (line.startsWith("startup: ") && !marks.contains(QStringLiteral("shown")))
                marks << QString::fromLatin1(line.mid(9, line.lastIndexOf(' ') - 9));
        QCOMPARE(marks,
                 (QStringList{"main", "application made", "translations loaded", "preferences read",
                              "run marker set", "window built", "window wired", "recent files read",
                              "load: port settings", "load: window placed", "shown"}));
    }

    // A SIGTERM while a message box of the start-up is up (here: the port that is not there)
    // ends the real program too, the run marked as ended normally; the box does not keep it.
    void terminationSignalWithAStartUpBoxUp() {
        QProcess pelmora;
        const QByteArray trace = StartUpToTheWindowShown(pelmora);
        QVERIFY(trace.contains("startup: shown "));
        QVERIFY(!trace.contains("load: port opened")); // the box is up
        pelmora.terminate();
        const bool ended = pelmora.waitForFinished(3000);
        if (!ended) {
            pelmora.kill();
            pelmora.waitForFinished(5000);
        }
        QVERIFY(ended);
        QCOMPARE(pelmora.exitStatus(), QProcess::NormalExit);
        QCOMPARE(pelmora.exitCode(), 0);
        QCOMPARE(Stored("RunStatus"), QStringLiteral("0"));
    }

    void summaryDoubleClickDoesNothingDuringAnExchange() {
        QVERIFY(StartSim());
        WriteStore(sim_->link);
        test::ScriptedDialogs dialogs;
        Application app;
        QVERIFY(StartApplication(app));
        int dialogsShown = 0;
        bool tried = false;
        app.Diagnostics.Changed = [&](DiagnosticsChange what) {
            if (what != DiagnosticsChange::TransmitTrace || tried)
                return;
            tried = true;
            // Should the dialog open after all, it is counted and closed at once.
            QTimer::singleShot(0, [&] {
                if (QWidget* modal = QApplication::activeModalWidget()) {
                    ++dialogsShown;
                    modal->close();
                }
            });
            app.Form->OnCommSetDoubleClick();
        };
        app.Form->MReadSettings->trigger();
        QVERIFY(tried);
        QCOMPARE(dialogsShown, 0);
        QCOMPARE(app.Form->Status->text(), QStringLiteral("Reading OK"));
        app.Form->close();
    }

    void closingDuringAnExchangeEndsTheProgram() {
        QVERIFY(StartSim({"--fault-silent"}));
        WriteStore(sim_->link);
        test::ScriptedDialogs dialogs;
        Application app;
        QVERIFY(StartApplication(app));
        // The first request of the read goes out; the window closes while it waits.
        app.Diagnostics.Changed = [&app](DiagnosticsChange what) {
            if (what == DiagnosticsChange::TransmitTrace && !app.Unloaded)
                QMetaObject::invokeMethod(app.Form.get(), "close", Qt::QueuedConnection);
        };
        app.Form->MReadSettings->trigger();
        QVERIFY(app.Unloaded);
        QCOMPARE(app.Form->Status->text(), QStringLiteral("Reading Error"));
        QCOMPARE(sim_->Requests().size(), 6 + 1);
        QCOMPARE(Stored("RunStatus"), QStringLiteral("0"));
        QVERIFY(!app.Port.PortOpen());
    }

    // A start and an exit with a dialog's OK between: three rewrites of the store, each batch
    // (the run marker at start, the dialog's values, the preferences and marker at exit) one.
    void aSessionRewritesThePreferencesOnceABatch() {
        QVERIFY(StartSim());
        WriteStore(sim_->link);
        test::StoreRewrites rewrites(StoreFile());
        test::ScriptedDialogs dialogs;
        Application app;
        QVERIFY(StartApplication(app));
        QCOMPARE(rewrites.Take(), 1);
        QVERIFY(app.Ports.SavePreferences);
        app.Ports.SavePreferences();
        QCOMPARE(rewrites.Take(), 1);
        app.Form->close();
        QCOMPARE(rewrites.Take(), 1);
        QCOMPARE(Stored("RunStatus"), QStringLiteral("0"));
        QCOMPARE(Stored("CommSettings"), QStringLiteral("19200,e,8,1"));
    }

    // The defaults apply; the status line says so beside the start-up text, once.
    void aDamagedStoreIsReportedWhereItIsKept() {
        QVERIFY(QDir().mkpath(config_->filePath(QStringLiteral("pelmora"))));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), QString::fromStdString(StoreFile())));
        test::ScriptedDialogs dialogs;
        Application app;
        StartApplication(app);
        const QString kept = QString::fromStdString(StoreFile()) + QStringLiteral(".bad");
        QVERIFY2(app.Form->Status->text().endsWith(
                     QStringLiteral("   The preferences could not be read and were reset to the "
                                    "defaults; the damaged file is kept as ") +
                     kept),
                 qPrintable(app.Form->Status->text()));
        QVERIFY(QFileInfo(kept).isSymLink());
        QCOMPARE(Stored("RunStatus"), QStringLiteral("1"));
        QCOMPARE(PreferencesResetNotice(), std::nullopt);
        app.Form->close();
    }
};

QTEST_MAIN(EndToEndTest)
#include "end_to_end_test.moc"

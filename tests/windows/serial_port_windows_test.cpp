// The Win32 serial port against pelmora-sim on a pseudo-terminal that Wine shows as a COM port
// ($WINEPREFIX/dosdevices/comN). tests/windows/with_sim.sh starts the simulator the way each
// case needs it and names the functions to run; the port number comes in PELMORA_COM, the
// simulator's settings file (a Windows path) in PELMORA_STATE.
#include "link/annunciator_io.h"
#include "link/engine_link.h"
#include "link/link_diagnostics.h"
#include "link/serial_port.h"
#include "link/transaction_engine.h"
#include "storage/settings_file.h"
#include "ui/window_procedures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QWinEventNotifier>
#include <QtCore/private/qobject_p.h>
#include <QtTest>

#include <windows.h>

#include <vector>

using pelmora::SerialPort;

namespace {

// The port, the engine and the procedures' hooks, as pelmora-cli puts them together.
struct Rig {
    Rig(int com, const QString& settings)
        : engine(port, timer, nullptr, pelmora::AnswerEnd::WholeFrame) {
        (void)port.SetCommPort(com);
        (void)port.SetSettings(settings);
        diagnostics.Follow(engine);
        link = pelmora::EngineLink(engine, &diagnostics);
        hooks.PortOpen = [this] { return port.PortOpen(); };
        hooks.TogglePort = [this] { (void)port.SetPortOpen(!port.PortOpen()); };
        hooks.Status = [this](const std::string& text, pelmora::StatusColour) { status = text; };
        hooks.SetAllMode = [] { return false; };
        model.SlaveNo = 1;
        model.CommSettings = settings.toStdString();
        model.CommPortNo = static_cast<std::int16_t>(com);
    }

    SerialPort port;
    pelmora::PreciseTimer timer;
    pelmora::TransactionEngine engine;
    pelmora::LinkDiagnostics diagnostics;
    pelmora::DeviceLink link;
    pelmora::ProcedureHooks hooks;
    pelmora::SettingsModel model;
    std::string status;
};

// Points port number `n` at `path` while the object lives.
struct PortMap {
    PortMap(int n, const QString& path) {
        pelmora::SetPortPathResolver(
            [n, path](int k) { return k == n ? std::optional<QString>(path) : std::nullopt; });
    }
    ~PortMap() { pelmora::SetPortPathResolver(nullptr); }
};

// Watches the signals of every QWinEventNotifier while it lives, through Qt's signal spy
// callbacks: a notifier destroyed inside its own signal (Qt then skips the end callback) is
// left behind in `open` with its pointer gone.
class NotifierSignals {
public:
    NotifierSignals() { qt_register_signal_spy_callbacks(&callbacks_); }
    ~NotifierSignals() {
        qt_register_signal_spy_callbacks(nullptr);
        open.clear();
    }
    NotifierSignals(const NotifierSignals&) = delete;
    NotifierSignals& operator=(const NotifierSignals&) = delete;

    static int DestroyedInside() {
        int n = 0;
        for (const Emission& e : open)
            n += e.alive.isNull() ? 1 : 0;
        return n;
    }
    static inline int begun = 0;

private:
    struct Emission {
        QObject* sender;
        QPointer<QObject> alive;
    };
    static inline std::vector<Emission> open;

    static void Begin(QObject* sender, int, void**) {
        if (qobject_cast<QWinEventNotifier*>(sender) == nullptr)
            return;
        ++begun;
        open.push_back({sender, sender});
    }
    static void End(QObject* sender, int) {
        for (auto e = open.rbegin(); e != open.rend(); ++e) {
            if (e->sender == sender && !e->alive.isNull()) {
                open.erase(std::next(e).base());
                return;
            }
        }
    }
    QSignalSpyCallbackSet callbacks_{&Begin, nullptr, &End, nullptr};
};

pelmora::SettingsFileValues StateOfSimulator() {
    QFile file(qEnvironmentVariable("PELMORA_STATE"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return pelmora::ParseSettingsFile(file.readAll().toStdString()).values;
}

} // namespace

class SerialPortWindowsTest : public QObject {
    Q_OBJECT

    const int com_ = qEnvironmentVariableIntValue("PELMORA_COM");

private slots:
    void initTestCase() {
        QVERIFY2(com_ >= 1 && com_ <= 8, "PELMORA_COM must name the simulator's COM port");
    }

    void defaultPortsAreComPorts() {
        QCOMPARE(pelmora::PortPath(1), std::optional<QString>(QStringLiteral("COM1")));
        QCOMPARE(pelmora::PortPath(8), std::optional<QString>(QStringLiteral("COM8")));
        PortMap map(3, QStringLiteral("COM12"));
        QCOMPARE(pelmora::PortPath(3), std::optional<QString>(QStringLiteral("COM12")));
    }

    // No parity here: a pseudo-terminal drops the parity bit, and Wine then refuses the next
    // line change on it (a real COM port takes it; lineSetting covers parity).
    void openAndClose() {
        SerialPort port;
        QVERIFY(!port.SetCommPort(com_));
        QVERIFY(!port.SetSettings(QStringLiteral("19200,n,8,1")));
        port.SetRTSEnable(true);
        QVERIFY(!port.SetHandshaking(0));
        for (int round = 0; round < 2; ++round) {
            const pelmora::CommResult opened = port.SetPortOpen(true);
            QVERIFY2(!opened, opened ? qPrintable(opened->Description) : "");
            QVERIFY(port.PortOpen());
            QCOMPARE(port.SetCommPort(com_ == 1 ? 2 : 1)->Number, pelmora::kErrPortOpenNotAllowed);
            // The line changes while open, handshaking included.
            QVERIFY(!port.SetSettings(QStringLiteral("9600,n,8,2")));
            QCOMPARE(port.Settings(), QStringLiteral("9600,n,8,2"));
            QVERIFY(!port.SetHandshaking(2));
            QVERIFY(!port.SetHandshaking(0));
            QVERIFY(!port.SetSettings(QStringLiteral("19200,n,8,1")));
            QVERIFY(!port.SetPortOpen(false));
            QVERIFY(!port.PortOpen());
            QVERIFY(!port.Output({0x01}));
        }
    }

    void inUse() {
        SerialPort first;
        SerialPort second;
        QVERIFY(!first.SetCommPort(com_));
        QVERIFY(!second.SetCommPort(com_));
        QVERIFY(!first.SetPortOpen(true));

        const pelmora::CommResult r = second.SetPortOpen(true);
        QVERIFY(r.has_value());
        QCOMPARE(r->Number, pelmora::kErrPortAlreadyOpen);
        QCOMPARE(r->Description, QStringLiteral("Port already open"));
        QVERIFY(!second.PortOpen());
        QVERIFY(first.PortOpen());

        QVERIFY(!first.SetPortOpen(false));
        QVERIFY(!second.SetPortOpen(true));
    }

    void missing_data() {
        QTest::addColumn<QString>("device");
        QTest::newRow("COM number without a port") << QStringLiteral("COM77");
        QTest::newRow("device path") << QStringLiteral("\\\\.\\COM78");
    }
    void missing() {
        QFETCH(QString, device);
        PortMap map(com_, device);
        SerialPort port;
        QVERIFY(!port.SetCommPort(com_));
        const pelmora::CommResult r = port.SetPortOpen(true);
        QVERIFY(r.has_value());
        QCOMPARE(r->Number, pelmora::kErrInvalidPortNumber);
        QCOMPARE(r->Description,
                 QStringLiteral("Invalid Port Number: COM%1 (%2) not found").arg(com_).arg(device));
        QVERIFY(!port.PortOpen());
    }

    // with_sim.sh runs one row per simulator, started with that row's line and answering only
    // a port set to the same baud rate and stop bits.
    void lineSetting_data() {
        QTest::addColumn<QString>("settings");
        for (const char* s :
             {"1200,n,8,2", "9600,n,8,1", "19200,e,8,1", "38400,o,8,1", "115200,n,8,2"})
            QTest::newRow(s) << QString::fromLatin1(s);
    }
    void lineSetting() {
        QFETCH(QString, settings);
        Rig rig(com_, settings);
        QVERIFY(!rig.port.SetPortOpen(true));
        const pelmora::Bytes request{0x01, 0x03, 0x11, 0x00, 0x00, 0x05};
        rig.engine.SendFrame(request);
        QCOMPARE(rig.diagnostics.LinkState, QStringLiteral("CRC CORRECT"));
        QCOMPARE(rig.engine.RxBuffer.size(), std::size_t{15});
        QCOMPARE(rig.engine.RxBuffer[0], std::uint8_t{0x01});
    }

    // All forty windows read, then changed and written, against the simulator's settings file.
    void fortyWindows() {
        const pelmora::SettingsFileValues before = StateOfSimulator();
        QCOMPARE(before.WindowCount, std::int16_t{40});
        Rig rig(com_, QStringLiteral("19200,e,8,1"));

        QVERIFY(pelmora::ReadSettingsCommand(rig.model, rig.link, rig.hooks));
        QCOMPARE(rig.status, std::string(pelmora::kReadingOk));
        QCOMPARE(pelmora::TakeSettingsFileValues(rig.model, before.SetAll != 0), before);

        for (int i = 0; i < 40; ++i)
            rig.model.PointInputDelay[static_cast<std::size_t>(i)] =
                static_cast<std::int16_t>((i * 7 + 3) % 256);
        rig.model.AlarmSilenceDelay =
            static_cast<std::int16_t>(before.AlarmSilenceDelay == 9 ? 8 : 9);
        QVERIFY(pelmora::WriteSettingsCommand(rig.model, rig.link, rig.hooks));
        QCOMPARE(rig.status, std::string(pelmora::kWritingOk));
        QCOMPARE(StateOfSimulator(),
                 pelmora::TakeSettingsFileValues(rig.model, before.SetAll != 0));
    }

    // The simulator stops in the middle of an answer, as when the cable is pulled: the read
    // ends with its error, in the time its tries take, and does not hang.
    void pulledCable() {
        Rig rig(com_, QStringLiteral("19200,e,8,1"));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!pelmora::ReadSettingsCommand(rig.model, rig.link, rig.hooks));
        QCOMPARE(rig.status, std::string(pelmora::kReadingError));
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
    }

    // The other side of the line goes away (the simulator ends, as a USB adapter pulled out):
    // the port closes, but not from inside the signal of the notifier that reported it, which
    // the close destroys.
    void deviceGoesAway() {
        const QByteArray simulator = qgetenv("PELMORA_SIM_PID");
        QVERIFY2(!simulator.isEmpty(), "PELMORA_SIM_PID must name the simulator's process");
        NotifierSignals watch;
        SerialPort port;
        QVERIFY(!port.SetCommPort(com_));
        QVERIFY(!port.SetSettings(QStringLiteral("19200,n,8,1")));
        QVERIFY(!port.SetPortOpen(true));
        // Wine starts a Linux program as it starts a Windows one.
        QByteArray command = "/bin/kill " + simulator;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        QVERIFY(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process));
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        QTRY_VERIFY_WITH_TIMEOUT(!port.PortOpen(), 10000);
        QVERIFY(NotifierSignals::begun > 0);
        QCOMPARE(NotifierSignals::DestroyedInside(), 0);
        QVERIFY(!port.Output({0x01}));
    }
};

QTEST_GUILESS_MAIN(SerialPortWindowsTest)
#include "serial_port_windows_test.moc"

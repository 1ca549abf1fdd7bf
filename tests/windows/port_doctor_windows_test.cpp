// The connection doctor on Windows against pelmora-sim on a pseudo-terminal that Wine shows as a
// COM port (tests/windows/with_sim.sh; the port number comes in PELMORA_COM). A COM port is no
// file, so whether it is there, in use or refusing its line comes from the port's own answer.
#include "cli/port_doctor.h"
#include "link/serial_port.h"
#include "link/system_ports.h"

#include <QtTest>

using pelmora::SerialPort;

namespace {

// Points port number `n` at `path` while the object lives.
struct PortMap {
    PortMap(int n, const QString& path) {
        pelmora::SetPortPathResolver(
            [n, path](int k) { return k == n ? std::optional<QString>(path) : std::nullopt; });
    }
    ~PortMap() { pelmora::SetPortPathResolver(nullptr); }
};

} // namespace

class PortDoctorWindowsTest : public QObject {
    Q_OBJECT

    const int com_ = qEnvironmentVariableIntValue("PELMORA_COM");

    QString ComName() const { return QStringLiteral("COM%1").arg(com_); }

private slots:
    void initTestCase() {
        QVERIFY2(com_ >= 1 && com_ <= 8, "PELMORA_COM must name the simulator's COM port");
    }

    void missing_data() {
        QTest::addColumn<QString>("device");
        QTest::newRow("COM number without a port") << QStringLiteral("COM77");
        QTest::newRow("device path") << QStringLiteral("\\\\.\\COM78");
    }
    void missing() {
        QFETCH(QString, device);
        PortMap map(com_, device);
        const pelmora::PortReport r = pelmora::ExaminePort(com_, pelmora::ListSystemPorts());
        QCOMPARE(r.path, device);
        QVERIFY(!r.exists);
        QVERIFY(!r.canOpen);
        QCOMPARE(r.problem, QStringLiteral("not there"));
        QCOMPARE(
            pelmora::ExamineDevice(pelmora::SystemPort{device, {}, {}, {}, {}, {}, {}}).problem,
            QStringLiteral("not there"));
    }

    // "\\.\COMn" (the form that reaches COM10 and above) and a lower-case "comn" name the
    // port the system reports as "COMn": its details are found, and a site's buses on it are one.
    void anySpellingIsOneDevice_data() {
        QTest::addColumn<QString>("device");
        QTest::newRow("device path") << QStringLiteral("\\\\.\\COM%1").arg(com_);
        QTest::newRow("lower case") << QStringLiteral("com%1").arg(com_);
        QTest::newRow("both") << QStringLiteral("\\\\.\\com%1").arg(com_);
    }
    void anySpellingIsOneDevice() {
        QFETCH(QString, device);
        QCOMPARE(pelmora::DeviceKey(device), ComName());
        // As the system lists it (Wine's registry does not list the simulator's port).
        const std::vector<pelmora::SystemPort> system{
            pelmora::SystemPort{QStringLiteral("COM99"), {}, {}, {}, {}, {}, {}},
            pelmora::SystemPort{ComName(), {}, QStringLiteral("Pelmora Sim"), {}, {}, {}, {}}};
        QCOMPARE(pelmora::FindSystemPort(device, system), &system[1]);
        PortMap map(com_, device);
        QCOMPARE(pelmora::ExaminePort(com_, system).device.description,
                 QStringLiteral("Pelmora Sim"));
    }

    // The port is there and free; held by another program it is there and in use.
    void inUse() {
        const pelmora::PortReport free = pelmora::ExaminePort(com_, pelmora::ListSystemPorts());
        QCOMPARE(free.path, ComName());
        QVERIFY(free.exists);
        QVERIFY2(free.canOpen, qPrintable(free.problem));

        SerialPort holder;
        QVERIFY(!holder.SetCommPort(com_));
        QVERIFY(!holder.SetSettings(QStringLiteral("19200,n,8,1")));
        QVERIFY(!holder.SetPortOpen(true));
        const pelmora::PortReport held = pelmora::ExaminePort(com_, pelmora::ListSystemPorts());
        QVERIFY(held.exists);
        QVERIFY(!held.canOpen);
        QCOMPARE(held.problem, QStringLiteral("in use by another program"));

        SerialPort second;
        QVERIFY(!second.SetCommPort(com_));
        const pelmora::CommResult failed = second.SetPortOpen(true);
        QVERIFY(failed.has_value());
        QCOMPARE(pelmora::OpenProblem(failed->Number, failed->Description, ComName()),
                 QStringLiteral("in use by another program"));
    }

    // Line settings the system refuses are named with its reason. Wine refuses a parity setting
    // on a pseudo-terminal once one was made on it (a real port takes it), so the second opening
    // with parity is refused here; this runs on a terminal of its own.
    void refusedSettings() {
        const QString settings = QStringLiteral("19200,e,8,1");
        const QString prefix =
            QStringLiteral("%1 (%1): the port refused %2: ").arg(ComName(), settings);
        pelmora::CommResult failed;
        for (int round = 0; round < 2 && !failed; ++round) {
            SerialPort port;
            QVERIFY(!port.SetCommPort(com_));
            QVERIFY(!port.SetSettings(settings));
            failed = port.SetPortOpen(true);
        }
        QVERIFY(failed.has_value());
        QCOMPARE(failed->Number, pelmora::kErrPortOpenFailed);
        const QString problem =
            pelmora::OpenProblem(failed->Number, failed->Description, ComName());
        QVERIFY2(problem.startsWith(prefix) && problem.size() > prefix.size(), qPrintable(problem));
    }
};

QTEST_GUILESS_MAIN(PortDoctorWindowsTest)
#include "port_doctor_windows_test.moc"

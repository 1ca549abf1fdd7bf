// pelmora-cli over network ports on loopback: libmodbus's Modbus TCP server, the simulated
// panel behind socat as a raw TCP device server, and a gateway that fails in every way a
// network does.
#include "tests/cli/cli_runner.h"
#include "tests/support/tcp_peers.h"

#include <QElapsedTimer>

using namespace pelmora;
using namespace pelmora::test;

Q_DECLARE_METATYPE(pelmora::test::GatewayFault)

namespace {

QString ModbusTcp(int port) {
    return QStringLiteral("modbus-tcp://127.0.0.1:%1").arg(port);
}

// socat joining a loopback TCP port to a pseudo-terminal, as a serial device server does.
class Socat {
public:
    explicit Socat(const QString& device) : port_(RefusingPort()) {
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QStringLiteral("socat"),
                       {"-d", "-d",
                        QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr").arg(port_),
                        QStringLiteral("FILE:%1,rawer").arg(device)});
        // It says so on standard error once it listens.
        QByteArray said;
        while (!said.contains("listening") && process_.waitForReadyRead(10000))
            said += process_.readAll();
        listening_ = said.contains("listening");
    }
    ~Socat() {
        process_.terminate();
        process_.waitForFinished(5000);
    }
    Socat(const Socat&) = delete;
    Socat& operator=(const Socat&) = delete;

    bool Listening() const { return listening_; }
    int Port() const { return port_; }

private:
    int port_;
    QProcess process_;
    bool listening_ = false;
};

} // namespace

class CliNetworkTest : public QObject {
    Q_OBJECT
private slots:
    void init() { configHome = std::make_unique<ConfigHome>(); }
    void cleanup() { configHome.reset(); }

    // A 40-window panel on libmodbus's server: written, verified and read back over Modbus TCP.
    void libmodbusServerRoundTrip() {
        LibmodbusTcpPanel panel;
        QVERIFY(panel.Port() > 0);
        const QString port = ModbusTcp(panel.Port());
        const Run write = RunCli({"write", "-i", Fixture("commissioned40.dat"), "--port", port,
                                  "--slave", "1", "--verify"});
        QCOMPARE(write.status, 0);
        QCOMPARE(write.err, QStringLiteral("Writing to Annunciator OK\n"
                                           "Verified: the panel holds the file's settings\n"));

        QTemporaryDir out;
        const QString file = out.filePath(QStringLiteral("panel.dat"));
        const Run read = RunCli({"read", "--port", port, "--slave", "1", "-o", file});
        QCOMPARE(read.status, 0);
        QCOMPARE(read.err, QStringLiteral("Reading OK\n"));
        const Run diff = RunCli({"diff", Fixture("commissioned40.dat"), file});
        QVERIFY2(diff.status == 0, qPrintable(diff.out));
    }

    // The simulated serial panel reached through socat over rtu-tcp://.
    void rtuOverTcpThroughSocat() {
        Sim sim({"--windows", "16", "--slave", "3"});
        QVERIFY(sim.Ready());
        // One bridge per connection: a bridge that lingers after its client has gone would
        // still read from the pseudo-terminal, beside the next one.
        auto socat = std::make_unique<Socat>(sim.Link());
        QVERIFY(socat->Listening());
        QString port = QStringLiteral("rtu-tcp://127.0.0.1:%1").arg(socat->Port());
        const Run write =
            RunCli({"write", "-i", Fixture("commissioned.dat"), "--port", port, "--slave", "3"});
        QCOMPARE(write.status, 0);

        socat.reset();
        socat = std::make_unique<Socat>(sim.Link());
        QVERIFY(socat->Listening());
        port = QStringLiteral("rtu-tcp://127.0.0.1:%1").arg(socat->Port());
        QTemporaryDir out;
        const QString file = out.filePath(QStringLiteral("panel.dat"));
        const Run read = RunCli({"read", "--port", port, "--slave", "3", "-o", file});
        QCOMPARE(read.status, 0);
        QCOMPARE(Contents(file), Contents(Fixture("commissioned.dat")));
    }

    // A peer on rtu-tcp:// that sends without end: each try reads a bounded amount, drops the
    // connection and says why, instead of reading for as long as bytes come.
    void floodEndsEachTry() {
        FloodingServer flood(32u << 20);
        QVERIFY(flood.Port() > 0);
        QTemporaryDir out;
        QElapsedTimer clock;
        clock.start();
        const Run r = RunCli({"read", "-o", out.filePath(QStringLiteral("panel.dat")), "--port",
                              QStringLiteral("rtu-tcp://127.0.0.1:%1").arg(flood.Port()),
                              "--timeout", "200"});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Reading Error: the panel's answer was not accepted "
                                               "(answer longer than 256 bytes) (connection to "
                                               "127.0.0.1:%1 "
                                               "dropped: more than 65536 bytes came within one "
                                               "try)")
                                    .arg(flood.Port())),
                 qPrintable(r.err));
        // No connection was read to its end: every one was cut short by the tool.
        QVERIFY(flood.Connections() >= 1);
        QTRY_COMPARE_WITH_TIMEOUT(flood.CutShort(), flood.Connections(), 10000);
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!QFileInfo::exists(out.filePath(QStringLiteral("panel.dat"))));
    }

    // Every fault: a clear message, the tries of a serial port, and no failure passed off as
    // success.
    void faults_data() {
        QTest::addColumn<GatewayFault>("fault");
        QTest::addColumn<int>("from"); // the first request that meets it
        QTest::addColumn<bool>("listening");
        QTest::addColumn<int>("delay");
        QTest::addColumn<QString>("timeout");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message"); // PORT stands for the gateway's port

        const auto none = GatewayFault::None;
        QTest::newRow("refused") << none << 0 << false << 0 << "200"
                                 << "read" << 1
                                 << "cannot connect to 127.0.0.1:PORT: connection refused";
        QTest::newRow("dropped mid-answer")
            << GatewayFault::DropMidAnswer << 0 << true << 0 << "200"
            << "read" << 1 << "connection to 127.0.0.1:PORT dropped: closed by the other end";
        QTest::newRow("gateway exception on a read")
            << GatewayFault::GatewayException << 0 << true << 0 << "200"
            << "read" << 1 << "the panel did not answer the gateway (exception 0B)";
        QTest::newRow("gateway exception on a write")
            << GatewayFault::GatewayException << 0 << true << 0 << "200"
            << "write" << 1
            << "Writing to Annunciator Error: the panel did not answer (the panel did not "
               "answer the gateway (exception 0B))";
        // The general settings and the first points are written, then the connection drops.
        QTest::newRow("dropped in the middle of a write")
            << GatewayFault::DropMidAnswer << 2 << true << 0 << "200"
            << "write" << 1
            << "Writing to Annunciator Error: the panel did not answer (connection to "
               "127.0.0.1:PORT dropped: closed by the other end)";
        QTest::newRow("wrong transaction id")
            << GatewayFault::WrongTransaction << 0 << true << 0 << "200"
            << "read" << 1 << "was dropped (expected ";
        QTest::newRow("slow gateway inside the allowance")
            << GatewayFault::Delay << 0 << true << 150 << "1000"
            << "read" << 0 << "Reading OK";
        QTest::newRow("slow gateway outside the allowance")
            << GatewayFault::Delay << 0 << true << 400 << "50"
            << "read" << 1 << "Reading Error: the panel did not answer";
    }
    void faults() {
        QFETCH(GatewayFault, fault);
        QFETCH(int, from);
        QFETCH(bool, listening);
        QFETCH(int, delay);
        QFETCH(QString, timeout);
        QFETCH(QString, command);
        QFETCH(int, status);
        QFETCH(QString, message);

        ScriptedGateway gateway(fault, delay, from);
        const int port = listening ? gateway.Port() : RefusingPort();
        QTemporaryDir out;
        QStringList args{command};
        args << (command == QLatin1String("read")
                     ? QStringList{"-o", out.filePath(QStringLiteral("panel.dat"))}
                     : QStringList{"-i", Fixture("commissioned40.dat")});
        args << QStringList{"--port", ModbusTcp(port), "--slave", "1", "--timeout", timeout, "-v"};
        const Run r = RunCli(args);

        QCOMPARE(r.status, status);
        message.replace(QLatin1String("PORT"), QString::number(port));
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // Only the program's own words: no warnings of the toolkit's sockets.
        QVERIFY2(!r.err.contains(QLatin1String("Socket")), qPrintable(r.err));
        if (status != 0) {
            // The failing request, tried as often as on a serial port.
            QCOMPARE(r.err.count(QRegularExpression(" tx ")), from + 6);
            QVERIFY(!QFileInfo::exists(out.filePath(QStringLiteral("panel.dat"))));
        }
    }
};

QTEST_GUILESS_MAIN(CliNetworkTest)
#include "cli_network_test.moc"

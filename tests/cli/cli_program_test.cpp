// pelmora-cli as a user runs it: the real program, its output and its exit status, against
// fixture files and pelmora-sim on a pseudo-terminal.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString kCli = QStringLiteral(PELMORA_CLI);
const QString kSim = QStringLiteral(PELMORA_SIM);
const QString kFixtures = QStringLiteral(CLI_FIXTURES);

// Every run gets a preferences store of its own, so the host's settings and port map stay out.
std::unique_ptr<QTemporaryDir> configHome;

struct Run {
    int status = -1;
    QString out;
    QString err;
};

Run RunCli(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome->path());
    p.setProcessEnvironment(env);
    p.start(kCli, args);
    Run r;
    if (!p.waitForFinished(30000))
        return r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QString Fixture(const char* name) {
    return kFixtures + QLatin1Char('/') + QLatin1String(name);
}

QByteArray Contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

// A simulated panel on a pseudo-terminal, reached through a link in a private folder.
class Sim {
public:
    explicit Sim(const QStringList& args) : link_(dir_.filePath(QStringLiteral("panel"))) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(kSim, QStringList{"--link", link_} + args);
        // Waits on the pipe for the "ready" line, within a generous bound.
        while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
        }
        ready_ = process_.readLine().startsWith("ready ");
    }
    ~Sim() {
        process_.terminate();
        process_.waitForFinished(5000);
    }
    Sim(const Sim&) = delete;
    Sim& operator=(const Sim&) = delete;

    bool Ready() const { return ready_; }
    QString Link() const { return link_; }

private:
    QTemporaryDir dir_;
    QString link_;
    QProcess process_;
    bool ready_ = false;
};

void WriteStore(const QString& text) {
    QDir(configHome->path()).mkpath(QStringLiteral("pelmora"));
    QFile f(configHome->filePath(QStringLiteral("pelmora/registry.reg")));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toLatin1());
}

} // namespace

class CliProgramTest : public QObject {
    Q_OBJECT
private slots:
    void init() { configHome = std::make_unique<QTemporaryDir>(); }
    void cleanup() { configHome.reset(); }

    void readWriteRoundTrip() {
        Sim sim({"--windows", "16", "--slave", "3"});
        QVERIFY(sim.Ready());
        const Run write = RunCli(
            {"write", "-i", Fixture("commissioned.dat"), "--port", sim.Link(), "--slave", "3"});
        QCOMPARE(write.status, 0);
        QCOMPARE(write.out, QStringLiteral("Writing to Annunciator OK\n"));

        QTemporaryDir out;
        const QString file = out.filePath(QStringLiteral("panel.dat"));
        const Run read = RunCli({"read", "--port", sim.Link(), "--slave=3", "--settings",
                                 "9600,e,8,1", "-o", file, "--verbose"});
        QCOMPARE(read.status, 0);
        QCOMPARE(read.out, QStringLiteral("Reading OK\n"));
        QCOMPARE(Contents(file), Contents(Fixture("commissioned.dat")));
        // Every frame with its time: the device information request and its answer.
        QVERIFY2(read.err.contains(QRegularExpression(
                     "^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} tx 03 03 00 00 00 08 45 EE\n"
                     "\\d\\d:\\d\\d:\\d\\d\\.\\d{3} rx 03 03 10 ",
                     QRegularExpression::MultilineOption)),
                 qPrintable(read.err));

        const Run verify =
            RunCli({"write", "-i", file, "--port", sim.Link(), "--slave", "3", "--verify"});
        QCOMPARE(verify.status, 0);
        QVERIFY(
            verify.out.endsWith(QStringLiteral("Verified: the panel holds the file's settings\n")));
    }

    void verifyCatchesAKeptValue() {
        Sim sim({"--windows", "16", "--fault-keep", "PointInputDelay(2)"});
        QVERIFY(sim.Ready());
        const Run r =
            RunCli({"write", "-i", Fixture("commissioned.dat"), "--port", sim.Link(), "--verify"});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.out, QStringLiteral("Writing to Annunciator OK\n"
                                       "Point 3 Input Delay: 5 ms (code 3) -> 5 ms\n"));
        QCOMPARE(r.err, QStringLiteral("pelmora-cli: verify: the panel differs from the file in 1 "
                                       "setting (file -> panel)\n"));
    }

    void deviceFailures_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("args"); // PORT stands for the simulator's link
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");
        const QStringList read{"read", "--port", "PORT", "-o", "OUT"};
        const QStringList write{"write", "-i", Fixture("fallback.dat"), "--port", "PORT"};
        QTest::newRow("silent") << QStringList{"--fault-silent"} << read << 1
                                << "Reading Error: the panel did not answer to read register "
                                   "0x0000 at ";
        QTest::newRow("other address")
            << QStringList{"--slave", "5"} << read << 1 << "the panel did not answer";
        QTest::newRow("damaged") << QStringList{"--fault-bad-crc", "--fault-register", "0x1100"}
                                 << read << 1
                                 << "answers were damaged (wrong CRC) to read register 0x1100";
        QTest::newRow("refused")
            << QStringList{"--fault-exception", "2", "--fault-function", "16"} << write << 1
            << "Writing to Annunciator Error: the panel refused the request (exception code 2) "
               "to write register 0x1100";
        QTest::newRow("no device")
            << QStringList{} << QStringList{"read", "--port", "/dev/null/x", "-o", "OUT"} << 1
            << "cannot open /dev/null/x: not there\n";
        QTest::newRow("invalid file")
            << QStringList{} << QStringList{"write", "-i", Fixture("invalid.dat"), "--port", "PORT"}
            << 3 << "Invalid Settings File";
        QTest::newRow("unwritable output")
            << QStringList{} << QStringList{"read", "--port", "PORT", "-o", "/dev/null/x.dat"} << 3
            << "cannot write /dev/null/x.dat";
        QTest::newRow("bad settings")
            << QStringList{}
            << QStringList{"read", "--port", "PORT", "--settings", "19200,x,8,1", "-o", "OUT"} << 2
            << "--settings needs";
    }
    void deviceFailures() {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, err);
        Sim sim(simArgs);
        QVERIFY(sim.Ready());
        QTemporaryDir out;
        args.replaceInStrings(QRegularExpression("^PORT$"), sim.Link());
        args.replaceInStrings(QRegularExpression("^OUT$"), out.filePath("out.dat"));
        const Run r = RunCli(args);
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
        QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
        QVERIFY(!QFile::exists(out.filePath("out.dat")));
    }

    void portInUse() {
        Sim sim({});
        QVERIFY(sim.Ready());
        QSerialPort holder(sim.Link());
        QVERIFY(holder.open(QIODevice::ReadWrite));
        QTemporaryDir out;
        const Run r = RunCli({"read", "--port", sim.Link(), "-o", out.filePath("out.dat")});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.endsWith(QStringLiteral(": in use by another program\n")),
                 qPrintable(r.err));
    }

    void ports() {
        Sim sim({});
        QVERIFY(sim.Ready());
        const QString missing = configHome->filePath(QStringLiteral("ttyMissing"));
        WriteStore(
            QStringLiteral("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Pelmora\\Ports]\r\n"
                           "\"COM1\"=\"%1\"\r\n\"COM2\"=\"%2\"\r\n")
                .arg(sim.Link(), missing));
        const Run r = RunCli({"ports"});
        QCOMPARE(r.status, 0);
        const QString target = QFileInfo(sim.Link()).canonicalFilePath();
        QVERIFY2(r.out.contains(QStringLiteral("COM1  %1 -> %2  free\n").arg(sim.Link(), target)),
                 qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("COM2  %1  not there\n").arg(missing)),
                 qPrintable(r.out));

        QSerialPort holder(sim.Link());
        QVERIFY(holder.open(QIODevice::ReadWrite));
        QVERIFY(RunCli({"ports"}).out.contains(
            QStringLiteral("COM1  %1 -> %2  in use by another program\n").arg(sim.Link(), target)));
    }

    void filesAndUsage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("show") << QStringList{"show", Fixture("commissioned.dat")} << 0
                              << "Ringback auto ackn"
                              << "";
        QTest::newRow("show csv") << QStringList{"show", Fixture("fallback.dat"), "--format=csv"}
                                  << 0 << ",Auxiliary Output 1,3,Audible device follower\r\n"
                                  << "";
        QTest::newRow("show html")
            << QStringList{"show", "--format", "html", Fixture("fallback.dat")} << 0
            << "<h2>Individual Settings</h2>"
            << "";
        QTest::newRow("show invalid") << QStringList{"show", Fixture("invalid.dat")} << 3 << ""
                                      << "invalid.dat: Invalid Settings File\n";
        QTest::newRow("show truncated") << QStringList{"show", Fixture("truncated.dat")} << 3 << ""
                                        << "truncated.dat: ";
        QTest::newRow("show missing") << QStringList{"show", Fixture("missing.dat")} << 3 << ""
                                      << "cannot read ";
        QTest::newRow("diff") << QStringList{"diff", Fixture("fallback.dat"),
                                             Fixture("commissioned.dat")}
                              << 0
                              << "Point 2 Input Contact Type: Normally Open -> Normally Close\n"
                              << "";
        QTest::newRow("diff same")
            << QStringList{"diff", Fixture("fallback.dat"), Fixture("fallback.dat")} << 0
            << "No differences\n"
            << "";
        QTest::newRow("diff invalid")
            << QStringList{"diff", Fixture("fallback.dat"), Fixture("invalid.dat")} << 3 << ""
            << "Invalid Settings File";
        QTest::newRow("no command") << QStringList{} << 2 << ""
                                    << "no command given";
        QTest::newRow("unknown") << QStringList{"flash"} << 2 << ""
                                 << "unknown command";
        QTest::newRow("help") << QStringList{"--help"} << 0 << "Exit status:"
                              << "";
    }
    void filesAndUsage() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Run r = RunCli(args);
        QCOMPARE(r.status, status);
        QVERIFY2(r.out.contains(out), qPrintable(r.out));
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
        // An error is one line, with a hint on the usage only for a bad command line.
        if (status == 3)
            QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
        if (status == 0)
            QVERIFY(r.err.isEmpty());
    }
};

QTEST_GUILESS_MAIN(CliProgramTest)
#include "cli_program_test.moc"

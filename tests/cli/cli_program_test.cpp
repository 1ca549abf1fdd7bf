// pelmora-cli on settings files, its command line and its port listing.
#include "tests/cli/cli_runner.h"

#include <sys/stat.h>

using namespace pelmora::test;

class CliProgramTest : public QObject {
    Q_OBJECT
private slots:
    void init() { configHome = std::make_unique<QTemporaryDir>(); }
    void cleanup() { configHome.reset(); }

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
        QTest::newRow("show folder")
            << QStringList{"show", kFixtures} << 3 << ""
            << "pelmora-cli: cannot read " + kFixtures + ": Is a directory\n";
        // Refused unread: reading the device would never end.
        QTest::newRow("show device") << QStringList{"show", "/dev/zero"} << 3 << ""
                                     << "cannot read /dev/zero: Is a device, not a regular file\n";
        QTest::newRow("show binary")
            << QStringList{"show", QStringLiteral(PELMORA_CLI)} << 3 << ""
            << "Not a settings file: it holds binary data, not 201 values\n";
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

    // The command line only reads the store: the damaged file stays where it is, and each
    // run says so once.
    void damagedPreferencesAreReported() {
        WriteStore(QStringLiteral("not a registry file"));
        const Run r = RunCli({"ports"});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.err, QStringLiteral("pelmora-cli: The preferences could not be read and were "
                                       "reset to the defaults; the damaged file is kept as %1\n")
                            .arg(configHome->filePath(QStringLiteral("pelmora/registry.reg"))));
    }

    // A named pipe nobody writes to: the commands must refuse it, not wait for a writer.
    void namedPipeInput() {
        const QString pipe = configHome->filePath(QStringLiteral("pipe.dat"));
        QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const QString expected =
            QStringLiteral("pelmora-cli: cannot read %1: Is a named pipe, not a regular file\n")
                .arg(pipe);
        for (const QStringList& args :
             {QStringList{"show", pipe}, QStringList{"diff", Fixture("fallback.dat"), pipe},
              QStringList{"write", "-i", pipe, "--port", "/dev/null/x"}}) {
            const Run r = RunCli(args);
            QCOMPARE(r.status, 3);
            QCOMPARE(r.err, expected);
        }
    }

    void failedStandardOutput_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("sizeLimit"); // else /dev/full
        QTest::addColumn<QString>("reason");
        const QString full = QStringLiteral("No space left on device");
        const QString tooLarge = QStringLiteral("File too large");
        QTest::newRow("text") << QStringList{"show", Fixture("commissioned.dat")} << false << full;
        QTest::newRow("csv") << QStringList{"show", Fixture("fallback.dat"), "--format=csv"}
                             << false << full;
        QTest::newRow("html") << QStringList{"show", Fixture("fallback.dat"), "--format=html"}
                              << false << full;
        QTest::newRow("diff") << QStringList{"diff", Fixture("fallback.dat"),
                                             Fixture("commissioned.dat")}
                              << false << full;
        QTest::newRow("no differences")
            << QStringList{"diff", Fixture("fallback.dat"), Fixture("fallback.dat")} << false
            << full;
        QTest::newRow("ports") << QStringList{"ports"} << false << full;
        QTest::newRow("help") << QStringList{"--help"} << false << full;
        QTest::newRow("version") << QStringList{"--version"} << false << full;
        QTest::newRow("size limit")
            << QStringList{"show", Fixture("commissioned.dat")} << true << tooLarge;
    }
    void failedStandardOutput() {
        QFETCH(QStringList, args);
        QFETCH(bool, sizeLimit);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("report.txt"));
        const auto limitAndRedirect = [&file](QProcess& p) {
            FileSizeLimit(100)(p);
            p.setStandardOutputFile(file);
        };
        const Run r = sizeLimit ? RunCli(args, limitAndRedirect) : RunCli(args, OutputToFullDevice);
        QCOMPARE(r.status, 3);
        QCOMPARE(r.err, "pelmora-cli: cannot write to standard output: " + reason + "\n");
    }
};

QTEST_GUILESS_MAIN(CliProgramTest)
#include "cli_program_test.moc"

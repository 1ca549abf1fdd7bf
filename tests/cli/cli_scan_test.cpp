// pelmora-cli scan on a simulated bus: the panels that answer, and the line settings of one.
#include "tests/cli/cli_runner.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace pelmora::test;

class CliScanTest : public QObject {
    Q_OBJECT
private slots:
    void init() { configHome = std::make_unique<ConfigHome>(); }
    void cleanup() { configHome.reset(); }

    // Address 0 is the broadcast address: a late answer from 3 arriving while 0 is asked would
    // pass for a panel at 0, and no panel answers it on a shared line. A range that holds it, or
    // a reserved address, is refused before anything is sent.
    void broadcastAddressIsNotAsked_data() {
        QTest::addColumn<QString>("slaves");
        QTest::addColumn<QString>("message");
        QTest::newRow("3,0") << "3,0"
                             << "--slaves 3,0: address 0 is the broadcast address: a request to "
                                "it reaches every panel on the line and none answers";
        QTest::newRow("0") << "0"
                           << "--slaves 0: address 0 is the broadcast address";
        QTest::newRow("240-250") << "240-250"
                                 << "--slaves 240-250: address 248 is one Modbus reserves";
    }
    void broadcastAddressIsNotAsked() {
        QFETCH(QString, slaves);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString log = dir.filePath("frames.log");
        Sim sim({"--slave", "3", "--fault-late", "250", "--log", log});
        QVERIFY(sim.Ready());
        const Run scan =
            RunCli({"scan", "--port", sim.Link(), "--slaves", slaves, "--settings", "1200,e,8,1"});
        QCOMPARE(scan.status, 2);
        QCOMPARE(scan.out, QString());
        QVERIFY2(scan.err.contains(message), qPrintable(scan.err));
        QCOMPARE(Contents(log), QByteArray());
    }

    // A panel is listed only where it answered as itself: a panel at 4 whose answers carry 5, and
    // a bus where every panel answers as the next address (a gateway that adds one), list
    // nothing; what came is named on standard error.
    void listsOnlyPanelsThatAnsweredAsThemselves_data() {
        QTest::addColumn<QString>("panels");
        QTest::addColumn<QString>("stray");
        QTest::newRow("4 answering as 5")
            << "4"
            << "pelmora-cli: an answer as slave 5 came while asking 4";
        QTest::newRow("each as the next")
            << "1,2,3,4,5,6"
            << "pelmora-cli: an answer as slave 2 came while asking 1";
    }
    void listsOnlyPanelsThatAnsweredAsThemselves() {
        QFETCH(QString, panels);
        QFETCH(QString, stray);
        Sim sim({"--slave", panels, "--fault-alter", "address"});
        QVERIFY(sim.Ready());
        const Run scan = RunCli({"scan", "--port", sim.Link(), "--slaves", "1-6", "-q"});
        QCOMPARE(scan.out, QString());
        QCOMPARE(scan.status, 1);
        QVERIFY2(scan.err.contains(stray), qPrintable(scan.err));
        const Run read = RunCli({"read", "--port", sim.Link(), "--slave", "5", "-o", "-"});
        QCOMPARE(read.status, 1); // and indeed nothing is read as 5
    }

    // A panel found only with a longer wait is named with its lateness and the --timeout that
    // lets read reach it on the serial line, which read without it misses (at 250 ms even its
    // retries come too early for the late answers).
    void latePanelNamesTheTimeoutReadNeeds() {
        Sim sim({"--slave", "3", "--fault-late", "250"});
        QVERIFY(sim.Ready());
        const Run scan =
            RunCli({"scan", "--port", sim.Link(), "--slaves", "1-8", "--settings", "19200,e,8,1"});
        QCOMPARE(scan.status, 0);
        QCOMPARE(scan.out, QStringLiteral("Address  Description    Firmware  Windows\n"
                                          "3        RTU-01 PELSIM  1.4       16\n"));
        const QRegularExpression late(
            "\nslave 3 answered late, ([0-9]+) ms after its request; read waits 74 ms at "
            "19200,e,8,1: read and write reach it with --timeout ([0-9]+)\n");
        const QRegularExpressionMatch named = late.match(scan.err);
        QVERIFY2(named.hasMatch(), qPrintable(scan.err));
        QVERIFY2(named.captured(1).toInt() >= 240, qPrintable(scan.err));
        const QString timeout = named.captured(2);

        const QStringList read{"read",       "--port",      sim.Link(), "--slave", "3",
                               "--settings", "19200,e,8,1", "-o",       "-"};
        const Run reached = RunCli(read + QStringList{"--timeout", timeout});
        QVERIFY2(reached.status == 0, qPrintable(reached.err));

        const Run json =
            RunCli({"scan", "--port", sim.Link(), "--slaves", "1-8", "--format", "json", "-q"});
        const QJsonObject panel =
            QJsonDocument::fromJson(json.out.toUtf8())["panels"].toArray()[0].toObject();
        QVERIFY2(panel["lateMs"].toInt() >= 240, qPrintable(json.out));
        QVERIFY2(panel["timeout"].toInt() >= 300, qPrintable(json.out)); // 250 + 125 - 74

        // Last: the late answers of its failed tries would still be on their way.
        QCOMPARE(RunCli(read).status, 1);
    }

    // Panels at 3 and 17 on one line: the scan lists exactly those, within the time it named
    // first; the addresses between them cost no more than their first waits.
    void findsEveryPanelOnTheBus() {
        Sim sim({"--slave", "3,17", "--windows", "40", "--firmware", "9"});
        QVERIFY(sim.Ready());
        QElapsedTimer clock;
        clock.start();
        const Run scan =
            RunCli({"scan", "--port", sim.Link(), "--slaves", "1-20", "--settings", "19200,e,8,1"});
        const qint64 took = clock.elapsed();
        QCOMPARE(scan.status, 0);
        QCOMPARE(scan.out, QStringLiteral("Address  Description    Firmware  Windows\n"
                                          "3        RTU-01 PELSIM  0.9       40\n"
                                          "17       RTU-01 PELSIM  0.9       40\n"));
        const QRegularExpression estimate(
            "^Scanning 20 addresses on .* at 19200,e,8,1: about 0\\.7 s, at most ([0-9.]+) s\n");
        const QRegularExpressionMatch first = estimate.match(scan.err);
        QVERIFY2(first.hasMatch(), qPrintable(scan.err));
        QVERIFY2(scan.err.endsWith(QStringLiteral("\n2 panels answered\n")), qPrintable(scan.err));
        QVERIFY(!scan.err.contains(QLatin1Char('\r'))); // no progress into a pipe
        // The bound holds however busy the machine; the start of the process is extra.
        QVERIFY2(took < first.captured(1).toDouble() * 1000 + 3000,
                 qPrintable(QString::number(took)));

        const Run json =
            RunCli({"scan", "--port", sim.Link(), "--slaves", "17,2,3", "--format", "json", "-q"});
        QCOMPARE(json.status, 0);
        QCOMPARE(json.err, QString());
        const QJsonArray panels = QJsonDocument::fromJson(json.out.toUtf8())["panels"].toArray();
        QCOMPARE(panels.size(), 2);
        QCOMPARE(panels[0]["slave"].toInt(), 17); // in the order asked
        QCOMPARE(panels[1]["slave"].toInt(), 3);
        QCOMPARE(panels[1]["windows"].toInt(), 40);
        QCOMPARE(panels[1]["firmware"].toString(), QStringLiteral("0.9"));

        const Run none = RunCli({"scan", "--port", sim.Link(), "--slaves", "4-6"});
        QCOMPARE(none.status, 1);
        QCOMPARE(none.out, QString());
        QVERIFY2(none.err.endsWith(QStringLiteral("\nNo panel answered\n")), qPrintable(none.err));

        // -v: the scan's own requests say what they ask, as read's do.
        const Run verbose = RunCli({"scan", "--port", sim.Link(), "--slaves", "3", "-v"});
        QCOMPARE(verbose.status, 0);
        QVERIFY2(verbose.err.contains(QRegularExpression(
                     "^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} tx 03 03 00 00 00 08 45 EE  read 0x0000 "
                     "\\(8 registers\\)\n\\d\\d:\\d\\d:\\d\\d\\.\\d{3} rx 03 03 10 ",
                     QRegularExpression::MultilineOption)),
                 qPrintable(verbose.err));
    }

    // Panels that answer late are still found, each exactly once, on a pseudo-terminal and
    // behind a serial device server or a gateway.
    void findsLatePanels_data() {
        QTest::addColumn<QString>("framing"); // empty: a pseudo-terminal
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("late");
        for (const char* late : {"0", "40", "120", "250"})
            QTest::addRow("line, %s ms late", late) << QString() << QString() << late;
        QTest::newRow("device server, 250 ms late") << "rtu"
                                                    << "rtu-tcp"
                                                    << "250";
        QTest::newRow("gateway, 120 ms late") << "mbap"
                                              << "modbus-tcp"
                                              << "120";
    }
    void findsLatePanels() {
        QFETCH(QString, framing);
        QFETCH(QString, scheme);
        QFETCH(QString, late);
        const QStringList panels{"--slave", "3,17", "--fault-late", late};
        std::unique_ptr<Sim> line;
        QProcess tcp;
        QString port;
        if (framing.isEmpty()) {
            line = std::make_unique<Sim>(panels);
            QVERIFY(line->Ready());
            port = line->Link();
        } else {
            tcp.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            tcp.start(kSim, QStringList{"--listen", "0", "--framing", framing} + panels);
            while (!tcp.canReadLine() && tcp.waitForReadyRead(10000)) {
            }
            port = scheme + "://" + QString::fromLatin1(tcp.readLine()).trimmed().mid(6);
        }
        const Run scan = RunCli({"scan", "--port", port, "--slaves", "1-30", "-q"});
        tcp.terminate();
        tcp.waitForFinished(5000);
        QVERIFY2(scan.status == 0, qPrintable(scan.err));
        QCOMPARE(scan.out, QStringLiteral("Address  Description    Firmware  Windows\n"
                                          "3        RTU-01 PELSIM  1.4       16\n"
                                          "17       RTU-01 PELSIM  1.4       16\n"));
    }

    // The same bus behind a serial device server and behind a Modbus TCP gateway.
    void findsPanelsOverTheNetwork_data() {
        QTest::addColumn<QString>("framing");
        QTest::addColumn<QString>("scheme");
        QTest::newRow("serial device server") << "rtu"
                                              << "rtu-tcp";
        QTest::newRow("gateway") << "mbap"
                                 << "modbus-tcp";
    }
    void findsPanelsOverTheNetwork() {
        QFETCH(QString, framing);
        QFETCH(QString, scheme);
        QProcess sim;
        sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sim.start(kSim, {"--listen", "0", "--framing", framing, "--slave", "3,17"});
        while (!sim.canReadLine() && sim.waitForReadyRead(10000)) {
        }
        const QString ready = QString::fromLatin1(sim.readLine()).trimmed();
        QVERIFY2(ready.startsWith(QStringLiteral("ready 127.0.0.1:")), qPrintable(ready));
        const QString port = scheme + "://" + ready.mid(6);
        const Run scan =
            RunCli({"scan", "--port", port, "--slaves", "2-4,17", "--timeout", "50", "-q"});
        sim.terminate();
        sim.waitForFinished(5000);
        QCOMPARE(scan.status, 0);
        QCOMPARE(scan.out, QStringLiteral("Address  Description    Firmware  Windows\n"
                                          "3        RTU-01 PELSIM  1.4       16\n"
                                          "17       RTU-01 PELSIM  1.4       16\n"));
        const Run sweep = RunCli({"scan", "--port", port, "--slave", "3", "--sweep"});
        QCOMPARE(sweep.status, 2); // the line behind a gateway is set at the gateway
        QCOMPARE(sweep.out, QString());
    }

    // A panel that hears only its own baud rate and stop bits: the sweep names its settings.
    void sweepFindsTheLineSettings() {
        Sim sim({"--slave", "5", "--settings", "9600,n,8,2", "--line-check"});
        QVERIFY(sim.Ready());
        const Run read = RunCli(
            {"read", "--port", sim.Link(), "--slave", "5", "--settings", "19200,e,8,1", "-o", "-"});
        QCOMPARE(read.status, 1); // the line check does hold the panel silent

        const Run sweep = RunCli({"scan", "--sweep", "--port", sim.Link(), "--slave", "5"});
        QVERIFY2(sweep.status == 0, qPrintable(sweep.err));
        QCOMPARE(sweep.out, QStringLiteral("9600,n,8,2\n"));
        const Run json =
            RunCli({"scan", "--sweep", "--port", sim.Link(), "--slave", "5", "--format", "json"});
        QVERIFY2(json.status == 0, qPrintable(json.err));
        const QJsonObject found = QJsonDocument::fromJson(json.out.toUtf8()).object();
        QCOMPARE(found["settings"].toString(), QStringLiteral("9600,n,8,2"));
        QCOMPARE(found["panel"]["windows"].toInt(), 16);
    }

    // On a terminal the scan shows where it is, on one line rewritten in place.
    void progressOnATerminal() {
        Sim sim({"--slave", "3"});
        QVERIFY(sim.Ready());
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0);
        const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
        QVERIFY(terminal >= 0);
        const Run scan =
            RunCli({"scan", "--port", sim.Link(), "--slaves", "2-4"}, [terminal](QProcess& p) {
                p.setChildProcessModifier([terminal] { dup2(terminal, STDERR_FILENO); });
            });
        close(terminal);
        QByteArray shown;
        char buffer[4096];
        for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)
            shown.append(buffer, n);
        close(master);
        QCOMPARE(scan.status, 0);
        QCOMPARE(scan.err, QString());
        QVERIFY2(shown.contains("\rAddress 2 (1 of 3), 0 found\x1b[K\rAddress 3 (2 of 3), 1 found"),
                 shown.constData());
        QVERIFY2(shown.contains("\r\x1b[K1 panel answered"), shown.constData());
    }

    void portThatCannotOpen() {
        const Run r = RunCli({"scan", "--port", "/dev/null/x", "--slaves", "1"});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.endsWith(QStringLiteral("cannot open /dev/null/x: not there\n")),
                 qPrintable(r.err));
        QCOMPARE(r.out, QString());
    }
};

QTEST_GUILESS_MAIN(CliScanTest)
#include "cli_scan_test.moc"

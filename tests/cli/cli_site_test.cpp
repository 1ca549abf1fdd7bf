// pelmora-cli over a whole site of simulated panels: backup, drift and one file written to many.
#include "tests/cli/cli_runner.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <csignal>

using namespace pelmora::test;

namespace {

// Writes text as UTF-8 over whatever is at path and returns the path itself, so a call can sit
// inside an argument list. If the file cannot be opened, nothing is written and the path is still
// returned, so only a later check on that file shows the failure.
QString WriteText(const QString& path, const QString& text) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text.toUtf8());
    return path;
}

} // namespace

// Drives pelmora-cli's site commands (backup, drift, and write to many) against Sim panels, then
// checks exit status, both output channels and the files left behind.
class CliSiteTest : public QObject {
    Q_OBJECT
private slots:
    // A fresh ConfigHome per test slot keeps the port map that WriteStore sets in one test out of
    // every other; configHome must exist before WriteStore or RunCli runs.
    void init() { configHome = std::make_unique<ConfigHome>(); }
    void cleanup() { configHome.reset(); }

    // Two buses, one panel on them that does not answer: the others are saved, the run ends
    // with 1 and names the dead one, and the summary holds every panel's outcome.
    void backupSavesWhatAnswersAndNamesTheDead() {
        // Bus a serves slaves 1 and 2, and bus b serves slave 3 with 40 windows, so fan3's saved
        // file can be told apart from the default 16.
        Sim a({"--slave", "1,2"});
        Sim b({"--slave", "3", "--windows", "40"});
        QVERIFY(a.Ready() && b.Ready());
        QTemporaryDir dir;
        // The site file has a comment line, a header, a quoted settings field, an unquoted one
        // whose commas add columns (pump2) and an empty one (fan3). The ghost row names slave 9,
        // which no Sim serves, so it is the one panel that cannot answer.
        const QString site =
            WriteText(dir.filePath("site.csv"), "# plant room\nname,port,settings,slave\n"
                                                "pump1," +
                                                    a.Link() +
                                                    ",\"19200,e,8,1\",1\n"
                                                    "pump2," +
                                                    a.Link() +
                                                    ",19200,e,8,1,2\n"
                                                    "fan3," +
                                                    b.Link() +
                                                    ",,3\n"
                                                    "ghost," +
                                                    b.Link() + ",\"19200,e,8,1\",9\n");
        const QString out = dir.filePath("saved");
        // Status 1 marks a run where some panels failed and the rest were saved; refused input
        // gives 2 or 3 elsewhere in this file.
        const Run r = RunCli({"backup", site, "-o", out});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.contains(QRegularExpression(
                     "pelmora-cli: ghost: Reading Error: the panel did not answer")),
                 qPrintable(r.err));
        QVERIFY2(r.err.contains("Backup: 3 of 4 panels saved in " + out), qPrintable(r.err));
        QVERIFY2(r.err.endsWith("; failed: ghost\n"), qPrintable(r.err));
        // Each saved panel lands in OUT/<name>.dat, named by its site row; a panel that failed
        // gets no file.
        for (const char* name : {"pump1", "pump2", "fan3"})
            QVERIFY2(QFileInfo::exists(out + "/" + name + ".dat"), name);
        QVERIFY(!QFileInfo::exists(out + "/ghost.dat"));
        const QByteArray fan = Contents(out + "/fan3.dat");
        // The first field of a saved file is the window count: 40 here, against 16 for the other
        // panels.
        QVERIFY2(fan.startsWith("40,"), fan.constData());

        // summary.json keeps the site-file order, so index 2 is fan3 and index 3 is ghost. A
        // failed entry has a null identity and an error text, and ms is above zero even for the
        // first panel.
        const QJsonObject summary =
            QJsonDocument::fromJson(Contents(out + "/summary.json")).object();
        const QJsonArray panels = summary["panels"].toArray();
        QCOMPARE(panels.size(), 4);
        QCOMPARE(summary["failed"].toInt(), 1);
        QCOMPARE(panels[2]["name"].toString(), QStringLiteral("fan3"));
        QCOMPARE(panels[2]["ok"].toBool(), true);
        QCOMPARE(panels[2]["identity"]["windows"].toInt(), 40);
        QCOMPARE(panels[2]["file"].toString(), QStringLiteral("fan3.dat"));
        QCOMPARE(panels[3]["ok"].toBool(), false);
        QVERIFY(panels[3]["identity"].isNull());
        QVERIFY(panels[3]["error"].toString().contains("did not answer"));
        QVERIFY(panels[0]["ms"].toInt() > 0);
    }

    // A link in the backup folder is replaced, never written through: the file it led to, out
    // of the folder, stays as it was. Nor does a panel's file replace the site file itself.
    void backupNeverWritesThroughALink() {
        Sim a({"--slave", "1,2"});
        QVERIFY(a.Ready());
        QTemporaryDir dir;
        const QString out = dir.filePath("saved");
        QVERIFY(QDir().mkpath(out));
        const QString outside = WriteText(dir.filePath("precious.txt"), "not a backup\n");
        // p1.dat starts as a symlink to a file outside the folder; the backup must put a real file
        // in its place rather than follow it.
        QVERIFY(QFile::link(outside, out + "/p1.dat"));
        const QString siteText = "p1," + a.Link() + ",,1\np2," + a.Link() + ",,2\n";
        // The site file sits at OUT/p2.dat, the path the backup would write for p2, so saving p2
        // would overwrite the very input being read.
        const QString site = WriteText(out + "/p2.dat", siteText);
        const Run r = RunCli({"backup", site, "-o", out});
        // Status 3 comes from p2's clash alone; p1 is still read and saved, as the next checks
        // show.
        QCOMPARE(r.status, 3);
        QCOMPARE(Contents(outside), QByteArray("not a backup\n"));
        QVERIFY(!QFileInfo(out + "/p1.dat").isSymLink());
        QVERIFY2(Contents(out + "/p1.dat").startsWith("16,"),
                 Contents(out + "/p1.dat").constData());
        QVERIFY2(r.err.contains("pelmora-cli: p2: cannot write " + out +
                                "/p2.dat: it is the same file as " + site +
                                ", which this command reads; it was left as it was"),
                 qPrintable(r.err));
        // The site file must still hold exactly the text written before the run.
        QCOMPARE(QString::fromUtf8(Contents(site)), siteText);
    }

    // A panel's failure names the port as the site file does, not the port number the run
    // reads it through.
    void siteMessagesNameTheSitesPort() {
        Sim a({"--slave", "1"});
        QVERIFY(a.Ready());
        // The store maps the port name COM3 to this Sim's link, in registry-export text that
        // WriteStore writes as Latin-1. The site rows spell the name com3 and COM3.
        WriteStore(
            QStringLiteral("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Pelmora\\Ports]\r\n"
                           "\"COM3\"=\"%1\"\r\n")
                .arg(a.Link()));
        QTemporaryDir dir;
        const QString site = WriteText(dir.filePath("site.csv"), "p1,com3,,1\nghost,COM3,,7\n");
        const Run r = RunCli({"backup", site, "-o", dir.filePath("saved")});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains("pelmora-cli: ghost: Reading Error: the panel did not answer"),
                 qPrintable(r.err));
        // The failure names the resolved link, then in brackets the port as the row wrote it, with
        // 19200,e,8,1 filled in for the empty settings field.
        QVERIFY2(r.err.contains(" at " + a.Link() + " (COM3, 19200,e,8,1, slave 7)\n"),
                 qPrintable(r.err));
    }

    // Each row pairs a site file's text with the start of the message it must produce. Every case
    // is refused with status 3 before any output folder exists.
    void backupRefusesABadSiteFile_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("no slave") << "a,/dev/null,,\n"
                                  << "site: line 1: a: the slave address";
        QTest::newRow("name twice") << "a,/dev/null,,1\na,/dev/null,,2\n"
                                    << "site: the name a is used twice";
        QTest::newRow("path in name") << "../a,/dev/null,,1\n"
                                      << "site: line 1: the name";
        // A site file may also be JSON with // comments. An entry without a slave is named by its
        // position, panel 1.
        QTest::newRow("json") << "// the plant\n[{\"name\": \"a\", \"port\": \"x\"}]\n"
                              << "site: panel 1: needs";
        QTest::newRow("empty") << "# nothing\n"
                               << "site: lists no panel";
        // Pump1 and pump1 are one file where case does not tell file names apart, as on Windows,
        // so they count as the same name.
        QTest::newRow("names one file on Windows")
            << "Pump1,/dev/null,,1\npump1,/dev/null,,2\n"
            << "site: the name pump1 is used twice (as Pump1)";
        // COM1 with an extension still names a device on Windows, so the name is refused on every
        // platform.
        QTest::newRow("a device on Windows") << "pump1,/dev/null,,1\nCOM1.x,/dev/null,,2\n"
                                             << "site: line 2: the name \"COM1.x\" is a device";
        // A name holding control characters is refused, and the message shows them as \x escapes
        // rather than as raw bytes.
        QTest::newRow("control characters")
            << "pump\x1b]0;owned\x07,/dev/null,,1\n"
            << "site: line 1: the name \"pump\\x1B]0;owned\\x07\" must be";
    }
    void backupRefusesABadSiteFile() {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString site = WriteText(dir.filePath("site"), text);
        const Run r = RunCli({"backup", site, "-o", dir.filePath("out")});
        QCOMPARE(r.status, 3);
        // Messages start with the site file's path, so dir.filePath(message) builds the expected
        // text: "site: lists no panel" becomes <dir>/site: lists no panel.
        QVERIFY2(r.err.contains(dir.filePath(message)), qPrintable(r.err));
        // Refusal comes before any write, so the out folder is never made.
        QVERIFY(!QFileInfo::exists(dir.filePath("out")));
    }

    // Two names of one device are one bus, read panel after panel (two buses would find the
    // device in use); a panel that fails keeps the file an earlier backup saved, and says so.
    void oneDeviceIsOneBusAndAnEarlierFileIsKept() {
        Sim a({"--slave", "1,2"});
        QVERIFY(a.Ready());
        QTemporaryDir dir;
        const QString other = dir.filePath("by-id-link");
        // other is a second path to the same pseudo-terminal. Treated as two buses, the second
        // would find the device already in use.
        QVERIFY(QFile::link(a.Link(), other));
        const QString site =
            WriteText(dir.filePath("site.csv"),
                      "p1," + a.Link() + ",,1\np2," + other + ",,2\nghost," + other + ",,9\n");
        const QString out = dir.filePath("saved");
        QVERIFY(QDir().mkpath(out));
        // This is a file from an earlier backup for ghost, which will fail this time; it must
        // survive byte for byte.
        WriteText(out + "/ghost.dat", "an earlier backup's file");
        const Run r = RunCli({"backup", site, "-o", out});
        QCOMPARE(r.status, 1);
        // "1 buses" shows the two names were resolved to one device.
        QVERIFY2(r.err.startsWith("Backing up 3 panels on 1 buses\n"), qPrintable(r.err));
        // The kept note carries the earlier file's time as an ISO 8601 UTC stamp.
        QVERIFY2(
            r.err.contains(QRegularExpression("pelmora-cli: ghost: Reading Error: .*\\(ghost.dat "
                                              "kept from 20[0-9-]+T[0-9:]+Z\\)\n")),
            qPrintable(r.err));
        QVERIFY2(r.err.contains("Backup: 2 of 3 panels saved"), qPrintable(r.err));
        QCOMPARE(Contents(out + "/ghost.dat"), QByteArray("an earlier backup's file"));
        const QJsonObject summary =
            QJsonDocument::fromJson(Contents(out + "/summary.json")).object();
        // The state is "complete" despite a failed panel; "stopped" is kept for a run ended by a
        // signal.
        QCOMPARE(summary["state"].toString(), QStringLiteral("complete"));
        const QJsonObject ghost = summary["panels"].toArray()[2].toObject();
        QCOMPARE(ghost["ok"].toBool(), false);
        QCOMPARE(ghost["file"].toString(), QStringLiteral("ghost.dat"));
        QVERIFY2(ghost["kept"].toString().startsWith("kept from 20"),
                 qPrintable(ghost["kept"].toString()));
    }

    // A site file past its bound is refused whole: cut at the bound, its last row's slave 31
    // would have become 3, and a panel nobody named would have been written.
    void aSiteFilePastItsBoundIsRefusedAndNothingIsSent() {
        QTemporaryDir dir;
        const QString log = dir.filePath("frames.log");
        Sim a({"--slave", "3,31", "--log", log});
        QVERIFY(a.Ready());
        // The bound is 4 << 20 = 4194304 characters. The text is ASCII, so characters and bytes
        // agree.
        const int bound = 4 << 20;
        const QString header = "name,port,settings,slave\n";
        const QString last = "far," + a.Link() + ",,31\n";
        // Comment lines, so that the bound falls between the "3" and the "1" of the last row.
        qsizetype padding = bound - header.size() - last.size() + 2;
        QString text = header;
        // Lines of 80 characters are added while more than 160 remain, leaving 81 to 160 for the
        // final line. For example, 120 left gives 119 hashes and a newline, so no line is ever
        // empty.
        for (; padding > 160; padding -= 80)
            text += QString(79, QLatin1Char('#')) + "\n";
        text += QString(padding - 1, QLatin1Char('#')) + "\n" + last;
        QVERIFY(text.size() > bound);
        // The first bound characters end in ",3": a reader that stopped at the bound would take
        // the last row as slave 3.
        QCOMPARE(text.left(bound).right(2), QStringLiteral(",3"));
        const QString site = WriteText(dir.filePath("site.csv"), text);
        // The site file is the write's target, so a truncated read would send commissioned.dat to
        // slave 3, which this Sim serves.
        const Run r = RunCli({"write", "-i", Fixture("commissioned.dat"), site});
        QCOMPARE(r.status, 3);
        QVERIFY2(r.err.contains("larger than 4 MiB"), qPrintable(r.err));
        QCOMPARE(r.out, QString());
        // The Sim may never create its log, and Contents then gives "(unreadable)"; either way no
        // frame may have been logged.
        QVERIFY2(Contents(log).isEmpty() || Contents(log) == "(unreadable)",
                 Contents(log).constData());
    }

    // Ctrl-C in the middle of a command over many panels: it ends within a second or two, by
    // that signal, nothing more is sent, and what it says names what was not done. At 300 baud
    // each try at a missing address waits most of a second.
    void stopSignalEndsEveryPlantCommand_data() {
        QTest::addColumn<QStringList>("args"); // SITE, OUT, PORT stand for this run's
        // Every text in waitFor must appear on standard error before the signal goes. For the site
        // commands, "p2: " and "p5: " show that each bus has finished its answering panel and
        // moved on to a missing one.
        QTest::addColumn<QStringList>("waitFor");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString slow = QStringLiteral("300,n,8,1");
        // Scan walks 1-247 on bus a at 300 baud, which would take minutes; the first tx line shows
        // it is under way, and nothing is expected on standard output.
        QTest::newRow("scan") << QStringList{"scan", "--port",   "PORT",  "--settings",
                                             slow,   "--slaves", "1-247", "-v"}
                              << QStringList{" tx "} << QString() << QString();
        QTest::newRow("backup") << QStringList{"backup", "SITE", "-o", "OUT", "-v"}
                                << QStringList{"p2: ", "p5: "} << QString()
                                << "Backup stopped: 2 of 6 panels saved in OUT";
        QTest::newRow("drift") << QStringList{"drift", "SITE", "--against", "OUT", "-v"}
                               << QStringList{"p2: ", "p5: "} << QString() << "Drift check stopped";
        // Bus a serves only slave 1, so the signal lands while 7 is asked; 8 and 9, never begun,
        // are named on both channels as not written.
        QTest::newRow("write to many")
            << QStringList{"write",  "-i",       Fixture("commissioned.dat"),
                           "--port", "PORT",     "--settings",
                           slow,     "--slaves", "7-9",
                           "-v"}
            << QStringList{" tx "}
            << "slave 8: not written (stopped)\nslave 9: not written (stopped)\n"
            << "not written (stopped): slave 8 slave 9";
    }
    void stopSignalEndsEveryPlantCommand() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, waitFor);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QTemporaryDir dir;
        const QString log = dir.filePath("frames.log");
        // Only bus a logs its frames, and that log shows whether any request follows the signal.
        Sim a({"--slave", "1", "--log", log});
        Sim b({"--slave", "3"});
        QVERIFY(a.Ready() && b.Ready());
        // Each bus: a panel that answers, then two addresses where none does.
        const QString site = WriteText(
            dir.filePath("site.csv"),
            "p1," + a.Link() + ",\"300,n,8,1\",1\np2," + a.Link() + ",\"300,n,8,1\",7\np3," +
                a.Link() + ",\"300,n,8,1\",8\np4," + b.Link() + ",\"300,n,8,1\",3\np5," + b.Link() +
                ",\"300,n,8,1\",8\np6," + b.Link() + ",\"300,n,8,1\",9\n");
        const QString folder = dir.filePath("saved");
        for (QString& arg : args)
            arg = arg == "SITE" ? site : arg == "OUT" ? folder : arg == "PORT" ? a.Link() : arg;
        // The expected error text names OUT too, so it gets the same substitution.
        err.replace("OUT", folder);

        QProcess p;
        // Standard error is the read channel, so waitForReadyRead wakes on the -v lines that
        // heard() looks for.
        p.setReadChannel(QProcess::StandardError);
        p.start(kCli, args);
        QByteArray said;
        const auto heard = [&] {
            return std::all_of(waitFor.begin(), waitFor.end(),
                               [&](const QString& w) { return said.contains(w.toUtf8()); });
        };
        // Reads until every waitFor text has come, or until 20 s pass with nothing new. heard() is
        // checked once more after the loop so a timeout fails the test instead of sending the
        // signal too early.
        while (!heard() && p.waitForReadyRead(20000))
            said += p.readAllStandardError();
        QVERIFY2(heard(), said.constData());
        // The log's size at this moment marks where frames after the signal begin.
        const qint64 logged = QFileInfo(log).size();
        QElapsedTimer clock;
        clock.start();
        ::kill(static_cast<pid_t>(p.processId()), SIGINT);
        QVERIFY(p.waitForFinished(10000));
        // Must end within 3 s, though one try at 300 baud takes most of a second.
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        said += p.readAllStandardError();
        const QString stdOut = QString::fromUtf8(p.readAllStandardOutput());
        // CrashExit means the process ends by the signal itself, not with an exit code, after
        // printing what it left undone.
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        QVERIFY2(said.endsWith("pelmora-cli: stopped by SIGINT\n"), said.constData());
        QVERIFY2(QString::fromUtf8(said).contains(err), said.constData());
        QVERIFY2(stdOut.endsWith(out), qPrintable(stdOut));
        // At most the answer to the request under way comes after the signal: no new request.
        const QList<QByteArray> after = Contents(log).mid(logged).split('\n');
        QVERIFY2(std::none_of(after.begin(), after.end(),
                              [](const QByteArray& line) {
                                  return line.startsWith("rx 08") || line.startsWith("rx 09");
                              }),
                 Contents(log).constData());
        // Only backup leaves files. p1 and p4, the answering panel of each bus, are saved, and the
        // summary says "stopped" with four unread, p3 at index 2 among them.
        if (args[0] == "backup") {
            QVERIFY(QFileInfo::exists(folder + "/p1.dat") && QFileInfo::exists(folder + "/p4.dat"));
            const QJsonObject summary =
                QJsonDocument::fromJson(Contents(folder + "/summary.json")).object();
            QCOMPARE(summary["state"].toString(), QStringLiteral("stopped"));
            QCOMPARE(summary["unread"].toInt(), 4);
            QCOMPARE(summary["panels"].toArray()[2].toObject()["error"].toString(),
                     QStringLiteral("not read (stopped)"));
        }
    }

    // After one setting of one panel changed, drift lists exactly that change, as diff says it.
    void driftListsTheChange() {
        Sim a({"--slave", "1,2"});
        QVERIFY(a.Ready());
        QTemporaryDir dir;
        // The site is JSON with # and // comment lines; p1 leaves settings out and p2 gives them.
        const QString site = WriteText(dir.filePath("site.json"),
                                       "# JSON with comments\n{\"panels\": [\n"
                                       "  {\"name\": \"p1\", \"port\": \"" +
                                           a.Link() +
                                           "\", \"slave\": 1},\n"
                                           "  // the second one\n"
                                           "  {\"name\": \"p2\", \"port\": \"" +
                                           a.Link() +
                                           "\", \"settings\": \"19200,e,8,1\", \"slave\": 2}\n"
                                           "]}\n");
        const QString saved = dir.filePath("saved");
        // A quiet backup makes the baseline that every drift run below compares against.
        QCOMPARE(RunCli({"backup", site, "-o", saved, "-q"}).status, 0);
        const Run same = RunCli({"drift", site, "--against", saved});
        QCOMPARE(same.status, 0);
        QCOMPARE(same.out, QString());
        QVERIFY2(same.err.endsWith("No drift in 2 panels\n"), qPrintable(same.err));

        // Panel 2's alarm silence delay changes by 5 s.
        QList<QByteArray> values = Contents(saved + "/p2.dat").split(',');
        // Field 5 of the comma-separated file goes up by 5, for example 30 to 35. Writing this
        // copy to slave 2 makes the panel differ from its saved file in that one field alone.
        values[5] = QByteArray::number(values[5].toInt() + 5);
        const QString changed = dir.filePath("changed.dat");
        WriteText(changed, QString::fromLatin1(values.join(',')));
        QCOMPARE(RunCli({"write", "-i", changed, "--port", a.Link(), "--slave", "2", "-q"}).status,
                 0);
        const Run diff = RunCli({"diff", saved + "/p2.dat", changed});
        // diff must give exactly one line, which drift then has to repeat with "p2: " in front.
        QCOMPARE(diff.out.count('\n'), 1);

        const Run drift = RunCli({"drift", site, "--against", saved});
        QCOMPARE(drift.status, 1);
        QCOMPARE(drift.out, "p2: " + diff.out);
        const Run json = RunCli({"drift", site, "--against", saved, "--format", "json", "-q"});
        QCOMPARE(json.status, 1);
        const QJsonObject doc = QJsonDocument::fromJson(json.out.toUtf8()).object();
        QCOMPARE(doc["drift"].toBool(), true);
        const QJsonArray panels = doc["panels"].toArray();
        // p1 is unchanged, so its list is empty; p2's single difference carries the new value as
        // after.value.
        QCOMPARE(panels[0]["differences"].toArray().size(), 0);
        const QJsonArray differences = panels[1]["differences"].toArray();
        QCOMPARE(differences.size(), 1);
        QCOMPARE(differences[0]["after"]["value"].toInt(), values[5].toInt());

        // A panel that cannot be read is drift unknown: named, and status 1.
        QFile::remove(saved + "/p1.dat");
        // With p1.dat gone, the saved side cannot be read, and status 1 shows drift is not
        // reported as absent.
        const Run missing = RunCli({"drift", site, "--against", saved});
        QCOMPARE(missing.status, 1);
        QVERIFY2(missing.err.contains("pelmora-cli: p1: cannot read "), qPrintable(missing.err));
    }

    // One refusing panel among three: it is reported, the others are written and verified.
    void writeToManyGoesOnPastAFailure() {
        Sim a({"--slave", "1,2"});
        // This Sim answers function 16, the Modbus write of many registers, with exception code 4,
        // so its writes are refused.
        Sim refusing({"--slave", "5", "--fault-exception", "4", "--fault-function", "16"});
        QVERIFY(a.Ready() && refusing.Ready());
        QTemporaryDir dir;
        const QString site = WriteText(dir.filePath("site.csv"), "first," + a.Link() +
                                                                     ",,1\n"
                                                                     "stuck," +
                                                                     refusing.Link() +
                                                                     ",,5\n"
                                                                     "last," +
                                                                     a.Link() + ",,2\n");
        const QString file = Fixture("commissioned.dat");
        // Rows run in site order, and stuck's failure does not keep last from being written and
        // verified.
        const Run r = RunCli({"write", "-i", file, site, "--verify"});
        QCOMPARE(r.status, 1);
        // Standard output holds one line per panel: its name, its slave and the outcome.
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QStringLiteral("first (slave 1): written, verified"));
        QVERIFY2(lines[1].startsWith("stuck (slave 5): failed: Writing to Annunciator Error: the "
                                     "panel refused the request (exception code 4)"),
                 qPrintable(lines[1]));
        QCOMPARE(lines[2], QStringLiteral("last (slave 2): written, verified"));
        QVERIFY2(r.err.endsWith("Wrote 2 of 3 panels; failed: stuck\n"), qPrintable(r.err));

        // By address on one port: the missing panel 3 fails, 1 and 2 are written.
        const Run slaves = RunCli({"write", "-i", file, "--port", a.Link(), "--slaves", "1-3"});
        QCOMPARE(slaves.status, 1);
        QVERIFY2(slaves.out.startsWith("slave 1: written\nslave 2: written\nslave 3: failed: "),
                 qPrintable(slaves.out));
        QVERIFY2(slaves.err.endsWith("Wrote 2 of 3 panels; failed: slave 3\n"),
                 qPrintable(slaves.err));
    }

    // A write to many never reaches the broadcast address 0, which every panel on the line would
    // take, nor a reserved one: the command is refused with the reason before any frame is sent.
    void writeToManyNeverBroadcasts_data() {
        QTest::addColumn<QString>("slaves"); // empty: a site file with these rows
        QTest::addColumn<QString>("rows");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QString why = "address 0 is the broadcast address: a request to it reaches every "
                            "panel on the line and none answers (panels take 1 to 247)";
        // A --slaves range is refused with status 2 and a site row with status 3; each message
        // names where the bad address came from.
        QTest::newRow("--slaves 0-2") << "0-2" << QString() << 2 << "--slaves 0-2: " + why;
        QTest::newRow("--slaves 246-248")
            << "246-248" << QString() << 2
            << "--slaves 246-248: address 248 is one Modbus reserves (248 to 255)";
        // {port} becomes the Sim's link when the site file is written.
        QTest::newRow("site row at 0") << QString() << "a,{port},,1\nb,{port},,0\n"
                                       << 3 << "line 2: b: " + why;
        QTest::newRow("site row at 255") << QString() << "a,{port},,255\n"
                                         << 3 << "line 1: a: address 255 is one Modbus reserves";
    }
    void writeToManyNeverBroadcasts() {
        QFETCH(QString, slaves);
        QFETCH(QString, rows);
        QFETCH(int, status);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString log = dir.filePath("frames.log");
        // The Sim serves 0, 1 and 2, so any frame sent would be answered and logged; the log has
        // to stay empty.
        Sim sim({"--slave", "0,1,2", "--log", log});
        QVERIFY(sim.Ready());
        QStringList args{"write", "-i", Fixture("commissioned.dat")};
        if (slaves.isEmpty())
            args << WriteText(dir.filePath("site.csv"),
                              QString(rows).replace("{port}", sim.Link()));
        else
            args << "--port" << sim.Link() << "--slaves" << slaves;
        const Run r = RunCli(args);
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(r.out, QString());
        QCOMPARE(Contents(log), QByteArray()); // not one frame, to 0 or to any other
    }
};

// QTEST_GUILESS_MAIN runs each private slot in order, with init before and cleanup after it, and
// creates no GUI application object.
QTEST_GUILESS_MAIN(CliSiteTest)
#include "cli_site_test.moc"

// pelmora-cli over a whole site of simulated panels: backup, drift and one file written to many.
#include "tests/cli/cli_runner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace pelmora::test;

namespace {

QString WriteText(const QString& path, const QString& text) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text.toUtf8());
    return path;
}

} // namespace

class CliSiteTest : public QObject {
    Q_OBJECT
private slots:
    void init() { configHome = std::make_unique<ConfigHome>(); }
    void cleanup() { configHome.reset(); }

    // Two buses, one panel on them that does not answer: the others are saved, the run ends
    // with 1 and names the dead one, and the summary holds every panel's outcome.
    void backupSavesWhatAnswersAndNamesTheDead() {
        Sim a({"--slave", "1,2"});
        Sim b({"--slave", "3", "--windows", "40"});
        QVERIFY(a.Ready() && b.Ready());
        QTemporaryDir dir;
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
        const Run r = RunCli({"backup", site, "-o", out});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.contains(QRegularExpression(
                     "pelmora-cli: ghost: Reading Error: the panel did not answer")),
                 qPrintable(r.err));
        QVERIFY2(r.err.contains("Backup: 3 of 4 panels saved in " + out), qPrintable(r.err));
        QVERIFY2(r.err.endsWith("; failed: ghost\n"), qPrintable(r.err));
        for (const char* name : {"pump1", "pump2", "fan3"})
            QVERIFY2(QFileInfo::exists(out + "/" + name + ".dat"), name);
        QVERIFY(!QFileInfo::exists(out + "/ghost.dat"));
        const QByteArray fan = Contents(out + "/fan3.dat");
        QVERIFY2(fan.startsWith("40,"), fan.constData());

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
        QVERIFY(QFile::link(outside, out + "/p1.dat"));
        const QString siteText = "p1," + a.Link() + ",,1\np2," + a.Link() + ",,2\n";
        const QString site = WriteText(out + "/p2.dat", siteText);
        const Run r = RunCli({"backup", site, "-o", out});
        QCOMPARE(r.status, 3);
        QCOMPARE(Contents(outside), QByteArray("not a backup\n"));
        QVERIFY(!QFileInfo(out + "/p1.dat").isSymLink());
        QVERIFY2(Contents(out + "/p1.dat").startsWith("16,"),
                 Contents(out + "/p1.dat").constData());
        QVERIFY2(r.err.contains("pelmora-cli: p2: cannot write " + out +
                                "/p2.dat: it is the same file as " + site +
                                ", which this command reads; it was left as it was\n"),
                 qPrintable(r.err));
        QCOMPARE(QString::fromUtf8(Contents(site)), siteText);
    }

    // A panel's failure names the port as the site file does, not the port number the run
    // reads it through.
    void siteMessagesNameTheSitesPort() {
        Sim a({"--slave", "1"});
        QVERIFY(a.Ready());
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
        QVERIFY2(r.err.contains(" at " + a.Link() + " (COM3, 19200,e,8,1, slave 7)\n"),
                 qPrintable(r.err));
    }

    void backupRefusesABadSiteFile_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("no slave") << "a,/dev/null,,\n"
                                  << "site: line 1: a: the slave address";
        QTest::newRow("name twice") << "a,/dev/null,,1\na,/dev/null,,2\n"
                                    << "site: the name a is used twice";
        QTest::newRow("path in name") << "../a,/dev/null,,1\n"
                                      << "site: line 1: the name";
        QTest::newRow("json") << "// the plant\n[{\"name\": \"a\", \"port\": \"x\"}]\n"
                              << "site: panel 1: needs";
        QTest::newRow("empty") << "# nothing\n"
                               << "site: lists no panel";
        QTest::newRow("names one file on Windows")
            << "Pump1,/dev/null,,1\npump1,/dev/null,,2\n"
            << "site: the name pump1 is used twice (as Pump1)";
        QTest::newRow("a device on Windows") << "pump1,/dev/null,,1\nCOM1.x,/dev/null,,2\n"
                                             << "site: line 2: the name \"COM1.x\" is a device";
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
        QVERIFY2(r.err.contains(dir.filePath(message)), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(dir.filePath("out")));
    }

    // After one setting of one panel changed, drift lists exactly that change, as diff says it.
    void driftListsTheChange() {
        Sim a({"--slave", "1,2"});
        QVERIFY(a.Ready());
        QTemporaryDir dir;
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
        QCOMPARE(RunCli({"backup", site, "-o", saved, "-q"}).status, 0);
        const Run same = RunCli({"drift", site, "--against", saved});
        QCOMPARE(same.status, 0);
        QCOMPARE(same.out, QString());
        QVERIFY2(same.err.endsWith("No drift in 2 panels\n"), qPrintable(same.err));

        // Panel 2's alarm silence delay changes by 5 s.
        QList<QByteArray> values = Contents(saved + "/p2.dat").split(',');
        values[5] = QByteArray::number(values[5].toInt() + 5);
        const QString changed = dir.filePath("changed.dat");
        WriteText(changed, QString::fromLatin1(values.join(',')));
        QCOMPARE(RunCli({"write", "-i", changed, "--port", a.Link(), "--slave", "2", "-q"}).status,
                 0);
        const Run diff = RunCli({"diff", saved + "/p2.dat", changed});
        QCOMPARE(diff.out.count('\n'), 1);

        const Run drift = RunCli({"drift", site, "--against", saved});
        QCOMPARE(drift.status, 1);
        QCOMPARE(drift.out, "p2: " + diff.out);
        const Run json = RunCli({"drift", site, "--against", saved, "--format", "json", "-q"});
        QCOMPARE(json.status, 1);
        const QJsonObject doc = QJsonDocument::fromJson(json.out.toUtf8()).object();
        QCOMPARE(doc["drift"].toBool(), true);
        const QJsonArray panels = doc["panels"].toArray();
        QCOMPARE(panels[0]["differences"].toArray().size(), 0);
        const QJsonArray differences = panels[1]["differences"].toArray();
        QCOMPARE(differences.size(), 1);
        QCOMPARE(differences[0]["after"]["value"].toInt(), values[5].toInt());

        // A panel that cannot be read is drift unknown: named, and status 1.
        QFile::remove(saved + "/p1.dat");
        const Run missing = RunCli({"drift", site, "--against", saved});
        QCOMPARE(missing.status, 1);
        QVERIFY2(missing.err.contains("pelmora-cli: p1: cannot read "), qPrintable(missing.err));
    }

    // One refusing panel among three: it is reported, the others are written and verified.
    void writeToManyGoesOnPastAFailure() {
        Sim a({"--slave", "1,2"});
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
        const Run r = RunCli({"write", "-i", file, site, "--verify"});
        QCOMPARE(r.status, 1);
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
};

QTEST_GUILESS_MAIN(CliSiteTest)
#include "cli_site_test.moc"

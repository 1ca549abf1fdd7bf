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

    // A write to many never reaches the broadcast address 0, which every panel on the line would
    // take, nor a reserved one: the command is refused with the reason before any frame is sent.
    void writeToManyNeverBroadcasts_data() {
        QTest::addColumn<QString>("slaves"); // empty: a site file with these rows
        QTest::addColumn<QString>("rows");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QString why = "address 0 is the broadcast address: a request to it reaches every "
                            "panel on the line and none answers (panels take 1 to 247)";
        QTest::newRow("--slaves 0-2") << "0-2" << QString() << 2 << "--slaves 0-2: " + why;
        QTest::newRow("--slaves 246-248")
            << "246-248" << QString() << 2
            << "--slaves 246-248: address 248 is one Modbus reserves (248 to 255)";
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

QTEST_GUILESS_MAIN(CliSiteTest)
#include "cli_site_test.moc"

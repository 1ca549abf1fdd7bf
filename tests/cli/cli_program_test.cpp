// pelmora-cli on settings files, its command line and its port listing.
#include "tests/cli/cli_runner.h"
#include "tests/support/pdf_text.h"
#include "tests/support/pty.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>
#include <unistd.h>

using namespace pelmora::test;

namespace {

// The value at a path such as "points/1/settings/0/meaning" as text: a string as itself, a
// number, true, false or null as written, an array as "[its size]".
QString JsonAt(const QByteArray& text, const QString& path) {
    // Parsing the whole output at once means any trailing text after the JSON also counts as a
    // parse error.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // A parse failure returns a reason that no expected value in the table matches, so the
    // comparison fails and shows the parser's message.
    if (error.error != QJsonParseError::NoError)
        return "not JSON: " + error.errorString();
    // The top level is wrapped as a QJsonValue so that the walk below treats an array document and
    // an object document alike.
    QJsonValue value = document.isArray() ? QJsonValue(document.array()) : document.object();
    for (const QString& step : path.split(QLatin1Char('/')))
        value = value.isArray() ? value.toArray().at(step.toInt()) : value.toObject().value(step);
    if (value.isArray())
        return QStringLiteral("[%1]").arg(value.toArray().size());
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Numbers go through QString::number, so a stored 16 reads "16" and 1 reads "1", with no ".0".
    if (value.isDouble())
        return QString::number(value.toDouble());
    if (value.isNull())
        return QStringLiteral("null");
    return value.isString() ? value.toString() : QStringLiteral("(missing)");
}

} // namespace

// A Qt Test class: each private slot is one test, a slot ending in _data fills its table, and the
// test runs once per row.
class CliProgramTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init before each test function and each data row, and cleanup after it. Each
    // run therefore gets its own ConfigHome, and the stores and files written by one test never
    // reach the next.
    void init() { configHome = std::make_unique<ConfigHome>(); }
    void cleanup() { configHome.reset(); }

    void ports() {
        // Sim is built with an empty list, and Ready is checked before its Link is used as COM1's
        // device.
        Sim sim({});
        QVERIFY(sim.Ready());
        const QString missing = configHome->filePath(QStringLiteral("ttyMissing"));
        // The store is written in registry-file text with CRLF line ends. COM1 names the
        // simulator's link, COM2 names a file that does not exist, and the extra COM2.RS485 value
        // gives COM2 a direction.
        WriteStore(
            QStringLiteral("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Pelmora\\Ports]\r\n"
                           "\"COM1\"=\"%1\"\r\n\"COM2\"=\"%2\"\r\n\"COM2.RS485\"=\"rts-low\"\r\n")
                .arg(sim.Link(), missing));
        const Run r = RunCli({"ports"});
        QCOMPARE(r.status, 0);
        // The listing shows the mapped name followed by "->" and the resolved device, so the
        // expected text needs the canonical target of the link.
        const QString target = QFileInfo(sim.Link()).canonicalFilePath();
        QVERIFY2(r.out.contains(QStringLiteral("COM1  %1 -> %2  free\n").arg(sim.Link(), target)),
                 qPrintable(r.out));
        // A port's RS-485 direction shows where the map gives it one.
        QVERIFY2(
            r.out.contains(QStringLiteral("COM2  %1  not there  RS-485 rts-low\n").arg(missing)),
            qPrintable(r.out));

        // The port stays open in this test process until the function returns. The second listing
        // at the next line therefore sees COM1 held.
        QSerialPort holder(sim.Link());
        QVERIFY(holder.open(QIODevice::ReadWrite));
        QVERIFY(RunCli({"ports"}).out.contains(
            QStringLiteral("COM1  %1 -> %2  in use by another program\n").arg(sim.Link(), target)));
    }

    // --map and --unmap change what the listing (and every later run) takes COMn for; a
    // relative path is taken from the working folder, a bare name from /dev.
    void portMapRoundTrip() {
        const QString dir = configHome->path();
        // Running the program in the config folder makes the relative path resolve there.
        // "sub/../dev/ttyACM0" becomes dir + "/dev/ttyACM0", with the ".." folded even though sub
        // does not exist.
        const auto inDir = [&dir](QProcess& p) { p.setWorkingDirectory(dir); };
        // The option is given three ways: with its value as the next argument, joined with "=",
        // and as a network address instead of a path.
        const Run map = RunCli({"ports", "--map", "COM2=sub/../dev/ttyACM0", "--map=COM4=ttyS1",
                                "--map", "COM5=rtu-tcp://127.0.0.1:4001"},
                               inDir);
        QCOMPARE(map.status, 0);
        // Mapping writes its confirmations to standard error only; standard output stays empty.
        QCOMPARE(map.out, QString());
        QCOMPARE(map.err, "COM2 stands for " + dir +
                              "/dev/ttyACM0\n"
                              "COM4 stands for /dev/ttyS1\n"
                              "COM5 stands for rtu-tcp://127.0.0.1:4001\n");
        // This run has no working folder set, so the map must have stored absolute paths.
        const Run listed = RunCli({"ports"});
        QCOMPARE(listed.status, 0);
        // COM1 was never mapped and keeps its default /dev/ttyUSB0, which is listed first.
        QVERIFY2(listed.out.startsWith(QStringLiteral("COM1  /dev/ttyUSB0  ")),
                 qPrintable(listed.out));
        // The mapped file does not exist, so COM2 is reported as not there.
        QVERIFY2(listed.out.contains("\nCOM2  " + dir + "/dev/ttyACM0  not there\n"),
                 qPrintable(listed.out));
        QVERIFY(listed.out.contains(QStringLiteral("\nCOM4  /dev/ttyS1  ")));
        // After the COM lines, a blank line opens the section on the system's own serial ports.
        QVERIFY(listed.out.contains(QStringLiteral("\n\nSerial ports of this system:")));

        // An --unmap and a --map in one run are both applied, and each one reports one line on
        // standard error.
        const Run unmap = RunCli({"ports", "--unmap", "COM2", "--map", "COM4=/dev/ttyS2"});
        QCOMPARE(unmap.status, 0);
        QCOMPARE(unmap.err, QStringLiteral("COM2 stands for /dev/ttyUSB1 (its default device)\n"
                                           "COM4 stands for /dev/ttyS2\n"));
        const Run again = RunCli({"ports"});
        QVERIFY(again.out.contains(QStringLiteral("\nCOM2  /dev/ttyUSB1  ")));
        QVERIFY(again.out.contains(QStringLiteral("\nCOM4  /dev/ttyS2  ")));
        // COM5 was stored by the first run and survives this one. A network port is listed as
        // connected only when used, not probed.
        QVERIFY(again.out.contains(QStringLiteral(
            "\nCOM5  rtu-tcp://127.0.0.1:4001  network port, connected when used\n")));
    }

    // Nothing is stored from a command line that is not understood, and a store that cannot be
    // written is an error, not a change that silently did not happen.
    void portMapRefusals_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("storeBlocked");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");
        // COM9 is outside COM1 to COM8. It is a command-line error with status 2, and the message
        // ends with the usage hint.
        QTest::newRow("no such port")
            << QStringList{"ports", "--map", "COM9=/dev/ttyS0"} << false << 2
            << "pelmora-cli: --map needs COM1 to COM8, \"=\" and a path, such as "
               "COM2=/dev/ttyACM0, not \"COM9=/dev/ttyS0\"\nTry 'pelmora-cli --help'.\n";
        // The path "/" plus 300 letters is 301 bytes, against the map's 254 at most. This message
        // carries no usage hint.
        QTest::newRow("too long")
            << QStringList{"ports", "--map", "COM1=/" + QString(300, QLatin1Char('x'))} << false
            << 2
            << "pelmora-cli: --map COM1=/" + QString(300, QLatin1Char('x')) +
                   ": the path is 301 bytes long; the port map keeps 254 at most\n";
        // A network address is refused without a ":PORT" part.
        QTest::newRow("network port without a port number")
            << QStringList{"ports", "--map", "COM1=modbus-tcp://gateway"} << false << 2
            << "pelmora-cli: --map COM1=modbus-tcp://gateway: missing :PORT in "
               "\"modbus-tcp://gateway\"\n";
        // A store that cannot be written gives status 3. CONFIG in the expected text stands for
        // the config home path and is replaced in the test itself.
        QTest::newRow("store blocked")
            << QStringList{"ports", "--map", "COM1=/dev/ttyS0"} << true << 3
            << "pelmora-cli: cannot store the port map in CONFIG/pelmora/registry.reg\n";
    }
    void portMapRefusals() {
        QFETCH(QStringList, args);
        QFETCH(bool, storeBlocked);
        // The blocker is an empty regular file named "pelmora". QFile closes it when it leaves
        // this block, but the file stays on disk for the run.
        if (storeBlocked) {
            // A file where the store's folder should be.
            QFile blocker(configHome->filePath(QStringLiteral("pelmora")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        const Run r = RunCli(args);
        QFETCH(int, status);
        QFETCH(QString, err);
        // The replace changes the fetched copy only, so each row's table value is untouched.
        QCOMPARE(r.err, err.replace(QStringLiteral("CONFIG"), configHome->path()));
        QCOMPARE(r.status, status);
        // COM1 still lists its default afterwards, which shows that no refused row stored
        // anything.
        QVERIFY(RunCli({"ports"}).out.startsWith(QStringLiteral("COM1  /dev/ttyUSB0  ")));
    }

    void filesAndUsage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        // Rows are checked with contains, and an empty expected text is contained in any output,
        // so "" only leaves that stream unchecked here.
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
        // The message names the value's place, its count, its label, the value found and the
        // allowed range, as in 6 of 201 with 300 outside 0 to 255.
        QTest::newRow("show invalid") << QStringList{"show", Fixture("invalid.dat")} << 3 << ""
                                      << "invalid.dat: Invalid Settings File: value 6 of 201 "
                                         "(Alarm Silence Delay) is 300, outside 0 to 255\n";
        // Only the prefix up to the file name is fixed for a truncated file.
        QTest::newRow("show truncated") << QStringList{"show", Fixture("truncated.dat")} << 3 << ""
                                        << "truncated.dat: ";
        QTest::newRow("show missing") << QStringList{"show", Fixture("missing.dat")} << 3 << ""
                                      << "cannot read ";
        // kFixtures is a directory, and the whole error line is given to check its form.
        QTest::newRow("show folder")
            << QStringList{"show", kFixtures} << 3 << ""
            << "pelmora-cli: cannot read " + kFixtures + ": Is a directory\n";
        // Refused unread: reading the device would never end.
        QTest::newRow("show device") << QStringList{"show", "/dev/zero"} << 3 << ""
                                     << "cannot read /dev/zero: Is a device, not a regular file\n";
        QTest::newRow("show binary")
            << QStringList{"show", Fixture("binary.dat")} << 3 << ""
            << "Not a settings file: it holds binary data, not 201 values\n";
        QTest::newRow("diff invalid")
            << QStringList{"diff", Fixture("fallback.dat"), Fixture("invalid.dat")} << 3 << ""
            << "Invalid Settings File";
        // With no arguments at all, the program gives a command-line error with status 2.
        QTest::newRow("no command") << QStringList{} << 2 << ""
                                    << "no command given";
        QTest::newRow("unknown") << QStringList{"flash"} << 2 << ""
                                 << "unknown command";
        // Help goes to standard output with status 0, and the check in filesAndUsage then needs
        // standard error empty.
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
        // Together with the status, these substring checks are the only checks on rows that give
        // an empty expected text.
        QVERIFY2(r.out.contains(out), qPrintable(r.out));
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
        // An error is one line, with a hint on the usage only for a bad command line.
        if (status == 3)
            QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
        // Any success must leave standard error empty, not only the help row.
        if (status == 0)
            QVERIFY(r.err.isEmpty());
    }

    // A settings file that goes on past its bound is refused, not read in part.
    void aSettingsFilePastItsBoundIsRefused() {
        QTemporaryDir dir;
        const QString big = dir.filePath("big.dat");
        QFile f(big);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Contents(Fixture("commissioned.dat")));
        // 1 << 20 is 1048576 newline bytes, added to the fixture's own bytes. The file is then
        // more than 1 MiB even though all the extra bytes are line ends.
        f.write(QByteArray(1 << 20, '\n'));
        f.close();
        const Run r = RunCli({"show", big});
        QCOMPARE(r.status, 3);
        // Nothing reaches standard output: the file is refused before any of it is shown.
        QCOMPARE(r.out, QString());
        QCOMPARE(r.err, "pelmora-cli: cannot read " + big +
                            ": the file is larger than 1 MiB, the most such a file may hold; "
                            "none of it was used\n");
    }

    // The command line only reads the store: the damaged file stays where it is, and each
    // run says so once.
    void damagedPreferencesAreReported() {
        // The text lacks the registry-file form that WriteStore wrote in ports.
        WriteStore(QStringLiteral("not a registry file"));
        const Run r = RunCli({"ports"});
        // A damaged store does not fail the ports command; it still exits 0.
        QCOMPARE(r.status, 0);
        // The exact comparison proves the message comes once and names the kept file under the
        // config home.
        QCOMPARE(r.err, QStringLiteral("pelmora-cli: The preferences could not be read and were "
                                       "reset to the defaults; the damaged file is kept as %1\n")
                            .arg(configHome->filePath(QStringLiteral("pelmora/registry.reg"))));
    }

    // A named pipe nobody writes to: the commands must refuse it, not wait for a writer.
    void namedPipeInput() {
        const QString pipe = configHome->filePath(QStringLiteral("pipe.dat"));
        // No process opens the write end, so a plain blocking open for reading would wait forever.
        QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const QString expected =
            QStringLiteral("pelmora-cli: cannot read %1: Is a named pipe, not a regular file\n")
                .arg(pipe);
        // The three commands take the pipe as a file to show, as the second file of a diff, and as
        // the input of a write. The write is given the port "/dev/null/x", and since the expected
        // error names only the pipe, the run must stop at its input.
        for (const QStringList& args :
             {QStringList{"show", pipe}, QStringList{"diff", Fixture("fallback.dat"), pipe},
              QStringList{"write", "-i", pipe, "--port", "/dev/null/x"}}) {
            const Run r = RunCli(args);
            QCOMPARE(r.status, 3);
            QCOMPARE(r.err, expected);
        }
    }

    // The option forms a user may type, each run against the real program. An empty `out` or
    // `err` means nothing may be written there; else it must hold that text. `json` names a
    // value the output, parsed as JSON, must hold: "path/to/0/key=value".
    void optionCases_data() {
        QTest::addColumn<QStringList>("args"); // {port}: the simulator, {out}: a new file
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<QString>("json");
        // Two fixtures that differ; the diff rows expect Point 2's contact type to change from a
        // to b.
        const QString a = Fixture("fallback.dat");
        const QString b = Fixture("commissioned.dat");
        // The usage hint that ends every command-line error with status 2.
        const QString try_ = QStringLiteral("\nTry 'pelmora-cli --help'.\n");
        // The short option with its file name joined to it, with no space.
        QTest::newRow("-oFILE") << QStringList{"read", "--port", "{port}", "-o{out}"} << 0 << ""
                                << "Reading OK\n"
                                << "";
        QTest::newRow("--output=FILE")
            << QStringList{"read", "--port={port}", "--output={out}"} << 0 << ""
            << "Reading OK\n"
            << "";
        // --quiet removes the "Reading OK" line, so both streams must be empty.
        QTest::newRow("--quiet read")
            << QStringList{"read", "--quiet", "--port", "{port}", "-o", "{out}"} << 0 << ""
            << ""
            << "";
        // The store's address is 0, the broadcast address: the warning shows even with -q.
        const QString broadcast = "pelmora-cli: warning: address 0 is the broadcast address: "
                                  "every panel on the line will take this write (it is meant "
                                  "for a panel alone on its line)\n";
        // Even with -q the broadcast warning stays on standard error while the success line is
        // dropped.
        QTest::newRow("-iFILE -q") << QStringList{"write", "-i" + b, "--port", "{port}", "-q"} << 0
                                   << "" << broadcast << "";
        QTest::newRow("--input=FILE") << QStringList{"write", "--input=" + b, "--port", "{port}"}
                                      << 0 << "" << broadcast + "Writing to Annunciator OK\n"
                                      << "";
        // The file -panel.dat is created in the working folder by optionCases, and "--" ends the
        // options so the name is taken as a file.
        QTest::newRow("-- before a name with a dash")
            << QStringList{"show", "--", "-panel.dat"} << 0 << "Pelmora settings: -panel.dat\n"
            << ""
            << "";
        // Without "--", the leading dash makes the parser read -p as an option letter, and the
        // message points to "--".
        QTest::newRow("a name with a dash without --")
            << QStringList{"show", "-panel.dat"} << 2 << ""
            << "pelmora-cli: unknown option -p in -panel.dat; a file name that starts with - goes "
               "after --" +
                   try_
            << "";
        QTest::newRow("-h") << QStringList{"-h"} << 0 << "\n  -o, --output FILE     read: "
                            << ""
                            << "";
        // --help after a command still prints the help, with status 0.
        QTest::newRow("--help") << QStringList{"show", "--help"} << 0
                                << "\n  -i, --input FILE      write: "
                                << ""
                                << "";
        QTest::newRow("--version") << QStringList{"--version"} << 0 << "pelmora-cli "
                                   << ""
                                   << "";
        QTest::newRow("unknown long option") << QStringList{"show", a, "--bogus"} << 2 << ""
                                             << "pelmora-cli: unknown option --bogus" + try_ << "";
        QTest::newRow("unknown short option") << QStringList{"-x", "ports"} << 2 << ""
                                              << "pelmora-cli: unknown option -x" + try_ << "";
        // --verify takes no value, so "--verify=yes" is a command-line error.
        QTest::newRow("value on a flag")
            << QStringList{"write", "-i", a, "--verify=yes"} << 2 << ""
            << "pelmora-cli: unexpected value after '--verify'" + try_ << "";
        // -o as the last argument has no value to take.
        QTest::newRow("missing value") << QStringList{"read", "-o"} << 2 << ""
                                       << "pelmora-cli: missing value after '-o'" + try_ << "";
        // In b, the first setting of the point at index 1 reads Normally Close, the same change
        // the text diff reports.
        QTest::newRow("show --format json")
            << QStringList{"show", b, "--format", "json"} << 0 << "{"
            << ""
            << "points/1/settings/0/meaning=Normally Close";
        QTest::newRow("show --format=json, the buzzer")
            << QStringList{"show", "--format=json", a} << 0 << "{"
            << ""
            << "general/1/value=1";
        // Status 1 means the files differ, and the change line goes to standard output.
        QTest::newRow("diff, files differ")
            << QStringList{"diff", a, b} << 1
            << "Point 2 Input Contact Type: Normally Open -> Normally Close\n"
            << ""
            << "";
        // Equal files give status 0, with the note on standard error and nothing on standard
        // output.
        QTest::newRow("diff, files the same") << QStringList{"diff", a, a} << 0 << ""
                                              << "No differences\n"
                                              << "";
        // -q also drops the "No differences" note.
        QTest::newRow("diff -q, files the same") << QStringList{"diff", "-q", a, a} << 0 << ""
                                                 << ""
                                                 << "";
        QTest::newRow("diff json, files differ")
            << QStringList{"diff", a, b, "--format=json"} << 1 << "{"
            << ""
            << "differences/0/after/meaning=16";
        // This row and the one before both look at differences/0. The first difference is
        // therefore a general setting, with a null point and an after meaning of 16.
        QTest::newRow("diff json, general setting")
            << QStringList{"diff", a, b, "--format=json"} << 1 << "{"
            << ""
            << "differences/0/point=null";
        // JsonAt writes an array as its size, so "[0]" means the differences list is empty.
        QTest::newRow("diff json, files the same")
            << QStringList{"diff", "--format", "json", a, a} << 0 << "{"
            << ""
            << "differences=[0]";
        // diff refuses csv as a command-line error with status 2.
        QTest::newRow("diff --format csv")
            << QStringList{"diff", a, b, "--format=csv"} << 2 << ""
            << "pelmora-cli: diff gives text or json only" + try_ << "";
    }
    void optionCases() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(QString, json);
        QTemporaryDir dir;
        // The dash-named copy is needed by the "--" rows, which name it relative to the working
        // folder set for the run.
        QVERIFY(QFile::copy(Fixture("fallback.dat"), dir.filePath(QStringLiteral("-panel.dat"))));
        const QString file = dir.filePath(QStringLiteral("out.dat"));
        // The simulator is started only for rows that use {port}. It lives until the end of the
        // function, past the run.
        std::unique_ptr<Sim> sim;
        if (!args.filter(QStringLiteral("{port}")).isEmpty()) {
            sim = std::make_unique<Sim>(QStringList{});
            QVERIFY(sim->Ready());
            // replaceInStrings also replaces inside joined arguments such as "--port={port}".
            args.replaceInStrings(QStringLiteral("{port}"), sim->Link());
        }
        // Whether the row writes a file is decided before the substitution, which removes every
        // {out}.
        const bool writes = !args.filter(QStringLiteral("{out}")).isEmpty();
        args.replaceInStrings(QStringLiteral("{out}"), file);
        const Run r = RunCli(args, [&dir](QProcess& p) { p.setWorkingDirectory(dir.path()); });
        QCOMPARE(r.status, status);
        QVERIFY2(out.isEmpty() ? r.out.isEmpty() : r.out.contains(out), qPrintable(r.out));
        QVERIFY2(err.isEmpty() ? r.err.isEmpty() : r.err.contains(err), qPrintable(r.err));
        // The output file must exist with content, not only a success status.
        if (writes)
            QVERIFY(QFileInfo(file).size() > 0);
        if (!json.isEmpty()) {
            // The check splits at the first "=". "differences/0/point=null" gives the path
            // "differences/0/point" and the expected text "null".
            const qsizetype eq = json.indexOf(QLatin1Char('='));
            QCOMPARE(JsonAt(r.out.toUtf8(), json.left(eq)), json.mid(eq + 1));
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
        QTest::newRow("no differences, json")
            << QStringList{"diff", Fixture("fallback.dat"), Fixture("fallback.dat"),
                           "--format=json"}
            << false << full;
        QTest::newRow("json") << QStringList{"show", Fixture("fallback.dat"), "--format=json"}
                              << false << full;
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
        // The FileSizeLimit(100) callable is applied to the process first, then standard output is
        // sent to a new file in the temporary folder.
        const auto limitAndRedirect = [&file](QProcess& p) {
            FileSizeLimit(100)(p);
            p.setStandardOutputFile(file);
        };
        // Every other row sends standard output to OutputToFullDevice, which the rows expect to
        // fail with "No space left on device".
        const Run r = sizeLimit ? RunCli(args, limitAndRedirect) : RunCli(args, OutputToFullDevice);
        // A failed write to standard output is status 3 with exactly one error line, whatever the
        // command or the format.
        QCOMPARE(r.status, 3);
        QCOMPARE(r.err, "pelmora-cli: cannot write to standard output: " + reason + "\n");
    }

    // -o never destroys its own input, by whatever name, nor a file without write permission
    // (refused for root too, who could write it): status 3, the file as it was.
    void outputKeepsInputsAndReadOnlyFiles_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("output"); // in the folder of the input, in.dat
        QTest::addColumn<QString>("reason");
        const QString input = QStringLiteral("it is the same file as %1, which this command "
                                             "reads; it was left as it was");
        const QString readOnly = QStringLiteral("Permission denied: the file is read-only");
        QTest::newRow("the input, pdf") << "pdf"
                                        << "in.dat" << input;
        QTest::newRow("the input, text") << "text"
                                         << "in.dat" << input;
        QTest::newRow("a link to the input") << "pdf"
                                             << "link.pdf" << input;
        QTest::newRow("another name of the input") << "html"
                                                   << "hard.html" << input;
        QTest::newRow("read-only") << "csv"
                                   << "readonly.csv" << readOnly;
        QTest::newRow("a link to a read-only file") << "json"
                                                    << "readonly-link.json" << readOnly;
    }
    void outputKeepsInputsAndReadOnlyFiles() {
        QFETCH(QString, format);
        QFETCH(QString, output);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        // The folder gets five files: the input, a symbolic link to it, a hard link to it, a
        // read-only copy of the other fixture, and a symbolic link to that copy.
        const QString in = dir.filePath(QStringLiteral("in.dat"));
        const QString readOnly = dir.filePath(QStringLiteral("readonly.csv"));
        QVERIFY(QFile::copy(Fixture("commissioned.dat"), in));
        QVERIFY(QFile::link(in, dir.filePath(QStringLiteral("link.pdf"))));
        // A hard link shares the input's file itself under a new name, so comparing names or
        // resolving links alone would not find it.
        QCOMPARE(link(QFile::encodeName(in).constData(),
                      QFile::encodeName(dir.filePath(QStringLiteral("hard.html"))).constData()),
                 0);
        QVERIFY(QFile::copy(Fixture("fallback.dat"), readOnly));
        // Mode 0444 takes write permission away from everyone, the owner included.
        QCOMPARE(chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
        QVERIFY(QFile::link(readOnly, dir.filePath(QStringLiteral("readonly-link.json"))));
        const QByteArray before = Contents(in);
        const QString target = dir.filePath(output);
        const Run r = RunCli({"show", in, "--format", format, "-o", target});
        QCOMPARE(r.status, 3);
        // The PDF's painting may add a warning of Qt's before it.
        const QString line = "pelmora-cli: cannot write " + target + ": " +
                             (reason.contains(QLatin1String("%1")) ? reason.arg(in) : reason) +
                             "\n";
        // endsWith rather than equality leaves room for a warning printed before the error line.
        QVERIFY2(r.err.endsWith(line), qPrintable(r.err));
        // The input must be byte for byte unchanged, whichever name pointed at it.
        QCOMPARE(Contents(in), before);
        QCOMPARE(Contents(readOnly), Contents(Fixture("fallback.dat")));
        // Five entries means no file was added. QDir::Hidden also counts names starting with a
        // dot, so a hidden file left behind would fail this.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 5);
    }

    // The commissioning record of a file: to -o or to a pipe, never to a terminal.
    void showPdf() {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("record.pdf"));
        // -o sends the PDF to a file, so standard output must stay empty.
        const Run r = RunCli({"show", Fixture("commissioned40.dat"), "--format", "pdf", "-o", pdf});
        QCOMPARE(r.status, 0);
        QVERIFY(r.out.isEmpty());
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // PdfText turns the PDF into plain text; an empty result is reported as the pdftotext tool
        // giving no text.
        const QString text = PdfText(file.readAll());
        QVERIFY2(!text.isEmpty(), "pdftotext (poppler-utils) gives no text");
        // "Page 2 of 2" checks that this fixture's record runs over two pages with numbered
        // footers.
        for (const char* expected : {"commissioned40.dat", "Ringback auto", "Page 2 of 2",
                                     "Commissioned by", "not read from a panel"})
            QVERIFY2(text.contains(QLatin1String(expected)), expected);

        // The pseudo-terminal's path serves as the standard output, so the program sees a terminal
        // there.
        Pty terminal;
        QVERIFY(terminal.Ok());
        const Run refused =
            RunCli({"show", Fixture("commissioned40.dat"), "--format=pdf"},
                   [&terminal](QProcess& p) { p.setStandardOutputFile(terminal.Path()); });
        // PDF output to a terminal is a usage error with status 2, not a failed write.
        QCOMPARE(refused.status, 2);
        QVERIFY2(refused.err.contains(QLatin1String("not written to a terminal")),
                 qPrintable(refused.err));
    }
};

// Builds a main for a test that needs no GUI application object; the PDF is made by the program
// that RunCli starts.
QTEST_GUILESS_MAIN(CliProgramTest)
#include "cli_program_test.moc"

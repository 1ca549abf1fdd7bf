// pelmora-cli reading and writing a simulated panel: round trip, verify, and every failure.
#include "tests/cli/cli_runner.h"
#include "tests/support/odd_panel.h"

#include <QElapsedTimer>

#include <csignal>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>

using namespace pelmora;
using namespace pelmora::test;

// Qt Test runs each private slot as a test function, and a slot ending in _data fills the rows its
// namesake runs once each; each test starts the panel simulator through Sim, waits for Sim::Ready,
// runs the command-line tool through RunCli and checks its exit status, standard output and
// standard error.
class CliDeviceTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before each test function and each data row, and cleanup after it, so
    // every row gets a ConfigHome object of its own that is released before the next one starts.
    void init() { configHome = std::make_unique<ConfigHome>(); }
    void cleanup() { configHome.reset(); }

    // Writes a fixture to a simulated panel at slave 3, reads it back with explicit line settings
    // and frame logging, then writes the saved file again with --verify; the file must survive the
    // round trip byte for byte.
    void readWriteRoundTrip() {
        Sim sim({"--windows", "16", "--slave", "3"});
        QVERIFY(sim.Ready());
        const Run write = RunCli(
            {"write", "-i", Fixture("commissioned.dat"), "--port", sim.Link(), "--slave", "3"});
        // Without -v a successful write prints nothing on standard output and exactly one line on
        // standard error.
        QCOMPARE(write.status, 0);
        QCOMPARE(write.out, QString());
        QCOMPARE(write.err, QStringLiteral("Writing to Annunciator OK\n"));

        // QTemporaryDir deletes its folder and everything in it when the test function returns.
        QTemporaryDir out;
        const QString file = out.filePath(QStringLiteral("panel.dat"));
        // off: RTS is left alone, so a pseudo-terminal does as well as any port.
        const Run read = RunCli({"read", "--port", sim.Link(), "--slave=3", "--settings",
                                 "9600,e,8,1", "-o", file, "--verbose", "--rs485", "off"});
        QCOMPARE(read.status, 0);
        QCOMPARE(read.out, QString());
        // With --verbose the frame lines come first, so only the end of standard error is fixed.
        QVERIFY2(read.err.endsWith(QStringLiteral("\nReading OK\n")), qPrintable(read.err));
        // The panel was loaded from commissioned.dat, so reading it must give exactly that file
        // again.
        QCOMPARE(Contents(file), Contents(Fixture("commissioned.dat")));
        // Every frame with its time: the device information request, what it asks in the
        // communication log's words, and its answer.
        QVERIFY2(read.err.contains(QRegularExpression(
                     "^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} tx 03 03 00 00 00 08 45 EE  read 0x0000 "
                     "\\(8 registers\\)\n"
                     "\\d\\d:\\d\\d:\\d\\d\\.\\d{3} rx 03 03 10 ",
                     QRegularExpression::MultilineOption)),
                 qPrintable(read.err));

        // --verify adds a second line that says the panel holds the file's settings; any
        // difference would change the status, as verifyCatchesAKeptValue shows.
        const Run verify =
            RunCli({"write", "-i", file, "--port", sim.Link(), "--slave", "3", "--verify"});
        QCOMPARE(verify.status, 0);
        QCOMPARE(verify.out, QString());
        QCOMPARE(verify.err, QStringLiteral("Writing to Annunciator OK\n"
                                            "Verified: the panel holds the file's settings\n"));
    }

    // A device named otherwise than /dev/ttyUSBn, and the stable link udev would make to it,
    // mapped as COM3 with ports --map: read --port COM3 reaches the panel through either.
    void mappedDeviceNames_data() {
        // Each row names the path, relative to the temporary folder, that ports --map binds to
        // COM3.
        QTest::addColumn<QString>("name");
        QTest::newRow("ttyACM") << QStringLiteral("ttyACM0");
        QTest::newRow("by-id") << QStringLiteral("serial/by-id/usb-Pelmora_Sim-if00");
    }
    // Builds a small device tree in a temporary folder: ttyACM0 links to the simulator's
    // pseudo-terminal, and serial/by-id links to ttyACM0 by a relative path.
    void mappedDeviceNames() {
        QFETCH(QString, name);
        Sim sim({"--windows", "16"});
        QVERIFY(sim.Ready());
        QTemporaryDir dev;
        // The simulator's link is resolved to the real pseudo-terminal, because the ports listing
        // shows the fully resolved target after "->".
        const QString pty = QFileInfo(sim.Link()).canonicalFilePath();
        QVERIFY(QFile::link(pty, dev.filePath(QStringLiteral("ttyACM0"))));
        QVERIFY(QDir(dev.path()).mkpath(QStringLiteral("serial/by-id")));
        // The target is relative: from dev/serial/by-id, ../../ttyACM0 is dev/ttyACM0, so the
        // by-id row resolves through two links before it reaches the pty.
        QVERIFY(QFile::link(QStringLiteral("../../ttyACM0"),
                            dev.filePath(QStringLiteral("serial/by-id/usb-Pelmora_Sim-if00"))));
        const QString path = dev.filePath(name);

        const Run map = RunCli({"ports", "--map", "COM3=" + path});
        QCOMPARE(map.status, 0);
        // The mapping is confirmed on standard error with the path exactly as it was given.
        QCOMPARE(map.err, "COM3 stands for " + path + "\n");
        const Run ports = RunCli({"ports"});
        // The listing shows the name, the mapped path, its final target and whether the port is
        // free, separated by two spaces.
        QVERIFY2(ports.out.contains("COM3  " + path + " -> " + pty + "  free\n"),
                 qPrintable(ports.out));

        const QString file = dev.filePath(QStringLiteral("panel.dat"));
        // No --slave or --settings here: the mapped name alone must be enough to reach the panel.
        const Run read = RunCli({"read", "--port", "COM3", "-o", file});
        QCOMPARE(read.err, QStringLiteral("Reading OK\n"));
        QCOMPARE(read.status, 0);
        // A saved file starts with the window count, 16 for this simulator.
        QVERIFY(Contents(file).startsWith("16"));
    }

    // A panel holding values the editor never makes (delays of 0, flags with bit 7, functions 5,
    // 9 and 255, input delay codes 0, 3 and 255, output bits above 2), of every size a file can
    // hold: read, saved, shown, loaded and written back, the panel is byte for byte as it was.
    void roundTripKeepsThePanel_data() {
        QTest::addColumn<int>("windows");
        // true gives a panel whose values an older file check accepted; false adds the odd values
        // described above.
        QTest::addColumn<bool>("loadable"); // values the file checks used to take
        QTest::newRow("16 windows, loadable values") << 16 << true;
        QTest::newRow("16 windows, odd values") << 16 << false;
        QTest::newRow("40 windows, odd values") << 40 << false;
        QTest::newRow("64 windows, odd values") << 64 << false;
        QTest::newRow("0 windows, odd values") << 0 << false;
    }
    // The panel's state lives in a file the simulator loads through --state, and every frame it
    // exchanges goes to the --log file, so the test can compare what was read with what was
    // written.
    void roundTripKeepsThePanel() {
        QFETCH(int, windows);
        QFETCH(bool, loadable);
        QTemporaryDir dir;
        const QString state = dir.filePath(QStringLiteral("panel.dat"));
        const QString log = dir.filePath(QStringLiteral("frames.log"));
        const SettingsFileValues panel = OddPanel(windows, loadable);
        WritePanelFile(state, panel);
        // Kept so the end of the test can prove the write-back left the panel exactly as it
        // started.
        const QByteArray before = Contents(state);
        Sim sim({"--state", state, "--log", log});
        QVERIFY(sim.Ready());

        const QString file = dir.filePath(QStringLiteral("read.dat"));
        const Run read = RunCli({"read", "--port", sim.Link(), "-o", file});
        QCOMPARE(read.status, 0);
        // The saved file must equal the panel formatted after AsRead, not the panel itself.
        QCOMPARE(Contents(file), QByteArray::fromStdString(FormatSettingsFile(AsRead(panel))));

        // Each value the editor has no entry for is named once, and the file still loads.
        const std::vector<std::string> outside = ValuesOutsideEditorLists(AsRead(panel));
        // Even the loadable panel has values the editor lists lack, so the warning check below
        // always has at least one line to compare.
        QVERIFY(!outside.empty()); // sequence codes above 10 at least
        const Run show = RunCli({"show", file});
        QCOMPARE(show.status, 0);
        // Each warning is one line carrying the program name and the file name, in the order
        // ValuesOutsideEditorLists returns them.
        QString warnings;
        for (const std::string& w : outside)
            warnings += "pelmora-cli: " + file + ": warning: " + QString::fromStdString(w) + "\n";
        QCOMPARE(show.err, warnings);
        // With 0 windows the table check is skipped.
        if (windows > 0)
            QVERIFY2(show.out.contains(QStringLiteral("Acknowledge Delay")), qPrintable(show.out));

        const Run write = RunCli({"write", "-i", file, "--port", sim.Link(), "--verbose"});
        QCOMPARE(write.status, 0);
        QVERIFY2(write.err.endsWith(QStringLiteral("Writing to Annunciator OK\n")),
                 qPrintable(write.err));
        // The note about writing only the general settings must appear with 0 windows and must not
        // appear otherwise.
        QCOMPARE(write.err.contains(QStringLiteral("only the general settings are written")),
                 windows == 0);
        // -v names what each request asks: the general block's write first.
        QVERIFY2(
            write.err.contains(QRegularExpression(
                "^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} tx [0-9A-F ]+  write 0x1100 \\(5 registers\\)\n",
                QRegularExpression::MultilineOption)),
            qPrintable(write.err));
        // asRead and written are both taken from the simulator's frame log, by the false and true
        // calls of CarriedBy.
        const Carried asRead = CarriedBy(log, false);
        const Carried written = CarriedBy(log, true);
        // The general block written must match, byte for byte, the one read.
        QCOMPARE(written.general.toHex(' '), asRead.general.toHex(' '));
        // Points take 4 bytes per window, so only the first 4 * windows bytes of what was read are
        // compared: 160 bytes for 40 windows, none for 0.
        QCOMPARE(written.points.toHex(' '), asRead.points.left(4 * windows).toHex(' '));
        // The panel took every request: its state is the one it started with.
        QCOMPARE(Contents(state), before);
    }

    // An acknowledge delay of 0 stays 0 through a file: shown as it is, compared as it is, and
    // written back as it is.
    void acknowledgeDelayZeroIsKept() {
        // Follows one value, an acknowledge delay of 0, through read, CSV display, diff and write,
        // showing that no step turns it into another value.
        QTemporaryDir dir;
        const QString state = dir.filePath(QStringLiteral("panel.dat"));
        SettingsFileValues panel = OddPanel(16, true);
        panel.AcknowledgeDelay = 0;
        WritePanelFile(state, panel);
        const QByteArray before = Contents(state);
        Sim sim({"--state", state});
        QVERIFY(sim.Ready());
        const QString zero = dir.filePath(QStringLiteral("zero.dat"));
        // This file holds the delay of 0 as the panel reported it.
        QCOMPARE(RunCli({"read", "--port", sim.Link(), "-o", zero}).status, 0);
        const Run show = RunCli({"show", zero, "--format", "csv"});
        // The CSV row gives the raw value and then its text, and ends each line with CRLF.
        QVERIFY2(show.out.contains(QStringLiteral(",Acknowledge Delay,0,0 s\r\n")),
                 qPrintable(show.out));

        // A second file that differs from the first only in the delay, set to 1.
        SettingsFileValues one = AsRead(panel);
        one.AcknowledgeDelay = 1;
        const QString onePath = dir.filePath(QStringLiteral("one.dat"));
        WritePanelFile(onePath, one);
        const Run diff = RunCli({"diff", zero, onePath});
        // diff ends with status 1 when the files differ and prints one line for each setting, in
        // old -> new form.
        QCOMPARE(diff.status, 1);
        QCOMPARE(diff.out, QStringLiteral("Acknowledge Delay: 0 s -> 1 s\n"));

        QCOMPARE(RunCli({"write", "-i", onePath, "--port", sim.Link()}).status, 0);
        // Writing the 1 changes the panel's state, so the next step is a real test rather than a
        // no-op.
        QVERIFY(Contents(state) != before);
        const Run back = RunCli({"write", "-i", zero, "--port", sim.Link()});
        QCOMPARE(back.status, 0);
        // Writing the 0 back must restore the exact starting state, which would fail if 0 were
        // replaced on the way.
        QCOMPARE(Contents(state), before);
    }

    // A file that is not 201 decimal numbers sends nothing: no field reads as 0.
    void malformedFileSendsNothing_data() {
        // Each row damages a known good file in a single place, so the damage is the only reason
        // it can be refused.
        QTest::addColumn<QByteArray>("text");
        const QByteArray good = QByteArray::fromStdString(FormatSettingsFile(OddPanel(16, true)));
        const auto with = [&good](const QByteArray& from, const QByteArray& to) {
            // Replaces the first ",255," in the good text; every row built with it changes exactly
            // one field.
            return QByteArray(good).replace(good.indexOf(from), from.size(), to);
        };
        QTest::newRow("5x") << with(",255,", ",5x,");
        QTest::newRow("x5") << with(",255,", ",x5,");
        QTest::newRow("1e3") << with(",255,", ",1e3,");
        QTest::newRow("0x10") << with(",255,", ",0x10,");
        QTest::newRow("1 2") << with(",255,", ",1 2,");
        QTest::newRow("empty field") << with(",255,", ",,");
        // A digit outside ASCII must not pass for an ASCII digit.
        QTest::newRow("full-width digit") << with(",255,", ",\xEF\xBC\x95,");
        // Appending a value makes one field too many.
        QTest::newRow("extra value") << good + "7,";
        QTest::newRow("trailing junk") << good + "junk";
    }
    // Writes the damaged bytes raw, then checks that both write and show refuse the file before a
    // single frame goes out.
    void malformedFileSendsNothing() {
        QFETCH(QByteArray, text);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("damaged.dat"));
        const QString log = dir.filePath(QStringLiteral("frames.log"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        }
        Sim sim({"--windows", "16", "--log", log});
        QVERIFY(sim.Ready());
        const Run write = RunCli({"write", "-i", file, "--port", sim.Link()});
        // Status 3 marks a problem with a file, as against 1 for trouble with the device.
        QCOMPARE(write.status, 3);
        QVERIFY2(write.err.startsWith("pelmora-cli: " + file + ": Invalid Settings File: "),
                 qPrintable(write.err));
        // The refusal is one line only, with no success line after it.
        QCOMPARE(write.err.count(QLatin1Char('\n')), 1);
        // The frame log is empty: the file was refused before the port was used.
        QCOMPARE(Contents(log), QByteArray());
        const Run show = RunCli({"show", file});
        // show refuses the same file with the same status and prints no partial table.
        QCOMPARE(show.status, 3);
        QCOMPARE(show.out, QString());
    }

    // SIGINT or SIGTERM in the middle of an exchange: the exchange stops, the port is closed and
    // its lock file goes, a line says so, and the program ends by that signal.
    void stopSignalClosesThePort_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("name");
        QTest::newRow("SIGINT") << int(SIGINT) << QStringLiteral("SIGINT");
        QTest::newRow("SIGTERM") << int(SIGTERM) << QStringLiteral("SIGTERM");
    }
    // The silent simulator never answers, so the read stays inside its retries long enough to be
    // interrupted in the middle of an exchange.
    void stopSignalClosesThePort() {
        QFETCH(int, signal);
        QFETCH(QString, name);
        Sim sim({"--fault-silent"});
        QVERIFY(sim.Ready());
        QTemporaryDir out;
        const QString file = out.filePath(QStringLiteral("panel.dat"));
        // The lock file name is the link's path with each slash made an underscore; a link at
        // /tmp/a/link gives LCK.._tmp_a_link.
        QString lockName = sim.Link();
        lockName.replace(QLatin1Char('/'), QLatin1Char('_'));
        const QStringList lockFiles{"/var/lock/LCK.." + lockName, "/tmp/LCK.." + lockName};
        // The lock may be under either of the two folders, so both are checked.
        const auto locked = [&lockFiles] {
            return QFileInfo::exists(lockFiles[0]) || QFileInfo::exists(lockFiles[1]);
        };

        // A QProcess is used directly rather than RunCli, because the signal has to reach the tool
        // while it is still running.
        QProcess p;
        p.setReadChannel(QProcess::StandardError);
        // At 300 baud each silent try waits most of a second: six of them take seconds.
        p.start(kCli, {"read", "--port", sim.Link(), "--settings", "300,n,8,1", "-o", file, "-v"});
        QByteArray err;
        // Collects standard error until a transmitted frame is logged; the loop also ends when ten
        // seconds pass with no output.
        while (!err.contains(" tx ") && p.waitForReadyRead(10000))
            err += p.readAllStandardError();
        QVERIFY2(err.contains(" tx "), err.constData());
        // While the request waits, the lock file must exist, otherwise its removal below would
        // prove nothing.
        QVERIFY(locked());
        QElapsedTimer clock;
        clock.start();
        ::kill(static_cast<pid_t>(p.processId()), signal);
        QVERIFY(p.waitForFinished(10000));
        err += p.readAllStandardError();
        // Well before the six silent tries of the read would have ended.
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        // QProcess reports a process that ended by a signal as CrashExit, which is how the tool
        // must end here.
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        QVERIFY2(err.endsWith("pelmora-cli: stopped by " + name.toLatin1() + "\n"),
                 err.constData());
        // The lock is gone and no output file was created.
        QVERIFY(!locked());
        QVERIFY(!QFileInfo::exists(file));
    }

    // The simulator keeps one point's input delay instead of taking the new value, so --verify
    // must find exactly one difference.
    void verifyCatchesAKeptValue() {
        Sim sim({"--windows", "16", "--fault-keep", "PointInputDelay(2)"});
        QVERIFY(sim.Ready());
        const Run r =
            RunCli({"write", "-i", Fixture("commissioned.dat"), "--port", sim.Link(), "--verify"});
        // Status 1 with the difference on standard output in file -> panel form; the count goes on
        // standard error after the success line.
        QCOMPARE(r.status, 1);
        QCOMPARE(r.out, QStringLiteral("Point 3 Input Delay: 5 ms (code 3) -> 5 ms\n"));
        // No --slave is given, so the write goes to address 0 and the broadcast warning comes
        // first.
        QCOMPARE(r.err, QStringLiteral("pelmora-cli: warning: address 0 is the broadcast address: "
                                       "every panel on the line will take this write (it is meant "
                                       "for a panel alone on its line)\n"
                                       "Writing to Annunciator OK\n"
                                       "pelmora-cli: verify: the panel differs from the file in 1 "
                                       "setting (file -> panel)\n"));
    }

    void deviceFailures_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("args"); // PORT stands for the simulator's link
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");
        // PORT and OUT are placeholders that deviceFailures replaces with the simulator's link and
        // a file in a temporary folder.
        const QStringList read{"read", "--port", "PORT", "-o", "OUT"};
        // At slave 3: a write to 0, the broadcast address, adds its warning.
        const QStringList write{"write",   "-i", Fixture("fallback.dat"), "--port", "PORT",
                                "--slave", "3"};
        // The remaining text after "at " is left open, so only this prefix is checked.
        QTest::newRow("silent") << QStringList{"--fault-silent"} << read << 1
                                << "Reading Error: the panel did not answer to read register "
                                   "0x0000 at ";
        // The simulator answers only at slave 5, and the tool's request is not addressed to it, so
        // no answer comes.
        QTest::newRow("other address")
            << QStringList{"--slave", "5"} << read << 1 << "the panel did not answer";
        // Only answers for register 0x1100 are damaged, so the read gets through the earlier
        // registers and fails there.
        QTest::newRow("damaged") << QStringList{"--fault-bad-crc", "--fault-register", "0x1100"}
                                 << read << 1
                                 << "answers were damaged (wrong CRC) to read register 0x1100";
        // Exception 2 is returned only for function 16, the write, and only at slave 3, which the
        // template addresses.
        QTest::newRow("refused")
            << QStringList{"--slave", "3", "--fault-exception", "2", "--fault-function", "16"}
            << write << 1
            << "Writing to Annunciator Error: the panel refused the request (exception code 2) "
               "to write register 0x1100";
        // /dev/null is no folder, so /dev/null/x cannot exist.
        QTest::newRow("no device")
            << QStringList{} << QStringList{"read", "--port", "/dev/null/x", "-o", "OUT"} << 1
            << "cannot open /dev/null/x: not there\n";
        // A pseudo-terminal has no modem lines to switch an RS-485 adapter with.
        QTest::newRow("rs485 without RTS")
            << QStringList{} << read + QStringList{"--rs485", "rts-high"} << 1
            << " cannot drive RTS for --rs485 rts-high: ";
        QTest::newRow("rs485 write without RTS")
            << QStringList{} << write + QStringList{"--rs485=rts-low"} << 1
            << " cannot drive RTS for --rs485 rts-low: ";
        // A file holds at most 64 windows, so a panel that reports 65 is read but nothing is
        // saved.
        QTest::newRow("more windows than a file holds")
            << QStringList{"--windows", "65"} << read << 1
            << "pelmora-cli: the panel reports 65 alarm windows; a settings file holds 0 to 64, "
               "so nothing was saved\n";
        // Status 3, as for any damaged settings file.
        QTest::newRow("invalid file")
            << QStringList{} << QStringList{"write", "-i", Fixture("invalid.dat"), "--port", "PORT"}
            << 3 << "Invalid Settings File";
        QTest::newRow("unwritable output")
            << QStringList{} << QStringList{"read", "--port", "PORT", "-o", "/dev/null/x.dat"} << 3
            << "cannot write /dev/null/x.dat";
        // Status 2 for a malformed option, found before any port is opened.
        QTest::newRow("bad settings")
            << QStringList{}
            << QStringList{"read", "--port", "PORT", "--settings", "19200,x,8,1", "-o", "OUT"} << 2
            << "--settings needs";
    }
    // Every failure, wherever it arises, gives its status, a single line on standard error, and no
    // output file.
    void deviceFailures() {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, err);
        Sim sim(simArgs);
        QVERIFY(sim.Ready());
        QTemporaryDir out;
        // The anchored pattern replaces only arguments that are exactly PORT, never a part of a
        // longer argument.
        args.replaceInStrings(QRegularExpression("^PORT$"), sim.Link());
        args.replaceInStrings(QRegularExpression("^OUT$"), out.filePath("out.dat"));
        const Run r = RunCli(args);
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
        QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
        // No output file, not even a partial one, is left after a failure.
        QVERIFY(!QFile::exists(out.filePath("out.dat")));
    }

    // A target that is not a regular file is refused and stays what it was.
    void readToSpecialFiles() {
        // Three targets that are not regular files: each read must be refused with its own reason,
        // and each target must stay what it was.
        Sim sim({});
        QVERIFY(sim.Ready());
        QTemporaryDir dir;
        const QString pipe = dir.filePath(QStringLiteral("pipe.dat"));
        // A named pipe; writing to it would block or lose data, so the tool must refuse it.
        QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        // As root, a device node of its own (that of /dev/full); else a link to /dev/full, so
        // that a wrong replacement could only hit the link.
        const QString device = dir.filePath(QStringLiteral("full.dat"));
        // Only root may create a device node.
        if (geteuid() == 0)
            QCOMPARE(mknod(QFile::encodeName(device).constData(), S_IFCHR | 0600, makedev(1, 7)),
                     0);
        else
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), device));
        const QString folder = dir.filePath(QStringLiteral("folder.dat"));
        QVERIFY(QDir().mkdir(folder));
        // Pipe and device say they were left alone; the folder's reason is only the system's error
        // text.
        const std::pair<QString, QString> cases[] = {
            {pipe, "Is a named pipe, not a regular file; it was left alone"},
            {device, "Is a device, not a regular file; it was left alone"},
            {folder, "Is a directory"},
        };
        for (const auto& [target, reason] : cases) {
            const Run r = RunCli({"read", "--port", sim.Link(), "-o", target});
            QCOMPARE(r.status, 3);
            QCOMPARE(r.out, QString());
            QCOMPARE(r.err, "pelmora-cli: cannot write " + target + ": " + reason + "\n");
        }
        // lstat, so the pipe itself is checked: it must still be a FIFO and not have been replaced
        // by a file.
        struct stat st {};
        QCOMPARE(lstat(QFile::encodeName(pipe).constData(), &st), 0);
        QVERIFY(S_ISFIFO(st.st_mode));
        // stat follows the link in the non-root case, so either way the target must still be a
        // character device.
        QCOMPARE(stat(QFile::encodeName(device).constData(), &st), 0);
        QVERIFY(S_ISCHR(st.st_mode));
        // Exactly the three targets remain: no temporary or partial file is left in the folder.
        QCOMPARE(QDir(dir.path())
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                     .size(),
                 3);
    }

    // With -o - the file text goes to standard output, and a failure to write there is reported as
    // the run's outcome.
    void readToStandardOutput() {
        Sim sim({"--windows", "16"});
        QVERIFY(sim.Ready());
        QVERIFY(RunCli({"write", "-i", Fixture("commissioned.dat"), "--port", sim.Link()}).status ==
                0);
        const Run r = RunCli({"read", "--port", sim.Link(), "-o", "-"});
        QCOMPARE(r.status, 0);
        // Compared as bytes against the fixture file.
        QCOMPARE(r.out.toLatin1(), Contents(Fixture("commissioned.dat")));
        QCOMPARE(r.err, QStringLiteral("Reading OK\n"));
        // OutputToFullDevice makes standard output fail with no space left, and the run must end
        // with status 3.
        const Run full = RunCli({"read", "--port", sim.Link(), "-o", "-"}, OutputToFullDevice);
        QCOMPARE(full.status, 3);
        // The failed output is the outcome: no success is reported before it.
        QCOMPARE(full.err, QStringLiteral("pelmora-cli: cannot write to standard output: No space "
                                          "left on device\n"));
    }

    // A write that fails part way, through a file size limit or on a full tmpfs (as root): the
    // old file stays whole and the run fails.
    void readOntoAFullDisk() {
        // The existing file must stay whole when a new save is cut short, either by a file size
        // limit or by a full filesystem.
        Sim sim({"--windows", "16"});
        QVERIFY(sim.Ready());
        QTemporaryDir dir;
        // Any short text will do; its only purpose is to show that the old file came through
        // unchanged.
        const QByteArray previous = "12,0,3,0,0,30,30,30,1\r\n";
        const QString file = dir.filePath(QStringLiteral("a.dat"));
        const auto keep = [&file, &previous] {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(previous);
        };
        keep();
        // The limit is 100 bytes, fewer than a full settings file, so the write fails part way.
        Run r = RunCli({"read", "--port", sim.Link(), "-o", file}, FileSizeLimit(100));
        QCOMPARE(r.status, 3);
        QCOMPARE(r.out, QString());
        QCOMPARE(r.err, "pelmora-cli: cannot write " + file + ": File too large\n");
        QCOMPARE(Contents(file), previous);
        // One file only: the attempt left no temporary file behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

        if (geteuid() != 0)
            QSKIP("a full tmpfs needs root");
        const QString small = dir.filePath(QStringLiteral("small"));
        QVERIFY(QDir().mkdir(small));
        // A 16 KiB tmpfs that is easy to fill; when mounting fails, the second half of the test is
        // skipped.
        if (mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=16k") != 0)
            QSKIP("no tmpfs here");
        const QString onSmall = small + QStringLiteral("/a.dat");
        // Copied before the filling, so the old file already exists on the small filesystem.
        QVERIFY(QFile::copy(file, onSmall));
        {
            QFile fill(small + QStringLiteral("/fill"));
            QVERIFY(fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(1024, 'x');
            // Unbuffered, so each 1 KiB block reaches the filesystem at once; the loop stops at
            // the first short or failed write, once the filesystem is full.
            while (fill.write(block) == block.size()) {
            }
        }
        r = RunCli({"read", "--port", sim.Link(), "-o", onSmall});
        // Read before umount, because unmounting a tmpfs discards its contents.
        const QByteArray kept = Contents(onSmall);
        const int entries = QDir(small).entryList(QDir::Files | QDir::Hidden).size();
        umount(QFile::encodeName(small).constData());
        QCOMPARE(r.status, 3);
        QCOMPARE(r.err, "pelmora-cli: cannot write " + onSmall + ": No space left on device\n");
        QCOMPARE(kept, previous);
        // Two entries, a.dat and fill: no temporary file survived the failure.
        QCOMPARE(entries, 2);
    }

    // What a read saves, the tool loads and writes back: any count the file's 64 entries hold.
    // A panel that reports more is not saved at all.
    void windowCountsReadAndLoaded_data() {
        QTest::addColumn<QString>("windows");
        QTest::addColumn<bool>("saved");
        QTest::newRow("0") << "0" << true;
        QTest::newRow("41") << "41" << true;
        QTest::newRow("64") << "64" << true;
        QTest::newRow("65") << "65" << false;
    }
    // Each count from 0 to 64 must be saved, shown and written back with --verify; 65 must give
    // the exact refusal and leave no file.
    void windowCountsReadAndLoaded() {
        QFETCH(QString, windows);
        QFETCH(bool, saved);
        Sim sim({"--windows", windows});
        QVERIFY(sim.Ready());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("panel.dat"));
        const Run read = RunCli({"read", "--port", sim.Link(), "-o", file});
        if (!saved) {
            QCOMPARE(read.status, 1);
            QCOMPARE(read.err, "pelmora-cli: the panel reports " + windows +
                                   " alarm windows; a settings file holds 0 to 64, so nothing "
                                   "was saved\n");
            QVERIFY(!QFileInfo::exists(file));
            return;
        }
        QCOMPARE(read.status, 0);
        // The first field of the file is the window count, followed by a comma.
        QVERIFY(Contents(file).startsWith(windows.toLatin1() + ','));
        const Run show = RunCli({"show", file});
        QCOMPARE(show.status, 0);
        QVERIFY(show.out.contains(QStringLiteral("Alarm Windows             %1\n").arg(windows)));
        // The saved file must load, be written back and be verified, whatever the count.
        QCOMPARE(RunCli({"write", "-i", file, "--port", sim.Link(), "--verify"}).status, 0);
    }

    // A relative device path names a file under the working folder, not under /dev; a file
    // that is no terminal device is named as such.
    void portPaths() {
        // A relative --port names a path under the working folder, and a regular file passed as a
        // port is refused as no terminal device.
        Sim sim({});
        QVERIFY(sim.Ready());
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("work")));
        QVERIFY(QFile::link(sim.Link(), dir.filePath(QStringLiteral("work/x"))));
        // The tool runs in the temporary folder, so both work/x and a.dat are resolved against it.
        const auto inDir = [&dir](QProcess& p) { p.setWorkingDirectory(dir.path()); };
        Run r = RunCli({"read", "--port", "work/x", "-o", "a.dat"}, inDir);
        QCOMPARE(r.status, 0);
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("a.dat"))));

        // An empty regular file, which is not a terminal device.
        const QString plain = dir.filePath(QStringLiteral("plain"));
        QFile f(plain);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        r = RunCli({"read", "--port", plain, "-o", dir.filePath(QStringLiteral("b.dat"))});
        // Status 1, as for any port that cannot be used.
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.endsWith(QStringLiteral("not a serial port (no terminal device)\n")),
                 qPrintable(r.err));
    }

    // Peers that misbehave as real lines do. A read either fails or brings the panel's own
    // values (status -1 allows both); nothing is reported as done that was not.
    void misbehavingPeers_data() {
        // The simulator starts from a copy of commissioned40.dat made by misbehavingPeers, so the
        // fixture itself is never changed.
        QTest::addColumn<QStringList>("simArgs"); // STATE: the panel holds commissioned40.dat
        QTest::addColumn<QStringList>("args");    // PORT, OUT and PANEL as above
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");
        QTest::addColumn<int>("withinMs");
        // --pace on each panel row; the fault rows add their own options to it.
        const QStringList panel{"--state", "STATE", "--pace"};
        const QStringList read{"read", "--port", "PORT", "-o", "OUT"};
        const QStringList write{"write", "-i", "PANEL", "--port", "PORT"};
        const QStringList fast{"--settings", "57600,e,8,1"};
        // Each row's last value is the time budget in milliseconds for the whole run.
        QTest::newRow("normal panel, read") << panel << read << 0 << "" << 10000;
        QTest::newRow("normal panel, write") << panel << write << 0 << "" << 10000;
        // Late answers may be taken or may lead to a failure, so status -1 allows either outcome.
        QTest::newRow("late answers at 19200")
            << panel + QStringList{"--fault-late", "80-130"} << read << -1 << "" << 20000;
        QTest::newRow("late answers at 57600")
            << panel + fast + QStringList{"--fault-late", "20-25"} << read + fast << -1 << ""
            << 20000;
        // The refused chunk at 0x1000 must fail the write even when every other answer arrives
        // late.
        QTest::newRow("late echoes and one refused chunk")
            << panel + QStringList{"--fault-late",     "80-130", "--fault-exception", "4",
                                   "--fault-register", "0x1000"}
            << write << 1 << "Writing to Annunciator Error: " << 20000;
        // The line returns the request itself, which is not an answer to it.
        QTest::newRow("echoing line, read")
            << QStringList{"--fault-echo"} << read << 1
            << "not accepted (answer for another request) to read register 0x0000" << 10000;
        QTest::newRow("echoing line, write")
            << QStringList{"--fault-echo"} << write << 1
            << "not accepted (answer for another request) to write register 0x1100" << 10000;
        // The simulator changes the address of its answers, so an answer comes back from another
        // slave.
        QTest::newRow("another slave's answer")
            << QStringList{"--fault-alter", "address", "--slave", "3"}
            << read + QStringList{"--slave", "3"} << 1 << "(answer from slave 4)" << 10000;
        QTest::newRow("wrong byte count")
            << QStringList{"--fault-alter", "byte-count", "--fault-register", "0x1100"} << read << 1
            << "(answer for another request) to read register 0x1100" << 10000;
        QTest::newRow("wrong echoed register")
            << QStringList{"--fault-alter", "register", "--fault-register", "0x1000"} << write << 1
            << "(answer for another request) to write register 0x1000" << 10000;
        // Six tries of at most 74 + 147 + 20 ms each.
        QTest::newRow("endless stream") << QStringList{"--fault-stream"} << read << 1
                                        << "(answer longer than 256 bytes)" << 3000;
    }
    // Runs each row against its simulator and checks the time budget, the allowed statuses, the
    // error text, and that a success brings the panel's own values while a failure leaves no
    // output file.
    void misbehavingPeers() {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, err);
        QFETCH(int, withinMs);
        QTemporaryDir dir;
        const QString state = dir.filePath("state.dat");
        const QString out = dir.filePath("out.dat");
        // The simulator works on a copy, so a faulty write cannot damage the fixture.
        QVERIFY(QFile::copy(Fixture("commissioned40.dat"), state));
        simArgs.replaceInStrings(QRegularExpression("^STATE$"), state);
        Sim sim(simArgs);
        QVERIFY(sim.Ready());
        args.replaceInStrings(QRegularExpression("^PORT$"), sim.Link());
        args.replaceInStrings(QRegularExpression("^OUT$"), out);
        // Writes load the same fixture the panel already holds.
        args.replaceInStrings(QRegularExpression("^PANEL$"), Fixture("commissioned40.dat"));

        QElapsedTimer clock;
        clock.start();
        const Run r = RunCli(args);
        // The time taken must stay within the row's budget, so no fault may leave the tool waiting
        // without end.
        QVERIFY2(clock.elapsed() < withinMs, qPrintable(QString::number(clock.elapsed())));
        // A negative status allows either outcome; the next check still allows only 0 or 1.
        if (status >= 0)
            QCOMPARE(r.status, status);
        // Any other status would mean the tool took the line's fault for a file or usage error.
        QVERIFY2(r.status == 0 || r.status == 1, qPrintable(r.err));
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
        // A successful read must bring exactly the panel's values.
        if (r.status == 0 && args.first() == "read")
            QCOMPARE(Contents(out), Contents(Fixture("commissioned40.dat")));
        if (r.status == 1)
            QVERIFY(!QFile::exists(out));
    }

    // A client killed in the middle of an exchange never restores the line's settings; the next
    // one still opens it.
    void reopenAfterAKilledClient() {
        // The silent simulator keeps the first client waiting in its request until it is killed.
        Sim sim({"--fault-silent"});
        QVERIFY(sim.Ready());
        QProcess killed;
        killed.setReadChannel(QProcess::StandardError);
        killed.start(kCli, {"read", "--port", sim.Link(), "-o", "/dev/null", "--verbose"});
        // The first request is on its way: the port is open and set up.
        QByteArray err;
        while (!err.contains(" tx ") && killed.waitForReadyRead(10000))
            err += killed.readAllStandardError();
        QVERIFY2(err.contains(" tx "), err.constData());
        // QProcess::kill sends SIGKILL, so the client gets no chance to restore the line or remove
        // its lock.
        killed.kill();
        QVERIFY(killed.waitForFinished(5000));

        // The second client must get as far as waiting for an answer; the silent panel makes that
        // end in "did not answer", not in an open failure.
        const Run r = RunCli({"read", "--port", sim.Link(), "-o", "/dev/null/x"});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains("the panel did not answer"), qPrintable(r.err));
    }

    void portInUse() {
        Sim sim({});
        QVERIFY(sim.Ready());
        // Another program holds the port open for the rest of the test.
        QSerialPort holder(sim.Link());
        QVERIFY(holder.open(QIODevice::ReadWrite));
        QTemporaryDir out;
        const Run r = RunCli({"read", "--port", sim.Link(), "-o", out.filePath("out.dat")});
        // Status 1 and a last line saying the port is in use.
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.endsWith(QStringLiteral(": in use by another program\n")),
                 qPrintable(r.err));
    }
};

// Creates a QCoreApplication, no GUI, and runs every test function of CliDeviceTest.
QTEST_GUILESS_MAIN(CliDeviceTest)
#include "cli_device_test.moc"

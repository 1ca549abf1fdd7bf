/*
 * Checks the serial port against pseudo-terminals: how settings text is parsed and read back,
 * which port numbers and default device paths apply, why an open is refused, RS-485 direction
 * control with recorded RTS changes, byte transfer through port events, and the transaction engine
 * running on the real timer. The device path and RS-485 resolvers are process-wide, so every test
 * that sets one clears it again. PortMap does this for the path through its lifetime, and the
 * tests that set a resolver by hand clear it before their first check. RecordingLines stands in
 * for modem lines that a pseudo-terminal lacks, so that RTS timing can be measured.
 */
#include "link/link_diagnostics.h"
#include "link/mapped_port.h"
#include "link/serial_port.h"
#include "link/transaction_engine.h"
#include "tests/support/pty.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

using pelmora::Bytes;
using pelmora::SerialPort;
using pelmora::WithCrc;
using pelmora::test::Pty;
using pelmora::test::Waiter;

namespace {

// Points COM1 at the given device for the lifetime of the object.
struct PortMap {
    explicit PortMap(const QString& path) {
        // Any number other than 1 gets nullopt, and PortPath then falls back to its default;
        // defaultPortPaths shows COM2 still naming /dev/ttyUSB1 while a map is held.
        pelmora::SetPortPathResolver(
            [path](int n) { return n == 1 ? std::optional<QString>(path) : std::nullopt; });
    }
    // Clearing the resolver restores the default paths for the tests that follow, because the
    // resolver outlives this object otherwise.
    ~PortMap() { pelmora::SetPortPathResolver(nullptr); }
};

// Modem lines for a device without them: RTS changes recorded with their times.
struct RecordingLines : pelmora::SteadyClockLines {
    struct Change {
        bool high;
        std::int64_t atUs;
    };
    // Every RTS change in call order, with its time taken from the NowUs that RecordingLines
    // inherits.
    std::vector<Change> rts;
    // Called after each change is recorded, so a test can wake as soon as RTS drops on the event
    // loop's timer.
    std::function<void()> changed;

    QString SetRts(bool high) override {
        rts.push_back({high, NowUs()});
        if (changed)
            changed();
        // An empty text means the change succeeded.
        return {};
    }
    // Refusing driver switching makes the control drive RTS itself, which is what the RTS tests
    // measure.
    bool StartDriverSwitching(pelmora::Rs485Mode) override { return false; }
    void StopDriverSwitching() override {}
    // Nothing is drained here; the control's timer alone waits out the wire time.
    void WaitSent() override {}
};

} // namespace

class SerialPortTest : public QObject {
    Q_OBJECT

private slots:
    void settingsText_data() {
        QTest::addColumn<QString>("text");
        // Each row sets the text on a port that already holds 2400,n,7,1.
        QTest::addColumn<QString>("readBack"); // empty: refused
        QTest::newRow("plain") << "9600,n,8,2"
                               << "9600,n,8,2";
        QTest::newRow("upper-case parity") << "19200,E,8,1"
                                           << "19200,e,8,1";
        // The data bits field is empty, so the 7 set beforehand stays and reads back as
        // 4800,o,7,1.
        QTest::newRow("empty data bits keep 7") << "4800,O,,1"
                                                << "4800,o,7,1";
        QTest::newRow("mark and space") << "1200,m,8,1"
                                        << "1200,m,8,1";
        QTest::newRow("seven data bits") << "300,s,7,2"
                                         << "300,s,7,2";
        QTest::newRow("no baud") << ",n,8,1"
                                 << "";
        QTest::newRow("baud not a number") << "96OO,n,8,1"
                                           << "";
        QTest::newRow("zero baud") << "0,n,8,1"
                                   << "";
        QTest::newRow("blank in baud") << " 9600,n,8,1"
                                       << "";
        QTest::newRow("unknown parity") << "9600,x,8,1"
                                        << "";
        QTest::newRow("parity word") << "9600,even,8,1"
                                     << "";
        QTest::newRow("nine data bits") << "9600,n,9,1"
                                        << "";
        QTest::newRow("three stop bits") << "9600,n,8,3"
                                         << "";
        // The port refuses 1.5 stop bits even though ParseLineSettings accepts them in the wire
        // time test.
        QTest::newRow("stop and a half") << "9600,n,8,1.5"
                                         << "";
        QTest::newRow("too few fields") << "9600,n,8"
                                        << "";
        QTest::newRow("too many fields") << "9600,n,8,1,1"
                                         << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void settingsText() {
        QFETCH(QString, text);
        QFETCH(QString, readBack);
        SerialPort port;
        // A known starting value lets refused rows prove that nothing changed and lets empty
        // fields show what they inherit.
        QVERIFY(!port.SetSettings(QStringLiteral("2400,n,7,1")));

        const pelmora::CommResult r = port.SetSettings(text);

        if (readBack.isEmpty()) {
            QVERIFY(r.has_value());
            // A refused text reports kErrInvalidPropertyValue and leaves the previous settings in
            // place.
            QCOMPARE(r->Number, pelmora::kErrInvalidPropertyValue);
            QCOMPARE(port.Settings(), QStringLiteral("2400,n,7,1"));
        } else {
            QVERIFY(!r.has_value());
            // An accepted text reads back with its parity letter in lower case.
            QCOMPARE(port.Settings(), readBack);
        }
    }

    void commPortRange() {
        SerialPort port;
        // A new port starts on COM1.
        QCOMPARE(port.CommPort(), 1);
        // 0, 9 and -1 are outside the accepted range 1 to 8.
        for (const int n : {0, 9, -1})
            QCOMPARE(port.SetCommPort(n)->Number, pelmora::kErrInvalidPortNumber);
        QVERIFY(!port.SetCommPort(8));
        QCOMPARE(port.CommPort(), 8);
    }

    void defaultPortPaths() {
        // By default COMn maps to /dev/ttyUSB(n-1), so COM1 gives ttyUSB0 and COM8 gives ttyUSB7,
        // and COM9 has no path.
        QCOMPARE(pelmora::PortPath(1), std::optional<QString>(QStringLiteral("/dev/ttyUSB0")));
        QCOMPARE(pelmora::PortPath(8), std::optional<QString>(QStringLiteral("/dev/ttyUSB7")));
        QVERIFY(!pelmora::PortPath(9));
        PortMap map(QStringLiteral("/dev/ttyS0"));
        QCOMPARE(pelmora::PortPath(1), std::optional<QString>(QStringLiteral("/dev/ttyS0")));
        QCOMPARE(pelmora::PortPath(2), std::optional<QString>(QStringLiteral("/dev/ttyUSB1")));
    }

    void missingDevice() {
        PortMap map(QStringLiteral("/dev/pelmora-no-such-port"));
        SerialPort port;
        const pelmora::CommResult r = port.SetPortOpen(true);
        QVERIFY(r.has_value());
        // A device that does not exist is reported as a bad port number, and the port stays
        // closed.
        QCOMPARE(r->Number, pelmora::kErrInvalidPortNumber);
        QVERIFY(!port.PortOpen());
        // Output on a closed port returns false.
        QVERIFY(!port.Output({0x01}));
    }

    void portInUse() {
        Pty pty;
        QVERIFY(pty.Ok());
        PortMap map(pty.Path());
        SerialPort first;
        SerialPort second;
        QVERIFY(!first.SetPortOpen(true));

        // A second open of the same device fails with kErrPortAlreadyOpen and leaves the first
        // port open.
        const pelmora::CommResult r = second.SetPortOpen(true);
        QVERIFY(r.has_value());
        QCOMPARE(r->Number, pelmora::kErrPortAlreadyOpen);
        QVERIFY(!second.PortOpen());
        QVERIFY(first.PortOpen());
        // Changing the port number is refused while the port is open.
        QCOMPARE(first.SetCommPort(2)->Number, pelmora::kErrPortOpenNotAllowed);

        QVERIFY(!first.SetPortOpen(false));
        // After the first port closes, the second can open the device.
        QVERIFY(!second.SetPortOpen(true));
    }

    // One device under two names (a stable by-id link beside the device): the second open is
    // refused as "in use", also for root, whom the terminal's exclusive mode does not stop.
    void oneDeviceUnderTwoNames() {
        Pty pty;
        QVERIFY(pty.Ok());
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("usb-Pelmora-if00"));
        QVERIFY(QFile::link(pty.Path(), link));
        // COM1 resolves to the device itself and every other number to the symbolic link.
        pelmora::SetPortPathResolver(
            [&pty, link](int n) -> std::optional<QString> { return n == 1 ? pty.Path() : link; });
        SerialPort byName;
        SerialPort byLink;
        // byLink takes COM2, so it opens the device through the link.
        QVERIFY(!byLink.SetCommPort(2));
        QVERIFY(!byName.SetPortOpen(true));

        const pelmora::CommResult r = byLink.SetPortOpen(true);
        // The resolver is cleared before any check, because a failing QVERIFY returns at once and
        // would otherwise leave it set for later tests.
        pelmora::SetPortPathResolver(nullptr);
        QVERIFY(r.has_value());
        QCOMPARE(r->Number, pelmora::kErrPortAlreadyOpen);
        QCOMPARE(r->Description, QStringLiteral("Port already open"));
        QVERIFY(!byLink.PortOpen());
        QVERIFY(byName.PortOpen());
    }

    // Even parity as the annunciator wants it, on a device that takes no parity at all.
    void pseudoTerminalWithParity() {
        Pty pty;
        PortMap map(pty.Path());
        SerialPort port;
        QVERIFY(!port.SetSettings(QStringLiteral("19200,E,8,1")));
        // RTS enable and handshaking 0 are set before the open to show that they do not stop it on
        // a pseudo-terminal.
        port.SetRTSEnable(true);
        QVERIFY(!port.SetHandshaking(0));

        QVERIFY(!port.SetPortOpen(true));
        QVERIFY(port.PortOpen());
        // The parity the device cannot take is still kept and read back.
        QCOMPARE(port.Settings(), QStringLiteral("19200,e,8,1"));
        // Settings can change while the port is open.
        QVERIFY(!port.SetSettings(QStringLiteral("9600,n,8,2")));
        QCOMPARE(port.Settings(), QStringLiteral("9600,n,8,2"));
    }

    // A pseudo-terminal has no modem lines: a direction mode cannot be kept, the open fails and
    // says why, and nothing goes out; off opens it as always.
    void directionModeOnPseudoTerminal_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("rts-high") << static_cast<int>(pelmora::Rs485Mode::RtsHigh);
        QTest::newRow("rts-low") << static_cast<int>(pelmora::Rs485Mode::RtsLow);
    }
    void directionModeOnPseudoTerminal() {
        QFETCH(int, mode);
        const auto rs485 = static_cast<pelmora::Rs485Mode>(mode);
        Pty pty;
        PortMap map(pty.Path());
        SerialPort port;
        // The second argument is the name that appears in the refusal message.
        port.SetRs485(rs485, QStringLiteral("--rs485"));
        const pelmora::CommResult failed = port.SetPortOpen(true);
        QVERIFY(failed);
        QCOMPARE(failed->Number, pelmora::kErrPortOpenFailed);
        // The expected message is the device path, the option name, the mode word, and then a
        // reason after the colon.
        const QString start = pty.Path() + QStringLiteral(" cannot drive RTS for --rs485 ") +
                              QLatin1String(pelmora::Rs485ModeWord(rs485)) + QStringLiteral(": ");
        QVERIFY2(failed->Description.startsWith(start), qPrintable(failed->Description));
        // Some reason must follow the colon.
        QVERIFY(failed->Description.size() > start.size());
        QVERIFY(!port.PortOpen());
        QVERIFY(!port.Output(Bytes{1, 3, 0, 0, 0, 8}));
        // Within 100 ms the peer sees no byte.
        QVERIFY(!pty.WaitForBytes(1, 100));

        // The same port object set to Off opens normally and delivers the frame.
        port.SetRs485(pelmora::Rs485Mode::Off, QStringLiteral("--rs485"));
        QVERIFY(!port.SetPortOpen(true));
        const Bytes frame{1, 3, 0, 0, 0, 8};
        QVERIFY(port.Output(frame));
        QVERIFY(pty.WaitForBytes(frame.size()));
        QCOMPARE(pty.received, frame);
    }

    // The window's port takes the direction the port map gives its number, and names it.
    void mappedPortTakesThePortMapsDirection() {
        Pty pty;
        PortMap map(pty.Path());
        pelmora::SetRs485Resolver(
            [](int n) { return n == 1 ? pelmora::Rs485Mode::RtsHigh : pelmora::Rs485Mode::Off; });
        pelmora::MappedPort port;
        const pelmora::CommResult failed = port.SetPortOpen(true);
        // The resolver is cleared right after the open, for the same early-return reason as in
        // oneDeviceUnderTwoNames.
        pelmora::SetRs485Resolver(nullptr);
        QVERIFY(failed);
        // With a direction from the map, the message names the port's RS-485 direction instead of
        // an option.
        QVERIFY2(failed->Description.startsWith(
                     pty.Path() + " cannot drive RTS for the RS-485 direction of COM1 rts-high: "),
                 qPrintable(failed->Description));
        // Named on the command line, the direction wins over the map's.
        port.SetRs485(pelmora::Rs485Mode::Off, QStringLiteral("--rs485"));
        QVERIFY(!port.SetPortOpen(true));
    }

    // The real port with modem lines of its own: RTS up before each frame reaches the peer,
    // down once the frame's wire time at 9600 baud has passed, on the event loop's timer.
    void rtsAroundEachFrameOnTheRealPort() {
        Pty pty;
        PortMap map(pty.Path());
        SerialPort port;
        // The port takes ownership of the lines, so rec stays valid only while the port lives.
        auto lines = std::make_unique<RecordingLines>();
        RecordingLines& rec = *lines;
        port.SetModemLines(std::move(lines));
        QVERIFY(!port.SetSettings(QStringLiteral("9600,n,8,1")));
        port.SetRs485(pelmora::Rs485Mode::RtsHigh, QStringLiteral("--rs485"));
        QVERIFY(!port.SetPortOpen(true));
        // The open sets RTS once to its idle level, which is low for rts-high.
        QCOMPARE(rec.rts.size(), std::size_t{1});
        QVERIFY(!rec.rts[0].high);

        const Bytes frame = WithCrc(Bytes{1, 3, 0, 0, 0, 8});
        // 6 bytes and 2 of CRC make 8 characters of 10 bits at 9600 baud, or 80/9600 s = 8333.3
        // us, rounded up as WireTimeUs does.
        const std::int64_t wireUs = 8334; // 8 characters of 10 bits
        for (std::size_t i = 1; i <= 3; ++i) {
            Waiter dropped;
            // The waiter is released on the first change that leaves RTS low.
            rec.changed = [&] {
                if (!rec.rts.back().high)
                    dropped.Done();
            };
            // Reading the clock before and after Output brackets the moment RTS must be raised,
            // inside the call itself.
            const std::int64_t before = rec.NowUs();
            QVERIFY(port.Output(frame));
            const std::int64_t handedOver = rec.NowUs();
            // The peer has received all frames so far, i times 8 bytes.
            QVERIFY(pty.WaitForBytes(i * frame.size()));
            QVERIFY(dropped.Wait(5000));
            rec.changed = nullptr;
            QCOMPARE(rec.rts.size(), 1 + 2 * i);
            // Entry 0 is the idle level set at open, so frame i adds its rise at 2i-1 and its drop
            // at 2i.
            const auto& up = rec.rts[2 * i - 1];
            const auto& down = rec.rts[2 * i];
            QVERIFY(up.high);
            QVERIFY(up.atUs >= before && up.atUs <= handedOver);
            QVERIFY2(down.atUs - up.atUs >= wireUs,
                     qPrintable(QString::number(down.atUs - up.atUs)));
        }
        Bytes all;
        for (int i = 0; i < 3; ++i)
            all.insert(all.end(), frame.begin(), frame.end());
        QCOMPARE(pty.received, all);
        port.SetPortOpen(false);
        // 1 + 2 x 3 = 7: RTS is already low, so the close adds no change.
        QCOMPARE(rec.rts.size(), std::size_t{7}); // nothing left to drop at the close
    }

    void bytesBothWays() {
        Pty pty;
        PortMap map(pty.Path());
        SerialPort port;
        // With a chunk and a threshold of 1, every byte raises its own event and is read alone.
        port.InputChunk = 1;
        port.ReceiveThreshold = 1;
        QVERIFY(!port.SetPortOpen(true));

        Bytes got;
        int events = 0;
        Waiter waiter;
        // The bytes include zero, 0xFF, CR LF, XON and XOFF, and all must pass unchanged both
        // ways.
        const Bytes sent{0x00, 0x11, 0xFF, 0x0D, 0x0A, 0x13, 0x11, 0x7F};
        port.OnPortEvent = [&] {
            ++events;
            // Each event is a receive event and Input gives back exactly one byte.
            QCOMPARE(port.CommEvent(), pelmora::kComEvReceive);
            const Bytes one = port.Input();
            QCOMPARE(one.size(), std::size_t{1});
            got.insert(got.end(), one.begin(), one.end());
            if (got.size() == sent.size())
                waiter.Done();
        };
        QVERIFY(pty.Write(sent));
        QVERIFY(waiter.Wait(5000));
        QCOMPARE(got, sent);
        QCOMPARE(events, static_cast<int>(sent.size()));

        QVERIFY(port.Output(sent));
        QVERIFY(pty.WaitForBytes(sent.size()));
        QCOMPARE(pty.received, sent);
    }

    // The engine against a peer on the master side, with the real timer.
    void engineOverPseudoTerminal() {
        Pty pty;
        PortMap map(pty.Path());
        SerialPort port;
        // The slowest rate's long waits, so that a busy machine cannot make the peer too late;
        // a pseudo-terminal carries bytes alike at any rate.
        QVERIFY(!port.SetSettings(QStringLiteral("300,e,8,1")));
        QVERIFY(!port.SetPortOpen(true));
        pelmora::PreciseTimer timer;
        pelmora::TransactionEngine engine(port, timer);
        pelmora::LinkDiagnostics diagnostics;
        diagnostics.Follow(engine);

        const Bytes request{0x01, 0x03, 0x00, 0x00, 0x00, 0x01};
        const Bytes answer = WithCrc({0x01, 0x03, 0x02, 0x12, 0x34});
        // The peer answers only after the request and its two CRC bytes have all arrived.
        pty.onData = [&](const Bytes&) {
            if (pty.received.size() == request.size() + 2)
                pty.Write(answer);
        };
        QElapsedTimer clock;
        clock.start();
        // SendFrame returns only once the exchange has ended, so the elapsed time covers the whole
        // exchange.
        engine.SendFrame(request);
        const qint64 answered = clock.elapsed();
        // The engine appends the CRC to the request.
        QCOMPARE(pty.received, WithCrc(request));
        QCOMPARE(engine.RxBuffer, answer);
        QCOMPARE(diagnostics.LinkState, QStringLiteral("CRC CORRECT"));
        // The time must include the engine's waits at 300 baud, at least 200 ms, yet stay under 5
        // s.
        QVERIFY2(answered >= 200 && answered < 5000, qPrintable(QString::number(answered)));

        pty.onData = nullptr;
        QVERIFY(!port.SetPortOpen(false));
        QVERIFY(!port.SetSettings(QStringLiteral("9600,e,8,1")));
        QVERIFY(!port.SetPortOpen(true));
        clock.restart();
        // With no peer answering at 9600 baud, the exchange ends without an answer.
        engine.SendFrame(request);
        const qint64 silent = clock.elapsed();
        QVERIFY(engine.RxBuffer.empty());
        // An exchange that gets no answer is shown as CRC WRONG.
        QCOMPARE(diagnostics.LinkState, QStringLiteral("CRC WRONG"));
        QVERIFY2(silent >= 74 && silent < 2000, qPrintable(QString::number(silent)));
    }

    // The adapter is pulled while the port is open: exchanges end without answer and the port
    // reads as closed.
    void deviceGone() {
        // Holding the pseudo-terminal by pointer lets the test destroy it while the port is still
        // open.
        auto pty = std::make_unique<Pty>();
        PortMap map(pty->Path());
        SerialPort port;
        QVERIFY(!port.SetSettings(QStringLiteral("57600,n,8,1"))); // a silence of 4 ms
        QVERIFY(!port.SetPortOpen(true));
        pelmora::PreciseTimer timer;
        pelmora::TransactionEngine engine(port, timer);
        pelmora::LinkDiagnostics diagnostics;
        diagnostics.Follow(engine);

        pty.reset();
        // Both exchanges end without answer instead of hanging, and the second shows that a gone
        // device stays handled.
        for (int i = 0; i < 2; ++i) {
            engine.SendFrame({0x01, 0x03, 0x00, 0x00, 0x00, 0x01});
            QVERIFY(engine.RxBuffer.empty());
        }
        QVERIFY(!port.PortOpen());
    }
};

// The test runs with a core application but no GUI, which gives the timer tests an event loop; the
// moc include is needed because Q_OBJECT sits in this source file.
QTEST_GUILESS_MAIN(SerialPortTest)
#include "serial_port_test.moc"

// RS-485 direction control through a line whose device has modem lines: RTS changes and writes
// recorded on virtual time, under the real engine and the read procedure.
#include "link/engine_link.h"
#include "link/rs485_control.h"
#include "link/transaction_engine.h"

#include "tests/support/register_peer.h"
#include "tests/support/scripted_peer.h"
#include "ui/window_procedures.h"

#include <QTest>

using namespace pelmora;

namespace {

// The device's modem lines on virtual time; a device without them refuses every call.
class RecordingLines : public ModemLines {
public:
    explicit RecordingLines(test::VirtualClock& clock) : clock_(clock) {}

    bool hasModemLines = true;
    bool driverSwitches = false;
    struct Change {
        bool high;
        std::int64_t atUs;
    };
    std::vector<Change> rts;
    int waitsSent = 0;
    std::int64_t waitedUs = 0; // waited in place after the timer

    QString SetRts(bool high) override {
        if (!hasModemLines)
            return QStringLiteral("Inappropriate ioctl for device");
        rts.push_back({high, NowUs()});
        return {};
    }
    bool StartDriverSwitching(Rs485Mode) override { return driverSwitches; }
    void StopDriverSwitching() override {}
    void WaitSent() override { ++waitsSent; }
    std::int64_t NowUs() override { return clock_.Now() * 1000; }
    void WaitUntilUs(std::int64_t at) override {
        waitedUs += std::max<std::int64_t>(0, at - NowUs());
    }

private:
    test::VirtualClock& clock_;
};

// The line the engine writes to: every frame goes through the direction control.
class DirectedLine : public test::ScriptedPeer {
public:
    DirectedLine(test::VirtualClock& clock, Rs485Control& control)
        : ScriptedPeer(clock), control_(control) {}
    bool Output(const Bytes& frame) override {
        return control_.Send(frame.size(), [&] { return ScriptedPeer::Output(frame); });
    }

private:
    Rs485Control& control_;
};

const LineSettings k9600e{9600, 'e', 8, 1};

} // namespace

class Rs485ControlTest : public QObject {
    Q_OBJECT

    struct Rig {
        test::VirtualClock clock;
        RecordingLines lines{clock};
        test::VirtualTimer rtsTimer{clock};
        Rs485Control control{lines, rtsTimer};
        DirectedLine line{clock, control};
        test::VirtualTimer timer{clock};
        TransactionEngine engine{line, timer};
        test::RegisterPeer slave;
        SettingsModel m;
        ProcedureHooks ui;
        DeviceLink link = EngineLink(engine);
        std::vector<std::int64_t> answerStarts; // ms

        Rig() {
            (void)line.SetSettings(QStringLiteral("9600,e,8,1"));
            ui.PortOpen = [] { return true; };
            ui.Status = [](const std::string&, StatusColour) {};
            // A slave answers once the request is off the wire and 3.5 characters of silence
            // have passed (11 bits a character: 4 ms), one byte a millisecond.
            line.onFrame = [this](const Bytes& frame) {
                const std::int64_t after = (WireTimeUs(k9600e, frame.size()) + 999) / 1000 + 4;
                answerStarts.push_back(clock.Now() + after);
                line.Send(slave.Answer(frame), after, 1);
            };
        }
    };

private slots:
    void wireTime_data() {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<qint64>("us");
        QTest::newRow("8 bytes 9600,e,8,1: 11 bits") << "9600,e,8,1" << 8 << qint64{9167};
        QTest::newRow("8 bytes 9600,n,8,1: 10 bits") << "9600,n,8,1" << 8 << qint64{8334};
        QTest::newRow("two stop bits and parity: 12 bits") << "19200,o,8,2" << 1 << qint64{625};
        QTest::newRow("7 data bits, 1.5 stop") << "1200,n,7,1.5" << 2 << qint64{15834};
        QTest::newRow("256 bytes 115200,e,8,1") << "115200,e,8,1" << 256 << qint64{24445};
        QTest::newRow("nothing") << "9600,e,8,1" << 0 << qint64{0};
    }
    void wireTime() {
        QFETCH(QString, settings);
        QFETCH(int, bytes);
        QFETCH(qint64, us);
        const std::optional<LineSettings> line = ParseLineSettings(settings.toStdString());
        QVERIFY(line);
        QCOMPARE(WireTimeUs(*line, static_cast<std::size_t>(bytes)), us);
    }

    void modeWords() {
        for (const Rs485Mode mode : {Rs485Mode::Off, Rs485Mode::RtsHigh, Rs485Mode::RtsLow})
            QCOMPARE(ParseRs485Mode(Rs485ModeWord(mode)), std::optional<Rs485Mode>(mode));
        for (const char* word : {"", "on", "RTS-HIGH", "rts_high", "rts-high ", "high"})
            QVERIFY2(!ParseRs485Mode(word), word);
    }

    // Around every request of a whole read: RTS to its sending level before the request, back
    // no sooner than the request's wire time and before the answer's first byte; the read
    // itself byte for byte as without the control.
    void readDrivesRtsAroundEveryRequest_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("rts-high") << static_cast<int>(Rs485Mode::RtsHigh);
        QTest::newRow("rts-low") << static_cast<int>(Rs485Mode::RtsLow);
    }
    void readDrivesRtsAroundEveryRequest() {
        QFETCH(int, mode);
        const auto rs485 = static_cast<Rs485Mode>(mode);
        const bool send = Rs485SendLevel(rs485);
        Rig r;
        for (int p = 0; p < 40; ++p)
            r.slave.SetPoint(p, static_cast<std::uint8_t>(p * 5 + 1),
                             static_cast<std::uint8_t>(p ^ 0xA5), static_cast<std::uint8_t>(p));
        QVERIFY(!r.control.Begin(rs485, k9600e));
        QCOMPARE(r.lines.rts.size(), std::size_t{1});
        QCOMPARE(r.lines.rts[0].high, !send);

        ReadSettingsCommand(r.m, r.link, r.ui);
        QVERIFY(r.m.SettingsRead);
        QCOMPARE(r.m.WindowCount, 40);
        for (int p = 0; p < 40; ++p) {
            QCOMPARE(int{r.m.PointConfig[p]}, p * 5 + 1);
            QCOMPARE(int{r.m.PointAuxOutputs[p]}, p ^ 0xA5);
            QCOMPARE(int{r.m.PointInputDelay[p]}, p);
        }

        const auto& frames = r.line.frames;
        QCOMPARE(frames.size(),
                 std::size_t{5}); // device information, general settings, three point blocks
        QCOMPARE(r.lines.rts.size(), 1 + 2 * frames.size());
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const auto& up = r.lines.rts[1 + 2 * i];
            const auto& down = r.lines.rts[2 + 2 * i];
            const std::int64_t sentUs = frames[i].at * 1000;
            QCOMPARE(up.high, send);
            QCOMPARE(down.high, !send);
            QVERIFY(up.atUs <= sentUs);
            QVERIFY2(down.atUs >= sentUs + WireTimeUs(k9600e, frames[i].frame.size()),
                     qPrintable(QStringLiteral("request %1").arg(i)));
            QVERIFY(down.atUs < r.answerStarts[i] * 1000);
        }
        QCOMPARE(r.lines.waitsSent, static_cast<int>(frames.size()));
        QCOMPARE(r.lines.waitedUs, std::int64_t{0}); // the timer alone waits out the wire time
    }

    void offNeverTouchesRts() {
        Rig r;
        QVERIFY(!r.control.Begin(Rs485Mode::Off, k9600e));
        ReadSettingsCommand(r.m, r.link, r.ui);
        QVERIFY(r.m.SettingsRead);
        QVERIFY(r.lines.rts.empty());
        QCOMPARE(r.lines.waitsSent, 0);
    }

    // The kernel's RS-485 mode (or Windows' toggle) switches by itself: no RTS calls of ours.
    void driverSwitching() {
        Rig r;
        r.lines.driverSwitches = true;
        QVERIFY(!r.control.Begin(Rs485Mode::RtsHigh, k9600e));
        QVERIFY(r.control.DriverSwitches());
        ReadSettingsCommand(r.m, r.link, r.ui);
        QVERIFY(r.m.SettingsRead);
        QVERIFY(r.lines.rts.empty());
    }

    void deviceWithoutModemLinesIsRefused() {
        Rig r;
        r.lines.hasModemLines = false;
        const std::optional<QString> why = r.control.Begin(Rs485Mode::RtsLow, k9600e);
        QCOMPARE(why, std::optional<QString>(QStringLiteral("Inappropriate ioctl for device")));
    }

    // A frame handed over while the one before is still going out follows it: RTS stays at
    // its sending level until both have left the wire.
    void framesBackToBack() {
        Rig r;
        QVERIFY(!r.control.Begin(Rs485Mode::RtsHigh, k9600e));
        QVERIFY(r.control.Send(8, [] { return true; }));
        r.clock.RunUntil(5);
        QVERIFY(r.control.Send(8, [] { return true; }));
        r.clock.RunAll();
        QCOMPARE(r.lines.rts.size(), std::size_t{3});
        QCOMPARE(r.lines.rts[2].atUs, std::int64_t{19000}); // 2 x 9167 us, to the ms above
        QVERIFY(!r.control.Sending());
    }

    // A write the driver refuses, and a close while a frame goes out, leave RTS between frames.
    void refusedWriteAndEndDropRts() {
        Rig r;
        QVERIFY(!r.control.Begin(Rs485Mode::RtsHigh, k9600e));
        QVERIFY(!r.control.Send(8, [] { return false; }));
        QVERIFY(!r.control.Sending());
        QCOMPARE(r.lines.rts.back().high, false);
        QVERIFY(r.control.Send(8, [] { return true; }));
        QVERIFY(r.control.Sending());
        r.control.End(); // closing right after the write: the wire time is waited for in place
        QCOMPARE(r.lines.waitedUs, std::int64_t{9167});
        QVERIFY(!r.control.Sending());
        QCOMPARE(r.lines.rts.back().high, false);
        QVERIFY(!r.rtsTimer.Running());
    }
};

QTEST_GUILESS_MAIN(Rs485ControlTest)
#include "rs485_control_test.moc"

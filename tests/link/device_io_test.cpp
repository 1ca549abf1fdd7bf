// The read and write procedures over the real engine, on virtual time.
#include "link/engine_link.h"
#include "link/link_diagnostics.h"
#include "link/transaction_engine.h"

#include "tests/support/register_peer.h"
#include "tests/support/scripted_peer.h"
#include "ui/window_procedures.h"

#include <QTest>

using namespace pelmora;

class DeviceIoTest : public QObject {
    Q_OBJECT

    struct Rig {
        // Members are built in declaration order, so the clock must come before the peer and
        // timers that take it, and the engine after the line and timer it is given.
        test::VirtualClock clock;
        test::ScriptedPeer line{clock};
        test::VirtualTimer timer{clock};
        TransactionEngine engine{line, timer};
        LinkDiagnostics diagnostics;
        test::RegisterPeer slave;
        SettingsModel m;
        std::vector<std::string> statuses;
        ProcedureHooks ui;
        DeviceLink link = EngineLink(engine, &diagnostics);
        // Answers start 2 ms after the request and come at one byte a millisecond; the
        // script may keep a request unanswered.
        std::function<bool(std::size_t)> silent = [](std::size_t) { return false; };

        Rig() {
            // Following the engine before any traffic lets the diagnostics see the first request.
            diagnostics.Follow(engine);
            (void)line.SetSettings(QStringLiteral("9600,n,8,1")); // a silence of 20 ms
            ui.PortOpen = [] { return true; };
            ui.Status = [this](const std::string& s, StatusColour) { statuses.push_back(s); };
            line.onFrame = [this](const Bytes& frame) {
                // Taken before Answer, n is the number of frames the slave already held, so the
                // script picks requests by their position in the whole exchange, retries included.
                const std::size_t n = slave.frames.size();
                const Bytes answer = slave.Answer(frame);
                if (!silent(n))
                    line.Send(answer, 2, 1);
            };
        }
    };

private slots:
    // A device that never answers: the trace logs the same broadcast device-info read six times,
    // each try 74 ms after the last on virtual time, and nothing after it is sent.
    void silentDeviceCostsSixFirstWaits() {
        Rig r;
        r.silent = [](std::size_t) { return true; };
        ReadSettingsCommand(r.m, r.link, r.ui);
        QCOMPARE(r.line.frames.size(), std::size_t{6});
        for (std::size_t i = 0; i < 6; ++i)
            QCOMPARE(r.line.frames[i].at, static_cast<std::int64_t>(74 * i));
        QCOMPARE(r.clock.Now(), std::int64_t{6 * 74});
        QCOMPARE(r.diagnostics.LinkState, QStringLiteral("CRC WRONG"));
        QCOMPARE(r.statuses.back(), std::string("Reading Error"));
        QCOMPARE(r.diagnostics.TransmitTrace, QStringLiteral("0,3,0,0,0,8,45,DD,* ").repeated(6));
    }

    void readSucceedsAtTheSecondTryOfEveryRequest() {
        Rig r;
        r.slave.SetPoint(39, 0x21, 4, 9);
        // Even positions stay silent, so each request's first try goes unanswered and its retry,
        // at the next odd position, is answered; ten frames means five requests each sent twice.
        r.silent = [](std::size_t n) { return n % 2 == 0; };
        ReadSettingsCommand(r.m, r.link, r.ui);
        QCOMPARE(r.m.SettingsRead, true);
        QCOMPARE(r.line.frames.size(), std::size_t{10});
        QCOMPARE(r.m.WindowCount, 40);
        QCOMPARE(r.m.PointConfig[39], 0x21);
        QCOMPARE(r.m.PointInputDelay[39], 9);
        QCOMPARE(r.diagnostics.LinkState, QStringLiteral("CRC CORRECT"));
        QCOMPARE(r.statuses.back(), std::string("Reading OK"));
    }

    void writeEndsWithWriteOk() {
        Rig r;
        r.m.WindowCount = 40;
        r.m.PointConfig[39] = 0x33;
        WriteSettingsCommand(r.m, r.link, r.ui);
        QCOMPARE(r.line.frames.size(), std::size_t{4});
        // 0x3300: the point's config lands in the high byte of its first register, the aux outputs
        // (zero here) in the low byte.
        QCOMPARE(r.slave.regs[0x1000 + 2 * 39], 0x3300);
        QCOMPARE(r.diagnostics.LinkState, QStringLiteral("Write ok"));
        QCOMPARE(r.statuses.back(), std::string("Writing to Annunciator OK"));
    }

    void abortedWaitEndsTheWriteWithItsFailure() {
        Rig r;
        r.m.WindowCount = 40;
        // The second frame goes unanswered and an abort is scheduled 5 ms later on virtual time;
        // the write then stops after those two frames, with no retry.
        r.silent = [&r](std::size_t n) {
            if (n == 1)
                r.clock.At(r.clock.Now() + 5, [&r] { r.engine.AbortWait(); });
            return n == 1;
        };
        WriteSettingsCommand(r.m, r.link, r.ui);
        QCOMPARE(r.line.frames.size(), std::size_t{2});
        QCOMPARE(r.diagnostics.LinkState, QStringLiteral("write fail"));
        QCOMPARE(r.statuses.back(), std::string("Writing to Annunciator Error"));
    }
};

QTEST_GUILESS_MAIN(DeviceIoTest)
#include "device_io_test.moc"

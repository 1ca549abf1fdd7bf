#include "link/link_diagnostics.h"
#include "link/transaction_engine.h"

#include "link/answer_check.h"
#include "tests/support/scripted_peer.h"
#include "tests/support/virtual_clock.h"

#include <QtTest>

using pelmora::Bytes;
using pelmora::LinkDiagnostics;
using pelmora::TransactionEngine;
using pelmora::WithCrc;
using pelmora::test::ScriptedPeer;
using pelmora::test::VirtualClock;
using pelmora::test::VirtualTimer;

Q_DECLARE_METATYPE(pelmora::Bytes)

namespace {

const Bytes kReadRequest{0x01, 0x03, 0x00, 0x00, 0x00, 0x08};

const Bytes kAnswer = WithCrc({0x01, 0x03, 0x04, 0x00, 0x05, 0x00, 0x00});
// The request kAnswer answers.
const Bytes kReadTwo{0x01, 0x03, 0x00, 0x00, 0x00, 0x02};

// A line whose baud rate gives the silence `charTime` (20, 4 or 200 ms).
QString LineFor(int charTime) {
    switch (charTime) {
    case 4:
        return QStringLiteral("57600,n,8,1");
    case 200:
        return QStringLiteral("300,n,8,1");
    default:
        return QStringLiteral("9600,n,8,1");
    }
}

// One engine on virtual time with a scripted slave.
struct Rig {
    VirtualClock clock;
    VirtualTimer timer{clock};
    ScriptedPeer peer{clock};
    TransactionEngine engine{peer, timer};
    LinkDiagnostics diagnostics;

    explicit Rig(int charTime) {
        (void)peer.SetSettings(LineFor(charTime));
        diagnostics.Follow(engine);
    }
};

// The same with the deadline of a try on virtual time too, and a known baud rate.
struct BoundedRig {
    VirtualClock clock;
    VirtualTimer timer{clock};
    VirtualTimer deadline{clock};
    ScriptedPeer peer{clock};
    TransactionEngine engine{peer, timer, &deadline};
    LinkDiagnostics diagnostics;

    BoundedRig() {
        (void)peer.SetSettings(QStringLiteral("9600,n,8,1"));
        diagnostics.Follow(engine);
    }
};

Bytes Head(const Bytes& b, int n) {
    return Bytes(b.begin(), b.begin() + n);
}

} // namespace

class TransactionEngineTest : public QObject {
    Q_OBJECT

private slots:
    void transmitTrace() {
        Rig rig(20);
        std::vector<pelmora::DiagnosticsChange> changes;
        rig.diagnostics.Changed = [&](pelmora::DiagnosticsChange c) { changes.push_back(c); };
        const Bytes request = kReadRequest;

        rig.engine.SendFrame(request);
        rig.engine.SendFrame({0x00, 0xFF, 0x0A});

        QCOMPARE(rig.diagnostics.TransmitTrace,
                 QStringLiteral("1,3,0,0,0,8,44,C,* 0,FF,A,B0,37,* "));
        QCOMPARE(request, kReadRequest);
        QCOMPARE(rig.peer.frames.at(0).frame, WithCrc(kReadRequest));
        QCOMPARE(changes.front(), pelmora::DiagnosticsChange::TransmitTrace);
        QCOMPARE(changes.back(), pelmora::DiagnosticsChange::ReceiveTrace);
    }

    // One exchange on virtual time: when the answer starts, where it pauses and for how long,
    // what the response holds and when the exchange ends.
    void exchangeTiming_data() {
        QTest::addColumn<int>("charTime");
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("firstDelay"); // -1: no answer
        QTest::addColumn<int>("splitAfter"); // bytes before the pause; 0: no pause
        QTest::addColumn<int>("pause");      // ms between the last byte before and the next
        QTest::addColumn<Bytes>("response");
        QTest::addColumn<int>("endsAt");
        QTest::addColumn<QString>("linkState");

        const int last = static_cast<int>(kAnswer.size()) - 1; // answer bytes come 1 ms apart
        QTest::newRow("no answer at 9600")
            << 20 << true << -1 << 0 << 0 << Bytes{} << 74 << "CRC WRONG";
        QTest::newRow("no answer at 57600")
            << 4 << true << -1 << 0 << 0 << Bytes{} << 15 << "CRC WRONG";
        QTest::newRow("port refuses the frame")
            << 20 << false << 2 << 0 << 0 << Bytes{} << 74 << "CRC WRONG";
        QTest::newRow("prompt answer")
            << 20 << true << 3 << 0 << 0 << kAnswer << 3 + last + 20 << "CRC CORRECT";
        QTest::newRow("late answer inside the first wait")
            << 20 << true << 73 << 0 << 0 << kAnswer << 73 + last + 20 << "CRC CORRECT";
        QTest::newRow("answer as the first wait runs out")
            << 20 << true << 74 << 0 << 0 << Bytes{} << 74 << "CRC WRONG";
        QTest::newRow("pause just under the silence")
            << 20 << true << 3 << 4 << 19 << kAnswer << 3 + last + 18 + 20 << "CRC CORRECT";
        QTest::newRow("pause of the silence")
            << 20 << true << 3 << 4 << 20 << Head(kAnswer, 4) << 3 + 3 + 20 << "CRC WRONG";
        QTest::newRow("pause at 57600")
            << 4 << true << 3 << 2 << 4 << Head(kAnswer, 2) << 3 + 1 + 4 << "CRC WRONG";
    }
    void exchangeTiming() {
        QFETCH(int, charTime);
        QFETCH(bool, open);
        QFETCH(int, firstDelay);
        QFETCH(int, splitAfter);
        QFETCH(int, pause);
        QFETCH(Bytes, response);
        QFETCH(int, endsAt);
        QFETCH(QString, linkState);

        Rig rig(charTime);
        rig.peer.open = open;
        rig.peer.onFrame = [&](const Bytes&) {
            if (firstDelay < 0)
                return;
            if (splitAfter == 0) {
                rig.peer.Send(kAnswer, firstDelay);
                return;
            }
            rig.peer.Send(Head(kAnswer, splitAfter), firstDelay);
            rig.peer.Send(Bytes(kAnswer.begin() + splitAfter, kAnswer.end()),
                          firstDelay + splitAfter - 1 + pause);
        };

        rig.engine.SendFrame(kReadRequest);

        QCOMPARE(rig.clock.Now(), endsAt);
        QVERIFY(rig.engine.ResponseDone);
        QCOMPARE(rig.engine.RxBuffer, response);
        QCOMPARE(rig.diagnostics.LinkState, linkState);
        QVERIFY(rig.diagnostics.ReceiveTrace.endsWith(QStringLiteral("* ")));
    }

    // With the option on, a whole checked answer of the expected length, or a whole exception
    // frame, ends the response at its last byte; anything else still ends on the silence.
    void endAtExpectedLength_data() {
        QTest::addColumn<bool>("option");
        QTest::addColumn<Bytes>("request");
        QTest::addColumn<Bytes>("answer");
        QTest::addColumn<int>("endsAt");
        QTest::addColumn<Bytes>("response");

        const Bytes read = kReadTwo;
        const Bytes write{0x01, 0x10, 0x11, 0x00, 0x00, 0x01, 0x02, 0x00, 0x05};
        const Bytes echo = WithCrc(Head(write, 6));
        const Bytes exception = WithCrc({0x01, 0x83, 0x02});
        const Bytes badCrc{0x01, 0x03, 0x04, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00};
        Bytes overlong = kAnswer;
        overlong.push_back(0x00);
        const Bytes shorter = WithCrc({0x01, 0x03, 0x02, 0x00, 0x05});
        const int last = static_cast<int>(kAnswer.size()) - 1;
        // Answers start 3 ms after the request, one byte a millisecond; the silence is 20 ms.
        QTest::newRow("read answer") << true << read << kAnswer << 3 + last << kAnswer;
        QTest::newRow("write echo") << true << write << echo << 3 + 7 << echo;
        QTest::newRow("exception") << true << read << exception << 3 + 4 << exception;
        QTest::newRow("wrong CRC") << true << read << badCrc << 3 + last + 20 << badCrc;
        QTest::newRow("shorter answer") << true << read << shorter << 3 + 6 + 20 << shorter;
        QTest::newRow("longer answer: its head") << true << read << overlong << 3 + last << kAnswer;
        QTest::newRow("option off") << false << read << kAnswer << 3 + last + 20 << kAnswer;
        QTest::newRow("no length to expect") << true << Bytes{0x01, 0x04, 0x00, 0x00, 0x00, 0x02}
                                             << kAnswer << 3 + last + 20 << kAnswer;
    }
    void endAtExpectedLength() {
        QFETCH(bool, option);
        QFETCH(Bytes, request);
        QFETCH(Bytes, answer);
        QFETCH(int, endsAt);
        QFETCH(Bytes, response);

        Rig rig(20);
        rig.engine.SetPolicy(option ? pelmora::AnswerEnd::WholeFrame
                                    : pelmora::AnswerEnd::SilenceOnSerialLine);
        rig.peer.onFrame = [&](const Bytes&) { rig.peer.Send(answer, 3); };
        rig.engine.SendFrame(request);

        QCOMPARE(rig.clock.Now(), endsAt);
        QVERIFY(rig.engine.ResponseDone);
        QCOMPARE(rig.engine.RxBuffer, response);
        QVERIFY(!rig.timer.Running());

        // Whatever trails the early end is neither part of it nor of the next response.
        rig.peer.onFrame = [&](const Bytes&) { rig.peer.Send(kAnswer, 30); };
        rig.clock.RunAll();
        QCOMPARE(rig.engine.RxBuffer, response);
        rig.engine.SendFrame(kReadTwo);
        QCOMPARE(rig.engine.RxBuffer, kAnswer);
    }

    // Bytes that come together in one event (a network's burst) are taken as if each had come
    // alone at that moment: the same end, response, traces and records either way.
    void burstIsTakenAsItsBytes_data() {
        QTest::addColumn<QList<Bytes>>("bursts"); // each 2 ms after the one before
        Bytes trailed = kAnswer;
        trailed.insert(trailed.end(), {0x55, 0x66});
        const Bytes badCrc{0x01, 0x03, 0x04, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00};
        Bytes exception = WithCrc({0x01, 0x83, 0x02});
        exception.push_back(0x01);
        QTest::newRow("whole answer") << QList<Bytes>{kAnswer};
        QTest::newRow("answer and bytes after it") << QList<Bytes>{trailed};
        QTest::newRow("answer in two")
            << QList<Bytes>{Head(kAnswer, 4), {kAnswer.begin() + 4, kAnswer.end()}};
        QTest::newRow("wrong CRC: the silence ends it") << QList<Bytes>{badCrc};
        QTest::newRow("exception and a byte after it") << QList<Bytes>{exception};
    }
    void burstIsTakenAsItsBytes() {
        QFETCH(QList<Bytes>, bursts);
        struct Seen {
            std::int64_t endedAt;
            Bytes response;
            QString receiveTrace, linkState;
            std::vector<std::tuple<Bytes, int, std::int64_t, std::int64_t, std::int64_t>> records;
        };
        const auto run = [&](bool together) {
            Rig rig(20);
            rig.engine.SetPolicy(pelmora::AnswerEnd::WholeFrame);
            // The records' times on virtual time, the same in both runs.
            rig.engine.Trace.SetClock([&rig] { return rig.clock.Now(); });
            rig.peer.onFrame = [&](const Bytes&) {
                for (int i = 0; i < bursts.size(); ++i) {
                    if (together)
                        rig.peer.SendBurst(bursts[i], 3 + 2 * i);
                    else
                        rig.peer.Send(bursts[i], 3 + 2 * i, 0);
                }
            };
            rig.engine.SendFrame(kReadTwo);
            Seen seen{rig.clock.Now(), rig.engine.RxBuffer, {}, {}, {}};
            rig.clock.RunAll();
            rig.peer.onFrame = nullptr;
            rig.engine.SendFrame(kReadTwo); // reports what came after the end
            seen.receiveTrace = rig.diagnostics.ReceiveTrace;
            seen.linkState = rig.diagnostics.LinkState;
            for (std::size_t i = 0; i < rig.engine.Trace.Size(); ++i) {
                const pelmora::ExchangeRecord& r = rig.engine.Trace.At(i);
                seen.records.emplace_back(r.Answer, static_cast<int>(r.Result.Kind), r.FirstByteAt,
                                          r.LastByteAt, r.EndedAt);
            }
            return seen;
        };
        const Seen alone = run(false);
        const Seen together = run(true);
        QCOMPARE(together.endedAt, alone.endedAt);
        QCOMPARE(together.response, alone.response);
        QCOMPARE(together.receiveTrace, alone.receiveTrace);
        QCOMPARE(together.linkState, alone.linkState);
        QVERIFY(together.records == alone.records);
        QVERIFY(together.records.size() >= 2);
    }

    // pelmora-cli over a network first waits for the answer on the port alone, and arms its
    // timers only when the answer has not come whole by then, for what is left of them: the
    // exchange ends when and as it would have ended with the event loop waiting from the start.
    void awaitingTheAnswerChangesNoEnd_data() {
        QTest::addColumn<QList<int>>("at"); // when each burst comes, ms after the request
        QTest::addColumn<QList<Bytes>>("bursts");
        const Bytes badCrc{0x01, 0x03, 0x04, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00};
        const Bytes head = Head(kAnswer, 4);
        const Bytes tail(kAnswer.begin() + 4, kAnswer.end());
        QTest::newRow("within the wait") << QList<int>{1} << QList<Bytes>{kAnswer};
        QTest::newRow("after the wait") << QList<int>{150} << QList<Bytes>{kAnswer};
        QTest::newRow("begun within, ended after")
            << QList<int>{50, 120} << QList<Bytes>{head, tail};
        QTest::newRow("wrong CRC: the silence ends it") << QList<int>{10} << QList<Bytes>{badCrc};
        QTest::newRow("no answer") << QList<int>{} << QList<Bytes>{};
    }
    void awaitingTheAnswerChangesNoEnd() {
        QFETCH(QList<int>, at);
        QFETCH(QList<Bytes>, bursts);
        const auto run = [&](bool awaiting) {
            BoundedRig rig;
            rig.engine.SetPolicy(pelmora::AnswerEnd::WholeFrame);
            rig.engine.Trace.SetClock([&rig] { return rig.clock.Now(); });
            rig.peer.network = awaiting;
            rig.peer.allowance = 200;
            rig.peer.onFrame = [&](const Bytes&) {
                for (int i = 0; i < bursts.size(); ++i)
                    rig.peer.SendBurst(bursts[i], at[i]);
            };
            if (awaiting)
                [&] { QVERIFY(rig.engine.Timing().AnswerAwait > 0); }();
            rig.engine.SendFrame(kReadTwo);
            return std::tuple{rig.clock.Now(), rig.engine.RxBuffer, rig.diagnostics.ReceiveTrace,
                              rig.engine.Trace.At(0).LastByteAt};
        };
        QVERIFY(run(true) == run(false));
    }

    // Late bytes are traced and collected, and end once more; the next request drops them.
    void bytesAfterTheEnd() {
        Rig rig(20);
        rig.peer.onFrame = [&](const Bytes&) {
            rig.peer.Send({0x01, 0x03}, 2);
            rig.peer.Send({0x04, 0x00}, 2 + 1 + 30);
        };
        rig.engine.SendFrame(kReadRequest);
        QCOMPARE(rig.engine.RxBuffer, (Bytes{0x01, 0x03}));

        rig.clock.RunAll();
        QCOMPARE(rig.engine.RxBuffer, (Bytes{0x01, 0x03, 0x04, 0x00}));
        QCOMPARE(rig.diagnostics.ReceiveTrace, QStringLiteral("1,3,* 4,0,* "));
        QCOMPARE(rig.diagnostics.LinkState, QStringLiteral("CRC WRONG"));
        QVERIFY(rig.engine.ResponseDone);

        // Stray bytes still on their way when the next request goes out join its response.
        rig.peer.Send({0x99}, 1);
        rig.peer.onFrame = [&](const Bytes&) { rig.peer.Send(kAnswer, 5); };
        rig.engine.SendFrame(kReadRequest);
        Bytes joined = kAnswer;
        joined.insert(joined.begin(), 0x99);
        QCOMPARE(rig.engine.RxBuffer, joined);

        rig.peer.Send({0x42}, 1);
        rig.clock.RunAll();
        rig.peer.onFrame = [&](const Bytes&) { rig.peer.Send(kAnswer, 5); };
        rig.engine.SendFrame(kReadRequest);
        QCOMPARE(rig.engine.RxBuffer, kAnswer);
        QCOMPARE(rig.diagnostics.LinkState, QStringLiteral("CRC CORRECT"));
    }

    // The program is held up while the answer comes: the bytes wait in the system when the timer
    // fires, and they still form the response.
    void heldUpWhileTheAnswerComes() {
        Rig rig(20);
        rig.peer.heldUp = true;
        rig.peer.onFrame = [&](const Bytes&) { rig.peer.Send(kAnswer, 3); };
        rig.engine.SendFrame(kReadRequest);
        QCOMPARE(rig.engine.RxBuffer, kAnswer);
        QCOMPARE(rig.clock.Now(), 74 + 20);
        QCOMPARE(rig.diagnostics.LinkState, QStringLiteral("CRC CORRECT"));
    }

    void receiveTraceTrimming_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("measured");
        QTest::newRow("short") << 10 << 13 << 20;
        QTest::newRow("just under the limit") << 8191 << 8194 << 16382;
        QTest::newRow("at the limit") << 8192 << 4099 << 8192;
        QTest::newRow("over the limit") << 9000 << 4907 << 9808;
    }
    void receiveTraceTrimming() {
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(int, measured);
        Rig rig(20);
        QString trace;
        for (int i = 0; i < before; ++i)
            trace += QChar(u'a' + i % 26);
        rig.diagnostics.ReceiveTrace = trace;

        rig.diagnostics.TraceReceivedByte(0xFF);

        QCOMPARE(rig.diagnostics.ReceiveTrace.size(), after);
        QCOMPARE(rig.diagnostics.ReceiveTraceLength, measured);
        QVERIFY(rig.diagnostics.ReceiveTrace.endsWith(QStringLiteral("FF,")));
        QVERIFY(trace.endsWith(rig.diagnostics.ReceiveTrace.chopped(3)));
    }

    void traceHex_data() {
        QTest::addColumn<int>("byte");
        QTest::addColumn<QString>("hex");
        QTest::newRow("zero") << 0 << "0";
        QTest::newRow("ten") << 10 << "A";
        QTest::newRow("68") << 68 << "44";
        QTest::newRow("255") << 255 << "FF";
    }
    void traceHex() {
        QFETCH(int, byte);
        QFETCH(QString, hex);
        QCOMPARE(pelmora::TraceHex(static_cast<std::uint8_t>(byte)), hex);
    }

    void charTimeFor_data() {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<int>("charTime");
        QTest::newRow("115200") << "115200,n,8,1" << 4;
        QTest::newRow("19200") << "19200,e,8,1" << 20;
        QTest::newRow("19201") << "19201" << 4;
        QTest::newRow("9600") << "9600,n,8,2" << 20;
        QTest::newRow("4801") << "4801,n,8,1" << 20;
        QTest::newRow("4800") << "4800,n,8,1" << 25;
        QTest::newRow("2400") << "2400,n,8,1" << 25;
        QTest::newRow("1200") << "1200,n,8,1" << 50;
        QTest::newRow("600") << "600,n,8,1" << 100;
        QTest::newRow("300") << "300,n,8,1" << 200;
        QTest::newRow("110") << "110,n,8,1" << 25;
        QTest::newRow("blanks inside the number") << " 96 00,n,8,1" << 20;
        QTest::newRow("missing number") << ",n,8,1" << 25;
        QTest::newRow("empty") << "" << 25;
        QTest::newRow("text") << "fast,n,8,1" << 25;
    }
    void charTimeFor() {
        QFETCH(QString, settings);
        QFETCH(int, charTime);
        QCOMPARE(pelmora::AnswerSilenceFor(pelmora::BaudOfSettings(settings.toStdString())),
                 charTime);
    }

    void firstWait_data() {
        QTest::addColumn<int>("charTime");
        QTest::addColumn<int>("frameLength");
        QTest::addColumn<int>("wait");
        QTest::newRow("read at 9600") << 20 << 8 << 74;
        QTest::newRow("read at 57600") << 4 << 8 << 15;
        QTest::newRow("read at 300") << 200 << 8 << 743;
        QTest::newRow("long write at 2400") << 25 << 129 << 957;
    }
    void firstWait() {
        QFETCH(int, charTime);
        QFETCH(int, frameLength);
        QFETCH(int, wait);
        QCOMPARE(pelmora::FirstWaitFor(charTime, static_cast<std::size_t>(frameLength)), wait);
    }

    void tryDeadline_data() {
        QTest::addColumn<int>("charTime");
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("deadline");
        // First wait, 256 characters of 11 bits, the silence.
        QTest::newRow("9600") << 20 << 9600 << 74 + 294 + 20;
        QTest::newRow("19200") << 20 << 19200 << 74 + 147 + 20;
        QTest::newRow("57600") << 4 << 57600 << 15 + 49 + 4;
        QTest::newRow("baud unknown: characters from the silence") << 20 << 0 << 74 + 1463 + 20;
    }
    void tryDeadline() {
        QFETCH(int, charTime);
        QFETCH(int, baud);
        QFETCH(int, deadline);
        QCOMPARE(pelmora::TryDeadlineFor(charTime, baud, kReadRequest.size() + 2), deadline);
    }

    // A line that never falls silent: the try ends at its deadline, keeping one byte more than
    // the largest frame, and so does the next; between them nothing piles up.
    void endlessStreamEndsAtTheDeadline() {
        BoundedRig rig;
        for (int t = 1; t < 2000; ++t)
            rig.clock.At(t, [&rig, t] { rig.peer.Deliver(static_cast<std::uint8_t>(t)); });
        const int deadline = pelmora::TryDeadlineFor(20, 9600, 8);

        rig.engine.SendFrame(kReadRequest);
        QCOMPARE(rig.clock.Now(), deadline);
        QCOMPARE(rig.engine.RxBuffer.size(), pelmora::kMaxResponseLength + 1);
        QCOMPARE(rig.engine.RxBuffer.front(), std::uint8_t{1});
        QVERIFY(rig.engine.ResponseDone);

        rig.clock.RunUntil(deadline + 500); // between exchanges the buffer stays bounded too
        QCOMPARE(rig.engine.RxBuffer.size(), pelmora::kMaxResponseLength + 1);
        rig.engine.SendFrame(kReadRequest);
        QCOMPARE(rig.clock.Now(), 2 * deadline + 500);
        QCOMPARE(rig.engine.RxBuffer.size(), pelmora::kMaxResponseLength + 1);
    }

    // Bytes the port held before a try are not part of its response.
    void heldBytesAreDiscardedBeforeATry() {
        Rig rig(20);
        rig.peer.heldUp = true;
        rig.peer.Send({0x99, 0x98}, 1);
        rig.clock.RunAll();
        rig.peer.heldUp = false;
        rig.peer.onFrame = [&](const Bytes&) { rig.peer.Send(kAnswer, 3); };
        rig.engine.SendFrame(kReadRequest);
        QCOMPARE(rig.engine.RxBuffer, kAnswer);
    }

    // A request needed two tries: the late answer to its first try still comes, after the
    // second was answered, and must not pass for the answer to the next request.
    void lateAnswerToAnEarlierTryIsLetPass() {
        BoundedRig rig;
        const Bytes other{0x01, 0x03, 0x10, 0x00, 0x00, 0x02};
        const Bytes otherAnswer = WithCrc({0x01, 0x03, 0x04, 0x0A, 0x0B, 0x0C, 0x0D});
        int sent = 0;
        rig.peer.onFrame = [&](const Bytes& frame) {
            ++sent;
            if (frame == WithCrc(other))
                rig.peer.Send(otherAnswer, 3);
            else if (sent == 1)
                rig.peer.Send(kAnswer, 74 + 30 + 100); // a late answer to the first try
            else
                rig.peer.Send(kAnswer, 30);
        };
        rig.engine.SendFrame(kReadRequest);
        QVERIFY(rig.engine.RxBuffer.empty());
        rig.engine.SendFrame(kReadRequest);
        QCOMPARE(rig.engine.RxBuffer, kAnswer);
        const std::int64_t answered = rig.clock.Now();

        rig.engine.SendFrame(other);
        QCOMPARE(rig.engine.RxBuffer, otherAnswer);
        const std::int64_t lateEnd = 74 + 30 + 100 + static_cast<int>(kAnswer.size()) - 1;
        QVERIFY(answered < lateEnd);
        QCOMPARE(rig.peer.frames.back().at, lateEnd + pelmora::TryDeadlineFor(20, 9600, 8));
    }

    // The window closes in the middle of an exchange: the wait ends at once with no answer,
    // and the procedure's remaining tries neither send nor wait.
    void abortWait() {
        Rig rig(200);
        rig.peer.onFrame = [&](const Bytes&) { rig.peer.Send(kAnswer, 2, 3); };
        rig.clock.At(10, [&] { rig.engine.AbortWait(); });

        rig.engine.SendFrame(kReadRequest);
        QCOMPARE(rig.clock.Now(), 10);
        QVERIFY(rig.engine.ResponseDone);
        QVERIFY(rig.engine.RxBuffer.empty());
        QVERIFY(!rig.timer.Running());

        rig.engine.SendFrame(kReadRequest);
        QCOMPARE(rig.clock.Now(), 10);
        QVERIFY(rig.engine.RxBuffer.empty());
        QCOMPARE(rig.peer.frames.size(), std::size_t{1});

        rig.clock.RunAll(); // the rest of the answer finds nobody listening
        QVERIFY(rig.engine.RxBuffer.empty());
        QVERIFY(!rig.timer.Running());
    }
};

QTEST_GUILESS_MAIN(TransactionEngineTest)
#include "transaction_engine_test.moc"

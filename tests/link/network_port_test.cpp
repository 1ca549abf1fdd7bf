// The Modbus TCP conversion both ways, and the engine's network allowance on virtual time.
#include "link/network_port.h"
#include "link/transaction_engine.h"
#include "tests/support/scripted_peer.h"
#include "tests/support/virtual_clock.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using pelmora::Bytes;
using pelmora::WithCrc;

// Lets Bytes travel in QTest data columns.
Q_DECLARE_METATYPE(pelmora::Bytes)

class NetworkPortTest : public QObject {
    Q_OBJECT

private slots:
    void requestGetsTheHeaderInsteadOfTheCrc() {
        const Bytes rtu = WithCrc({0x11, 0x03, 0x00, 0x00, 0x00, 0x08});
        // The CRC is dropped and a six-byte header put in front: transaction 0x0102, protocol 0,
        // and a length of 6 counting the unit byte and the five bytes after it.
        QCOMPARE(pelmora::MbapRequest(rtu, 0x0102),
                 (Bytes{0x01, 0x02, 0x00, 0x00, 0x00, 0x06, 0x11, 0x03, 0x00, 0x00, 0x00, 0x08}));
        // A three-byte frame gives an empty result.
        QVERIFY(pelmora::MbapRequest({0x11, 0x03, 0x00}, 1).empty());
    }

    // An answer for transaction 7 from unit 0x11 unless a row says otherwise.
    void answers_data() {
        QTest::addColumn<Bytes>("mbap");
        QTest::addColumn<int>("unit"); // of the request
        QTest::addColumn<Bytes>("rtu");
        QTest::addColumn<QString>("problem");

        // The length field counts the unit and what follows, 5 here; the RTU form keeps the unit
        // in front and gets a fresh CRC.
        QTest::newRow("read answer") << Bytes{0, 7, 0, 0, 0, 5, 0x11, 0x03, 0x02, 0x12, 0x34}
                                     << 0x11 << WithCrc({0x11, 0x03, 0x02, 0x12, 0x34}) << "";
        QTest::newRow("panel's own exception passes") << Bytes{0, 7, 0, 0, 0, 3, 0x11, 0x83, 0x02}
                                                      << 0x11 << WithCrc({0x11, 0x83, 0x02}) << "";
        // A request to address 0 takes an answer from any unit, passed on with the unit it
        // carries.
        QTest::newRow("any unit answers address 0")
            << Bytes{0, 7, 0, 0, 0, 3, 0x05, 0x90, 0x04} << 0 << WithCrc({0x05, 0x90, 0x04}) << "";
        QTest::newRow("another transaction")
            << Bytes{0, 6, 0, 0, 0, 3, 0x11, 0x83, 0x02} << 0x11 << Bytes{}
            << "an answer to transaction 6 was dropped (expected 7)";
        QTest::newRow("another unit")
            << Bytes{0, 7, 0, 0, 0, 3, 0x12, 0x83, 0x02} << 0x11 << Bytes{}
            << "an answer from unit 18 was dropped (expected 17)";
        QTest::newRow("another protocol")
            << Bytes{0, 7, 0, 1, 0, 3, 0x11, 0x83, 0x02} << 0x11 << Bytes{}
            << "an answer that is not Modbus TCP was dropped";
        // Gateway exceptions 0A and 0B become link problems and are dropped, while other codes
        // such as 02 pass on as the panel's own answer.
        QTest::newRow("gateway: no path")
            << Bytes{0, 7, 0, 0, 0, 3, 0x11, 0x90, 0x0A} << 0x11 << Bytes{}
            << "the gateway has no path to the panel (exception 0A)";
        QTest::newRow("gateway: panel silent")
            << Bytes{0, 7, 0, 0, 0, 3, 0x11, 0x83, 0x0B} << 0x11 << Bytes{}
            << "the panel did not answer the gateway (exception 0B)";
    }
    void answers() {
        QFETCH(Bytes, mbap);
        QFETCH(int, unit);
        QFETCH(Bytes, rtu);
        QFETCH(QString, problem);
        QString said;
        // 7 is the transaction id waited for; a dropped answer gives an empty frame and fills
        // said.
        QCOMPARE(pelmora::RtuFromMbap(mbap, 7, static_cast<std::uint8_t>(unit), said), rtu);
        QCOMPARE(said, problem);
    }

    // The allowance lengthens the first wait and the deadline of every try alike.
    void allowanceAddsToTheFirstWait() {
        pelmora::test::VirtualClock clock;
        pelmora::test::VirtualTimer timer{clock};
        pelmora::test::VirtualTimer deadline{clock};
        pelmora::test::ScriptedPeer peer{clock};
        pelmora::TransactionEngine engine{peer, timer, &deadline};
        (void)peer.SetSettings(QStringLiteral("19200,e,8,1"));
        peer.allowance = 1000;
        const Bytes request{0x01, 0x03, 0x00, 0x00, 0x00, 0x02};

        // With no answer SendFrame returns after the 74 ms first wait plus the 1000 ms allowance.
        engine.SendFrame(request); // no answer
        QCOMPARE(clock.Now(), 74 + 1000);
        // The deadline timer's last interval carries the same 1000 on top of the usual per-try
        // deadline.
        QCOMPARE(deadline.intervals.back(), pelmora::TryDeadlineFor(20, 19200, 8) + 1000);

        const Bytes answer = WithCrc({0x01, 0x03, 0x04, 0x00, 0x05, 0x00, 0x00});
        // The answer starts 900 ms after the request, well past a 74 ms first wait, so only the
        // allowance lets it in.
        peer.onFrame = [&](const Bytes&) { peer.Send(answer, 900); };
        const std::int64_t sent = clock.Now();
        engine.SendFrame(request);
        QCOMPARE(engine.RxBuffer, answer);
        // SendFrame returns 28 ms after the answer starts, not at the lengthened deadline.
        QCOMPARE(clock.Now(), sent + 900 + 8 + 20);
    }

    // A listener that keeps answers to earlier requests (the bus scan) still drops one whose
    // transaction id never went out: it answers no request of this port's.
    void keptAnswersNeedAnIdThatWasSent() {
        QTcpServer server;
        // Any free local port; the port under test connects to it.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        pelmora::NetworkAddress address;
        address.Host = "127.0.0.1";
        address.Port = server.serverPort();
        pelmora::NetworkPort port(address);
        // Keeping earlier answers is what lets the answer to transaction 1 through after
        // transaction 2 has gone out.
        port.KeepEarlierAnswers(true);
        Bytes received;
        port.SetBytesReceived([&](std::span<const std::uint8_t> b) {
            received.insert(received.end(), b.begin(), b.end());
        });
        QVERIFY(!port.SetPortOpen(true));
        // Output reports whether the frame went out; each eight-byte RTU frame goes on the wire as
        // twelve bytes, its six-byte body behind a six-byte header.
        QVERIFY(port.Output(WithCrc({0x04, 0x03, 0x00, 0x00, 0x00, 0x08}))); // transaction 1
        QTRY_VERIFY(server.hasPendingConnections());
        QTcpSocket* peer = server.nextPendingConnection();
        QTRY_COMPARE(peer->bytesAvailable(), qint64(12));
        QVERIFY(port.Output(WithCrc({0x05, 0x03, 0x00, 0x00, 0x00, 0x08}))); // transaction 2
        QTRY_COMPARE(peer->bytesAvailable(), qint64(24));
        // Each answer is nine bytes and becomes a five-byte RTU frame, so two kept answers make
        // ten.
        const QByteArray answers = QByteArray::fromHex("0002000000030583"
                                                       "02" // 2, sent: kept
                                                       "0009000000030583"
                                                       "03" // 9, never sent: dropped
                                                       "0001000000030583"
                                                       "04"); // 1, sent: kept
        peer->write(answers);
        // The answers are taken in order: once the last is in, the one before it was judged.
        QTRY_COMPARE(received.size(), std::size_t(10));
        Bytes kept = WithCrc({0x05, 0x83, 0x02});
        const Bytes last = WithCrc({0x05, 0x83, 0x04});
        kept.insert(kept.end(), last.begin(), last.end());
        QCOMPARE(received, kept);
        // The dropped answer's transaction id is what LinkProblem reports.
        QCOMPARE(port.LinkProblem(),
                 QStringLiteral("an answer to transaction 9, which was not sent, was dropped"));
    }
};

QTEST_GUILESS_MAIN(NetworkPortTest)
#include "network_port_test.moc"

// The communication log: a read's frames in order with the verdicts of a misbehaving simulator,
// the bound of 5000 exchanges, the failures filter and saving.
#include "ui/communication_log.h"

#include "link/annunciator_io.h"
#include "link/engine_link.h"
#include "link/serial_port.h"
#include "link/transaction_engine.h"
#include "ui/window_procedures.h"

#include <QCheckBox>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace pelmora;
using namespace pelmora::ui;

namespace {

// The rows as "direction try verdict" for a compact comparison.
QStringList Rows(const CommunicationLogModel& model, int from = 0) {
    // Joins direction, try and verdict and simplifies, so an empty field leaves no double space: a
    // sent row reads "sent 1".
    QStringList out;
    for (int r = from; r < model.rowCount(); ++r) {
        const LogFrameRow row = model.Row(r);
        out << (row.Direction + QLatin1Char(' ') + row.Try + QLatin1Char(' ') + row.Verdict)
                   .simplified();
    }
    return out;
}

// Builds an exchange without a panel: the same read frame each time, times derived from the
// request number, and an answer frame only when the verdict is Accepted; non-empty words replace
// the verdict's own text.
ExchangeRecord Exchange(std::uint64_t request, int tryNo, const Verdict& verdict,
                        const std::string& words = {}) {
    ExchangeRecord r;
    r.Request = request;
    r.Try = tryNo;
    r.Frame = WithCrc({0x01, 0x03, 0x11, 0x00, 0x00, 0x05});
    // 10 ms per request number, ended 5 ms later: request 2 is sent at 20 and ends at 25, the time
    // its received row shows in the CSV.
    r.SentAt = static_cast<std::int64_t>(request) * 10;
    r.EndedAt = r.SentAt + 5;
    r.Accepted = verdict.Is(VerdictKind::Accepted);
    r.Result = verdict;
    r.Verdict = words.empty() ? VerdictWords(verdict) : words;
    if (r.Accepted)
        r.Answer = WithCrc({0x01, 0x03, 0x02, 0x00, 0x05});
    return r;
}

} // namespace

class CommunicationLogTest : public QObject {
    Q_OBJECT

private slots:
    // A read from the simulator whose general settings block misbehaves: every frame in order,
    // each try with its verdict, failed tries marked.
    void readOfAMisbehavingPanel_data() {
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<QString>("verdict"); // of every try of the general settings block
        QTest::newRow("exception") << QStringList{"--fault-exception", "2"} << "exception 02";
        QTest::newRow("wrong CRC") << QStringList{"--fault-bad-crc"} << "wrong CRC";
        QTest::newRow("late answer") << QStringList{"--fault-late", "200"} << "late answer";
        // (--fault-late holds every answer, whatever --fault-register says.)
    }
    void readOfAMisbehavingPanel() {
        QFETCH(QStringList, faults);
        QFETCH(QString, verdict);
        QTemporaryDir dir;
        // The simulator serves this path in the temporary directory; the resolver below maps every
        // port number to it.
        const QString link = dir.filePath(QStringLiteral("panel"));
        QProcess sim;
        sim.start(QStringLiteral(PELMORA_SIM_PATH),
                  QStringList{"--windows", "16", "--settings", "19200,n,8,1", "--link", link,
                              "--fault-register", "0x1100"} +
                      faults);
        // Waits up to 10 s at a time for the simulator's first line, which must begin with "ready
        // " before the port is opened.
        while (!sim.canReadLine())
            QVERIFY(sim.waitForReadyRead(10000));
        QVERIFY(sim.readLine().startsWith("ready "));

        // Reset to nullptr after the read, so later code gets the default resolver back.
        SetPortPathResolver([&](int) { return std::optional<QString>(link); });
        SerialPort port;
        // Both calls return a value that tests false on success, hence the negations.
        QVERIFY(!port.SetSettings(QStringLiteral("19200,n,8,1")));
        QVERIFY(!port.SetPortOpen(true));
        PreciseTimer timer;
        TransactionEngine engine(port, timer);
        // The log reads the engine's trace; the lambda supplies the header text, here "COM1".
        CommunicationLog log(engine.Trace, [] { return QStringLiteral("COM1"); });
        log.show();
        SettingsModel m;
        ProcedureHooks ui;
        ui.PortOpen = [&] { return port.PortOpen(); };
        const LinkOutcome read = ReadFromAnnunciator(m, EngineLink(engine), ui);
        // Refresh after the read so the model holds its exchanges.
        log.Refresh();
        port.SetPortOpen(false);
        SetPortPathResolver(nullptr);

        sim.terminate();
        sim.waitForFinished(5000);

        const CommunicationLogModel& model = *log.Model;
        QCOMPARE(log.LabelHeader->text(), QStringLiteral("COM1"));
        QCOMPARE(model.Row(0).Request, QStringLiteral("1: read 0x0000 (8 registers)"));
        // Late answers break the pairing of tries and answers, so that case takes the separate
        // branch below.
        if (verdict != QString::fromStdString(VerdictWords(VerdictOf(VerdictKind::Late)))) {
            // The device information first, at once, then the general settings block.
            QCOMPARE(Rows(model).mid(0, 2), (QStringList{"sent 1", "received 1 accepted"}));
            QCOMPARE(model.Row(2).Request, QStringLiteral("2: read 0x1100 (5 registers)"));
            QStringList tries;
            // Each of kTriesPerRequest tries gives a sent row and a received row with the same
            // verdict, and the read fails with that verdict as its reason.
            for (int t = 1; t <= kTriesPerRequest; ++t)
                tries << QStringLiteral("sent %1").arg(t)
                      << QStringLiteral("received %1 %2").arg(t).arg(verdict);
            QCOMPARE(Rows(model, 2), tries);
            QVERIFY(!read.Ok);
            QCOMPARE(read.Reason, verdict.toStdString());
            // Row 3 is the first received row of the failed block: marked failed, with an icon in
            // column 1, while row 1, an accepted answer, has none.
            QVERIFY(model.Row(3).Failed);
            QVERIFY(!model.data(model.index(3, 1), Qt::DecorationRole).isNull());
            QVERIFY(model.data(model.index(1, 1), Qt::DecorationRole).isNull());
            return;
        }
        // Every answer held: the first try goes unanswered, a later try takes the answer that
        // the first one asked for, and the answers to the tries between come late, before the
        // next request goes out.
        QVERIFY(read.Ok);
        const QStringList rows = Rows(model);
        QCOMPARE(rows.mid(0, 2), (QStringList{"sent 1", "received 1 no answer"}));
        // The first accepted row must come after the first two rows, and a late answer row must
        // follow it.
        const int accepted =
            static_cast<int>(rows.indexOf(QRegularExpression("^received \\d accepted$")));
        QVERIFY2(accepted > 1, qPrintable(rows.join(QLatin1Char('|'))));
        QVERIFY2(rows.mid(accepted).contains(QStringLiteral("received late answer")),
                 qPrintable(rows.join(QLatin1Char('|'))));
    }

    // The log keeps the last 5000 exchanges, as the trace does.
    void boundedAtFiveThousand() {
        TraceSink trace;
        CommunicationLog log(trace, {});
        log.show();
        // kTraceCapacity + 3 exchanges, refreshed every 1000, so the log must drop old rows in
        // step with the trace: requests 1 to 3 go, request 4 is the oldest kept, and each exchange
        // gives two rows.
        for (std::uint64_t n = 1; n <= kTraceCapacity + 3; ++n) {
            trace.Report(Exchange(n, 1, VerdictOf(VerdictKind::Accepted)));
            if (n % 1000 == 0)
                log.Refresh();
        }
        log.Refresh();
        QCOMPARE(trace.Size(), kTraceCapacity);
        QCOMPARE(log.Model->Exchanges(), kTraceCapacity);
        QCOMPARE(log.Model->rowCount(), 2 * static_cast<int>(kTraceCapacity));
        QVERIFY(log.Model->Row(0).Request.startsWith(QStringLiteral("4: ")));
    }

    // "Failures only" keeps the failed tries; Save writes what is shown, as CSV or text.
    void failuresOnlyAndSave() {
        TraceSink trace;
        CommunicationLog log(trace, {});
        log.show();
        trace.Report(Exchange(1, 1, VerdictOf(VerdictKind::Accepted)));
        trace.Report(Exchange(2, 1, VerdictOf(VerdictKind::NoAnswer)));
        trace.Report(Exchange(2, 2, VerdictOf(VerdictKind::OtherSlave, 5),
                              "answer from slave 5, with, commas"));
        log.Refresh();
        // Three exchanges give six rows; with the filter only the two failed tries remain, each
        // with its sent row.
        QCOMPARE(log.Model->rowCount(), 6);
        log.CheckFailuresOnly->click();
        QCOMPARE(Rows(*log.Model), (QStringList{"sent 1", "received 1 no answer", "sent 2",
                                                "received 2 answer from slave 5, with, commas"}));

        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("log.csv"));
        QVERIFY(log.SaveTo(csv));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The heading plus the four shown rows make 5 lines; a verdict with commas is quoted, and
        // a try with no answer leaves Bytes empty.
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], QStringLiteral("Time (ms),Direction,Bytes,Request,Try,Verdict"));
        QCOMPARE(lines[2], QStringLiteral("25,received,,2: read 0x1100 (5 registers),1,no answer"));
        QVERIFY(lines[4].endsWith(QStringLiteral(",2,\"answer from slave 5, with, commas\"")));
        // Text(false, false) is the tab-separated form, with the frame's bytes in hex separated by
        // spaces.
        QVERIFY(log.Text(false, false).contains(QStringLiteral("\tsent\t01 03 11 00 00 05 ")));

        // Clear drops the earlier rows; only request 3's two rows remain after the next refresh.
        log.CommandClear->click();
        trace.Report(Exchange(3, 1, VerdictOf(VerdictKind::WrongCrc)));
        log.Refresh();
        QCOMPARE(Rows(*log.Model), (QStringList{"sent 1", "received 1 wrong CRC"}));
        // The log is not modal, so it can stay open beside the main window.
        QVERIFY(!log.isModal());
        QVERIFY(!log.Table->accessibleName().isEmpty());
    }
    // A saved file starts with the header the window shows and the date; the verdict column
    // shows a long verdict whole at the window's first size.
    void savedFileStartsWithTheHeader() {
        TraceSink trace;
        const QString header =
            QStringLiteral("Port: COM1   Device: /dev/ttyUSB0   Line: 19200,e,8,1   Slave "
                           "address: 247   Port open");
        CommunicationLog log(trace, [&header] { return header; });
        log.show();
        trace.Report(Exchange(1, 1, VerdictOf(VerdictKind::OtherRequest)));
        log.Refresh();
        QTemporaryDir dir;
        // Both formats start with the header line and a date line; only the CSV also holds the
        // column heading.
        for (const char* name : {"log.txt", "log.csv"}) {
            const QString path = dir.filePath(QLatin1String(name));
            QVERIFY(log.SaveTo(path));
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
            QVERIFY2(lines[0].contains(header), qPrintable(lines[0]));
            QVERIFY2(
                lines[1].contains(
                    QStringLiteral("Date: %1").arg(QDate::currentDate().toString(Qt::ISODate))),
                qPrintable(lines[1]));
            QVERIFY(
                lines.contains(QStringLiteral("Time (ms),Direction,Bytes,Request,Try,Verdict")) ||
                QString(name).endsWith(QLatin1String(".txt")));
        }
        QCOMPARE(log.LabelHeader->text(), header);
        // Column 5 is the verdict; from its left edge to the viewport's right edge there must be
        // room for the longest verdict text used here.
        const int verdict = log.Table->columnViewportPosition(5);
        QVERIFY(verdict >= 0);
        QVERIFY2(log.Table->viewport()->width() - verdict >=
                     log.Table->fontMetrics().horizontalAdvance(
                         QStringLiteral("answer for another request")),
                 "the verdict column is cut");
    }
};

QTEST_MAIN(CommunicationLogTest)
#include "communication_log_test.moc"

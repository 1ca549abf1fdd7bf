// Draws the communication log as it stands after a read whose general settings block the panel
// refused (exception 02 on every try), and saves a picture of it:
// pelmora-log-screenshot OUTPUT.png
#include "link/modbus_crc.h"
#include "link/register_map.h"
#include "link/trace_sink.h"
#include "ui/communication_log.h"

#include <QApplication>
#include <QPixmap>
#include <QTextStream>

using namespace pelmora;

namespace {

// One exchange as the engine reports it: sent at `at`, answered 6 ms later.
ExchangeRecord Exchange(std::uint64_t request, int tryNo, std::int64_t at, const Bytes& frame,
                        const Bytes& answer, const Verdict& verdict) {
    ExchangeRecord r;
    r.Request = request;
    r.Try = tryNo;
    r.Frame = WithCrc(frame);
    r.Answer = answer;
    r.SentAt = at;
    r.FirstByteAt = answer.empty() ? -1 : at + 6;
    r.LastByteAt = answer.empty() ? -1 : at + 6 + static_cast<std::int64_t>(answer.size()) / 2;
    r.EndedAt = at + 30;
    r.Accepted = verdict.Is(VerdictKind::Accepted);
    r.Result = verdict;
    r.Verdict = VerdictWords(verdict);
    return r;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: pelmora-log-screenshot OUTPUT.png\n";
        return 2;
    }
    SettingsModel m;
    m.SlaveNo = 1;
    TraceSink trace;
    std::int64_t at = 1200;
    Bytes info = {0x01, 0x03, 0x10};
    for (char c : std::string("PANEL1  AX16  14"))
        info.push_back(static_cast<std::uint8_t>(c));
    trace.Report(Exchange(1, 1, at, BuildReadRequest(m, kDeviceInfoFirst, kDeviceInfoRegisters),
                          WithCrc(info), VerdictOf(VerdictKind::Accepted)));
    at += 40;
    const Bytes general = BuildReadRequest(m, kGeneralBlockFirst, kGeneralBlockRegisters);
    trace.Report(Exchange(2, 1, at, general, {}, VerdictOf(VerdictKind::NoAnswer)));
    for (int t = 2; t <= 6; ++t) {
        at += 80;
        trace.Report(Exchange(2, t, at, general, WithCrc({0x01, 0x83, 0x02}),
                              VerdictOf(VerdictKind::Exception, 2)));
    }

    ui::CommunicationLog log(trace, [] {
        return QStringLiteral("Port: COM1   Device: /dev/ttyUSB0   Line: 19200,e,8,1   "
                              "Slave address: 1   Port open");
    });
    // Its own width, which shows every column whole; a shorter window than it opens with.
    log.resize(log.width(), 380);
    log.show();
    log.Refresh();
    QApplication::processEvents();
    if (!log.grab().save(QString::fromLocal8Bit(argv[1]))) {
        QTextStream(stderr) << "pelmora-log-screenshot: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}

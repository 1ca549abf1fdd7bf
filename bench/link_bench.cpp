// Exchange timing against the simulated annunciator on a pseudo-terminal, with the simulator
// pacing every byte at the line's baud rate. For each baud rate: how long an exchange takes
// against the timing model (request and answer on the wire, then the silence that ends the
// answer), the overhead beyond that model, and the CPU the program spends while it waits.
//
//   pelmora-link-bench [--sim PATH] [--exchanges N]
#include "bench/bench_support.h"
#include "link/modbus_crc.h"
#include "link/register_map.h"
#include "link/serial_port.h"
#include "link/transaction_engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace pelmora;
using bench::CpuMs;
using bench::Median;

namespace {

// One exchange type: the request frame to send and the answer length that both the timing model
// and the check expect.
struct Kind {
    const char* name;
    Bytes request;
    std::size_t answerLength;
};

// Builds requests for slave 1: three block reads and one write starting at point register 0. The
// write carries kMaxPointsPerWrite encoded points, each made from its own index.
std::vector<Kind> Kinds() {
    SettingsModel m;
    m.SlaveNo = 1;
    Bytes points;
    for (int p = 0; p < kMaxPointsPerWrite; ++p) {
        const Bytes one = EncodePoint(static_cast<std::int16_t>(p), 0, 5);
        points.insert(points.end(), one.begin(), one.end());
    }
    return {
        {"read device info", BuildReadRequest(m, kDeviceInfoFirst, kDeviceInfoRegisters),
         kDeviceInfoResponseLength},
        {"read general block", BuildReadRequest(m, kGeneralBlockFirst, kGeneralBlockRegisters),
         kGeneralResponseLength},
        {"read 16 points", BuildReadRequest(m, kPointRegistersFirst, kPointBlockRegisters),
         kPointBlockResponseLength},
        {"write 15 points", BuildWriteRequest(m, PointRegister(0), points), kWriteEchoLength},
    };
}

// Takes the nearest rank below, with no interpolation. For example, with 10 values and q 0.9, the
// index is 8 (the ninth smallest), and q 1.0 picks the largest.
double Percentile(std::vector<double> v, double q) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}

// Starts its own simulator at this baud rate and cycles the exchange kinds. It prints the model,
// measured and overhead figures, and returns true only when every answer passed the frame check at
// the expected length.
bool RunBaud(const QString& simProgram, int baud, int exchanges) {
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("COM1"));
    QProcess sim;
    if (!bench::StartSimulator(sim, simProgram, link,
                               {QStringLiteral("--slave"), QStringLiteral("1"),
                                QStringLiteral("--settings"), QStringLiteral("%1,e,8,1").arg(baud),
                                QStringLiteral("--pace")})) {
        std::fprintf(stderr, "pelmora-link-bench: the simulator %s did not start\n",
                     qPrintable(simProgram));
        return false;
    }
    // Port number 1 resolves to this run's temporary link and every other number to none. The
    // resolver is cleared again after the run.
    SetPortPathResolver(
        [&](int n) { return n == 1 ? std::optional<QString>(link) : std::nullopt; });

    SerialPort port;
    port.SetRTSEnable(true);
    (void)port.SetSettings(QStringLiteral("%1,e,8,1").arg(baud));
    if (CommResult e = port.SetPortOpen(true)) {
        std::fprintf(stderr, "pelmora-link-bench: %s\n", qPrintable(e->Description));
        return false;
    }
    PreciseTimer timer;
    // The window's policy on a serial line: the silence ends every answer.
    TransactionEngine engine(port, timer, nullptr, AnswerEnd::SilenceOnSerialLine);
    const int charTime = engine.Timing().CharTime;

    // At 9600 baud, one character takes 11000 / 9600 ≈ 1.146 ms.
    const double charMs = 11.0 * 1000.0 / baud; // start, 8 data, parity, stop
    const std::vector<Kind> kinds = Kinds();
    std::vector<std::vector<double>> measured(kinds.size());
    std::vector<double> overheads;
    // Where the overhead arises: the answer's bytes arriving later than the model (simulator and
    // line), and the end coming later than the silence after the last byte (this program).
    std::vector<double> lateFirst;
    std::vector<double> lateLast;
    std::vector<double> lateEnd;
    int wrong = 0;
    double waitMs = 0;

    const double cpuBefore = CpuMs();
    for (int i = 0; i < exchanges; ++i) {
        // Cycles the kinds in order, so 40 exchanges run each of the four kinds 10 times.
        const std::size_t k = static_cast<std::size_t>(i) % kinds.size();
        QElapsedTimer t;
        double firstByte = -1;
        double lastByte = -1;
        // Records when the first and last answer bytes arrive while SendFrame runs. The callback
        // captures this iteration's locals by reference, so it is cleared right after the
        // exchange, before those locals end.
        engine.Events.Receiving = [&] {
            lastByte = static_cast<double>(t.nsecsElapsed()) / 1e6;
            if (firstByte < 0)
                firstByte = lastByte;
        };
        t.start();
        engine.SendFrame(kinds[k].request);
        const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
        engine.Events.Receiving = nullptr;
        if (firstByte >= 0) {
            // The first answer byte is expected after the request, its 2 CRC bytes and one
            // character of answer. For example, a 6-byte read at 9600 baud gives 9 × 1.146 ≈ 10.3
            // ms.
            lateFirst.push_back(firstByte -
                                charMs * static_cast<double>(kinds[k].request.size() + 2 + 1));
            // The last byte is expected once the request, the CRC and the whole answer have
            // crossed the line.
            lateLast.push_back(lastByte - charMs * static_cast<double>(kinds[k].request.size() + 2 +
                                                                       kinds[k].answerLength));
            // This is the time this program took to see the end beyond one CharTime of silence
            // after the last byte.
            lateEnd.push_back(ms - lastByte - charTime);
        }
        waitMs += ms;
        // The model is request + CRC + answer characters, then CharTime of silence. For example, a
        // 6-byte request with an 8-byte echo at 9600 baud gives 16 × 1.146 ≈ 18.3 ms plus
        // CharTime.
        const double model =
            charMs * static_cast<double>(kinds[k].request.size() + 2 + kinds[k].answerLength) +
            charTime;
        measured[k].push_back(ms);
        overheads.push_back(ms - model);
        // An answer counts as wrong when its CRC fails or its length differs from the kind's
        // expected length.
        if (!FrameCheck(engine.RxBuffer) || engine.RxBuffer.size() != kinds[k].answerLength)
            ++wrong;
    }
    // The CPU time spans every exchange, and it is set against the summed wall time of those
    // exchanges.
    const double cpuMs = CpuMs() - cpuBefore;

    // The port is closed and the resolver cleared before the simulator is stopped.
    port.SetPortOpen(false);
    SetPortPathResolver(nullptr);
    sim.terminate();
    sim.waitForFinished(5000);

    std::printf("%d baud, %d exchanges, CharTime %d ms, %s\n", baud, exchanges, charTime,
                wrong == 0 ? "every answer whole and correct"
                           : qPrintable(QStringLiteral("%1 answers wrong").arg(wrong)));
    std::printf("  %-20s %10s %12s %12s\n", "exchange", "model ms", "median ms", "overhead ms");
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const double model =
            charMs * static_cast<double>(kinds[k].request.size() + 2 + kinds[k].answerLength) +
            charTime;
        const double median = Median(measured[k]);
        std::printf("  %-20s %10.2f %12.2f %12.2f\n", kinds[k].name, model, median, median - model);
    }
    const double overhead = Median(overheads);
    // For example, 12 ms of CPU over 800 ms of waiting gives 1.50%, which meets the target.
    const double cpuShare = waitMs > 0 ? 100.0 * cpuMs / waitMs : 0;
    std::printf("  overhead per exchange: median %.2f ms, 90th percentile %.2f ms, worst %.2f ms"
                " (target: median under 1 ms) %s\n",
                overhead, Percentile(overheads, 0.9), Percentile(overheads, 1.0),
                overhead < 1.0 ? "MET" : "MISSED");
    std::printf("  where it arises (medians): answer's first byte %.2f ms and last byte %.2f ms"
                " later than the model (simulator and line); end %.2f ms after the silence"
                " that follows the last byte (this program)\n",
                Median(lateFirst), Median(lateLast), Median(lateEnd));
    std::printf("  CPU while waiting: %.1f ms of %.0f ms = %.2f%% (target: under 2%%) %s\n\n",
                cpuMs, waitMs, cpuShare, cpuShare < 2.0 ? "MET" : "MISSED");
    return wrong == 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString sim = bench::SimulatorBesideUs();
    // The floor of 0 lets an absent or non-numeric --exchanges keep each baud rate's own count.
    int exchanges = 0;
    if (!bench::ReadOptions(app.arguments(),
                            {{"--sim", &sim}, {"--exchanges", nullptr, &exchanges, 0}},
                            "pelmora-link-bench [--sim PATH] [--exchanges N]"))
        return 2;
    if (!QFileInfo(sim).isExecutable()) {
        std::fprintf(stderr, "pelmora-link-bench: no simulator at %s (build it, or give --sim)\n",
                     qPrintable(sim));
        return 2;
    }
    bool ok = true;
    // Runs two baud rates with default counts 40 and 200, which --exchanges replaces when above 0.
    // RunBaud is called before the && so every rate runs even after one fails.
    for (const auto& [baud, n] : {std::pair{9600, 40}, std::pair{57600, 200}})
        ok = RunBaud(sim, baud, exchanges > 0 ? exchanges : n) && ok;
    return ok ? 0 : 1;
}

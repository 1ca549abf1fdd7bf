// A complete read and a complete write of a 40-window panel at 19200 baud against the simulated
// annunciator, which paces every byte at that baud rate, compared with the timing model: for
// each exchange the request on the wire, the 3.5 characters of silence by which a slave knows
// the request has ended, the answer on the wire, then the silence that ends the answer.
//
//   pelmora-panel-bench [--sim PATH] [--runs N]
#include "bench/bench_support.h"
#include "link/engine_link.h"
#include "link/link_diagnostics.h"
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
#include <vector>

using namespace pelmora;
using bench::Median;

namespace {

constexpr int kBaud = 19200;
constexpr int kWindows = 40;

// Request length before its CRC and answer length with it, for each exchange of a procedure.
struct Exchange {
    std::size_t request;
    std::size_t answer;
};

double ModelMs(const std::vector<Exchange>& exchanges, int charTime) {
    const double charMs = 11.0 * 1000.0 / kBaud; // start, 8 data, parity, stop
    double ms = 0;
    for (const Exchange& e : exchanges)
        ms += charMs * (static_cast<double>(e.request + 2 + e.answer) + 3.5) + charTime;
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString simProgram = bench::SimulatorBesideUs();
    int runs = 5;
    if (!bench::ReadOptions(app.arguments(), {{"--sim", &simProgram}, {"--runs", nullptr, &runs}},
                            "pelmora-panel-bench [--sim PATH] [--runs N]"))
        return 2;
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("COM1"));
    QProcess sim;
    if (!QFileInfo(simProgram).isExecutable() ||
        !bench::StartSimulator(sim, simProgram, link,
                               {QStringLiteral("--windows"), QString::number(kWindows),
                                QStringLiteral("--settings"), QStringLiteral("%1,e,8,1").arg(kBaud),
                                QStringLiteral("--pace")})) {
        std::fprintf(stderr, "pelmora-panel-bench: the simulator %s did not start\n",
                     qPrintable(simProgram));
        return 2;
    }
    SetPortPathResolver(
        [&](int n) { return n == 1 ? std::optional<QString>(link) : std::nullopt; });
    SerialPort port;
    port.SetRTSEnable(true);
    (void)port.SetSettings(QStringLiteral("%1,e,8,1").arg(kBaud));
    if (CommResult e = port.SetPortOpen(true)) {
        std::fprintf(stderr, "pelmora-panel-bench: %s\n", qPrintable(e->Description));
        return 1;
    }
    PreciseTimer timer;
    // The window's policy on a serial line: the silence ends every answer.
    TransactionEngine engine(port, timer, nullptr, AnswerEnd::SilenceOnSerialLine);
    const int charTime = engine.Timing().CharTime;
    // The window's hidden diagnostics follow its engine.
    LinkDiagnostics diagnostics;
    diagnostics.Follow(engine);
    const DeviceLink linkHooks = EngineLink(engine, &diagnostics);

    // 40 windows: device information, general block, three point blocks; then the general
    // block and point chunks of 15, 15 and 10 written, each answered by an 8-byte echo.
    const std::vector<Exchange> read = {{6, kDeviceInfoResponseLength},
                                        {6, kGeneralResponseLength},
                                        {6, kPointBlockResponseLength},
                                        {6, kPointBlockResponseLength},
                                        {6, kPointBlockResponseLength}};
    std::vector<Exchange> write = {{7 + 10, kWriteEchoLength}};
    for (const PointChunk& c : PointChunks(kWindows))
        write.push_back({7 + 4 * static_cast<std::size_t>(c.count), kWriteEchoLength});

    SettingsModel m;
    std::vector<double> readMs, writeMs;
    bool ok = true;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        m.SettingsRead = false;
        t.start();
        ReadAll(m, linkHooks);
        readMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        ok = ok && m.SettingsRead && m.WindowCount == kWindows;
        t.start();
        linkHooks.ClearTraces();
        WriteAll(m, linkHooks, false);
        writeMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        ok = ok && diagnostics.LinkState == QLatin1String(kWriteOkWord);
    }
    port.SetPortOpen(false);
    SetPortPathResolver(nullptr);
    sim.terminate();
    sim.waitForFinished(5000);

    std::printf("%d windows at %d baud, %d runs, %s\n", kWindows, kBaud, runs,
                ok ? "every read and write complete" : "SOME READ OR WRITE FAILED");
    bool within = true;
    for (const auto& [name, model, measured] :
         {std::tuple{"complete read", ModelMs(read, charTime), Median(readMs)},
          std::tuple{"complete write", ModelMs(write, charTime), Median(writeMs)}}) {
        const double off = 100.0 * (measured - model) / model;
        const bool met = off < 5.0 && off > -5.0;
        within = within && met;
        std::printf("  %-15s model %8.2f ms, median %8.2f ms, %+.1f%% (target: within 5%%) %s\n",
                    name, model, measured, off, met ? "MET" : "MISSED");
    }
    return ok && within ? 0 : 1;
}

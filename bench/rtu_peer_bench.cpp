// pelmora-cli's read against libmodbus's RTU master, in the same run and from the same paced
// simulator: complete reads of a 40-window panel at 19200 baud, the five blocks each (device
// information, general settings, three point blocks), taken in turns. The simulator sends
// every byte at the line's pace, so both sides see the wire's own timing.
//
//   pelmora-rtu-bench [--sim PATH] [--runs N]
#include "bench/bench_support.h"
#include "cli/device_session.h"
#include "link/register_map.h"
#include "link/serial_port.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <modbus.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

using namespace pelmora;
using bench::Median;

namespace {

constexpr const char* kSettings = "19200,e,8,1";
constexpr int kWindows = 40;

double Since(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// One complete read as `pelmora-cli read` does it, port opening included; below 0 when it
// failed.
double CliRead(const QString& link) {
    SetPortPathResolver([link](int) -> std::optional<QString> { return link; });
    DeviceSetup setup;
    setup.commPort = 1;
    setup.path = link;
    setup.settings = QString::fromLatin1(kSettings);
    SettingsModel m;
    QElapsedTimer t;
    t.start();
    const DeviceOutcome outcome = ReadPanel(m, setup);
    const double ms = Since(t);
    return outcome.ok && m.WindowCount == kWindows ? ms : -1;
}

// The same five blocks by libmodbus's RTU master, connecting included.
double LibmodbusRead(const QString& link) {
    modbus_t* ctx = modbus_new_rtu(QFile::encodeName(link).constData(), 19200, 'E', 8, 1);
    if (!ctx)
        return -1;
    modbus_set_slave(ctx, 0);
    modbus_set_response_timeout(ctx, 1, 0);
    const struct {
        int first, count;
    } blocks[] = {{kDeviceInfoFirst, kDeviceInfoRegisters},
                  {kGeneralBlockFirst, kGeneralBlockRegisters},
                  {PointRegister(0), kPointBlockRegisters},
                  {PointRegister(16), kPointBlockRegisters},
                  {PointRegister(32), kPointBlockRegisters}};
    std::uint16_t regs[kPointBlockRegisters];
    QElapsedTimer t;
    t.start();
    bool ok = modbus_connect(ctx) == 0;
    for (const auto& b : blocks)
        ok = ok && modbus_read_registers(ctx, b.first, b.count, regs) == b.count;
    modbus_close(ctx);
    const double ms = Since(t);
    if (!ok)
        std::fprintf(stderr, "libmodbus: %s\n", modbus_strerror(errno));
    modbus_free(ctx);
    return ok ? ms : -1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString simProgram = bench::SimulatorBesideUs();
    int runs = 9;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--sim") && i + 1 < args.size()) {
            simProgram = args[++i];
        } else if (args[i] == QLatin1String("--runs") && i + 1 < args.size()) {
            runs = std::max(1, args[++i].toInt());
        } else {
            std::fprintf(stderr, "usage: pelmora-rtu-bench [--sim PATH] [--runs N]\n");
            return 2;
        }
    }
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("panel"));
    QProcess sim;
    if (!QFileInfo(simProgram).isExecutable() ||
        !bench::StartSimulator(sim, simProgram, link,
                               {"--windows", QString::number(kWindows), "--settings",
                                QString::fromLatin1(kSettings), "--pace"})) {
        std::fprintf(stderr, "pelmora-rtu-bench: the simulator %s did not start\n",
                     qPrintable(simProgram));
        return 2;
    }
    // Taken in turns, so that a change in the machine's load falls on both alike.
    std::vector<double> cliMs, peerMs;
    bool ok = true;
    for (int r = 0; r < runs && ok; ++r) {
        cliMs.push_back(CliRead(link));
        peerMs.push_back(LibmodbusRead(link));
        ok = cliMs.back() >= 0 && peerMs.back() >= 0;
    }
    sim.terminate();
    sim.waitForFinished(5000);

    const double cli = Median(cliMs), peer = Median(peerMs);
    const double off = 100.0 * (cli - peer) / peer;
    const bool within = off < 3.0;
    std::printf("%d windows at %s from the paced simulator, %d reads each, %s\n", kWindows,
                kSettings, runs, ok ? "every read complete" : "SOME READ FAILED");
    std::printf("  libmodbus RTU master median %8.2f ms\n", peer);
    std::printf("  pelmora-cli read      median %8.2f ms, %+.1f%% (target: within 3%%) %s\n", cli,
                off, within ? "MET" : "MISSED");
    return ok && within ? 0 : 1;
}

// pelmora-cli's read against libmodbus's RTU master, in the same run and from the same paced
// simulator: complete reads of a 40-window panel at 19200 baud, the five blocks each (device
// information, general settings, three point blocks), taken in turns. The simulator sends
// every byte at the line's pace, so both sides see the wire's own timing. Measured twice: the
// reads on a port both keep open (the target), and whole commands that open and close it.
//
//   pelmora-rtu-bench [--sim PATH] [--runs N]
#include "bench/bench_support.h"
#include "bench/cli_engine.h"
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
using bench::CliEngine;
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

// Without parity: a pseudo-terminal keeps none, and libmodbus gives up on a line that does not
// keep the parity it set. The simulator paces by its own settings either way.
modbus_t* NewMaster(const QString& link) {
    modbus_t* ctx = modbus_new_rtu(QFile::encodeName(link).constData(), 19200, 'N', 8, 1);
    if (ctx) {
        modbus_set_slave(ctx, 0);
        modbus_set_response_timeout(ctx, 1, 0);
    }
    return ctx;
}

// The same five blocks by libmodbus's RTU master; connecting included unless it is connected.
double LibmodbusRead(modbus_t* ctx, bool connected) {
    if (!ctx)
        return -1;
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
    bool ok = connected || modbus_connect(ctx) == 0;
    for (const auto& b : blocks)
        ok = ok && modbus_read_registers(ctx, b.first, b.count, regs) == b.count;
    if (!connected)
        modbus_close(ctx);
    const double ms = Since(t);
    if (!ok)
        std::fprintf(stderr, "libmodbus: %s\n", modbus_strerror(errno));
    return ok ? ms : -1;
}

struct Comparison {
    std::vector<double> ours, peer;
    bool ok = true;
    double Off() const { return 100.0 * (Median(ours) - Median(peer)) / Median(peer); }
    void Print(const char* what, const char* oursName) const {
        std::printf("%s\n  libmodbus RTU master median %8.2f ms\n", what, Median(peer));
        std::printf("  %-21s median %8.2f ms, %+.1f%%\n", oursName, Median(ours), Off());
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString simProgram = bench::SimulatorBesideUs();
    int runs = 9;
    if (!bench::ReadOptions(app.arguments(), {{"--sim", &simProgram}, {"--runs", nullptr, &runs}},
                            "pelmora-rtu-bench [--sim PATH] [--runs N]"))
        return 2;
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
    // Port 1 is the simulator's line, for the engine and for pelmora-cli's read alike.
    SetPortPathResolver([link](int) -> std::optional<QString> { return link; });
    // Taken in turns, so that a change in the machine's load falls on both alike.
    Comparison open, whole;
    {
        CliEngine engine(kSettings, AnswerEnd::WholeFrame);
        modbus_t* ctx = NewMaster(link);
        const bool connected = ctx && modbus_connect(ctx) == 0;
        for (int r = 0; r < runs && open.ok; ++r) {
            open.ours.push_back(engine.ReadOnOpenPort(kWindows));
            open.peer.push_back(connected ? LibmodbusRead(ctx, true) : -1);
            open.ok = open.ours.back() >= 0 && open.peer.back() >= 0;
        }
        if (ctx) {
            modbus_close(ctx);
            modbus_free(ctx);
        }
    }
    for (int r = 0; r < runs && whole.ok; ++r) {
        whole.ours.push_back(CliRead(link));
        modbus_t* ctx = NewMaster(link);
        whole.peer.push_back(LibmodbusRead(ctx, false));
        if (ctx)
            modbus_free(ctx);
        whole.ok = whole.ours.back() >= 0 && whole.peer.back() >= 0;
    }
    sim.terminate();
    sim.waitForFinished(5000);

    const bool ok = open.ok && whole.ok;
    const bool within = ok && open.Off() < 3.0;
    std::printf("%d windows at %s from the paced simulator, %d reads each, %s\n", kWindows,
                kSettings, runs, ok ? "every read complete" : "SOME READ FAILED");
    open.Print("reads on an open port:", "pelmora-cli's engine");
    std::printf("  (target: within 3%%) %s\n", within ? "MET" : "MISSED");
    whole.Print("whole commands, the port opened and closed:", "pelmora-cli read");
    return ok && within ? 0 : 1;
}

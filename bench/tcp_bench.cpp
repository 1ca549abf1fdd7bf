// A complete read and a complete write of a 40-window panel over Modbus TCP on loopback, by
// pelmora-cli's engine (answers end at their length, as the command line sets it) and by
// libmodbus's TCP client asking for the same blocks, both against libmodbus's server in this
// run. The ratio of the medians is the overhead of our link over a plain Modbus client.
//
//   pelmora-tcp-bench [--runs N]
#include "bench/bench_support.h"
#include "link/engine_link.h"
#include "link/network_port.h"
#include "link/register_map.h"
#include "link/transaction_engine.h"
#include "tests/support/tcp_peers.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <modbus.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace pelmora;
using bench::Median;

namespace {

constexpr int kWindows = 40;
constexpr int kSlave = 1;

struct Times {
    std::vector<double> read, write;
    bool ok = true;
};

double MsSince(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

void OurEngine(int port, int runs, Times& times) {
    NetworkPort link({NetworkFraming::ModbusTcp, "127.0.0.1", port});
    (void)link.SetSettings(QStringLiteral("19200,e,8,1"));
    (void)link.SetPortOpen(true);
    PreciseTimer timer;
    // pelmora-cli's policy; over a network a whole frame ends the answer under either, and the
    // port adds its allowance (kDefaultNetworkAllowance).
    TransactionEngine engine(link, timer, nullptr, AnswerEnd::WholeFrame);
    const DeviceLink hooks = EngineLink(engine);
    SettingsModel m;
    m.SlaveNo = kSlave;
    m.SettingsRead = false;
    ReadAll(m, hooks); // the connection is made outside the timing
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        m.SettingsRead = false;
        t.start();
        ReadAll(m, hooks);
        times.read.push_back(MsSince(t));
        times.ok = times.ok && m.SettingsRead && m.WindowCount == kWindows;
        t.start();
        hooks.ClearTraces();
        times.ok = WriteAll(m, hooks, false) && times.ok;
        times.write.push_back(MsSince(t));
    }
    (void)link.SetPortOpen(false);
}

void Libmodbus(int port, int runs, Times& times) {
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
    modbus_set_slave(ctx, kSlave);
    if (modbus_connect(ctx) != 0) {
        modbus_free(ctx);
        times.ok = false;
        return;
    }
    std::uint16_t regs[64] = {};
    const std::uint16_t pointFirst = kPointRegistersFirst;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        bool ok = modbus_read_registers(ctx, kDeviceInfoFirst, kDeviceInfoRegisters, regs) > 0;
        ok = modbus_read_registers(ctx, kGeneralBlockFirst, kGeneralBlockRegisters, regs) > 0 && ok;
        for (int b = 0; b < 3; ++b)
            ok = modbus_read_registers(ctx, pointFirst + b * kPointBlockRegisters,
                                       kPointBlockRegisters, regs) > 0 &&
                 ok;
        times.read.push_back(MsSince(t));
        t.start();
        ok =
            modbus_write_registers(ctx, kGeneralBlockFirst, kGeneralBlockRegisters, regs) > 0 && ok;
        for (const PointChunk& c : PointChunks(kWindows))
            ok = modbus_write_registers(ctx, PointRegister(c.first), c.count * kRegistersPerPoint,
                                        regs) > 0 &&
                 ok;
        times.write.push_back(MsSince(t));
        times.ok = times.ok && ok;
    }
    modbus_close(ctx);
    modbus_free(ctx);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int runs = 50;
    if (!bench::ReadOptions(app.arguments(), {{"--runs", nullptr, &runs}},
                            "pelmora-tcp-bench [--runs N]"))
        return 2;
    test::LibmodbusTcpPanel panel("PANEL1AX-40 1440");
    if (panel.Port() == 0) {
        std::fprintf(stderr, "pelmora-tcp-bench: the Modbus TCP server did not start\n");
        return 2;
    }
    // The server serves one connection after the other: the two clients take turns, ten runs
    // at a time, so that a machine busy with other work slows both alike.
    Times ours, theirs;
    for (int done = 0; done < runs; done += 10) {
        const int block = std::min(10, runs - done);
        OurEngine(panel.Port(), block, ours);
        Libmodbus(panel.Port(), block, theirs);
    }

    std::printf("%d windows over Modbus TCP on loopback, %d runs, %s\n", kWindows, runs,
                ours.ok && theirs.ok ? "every read and write complete"
                                     : "SOME READ OR WRITE FAILED");
    bool within = true;
    for (const auto& [name, our, their] :
         {std::tuple{"complete read", Median(ours.read), Median(theirs.read)},
          std::tuple{"complete write", Median(ours.write), Median(theirs.write)}}) {
        const double ratio = their > 0 ? our / their : 0;
        const bool met = ratio <= 1.10;
        within = within && met;
        std::printf("  %-15s ours %7.3f ms, libmodbus %7.3f ms, ratio %.2f (target: at most "
                    "1.10) %s\n",
                    name, our, their, ratio, met ? "MET" : "MISSED");
    }
    return ours.ok && theirs.ok && within ? 0 : 1;
}

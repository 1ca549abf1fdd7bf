// The engine as pelmora-cli drives it, for the benchmarks: its port set-up, the engine and the
// read procedure, with the port opened once and kept open between reads.
#pragma once

#include "link/annunciator_io.h"
#include "link/engine_link.h"
#include "link/serial_port.h"
#include "link/transaction_engine.h"

namespace pelmora::bench {

struct CliEngine {
    SerialPort port;
    PreciseTimer timer;
    TransactionEngine engine;
    DeviceLink hooks = EngineLink(engine);
    SettingsModel m;

    // AnswerEnd::WholeFrame: as pelmora-cli runs it; AnswerEnd::SilenceOnSerialLine: as the
    // window runs it on a serial port (the silence ends every answer).
    CliEngine(const char* settings, AnswerEnd policy);
    // One complete read in milliseconds, the port open before and closed after; below 0 when
    // it failed or found another window count.
    double Read(int windows);
    // The same with the port left open across reads: the exchanges alone.
    double ReadOnOpenPort(int windows);
};

} // namespace pelmora::bench

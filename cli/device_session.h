// The read and write commands of pelmora-cli: link/'s read and write of all settings, as the
// window's, over the real serial or network port and transaction engine; their outcomes in the
// command line's words, and with -v every exchange from the engine's trace.
#pragma once

#include "link/annunciator_io.h"
#include "link/rs485_mode.h"
#include "model/settings_model.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pelmora {

struct DeviceSetup {
    // The port number: the one named (COMn), else 1, which the device stands in for.
    int commPort = 1;
    bool byNumber = false; // the port was named by its number, COMn
    // The device the port opens: a device path or a network port ("rtu-tcp://HOST:PORT").
    QString path;
    QString settings; // "19200,e,8,1"
    int slave = 0;
    std::optional<Rs485Mode> rs485; // RTS around each frame; none: the port map's for COMn
    int networkAllowance = 0;       // ms added to the first wait over a network port
    int lineAllowance = 0;          // ms added to the first wait on a serial line (read, write)
    bool verbose = false;           // every frame in hexadecimal with its time, on standard error
    std::string traceName;          // put before each frame's line, where several panels are read
    bool progress = false;
};

// Where a failed exchange went, for its message: "/dev/ttyUSB0 (COM1, 19200,e,8,1, slave 3)",
// the port as named; one named by its own path or address is not named twice:
// "/dev/ttyS0 (19200,e,8,1, slave 3)".
inline std::string DeviceWhere(const DeviceSetup& setup) {
    return setup.path.toStdString() + " (" +
           (setup.byNumber ? "COM" + std::to_string(setup.commPort) + ", " : std::string()) +
           setup.settings.toStdString() + ", slave " + std::to_string(setup.slave) + ")";
}

struct DeviceOutcome {
    bool ok = false;
    std::string status;   // the procedure's own status text ("Reading OK", "Writing to ...")
    std::string error;    // why it failed, in plain words; empty on success
    LinkOutcome link;     // the procedure's outcome: which request failed and why
    bool stopped = false; // an interrupt cut the exchanges short; `error` says nothing more
};

// "&Read Settings From Annunciator": fills `m`; ok when the read was complete.
DeviceOutcome ReadPanel(SettingsModel& m, const DeviceSetup& setup);
// "&Write Settings": sends the general settings and points 1 to `WindowCount` of `m`, each
// point with its own values.
DeviceOutcome WritePanel(SettingsModel& m, const DeviceSetup& setup);

// Sends each request (without its CRC) once, in order, on one opening of the port, waiting for
// each answer only as long as a first try does. `answer` sees each request's index and response
// (empty when none came) and returns false to stop there. Not ok only when the port cannot be
// opened.
DeviceOutcome ExchangeOnce(const DeviceSetup& setup, const std::vector<Bytes>& requests,
                           const std::function<bool(std::size_t, const Bytes&)>& answer);

// One step of a conversation at its own pace: a request (without its CRC; none: only listen)
// and how long to wait after it.
struct PacedStep {
    std::optional<Bytes> request;
    int waitMs = 0;
};

// A conversation on one opening of the port that keeps every byte, also those that come after
// their step's wait, for the bus scan. `next` names each step (none: the end); each received byte
// goes to `received`, which returns true to end the wait at once; when a wait runs out, `more`
// says how much longer to wait (0: the step is over). Times are ms since the start. Not ok only
// when the port cannot be opened.
DeviceOutcome Converse(const DeviceSetup& setup,
                       const std::function<std::optional<PacedStep>(long long)>& next,
                       const std::function<bool(long long, std::uint8_t)>& received,
                       const std::function<int(long long)>& more);

} // namespace pelmora

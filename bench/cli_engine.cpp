/*
 * Times the pelmora-cli read procedure through an engine this struct owns. Read opens and closes
 * the port around a single read, while ReadOnOpenPort opens it only when closed and then leaves it
 * open.
 */
#include "bench/cli_engine.h"

#include <QElapsedTimer>

namespace pelmora::bench {

CliEngine::CliEngine(const char* settings, AnswerEnd policy)
    : engine(port, timer, nullptr, policy) {
    (void)port.SetSettings(QString::fromLatin1(settings));
}

double CliEngine::Read(int windows) {
    if (port.SetPortOpen(true))
        return -1;
    const double ms = ReadOnOpenPort(windows);
    port.SetPortOpen(false);
    return ms;
}

double CliEngine::ReadOnOpenPort(int windows) {
    if (!port.PortOpen() && port.SetPortOpen(true))
        return -1;
    // Cleared first so that success left over from an earlier read cannot count.
    m.SettingsRead = false;
    QElapsedTimer t;
    t.start();
    ReadAll(m, hooks);
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    return m.SettingsRead && m.WindowCount == windows ? ms : -1;
}

} // namespace pelmora::bench

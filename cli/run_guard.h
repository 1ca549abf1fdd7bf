// How pelmora-cli guards its run against signals and the console: a closed pipe or a file size
// limit must not cut a device exchange short, and an interrupt (Ctrl-C, a kill, a logout, a
// closed console window) ends the exchange in order rather than on the spot: the port closes,
// its lock goes, a message says why, and only then does the program end.
#pragma once

class QCoreApplication;

namespace pelmora {

// Before anything else: output signals ignored (a failed write reports itself), interrupts
// noted, standard output taking bytes as they are.
void GuardRun();

// Once the application exists: a noted interrupt ends every event loop, the link's nested
// waits included, and every later one at once.
void StopLoopsOnInterrupt(QCoreApplication& app);

// The interrupt that stopped the run (SIGINT or SIGTERM), 0 when none came.
int CaughtInterrupt();

// Ends the program as that interrupt ends one, after a line on standard error.
[[noreturn]] void EndByInterrupt(int interrupt);

} // namespace pelmora

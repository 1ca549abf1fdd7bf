// Every panel of a site read at once: the panels of one bus (a serial device or a gateway) one
// after another, the buses side by side, each on a thread of its own with its own event loop,
// port and engine. The engine waits for each answer in a nested event loop, so a thread per bus
// is what lets buses run in parallel without changing it; a bus costs one thread and one open
// port or connection, and at most `jobs` buses are read at a time.
//
// A bus thread touches its own port, timers and engine, its panels' result slots, and the
// caller's `done` under one lock; nothing global. The calling thread waits in its event loop,
// so an interrupt (the loop told to quit) reaches it: every bus is told to stop, the panel being
// read and those after it are left unread, and the threads are waited for.
#pragma once

#include "cli/device_session.h"
#include "cli/site_file.h"
#include "model/settings_model.h"

#include <functional>
#include <string>
#include <vector>

namespace pelmora {

// A panel of the site with the device it is reached through.
struct SiteDevice {
    SitePanel panel;
    DeviceSetup setup; // its path is the device as the site names it
    QString bus;       // the bus it is on: one key for every name of the same device
};

// The device of each panel: COMn through the port map, a relative path made absolute, the
// settings the site leaves out from the window's preferences. Panels share a bus when their
// devices are one: a serial device by the file it finally names (a by-id link and the device it
// leads to), a network port by an address its host resolves to and its port ("localhost" and
// 127.0.0.1 are one gateway).
std::vector<SiteDevice> SiteDevices(const std::vector<SitePanel>& panels,
                                    const std::string& defaultSettings, int networkAllowance);

struct SiteRead {
    const SiteDevice* device = nullptr;
    bool read = false; // false: stopped before or during its read; `outcome` then says nothing
    DeviceOutcome outcome;
    long long ms = 0; // the read's own time
    SettingsModel model;
};

struct SiteReads {
    std::vector<SiteRead> panels; // in the order of the devices
    bool stopped = false;         // an interrupt stopped the run
};

// Reads every panel, at most `jobs` buses at a time; `done` runs on the bus's thread after each
// read, one call at a time, and may save what was read.
SiteReads ReadSite(const std::vector<SiteDevice>& devices, int jobs,
                   const std::function<void(SiteRead&)>& done);

// How many buses the devices are on.
std::size_t BusCount(const std::vector<SiteDevice>& devices);

} // namespace pelmora

// Every panel of a site read at once: the panels of one bus (a port path or a gateway address)
// one after another, the buses side by side, each on a thread of its own with its own event
// loop, port and engine. The engine waits for each answer in a nested event loop, so a thread
// per bus is what lets buses run in parallel without changing it; a bus costs one thread and
// one open port or connection.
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
    DeviceSetup setup; // its path is the bus
};

// The device of each panel: COMn through the port map, a relative path made absolute, the
// settings the site leaves out from the window's preferences.
std::vector<SiteDevice> SiteDevices(const std::vector<SitePanel>& panels,
                                    const std::string& defaultSettings, int networkAllowance);

struct SiteRead {
    const SiteDevice* device = nullptr;
    DeviceOutcome outcome;
    long long ms = 0; // the read's own time
    SettingsModel model;
};

// Reads every panel; `done` runs on the bus's thread after each read, one call at a time, and
// may save what was read. The results come in the order of `devices`.
std::vector<SiteRead> ReadSite(const std::vector<SiteDevice>& devices,
                               const std::function<void(SiteRead&)>& done);

// Port numbers stand for `path` on the calling thread from now on.
void UseBusPath(const QString& path);

// How many buses the devices are on.
std::size_t BusCount(const std::vector<SiteDevice>& devices);

} // namespace pelmora

#include "cli/site_run.h"

#include "cli/cli_options.h"
#include "link/network_address.h"
#include "link/serial_port.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace pelmora {

namespace {

// The device of this thread's bus: every port number stands for it on that thread.
thread_local std::optional<QString> busPath;

void UseBusPaths() {
    static std::once_flag once;
    std::call_once(once, [] {
        SetPortPathResolver(
            [previous = PortPathResolver()](int commPort) -> std::optional<QString> {
                if (busPath)
                    return busPath;
                return previous ? previous(commPort) : std::nullopt;
            });
    });
}

} // namespace

void UseBusPath(const QString& path) {
    UseBusPaths();
    busPath = path;
}

std::vector<SiteDevice> SiteDevices(const std::vector<SitePanel>& panels,
                                    const std::string& defaultSettings, int networkAllowance) {
    std::vector<SiteDevice> out;
    for (const SitePanel& p : panels) {
        SiteDevice d{p, {}};
        if (const std::optional<int> n = ComPortNumber(p.port))
            d.setup.path = PortPath(*n).value_or(QString());
        else if (IsNetworkPortText(p.port))
            d.setup.path = QString::fromStdString(p.port);
        else
            d.setup.path = QFileInfo(QString::fromStdString(p.port)).absoluteFilePath();
        d.setup.commPort = 1;
        d.setup.settings =
            QString::fromStdString(p.settings.empty() ? defaultSettings : p.settings);
        d.setup.slave = p.slave;
        d.setup.rs485 = SitePanelRs485(p);
        d.setup.networkAllowance = networkAllowance;
        out.push_back(d);
    }
    return out;
}

std::size_t BusCount(const std::vector<SiteDevice>& devices) {
    std::map<QString, int> buses;
    for (const SiteDevice& d : devices)
        ++buses[d.setup.path];
    return buses.size();
}

std::vector<SiteRead> ReadSite(const std::vector<SiteDevice>& devices,
                               const std::function<void(SiteRead&)>& done) {
    UseBusPaths();
    std::vector<SiteRead> results(devices.size());
    std::map<QString, std::vector<std::size_t>> buses; // in the order of the site
    for (std::size_t i = 0; i < devices.size(); ++i) {
        results[i].device = &devices[i];
        buses[devices[i].setup.path].push_back(i);
    }
    std::mutex reported;
    std::vector<std::unique_ptr<QThread>> threads;
    for (const auto& [path, members] : buses) {
        threads.emplace_back(QThread::create([&, path = path, members = members] {
            UseBusPath(path);
            for (const std::size_t i : members) {
                SiteRead& r = results[i];
                QElapsedTimer clock;
                clock.start();
                r.outcome = ReadPanel(r.model, devices[i].setup);
                r.ms = clock.elapsed();
                const std::lock_guard<std::mutex> lock(reported);
                done(r);
            }
        }));
        threads.back()->start();
    }
    for (auto& t : threads)
        t->wait();
    return results;
}

} // namespace pelmora

#include "cli/site_run.h"

#include "cli/command_support.h"
#include "link/network_address.h"
#include "link/system_ports.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace pelmora {

namespace {

// The names one bus goes by: the serial device's key (its final file; on Windows its COM name
// in any spelling), or each address and port a network port's host resolves to.
std::vector<QString> BusNames(const QString& device) {
    const std::string text = device.toStdString();
    if (!IsNetworkPortText(text))
        return {DeviceKey(device)};
    const std::optional<NetworkAddress> address = ParseNetworkAddress(text);
    if (!address)
        return {device};
    const QString port = QStringLiteral(":%1").arg(address->Port);
    std::vector<QString> names;
    const QHostInfo host = QHostInfo::fromName(QString::fromStdString(address->Host));
    for (const QHostAddress& a : host.addresses())
        names.push_back(a.toString() + port);
    if (names.empty())
        names.push_back(QString::fromStdString(address->Host).toLower() + port);
    return names;
}

} // namespace

std::vector<SiteDevice> SiteDevices(const std::vector<SitePanel>& panels,
                                    const std::string& defaultSettings, int networkAllowance) {
    std::vector<SiteDevice> out;
    std::map<QString, QString> busOfName;
    for (const SitePanel& p : panels) {
        SiteDevice d{p, {}, {}};
        if (const std::optional<int> n = ComPortNumber(p.port)) {
            d.setup.commPort = *n;
            d.setup.byNumber = true;
        }
        d.setup.path = DevicePathOf(p.port);
        d.setup.settings =
            QString::fromStdString(p.settings.empty() ? defaultSettings : p.settings);
        d.setup.slave = p.slave;
        d.setup.rs485 = SitePanelRs485(p);
        d.setup.networkAllowance = networkAllowance;
        const std::vector<QString> names = BusNames(d.setup.path);
        for (const QString& name : names)
            if (const auto known = busOfName.find(name); known != busOfName.end()) {
                d.bus = known->second;
                break;
            }
        if (d.bus.isEmpty())
            d.bus = names.front();
        for (const QString& name : names)
            busOfName.emplace(name, d.bus);
        out.push_back(d);
    }
    return out;
}

std::size_t BusCount(const std::vector<SiteDevice>& devices) {
    std::map<QString, int> buses;
    for (const SiteDevice& d : devices)
        ++buses[d.bus];
    return buses.size();
}

SiteReads ReadSite(const std::vector<SiteDevice>& devices, int jobs,
                   const std::function<void(SiteRead&)>& done) {
    SiteReads out;
    out.panels.resize(devices.size());
    std::map<QString, std::vector<std::size_t>> members; // in the order of the site
    std::vector<QString> order;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        out.panels[i].device = &devices[i];
        if (members[devices[i].bus].empty())
            order.push_back(devices[i].bus);
        members[devices[i].bus].push_back(i);
    }

    std::atomic<bool> stop{false};
    std::mutex reported;
    const auto readBus = [&](const std::vector<std::size_t>& panels) {
        for (const std::size_t i : panels) {
            if (stop)
                return;
            SiteRead& r = out.panels[i];
            QElapsedTimer clock;
            clock.start();
            r.outcome = ReadPanel(r.model, devices[i].setup);
            r.ms = clock.elapsed();
            // A read the stop cut short says nothing of the panel.
            r.read = r.outcome.ok || !(stop || r.outcome.link.Aborted);
            if (!r.read)
                return;
            const std::lock_guard<std::mutex> lock(reported);
            done(r);
        }
    };

    // The buses in the order of the site, at most `jobs` at a time; this thread waits in its
    // event loop for each to finish.
    QEventLoop loop;
    std::vector<std::unique_ptr<QThread>> threads;
    std::size_t running = 0;
    const auto startNext = [&] {
        while (!stop && running < static_cast<std::size_t>(std::max(1, jobs)) &&
               threads.size() < order.size()) {
            const std::vector<std::size_t>& panels = members[order[threads.size()]];
            threads.emplace_back(QThread::create([&readBus, &panels] { readBus(panels); }));
            QObject::connect(
                threads.back().get(), &QThread::finished, &loop,
                [&] {
                    --running;
                    loop.exit(0);
                },
                Qt::QueuedConnection);
            ++running;
            threads.back()->start();
        }
    };
    startNext();
    while (running > 0) {
        // -1: told to quit, by an interrupt; every later wait of this thread ends at once too.
        if (loop.exec() < 0) {
            stop = true;
            out.stopped = true;
            for (const auto& t : threads)
                t->exit(-1); // ends the bus's nested waits, and every later one at once
            for (const auto& t : threads)
                t->wait();
            break;
        }
        startNext();
    }
    return out;
}

} // namespace pelmora

#include "cli/ports_command.h"

#include "cli/command_support.h"
#include "cli/port_doctor.h"
#include "link/serial_port.h"
#include "link/system_ports.h"
#include "storage/preferences.h"
#include "storage/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <iostream>

namespace pelmora {

namespace {

// What the map keeps for a typed path: a network port as typed, a device path made absolute
// (never resolved: a stable by-id name must stay one), a bare name as the serial port reads
// it, under /dev. Windows device names (COM12, \\.\COM12) are kept as typed.
std::string MapTarget(const std::string& typed) {
#ifdef Q_OS_WIN
    return typed;
#else
    if (typed.find("://") != std::string::npos)
        return typed;
    const QString path = QFile::decodeName(QByteArray::fromStdString(typed));
    if (!path.contains(QLatin1Char('/')))
        return "/dev/" + typed;
    return QFile::encodeName(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).toStdString();
#endif
}

// --map and --unmap: one write of the store, then each port read back, so a store that cannot
// be written does not pass for a changed map.
int EditPortMap(const CliOptions& o) {
    std::vector<std::pair<int, std::string>> changes;
    for (const auto& [n, typed] : o.portMap) {
        const std::string path = typed.empty() ? typed : MapTarget(typed);
        if (const std::string problem = PortMappingProblem(path); !problem.empty())
            return Fail(kExitUsage, "--map COM" + std::to_string(n) + "=" + typed + ": " + problem);
        changes.emplace_back(n, path);
    }
    WritePortMappings(changes);
    for (const auto& [n, path] : changes) {
        const std::optional<std::string> expected =
            path.empty() ? std::nullopt : std::optional<std::string>(path);
        if (ReadPortMapping(n) != expected) {
            const std::string store = RegistryFilePath();
            return Fail(kExitBadFile, "cannot store the port map" +
                                          (store.empty() ? std::string() : " in " + store));
        }
        const std::string device = DefaultPortPath(n).value_or(QString()).toStdString();
        Status(o, "COM" + std::to_string(n) + " stands for " +
                      (path.empty() ? device + " (its default device)" : path));
    }
    return kExitOk;
}

} // namespace

int Ports(const CliOptions& o) {
    UsePortMap();
    if (!o.portMap.empty())
        return EditPortMap(o);
    const std::vector<SystemPort> system = ListSystemPorts();
    std::vector<PortReport> numbered;
    for (int n = 1; n <= 8; ++n)
        numbered.push_back(ExaminePort(n, system));
    std::vector<PortReport> reported;
    for (const SystemPort& device : system) {
        PortReport r = ExamineDevice(device);
        for (const PortReport& p : numbered)
            if (FindSystemPort(p.path, {device}) != nullptr)
                r.mapped << QStringLiteral("COM%1").arg(p.commPort);
        reported.push_back(r);
    }
    std::cout << FormatPortReports(numbered).toStdString() << "\n"
              << FormatSystemPortReports(reported).toStdString();
    return kExitOk;
}

} // namespace pelmora

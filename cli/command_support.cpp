#include "cli/command_support.h"

#include "link/line_settings.h"
#include "link/mapped_port.h"
#include "link/network_address.h"
#include "link/serial_port.h"
#include "storage/preferences.h"
#include "storage/whole_file.h"

#include <QFileInfo>

#include <unistd.h>

#include <iostream>

namespace pelmora {

void UsePortMap() {
    SetPortPathResolver([](int commPort) -> std::optional<QString> {
        if (std::optional<std::string> path = ReadPortMapping(commPort))
            return QString::fromStdString(*path);
        return std::nullopt;
    });
    SetRs485Resolver([](int commPort) { return ReadPortRs485(commPort); });
}

int Fail(int status, const std::string& message) {
    std::cerr << kProgram << ": " << message << "\n";
    return status;
}

void Status(const CliOptions& o, const std::string& line) {
    if (!o.quiet)
        std::cerr << line << "\n";
}

LoadedFile LoadFile(const std::string& path) {
    const FileRead read = ReadFileStart(path, kMaxSettingsFileBytes);
    if (!read.ok)
        return {Fail(kExitBadFile, "cannot read " + path + ": " + read.error), {}};
    const SettingsFileLoad load = LoadSettingsText(read.text);
    if (load.outcome != SettingsFileOutcome::Loaded)
        return {Fail(kExitBadFile,
                     path + ": " + load.message + (load.detail.empty() ? "" : ": " + load.detail)),
                {}};
    // The file loads as it is; what the window's editor has no entry for is only reported.
    for (const std::string& warning : load.warnings)
        std::cerr << kProgram << ": " << path << ": warning: " << warning << "\n";
    return {kExitOk, load.values};
}

bool SaveFile(const std::string& path, const std::string& text) {
    if (path == kStandardStream) {
        // Flushed here, so that a full or closed output fails the command before any success
        // is reported; the reason is given once, at the end of the run.
        std::cout << text;
        return static_cast<bool>(std::cout.flush());
    }
    const std::string error = SaveFileAtomically(path, text);
    if (!error.empty()) {
        Fail(kExitBadFile, "cannot write " + path + ": " + error);
        return false;
    }
    return true;
}

bool ResolveDevice(const CliOptions& o, DeviceSetup& setup) {
    SettingsModel preferences;
    LoadPreferences(preferences);
    UsePortMap();
    if (o.port.empty()) {
        setup.commPort = preferences.CommPortNo;
    } else if (std::optional<int> n = ComPortNumber(o.port)) {
        setup.commPort = *n;
    } else {
        // A device path or a network port stands in for port 1 for the length of this run.
        // The serial port would look for a relative name under /dev.
        const QString path = IsNetworkPortText(o.port)
                                 ? QString::fromStdString(o.port)
                                 : QFileInfo(QString::fromStdString(o.port)).absoluteFilePath();
        SetPortPathResolver([path](int) -> std::optional<QString> { return path; });
        setup.commPort = 1;
    }
    setup.path = PortPath(setup.commPort).value_or(QString());
    setup.settings =
        QString::fromStdString(o.settings.empty() ? preferences.CommSettings : o.settings);
    if (const auto line = ParseLineSettings(setup.settings.toStdString());
        !line || !PortSupports(*line)) {
        Fail(kExitUsage, "--settings needs baud rate, parity, data bits and stop bits, such as "
                         "19200,e,8,1, not \"" +
                             setup.settings.toStdString() + "\"");
        return false;
    }
    setup.slave = o.slave.value_or(preferences.SlaveNo);
    // A device named on the command line is no port of the port map.
    setup.rs485 = o.rs485;
    if (!setup.rs485 && !o.port.empty() && !ComPortNumber(o.port))
        setup.rs485 = Rs485Mode::Off;
    setup.networkAllowance = o.timeout.value_or(kDefaultNetworkAllowance);
    setup.verbose = o.verbose;
    setup.progress = !o.quiet && ::isatty(STDERR_FILENO) != 0;
    return true;
}

} // namespace pelmora

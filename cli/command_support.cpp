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
#include <mutex>

namespace pelmora {

void UsePortMap() {
    // Set once, at the start of the run: the buses' threads only read it.
    static std::once_flag once;
    std::call_once(once, [] {
        SetPortPathResolver([](int commPort) -> std::optional<QString> {
            if (std::optional<std::string> path = ReadPortMapping(commPort))
                return QString::fromStdString(*path);
            return std::nullopt;
        });
        SetRs485Resolver([](int commPort) { return ReadPortRs485(commPort); });
    });
}

QString DevicePathOf(const std::string& port) {
    if (const std::optional<int> n = ComPortNumber(port))
        return PortPath(*n).value_or(QString());
    if (IsNetworkPortText(port))
        return QString::fromStdString(port);
    // The serial port would look for a relative name under /dev.
    return QFileInfo(QString::fromStdString(port)).absoluteFilePath();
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
    const FileRead read = ReadWholeFile(path, kMaxSettingsFileBytes);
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

namespace {

// Why saving `text` at `path` failed, or empty when it was saved.
std::string Save(const std::string& path, const std::string& text,
                 const std::vector<std::string>& inputs, LinkUnderName link) {
    for (const std::string& input : inputs)
        if (SaveWouldReplace(path, input, link))
            return "it is the same file as " + input +
                   ", which this command reads; it was left as it was";
    return SaveFileAtomically(path, text, link);
}

} // namespace

bool SaveFile(const std::string& path, const std::string& text,
              const std::vector<std::string>& inputs) {
    if (path == kStandardStream) {
        // Flushed here, so that a full or closed output fails the command before any success
        // is reported; the reason is given once, at the end of the run.
        std::cout << text;
        return static_cast<bool>(std::cout.flush());
    }
    if (const std::string error = Save(path, text, inputs, LinkUnderName::Follow); !error.empty()) {
        Fail(kExitBadFile, "cannot write " + path + ": " + error);
        return false;
    }
    return true;
}

std::string SaveFolderFile(const std::string& path, const std::string& text,
                           const std::string& input) {
    return Save(path, text, {input}, LinkUnderName::Replace);
}

bool ResolveDevice(const CliOptions& o, DeviceSetup& setup) {
    SettingsModel preferences;
    LoadPreferences(preferences);
    UsePortMap();
    if (o.port.empty() || ComPortNumber(o.port)) {
        setup.commPort = o.port.empty() ? preferences.CommPortNo : *ComPortNumber(o.port);
        setup.byNumber = true;
        setup.path = PortPath(setup.commPort).value_or(QString());
    } else {
        setup.path = DevicePathOf(o.port);
    }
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
    // On a serial line --timeout lets a panel that answers late be reached.
    setup.lineAllowance = o.timeout.value_or(0);
    setup.verbose = o.verbose;
    setup.progress = !o.quiet && ::isatty(STDERR_FILENO) != 0;
    return true;
}

} // namespace pelmora

// What the commands of pelmora-cli share: their error and status lines, settings files in and
// out, and the device a device command talks to.
#pragma once

#include "cli/cli_options.h"
#include "cli/device_session.h"
#include "storage/settings_file.h"

#include <string>
#include <vector>

namespace pelmora {

inline constexpr const char* kProgram = "pelmora-cli";

// One line "pelmora-cli: MESSAGE" on standard error; returns the status.
int Fail(int status, const std::string& message);

// Status lines go to standard error, so standard output holds only data; --quiet drops them.
void Status(const CliOptions& o, const std::string& line);

struct LoadedFile {
    int status = kExitOk;
    SettingsFileValues values;
};

// Reads and checks a settings file as the window's load does; one error line when it fails.
// A named pipe or a device is refused unopened, never waited on or read without end.
LoadedFile LoadFile(const std::string& path);

// "-" is standard output; any other name is replaced only once the new text is completely on
// disk, and a device or named pipe of that name is refused, never replaced, as is a file the
// user may not write or the file of any of `inputs` (by another name or a link too). False,
// with the message given, when it fails.
bool SaveFile(const std::string& path, const std::string& text,
              const std::vector<std::string>& inputs = {});

// A file of the command's own folder (backup's DIR/NAME.dat): a symbolic link of that name is
// replaced, never followed out of the folder; otherwise as SaveFile, `input` the site file.
// Empty on success, else why it failed.
std::string SaveFolderFile(const std::string& path, const std::string& text,
                           const std::string& input);

// Port numbers stand for the devices the window's port map names.
void UsePortMap();

// The device a port of the command line or a site file names: COMn through the port map, a
// network port as written, a device path made absolute.
QString DevicePathOf(const std::string& port);

// The port, line settings and address: from the command line, else the window's preferences,
// with port numbers standing for the devices of the window's port map. False, with the message
// given, when the settings cannot be used.
bool ResolveDevice(const CliOptions& o, DeviceSetup& setup);

} // namespace pelmora

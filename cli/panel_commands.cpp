/*
 * Carries settings between one panel and a settings file. Read resolves the device and reads the
 * panel into a SettingsModel. It refuses a window count a file cannot hold, then saves the
 * formatted values. Write loads a file and hands it to WriteMany when a site or slave list is
 * given. Otherwise it fills a model, writes it to one panel and, with --verify, reads the panel
 * back into a second model to compare. A stopped exchange returns kExitDevice, and other failures
 * go through Fail with the outcome's error.
 */
#include "cli/panel_commands.h"

#include "cli/command_support.h"
#include "cli/device_session.h"
#include "cli/site_commands.h"
#include "link/slave_address.h"
#include "report/settings_report.h"

#include <iostream>

namespace pelmora {

int Read(const CliOptions& o) {
    DeviceSetup setup;
    if (!ResolveDevice(o, setup))
        return kExitUsage;
    SettingsModel m;
    const DeviceOutcome read = ReadPanel(m, setup);
    if (read.stopped)
        return kExitDevice; // the interrupt's own line and status follow
    if (!read.ok)
        return Fail(kExitDevice, read.error);
    // A file holds the entries of 64 points; a panel that reports more cannot be carried back.
    if (const std::string problem = UnsavableWindowCount(m.WindowCount); !problem.empty())
        return Fail(kExitDevice, problem);
    // The file carries every point as read; the set-all box of a window is not involved.
    if (!SaveFile(o.output, FormatSettingsFile(TakeSettingsFileValues(m, false))))
        return kExitBadFile;
    Status(o, read.status);
    return kExitOk;
}

int Write(const CliOptions& o) {
    const LoadedFile file = LoadFile(o.input);
    if (file.status != kExitOk)
        return file.status;
    // With a site file or slave list, the file's values go straight to WriteMany, and no single
    // device is resolved here.
    if (!o.site.empty() || !o.slaves.empty())
        return WriteMany(o, file.values);
    DeviceSetup setup;
    if (!ResolveDevice(o, setup))
        return kExitUsage;
    if (setup.slave == kBroadcastAddress)
        std::cerr << kProgram << ": " << kBroadcastWriteWarning << "\n";
    SettingsModel m;
    PutSettingsFileValues(file.values, m);
    if (o.verbose && m.WindowCount == 0)
        std::cerr << "The file has no alarm windows: only the general settings are written\n";
    const DeviceOutcome write = WritePanel(m, setup);
    // A stop during the write gets its own message, unlike a stopped read, because the panel may
    // now hold a mix of old and new settings.
    if (write.stopped)
        return Fail(kExitDevice, "stopped during the write: the panel may hold part of the file; "
                                 "write again or restore from a backup");
    if (!write.ok)
        return Fail(kExitDevice, write.error);
    Status(o, write.status);
    if (!o.verify)
        return kExitOk;

    SettingsModel panel;
    const DeviceOutcome read = ReadPanel(panel, setup);
    if (read.stopped)
        return kExitDevice;
    if (!read.ok)
        return Fail(kExitDevice, "verify: " + read.error);
    // The panel is compared with the values taken back out of the model just written, so it is
    // checked against what PutSettingsFileValues made of the file.
    const SettingsFileValues written = TakeSettingsFileValues(m, false);
    const std::vector<SettingDifference> differences = WrittenDifferences(written, panel);
    // A different window count is only noted; whether verify fails rests on the differences list
    // alone.
    if (panel.WindowCount != written.WindowCount)
        std::cerr << kProgram << ": note: the panel has " << panel.WindowCount
                  << " alarm windows, the file " << written.WindowCount << "\n";
    if (!differences.empty()) {
        std::cout << FormatDifferences(differences);
        // With 3 differences the message reads "differs from the file in 3 settings (file ->
        // panel)"; exactly 1 gives "setting".
        return Fail(kExitDevice, "verify: the panel differs from the file in " +
                                     std::to_string(differences.size()) +
                                     (differences.size() == 1 ? " setting" : " settings") +
                                     " (file -> panel)");
    }
    Status(o, "Verified: the panel holds the file's settings");
    return kExitOk;
}

} // namespace pelmora

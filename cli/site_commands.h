// pelmora-cli's commands over many panels: backup and drift of a whole site, and one settings
// file written to a row of panels.
#pragma once

#include "cli/cli_options.h"
#include "model/settings_model.h"
#include "report/settings_report.h"

#include <vector>

namespace pelmora {

// backup SITE -o DIR: every panel read and saved as DIR/NAME.dat, with DIR/summary.json.
int Backup(const CliOptions& o);
// drift SITE --against DIR: the settings of each panel that differ from its saved file.
int Drift(const CliOptions& o);
// write -i FILE with --slaves or a site: each panel in turn, one result line each.
int WriteMany(const CliOptions& o, const SettingsFileValues& file);

// What a panel holds that differs from what was written to it: the general settings and the
// written points (file -> panel).
std::vector<SettingDifference> WrittenDifferences(const SettingsFileValues& written,
                                                  const SettingsModel& panel);

} // namespace pelmora

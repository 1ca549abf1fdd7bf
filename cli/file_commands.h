// pelmora-cli's commands on settings files alone, no panel involved: show and diff.
#pragma once

#include "cli/cli_options.h"

namespace pelmora {

// show FILE: every setting with its meaning, as text, CSV, HTML, JSON or the printable record.
int Show(const CliOptions& o);
// diff A B: the settings that differ between two files (A -> B); status 1 when they differ.
int Diff(const CliOptions& o);

} // namespace pelmora

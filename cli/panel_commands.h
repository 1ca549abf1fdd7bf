// pelmora-cli's commands on one panel: read its settings into a file, write a file to it.
#pragma once

#include "cli/cli_options.h"

namespace pelmora {

// read -o FILE: the panel's settings saved as a settings file.
int Read(const CliOptions& o);
// write -i FILE: a settings file written to the panel, and with --verify read back and
// compared; with --slaves or a site file, to many panels in turn.
int Write(const CliOptions& o);

} // namespace pelmora

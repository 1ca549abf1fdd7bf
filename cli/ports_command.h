// pelmora-cli ports: COM1 to COM8 and every serial port of the system, and with --map or
// --unmap, the window's port map changed instead.
#pragma once

#include "cli/cli_options.h"

namespace pelmora {

int Ports(const CliOptions& o);

} // namespace pelmora

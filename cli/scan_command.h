// pelmora-cli scan: every address of a bus asked once for its device information, or one
// address tried at each line setting of the window's communication settings dialog (--sweep).
#pragma once

#include "cli/cli_options.h"

namespace pelmora {

int Scan(const CliOptions& o);

} // namespace pelmora

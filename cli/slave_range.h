// The address lists of pelmora-cli's many-panel commands: "1-247", "3,17", "1-20,100".
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pelmora {

// "0-247", "17", "1-20,100": addresses 0 to 255 in the order given, each once; empty when the
// text is not such a list.
std::optional<std::vector<int>> ParseSlaveRange(const std::string& text);

// Why `--slaves` cannot be used by a command to many panels: not such a list, or an address
// in it that no many-panel command asks (the broadcast address, the reserved ones). Empty when
// it can. Nothing is sent when it is not.
std::string SlaveRangeProblem(const std::string& text);

// The list when no --slaves is given: every address a panel on a shared line takes.
std::string DefaultSlaveRange();

} // namespace pelmora

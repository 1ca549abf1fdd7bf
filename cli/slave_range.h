// The address lists of pelmora-cli's many-panel commands: "1-247", "3,17", "1-20,100".
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pelmora {

// "0-247", "17", "1-20,100": addresses 0 to 255 in the order given, each once; empty when the
// text is not such a list.
std::optional<std::vector<int>> ParseSlaveRange(const std::string& text);

} // namespace pelmora

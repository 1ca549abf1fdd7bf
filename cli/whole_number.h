// A whole decimal number as a user types it on the command line or in a site file.
#pragma once

#include <optional>
#include <string>

namespace pelmora {

// The number `text` is, digits with an optional minus sign and nothing else; empty for
// anything else, a number too large for an int included.
std::optional<int> WholeNumber(const std::string& text);

} // namespace pelmora

// Why a read or a write failed, in plain words: the reason the window's status line gives and
// pelmora-cli prints.
#pragma once

#include "link/annunciator_io.h"

#include <string>

namespace pelmora {

// Why the request ran out of tries, and which request it was ("the panel did not answer to read
// register 0x1000"); for a port that could not be opened, that. Empty for success.
std::string FailureWords(const LinkOutcome& out);

} // namespace pelmora

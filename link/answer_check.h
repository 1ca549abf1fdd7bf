// Whether a response answers the request it followed, and if not, why: the one home of the
// reasons a try fails, for the procedures and the command line's trace alike.
#pragma once

#include "link/verdict.h"
#include "model/settings_model.h"

#include <cstddef>
#include <string>

namespace pelmora {

// The largest RTU frame; a longer response is noise or several answers run together.
inline constexpr std::size_t kMaxResponseLength = 256;

// The length of a whole answer to `request` (sent without its CRC): a read's header, data and
// CRC, a write's echo. 0 when the function gives no length to expect.
std::size_t ExpectedAnswerLength(const Bytes& request);

// Accepted when `rx` answers `request` (sent without its CRC) as a panel that took it would:
// for a read, its address, function 3, twice the quantity as byte count and the length that
// follows from it; for a write, the echo of address, function 16, first register and quantity.
// Otherwise why not: no answer, an exception with its code, ... A request to the broadcast
// address (a panel alone on its line, see slave_address.h) takes an answer under any address,
// since the panel answers it under its own.
Verdict CheckAnswer(const Bytes& request, const Bytes& rx);

// The same in words: empty when accepted, otherwise the reason, such as "no answer" or
// "exception 04".
std::string AnswerProblem(const Bytes& request, const Bytes& rx);

} // namespace pelmora

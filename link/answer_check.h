// Whether a response answers the request it followed, and if not, why: the one home of the
// reasons a try fails, for the procedures and the command line's trace alike.
#pragma once

#include "model/settings_model.h"

#include <cstddef>
#include <string>

namespace pelmora {

// The largest RTU frame; a longer response is noise or several answers run together.
inline constexpr std::size_t kMaxResponseLength = 256;

// The reasons a caller may tell apart; the others are for people.
inline constexpr const char* kWrongCrc = "wrong CRC";
inline constexpr const char* kExceptionPrefix = "exception ";

// The length of a whole answer to `request` (sent without its CRC): a read's header, data and
// CRC, a write's echo. 0 when the function gives no length to expect.
std::size_t ExpectedAnswerLength(const Bytes& request);

// Empty when `rx` answers `request` (sent without its CRC) as a panel that took it would:
// for a read, its address, function 3, twice the quantity as byte count and the length that
// follows from it; for a write, the echo of address, function 16, first register and quantity.
// Otherwise the reason, such as "no answer" or "exception 04". A request to the broadcast
// address (a panel alone on its line, see slave_address.h) takes an answer under any address,
// since the panel answers it under its own.
std::string AnswerProblem(const Bytes& request, const Bytes& rx);

} // namespace pelmora

// The RS-485 direction mode of a serial line: whether the program switches the adapter's
// driver with RTS around each frame it sends, and the time a frame takes on the wire, which
// that switching must not cut short. Plain C++, no Qt.
#pragma once

#include "link/line_settings.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pelmora {

enum class Rs485Mode {
    Off,     // the adapter switches by itself; RTS is left as it is
    RtsHigh, // RTS high while sending, low otherwise
    RtsLow,  // RTS low while sending, high otherwise
};

// "off", "rts-high", "rts-low": the words of the command line, the site file and the
// preferences.
const char* Rs485ModeWord(Rs485Mode mode);
// The mode of one of those words (exactly, lower case); empty for anything else.
std::optional<Rs485Mode> ParseRs485Mode(std::string_view word);
// The words as a list for messages: "off, rts-high or rts-low".
inline constexpr const char* kRs485ModeWords = "off, rts-high or rts-low";

// The level RTS has while a frame goes out, and the level it has otherwise.
inline bool Rs485SendLevel(Rs485Mode mode) {
    return mode == Rs485Mode::RtsHigh;
}

// Bits on the wire for one character, in half bits (1.5 stop bits make 3): the start bit, the
// data bits, a parity bit unless the parity is none, the stop bits.
int HalfBitsPerCharacter(const LineSettings& line);

// The time `bytes` characters take on the wire at the line's baud rate, in microseconds,
// rounded up; 0 without a baud rate.
std::int64_t WireTimeUs(const LineSettings& line, std::size_t bytes);

} // namespace pelmora

/*
 * Maps direction modes to and from their words, and reckons a frame's wire time in half bits so
 * that 1.5 stop bits stay exact.
 */
#include "link/rs485_mode.h"

namespace pelmora {

const char* Rs485ModeWord(Rs485Mode mode) {
    switch (mode) {
    case Rs485Mode::RtsHigh:
        return "rts-high";
    case Rs485Mode::RtsLow:
        return "rts-low";
    case Rs485Mode::Off:
        break;
    }
    return "off";
}

std::optional<Rs485Mode> ParseRs485Mode(std::string_view word) {
    for (const Rs485Mode mode : {Rs485Mode::Off, Rs485Mode::RtsHigh, Rs485Mode::RtsLow})
        if (word == Rs485ModeWord(mode))
            return mode;
    return std::nullopt;
}

int HalfBitsPerCharacter(const LineSettings& line) {
    const int parity = line.Parity == 'n' ? 0 : 1;
    // 1.5 stop bits give 3, and 2 stop bits give 4.
    const int stop = static_cast<int>(line.StopBits * 2 + 0.5);
    // With 8 data bits, even parity and 1 stop bit this is 2*(1+8+1)+2 = 22 half bits.
    return 2 * (1 + line.DataBits + parity) + stop;
}

std::int64_t WireTimeUs(const LineSettings& line, std::size_t bytes) {
    if (line.Baud <= 0)
        return 0;
    const std::int64_t halfBits =
        static_cast<std::int64_t>(bytes) * HalfBitsPerCharacter(line) * 1000000;
    const std::int64_t perSecond = 2 * static_cast<std::int64_t>(line.Baud);
    // Rounded up: 8 bytes of 20 half bits at 9600 baud give 160000000/19200 = 8333.3, so 8334 µs.
    return (halfBits + perSecond - 1) / perSecond;
}

} // namespace pelmora

#include "link/modbus_crc.h"

#include <array>

namespace pelmora {

namespace {

// The CRC's remainder for each value of a byte, worked out from the polynomial (0xA001, the
// reflected 0x8005) at compile time: one lookup a byte instead of eight shifts.
constexpr std::array<std::uint16_t, 256> CrcTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned value = 0; value < 256; ++value) {
        auto crc = static_cast<std::uint16_t>(value);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                                 : static_cast<std::uint16_t>(crc >> 1);
        table[value] = crc;
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kCrcTable = CrcTable();

} // namespace

std::uint16_t ModbusCrcValue(const std::uint8_t* data, std::size_t size) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < size; ++i)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ data[i]) & 0xFF]);
    return crc;
}

Bytes ModbusCrc(const Bytes& data) {
    const std::uint16_t crc = ModbusCrcValue(data.data(), data.size());
    return {static_cast<std::uint8_t>(crc & 0xFF), static_cast<std::uint8_t>(crc >> 8)};
}

Bytes WithCrc(Bytes frame) {
    const std::uint16_t crc = ModbusCrcValue(frame.data(), frame.size());
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    return frame;
}

bool FrameCheck(const Bytes& frame) {
    if (frame.size() < 2)
        return false;
    const std::size_t body = frame.size() - 2;
    const std::uint16_t crc = ModbusCrcValue(frame.data(), body);
    return frame[body] == (crc & 0xFF) && frame[body + 1] == (crc >> 8);
}

} // namespace pelmora

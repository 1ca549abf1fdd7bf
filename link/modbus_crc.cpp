#include "link/modbus_crc.h"

#include <array>

namespace pelmora {

namespace {

using CrcTables = std::array<std::array<std::uint16_t, 256>, 4>;

// The CRC's remainder for each value of a byte (table 0), and for the same byte followed by one,
// two and three zero bytes (tables 1 to 3), worked out from the polynomial (0xA001, the
// reflected 0x8005) at compile time: four bytes take four lookups instead of 32 shifts.
constexpr CrcTables MakeCrcTables() {
    CrcTables t{};
    for (unsigned value = 0; value < 256; ++value) {
        auto crc = static_cast<std::uint16_t>(value);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                                 : static_cast<std::uint16_t>(crc >> 1);
        t[0][value] = crc;
    }
    for (std::size_t k = 1; k < t.size(); ++k) {
        for (unsigned value = 0; value < 256; ++value) {
            const std::uint16_t before = t[k - 1][value];
            t[k][value] = static_cast<std::uint16_t>((before >> 8) ^ t[0][before & 0xFF]);
        }
    }
    return t;
}

constexpr CrcTables kCrc = MakeCrcTables();

} // namespace

std::uint16_t ModbusCrcValue(const std::uint8_t* data, std::size_t size) {
    std::uint16_t crc = 0xFFFF;
    std::size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        // The register holds two bytes: the first two of the four meet it, the other two enter
        // as they are.
        const auto x = static_cast<std::uint16_t>(crc ^ (data[i] | (data[i + 1] << 8)));
        crc = static_cast<std::uint16_t>(kCrc[3][x & 0xFF] ^ kCrc[2][x >> 8] ^
                                         kCrc[1][data[i + 2]] ^ kCrc[0][data[i + 3]]);
    }
    for (; i < size; ++i)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ kCrc[0][(crc ^ data[i]) & 0xFF]);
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

Bytes WithCrc(const std::uint8_t* data, std::size_t size) {
    Bytes frame;
    frame.reserve(size + 2);
    frame.assign(data, data + size);
    const std::uint16_t crc = ModbusCrcValue(data, size);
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

#include "link/modbus_crc.h"

namespace pelmora {

std::uint16_t ModbusCrcValue(const std::uint8_t* data, std::size_t size) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            const bool lsb = crc & 1;
            crc >>= 1;
            if (lsb)
                crc ^= 0xA001;
        }
    }
    return crc;
}

Bytes ModbusCrc(const Bytes& data) {
    const std::uint16_t crc = ModbusCrcValue(data.data(), data.size());
    return {static_cast<std::uint8_t>(crc & 0xFF), static_cast<std::uint8_t>(crc >> 8)};
}

Bytes WithCrc(Bytes frame) {
    const Bytes crc = ModbusCrc(frame);
    frame.insert(frame.end(), crc.begin(), crc.end());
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

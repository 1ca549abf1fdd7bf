// CRC-16/MODBUS over byte strings, and the check of a received frame.
#pragma once

#include "model/settings_model.h"

namespace pelmora {

// The check of the whole input as it travels on the line: low byte first.
Bytes ModbusCrc(const Bytes& data);
// The frame followed by its check, as it goes on the line.
Bytes WithCrc(Bytes frame);
// The same for the `size` bytes at `data`, in one allocation.
Bytes WithCrc(const std::uint8_t* data, std::size_t size);
std::uint16_t ModbusCrcValue(const std::uint8_t* data, std::size_t size);

// True when the frame is at least 2 bytes long and ends with the check of the bytes before.
// Not a length check: it judges whatever buffer it is handed.
bool FrameCheck(const Bytes& frame);

} // namespace pelmora

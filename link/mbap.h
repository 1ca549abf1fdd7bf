// Modbus TCP framing: the MBAP header (transaction id, protocol 0, length) and the unit id
// before the PDU, where an RTU frame has the address before the PDU and a CRC after it.
// Plain C++, no Qt.
#pragma once

#include "model/settings_model.h"

#include <cstddef>
#include <cstdint>

namespace pelmora {

inline constexpr std::size_t kMbapHeaderLength = 7; // transaction, protocol, length, unit

// The big-endian word at `at`.
std::uint16_t MbapWord(const Bytes& bytes, std::size_t at);

// The Modbus TCP frame of an RTU frame without its CRC (address, then PDU).
Bytes MbapFrame(std::uint16_t transactionId, const Bytes& addressAndPdu);
// The same for the `size` bytes at `addressAndPdu`, appended to `out`.
void AppendMbapFrame(Bytes& out, std::uint16_t transactionId, const std::uint8_t* addressAndPdu,
                     std::size_t size);

// The whole length of the Modbus TCP frame at the start of `bytes`: 0 while its length field
// has not arrived, -1 when that field cannot be a frame's (below 2 or above 254: the unit id
// and the largest PDU).
long MbapFrameLength(const Bytes& bytes);

} // namespace pelmora

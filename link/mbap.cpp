/*
 * Builds and measures Modbus TCP frames: AppendMbapFrame writes the transaction id, protocol 0 and
 * the length as big-endian words, then the address and PDU; MbapFrameLength reads that length word
 * back to tell how long an incoming frame is.
 */
#include "link/mbap.h"

namespace pelmora {

namespace {
constexpr std::size_t kMaxMbapLength = 254;
} // namespace

std::uint16_t MbapWord(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

Bytes MbapFrame(std::uint16_t transactionId, const Bytes& addressAndPdu) {
    Bytes out;
    AppendMbapFrame(out, transactionId, addressAndPdu.data(), addressAndPdu.size());
    return out;
}

void AppendMbapFrame(Bytes& out, std::uint16_t transactionId, const std::uint8_t* addressAndPdu,
                     std::size_t size) {
    const std::size_t length = size;
    // The address byte counts as the unit id inside the payload, so six header bytes plus `size`
    // are reserved.
    out.reserve(out.size() + kMbapHeaderLength - 1 + length);
    for (const std::uint16_t word :
         {transactionId, std::uint16_t{0}, static_cast<std::uint16_t>(length)}) {
        out.push_back(static_cast<std::uint8_t>(word >> 8));
        out.push_back(static_cast<std::uint8_t>(word & 0xFF));
    }
    out.insert(out.end(), addressAndPdu, addressAndPdu + size);
}

long MbapFrameLength(const Bytes& bytes) {
    if (bytes.size() < kMbapHeaderLength - 1)
        return 0;
    const std::size_t length = MbapWord(bytes, 4);
    if (length < 2 || length > kMaxMbapLength)
        return -1;
    // A length word of 6 (unit id plus a five-byte PDU) gives a whole frame of 12 bytes.
    return static_cast<long>(kMbapHeaderLength - 1 + length);
}

} // namespace pelmora

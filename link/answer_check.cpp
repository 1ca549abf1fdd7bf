/*
 * Judges a slave's response against the request it answers, in a fixed order: nothing, too long,
 * bad CRC, too short, another slave, an exception, another function, then the shape of a read or
 * write answer. AnswerProblem gives the verdict's words, empty when accepted.
 */
#include "link/answer_check.h"

#include "link/modbus_crc.h"
#include "link/register_map.h"
#include "link/slave_address.h"

namespace pelmora {

namespace {

constexpr std::uint8_t kExceptionBit = 0x80;
constexpr std::size_t kReadHeaderAndCrc = 5; // address, function, byte count, CRC

bool SameBytes(const Bytes& a, const Bytes& b, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

} // namespace

std::size_t ExpectedAnswerLength(const Bytes& request) {
    if (request.size() < 6)
        return 0;
    if (request[1] == kReadHoldingRegisters)
        return kReadHeaderAndCrc + 2 * static_cast<std::size_t>(request[4] << 8 | request[5]);
    if (request[1] == kWriteMultipleRegisters)
        return kWriteEchoLength;
    return 0;
}

Verdict CheckAnswer(const Bytes& request, const Bytes& rx) {
    if (rx.empty())
        return VerdictOf(VerdictKind::NoAnswer);
    if (rx.size() > kMaxResponseLength)
        return VerdictOf(VerdictKind::TooLong);
    if (!FrameCheck(rx))
        return VerdictOf(VerdictKind::WrongCrc);
    if (rx.size() < 4 || request.size() < 6)
        return VerdictOf(VerdictKind::OtherRequest);
    // A broadcast request accepts whatever address answers.
    if (request[0] != kBroadcastAddress && rx[0] != request[0])
        return VerdictOf(VerdictKind::OtherSlave, rx[0]);
    // An exception sets the high bit of the function byte, 0x83 for function 3, and carries its
    // code in byte 2.
    if (rx[1] == (request[1] | kExceptionBit))
        return VerdictOf(VerdictKind::Exception, rx[2]);
    if (rx[1] != request[1])
        return VerdictOf(VerdictKind::OtherRequest);
    if (request[1] == kReadHoldingRegisters) {
        const std::size_t quantity = static_cast<std::size_t>(request[4] << 8 | request[5]);
        // The byte count must be twice the quantity and the frame exactly the expected length.
        if (rx[2] != 2 * quantity || rx.size() != ExpectedAnswerLength(request))
            return VerdictOf(VerdictKind::OtherRequest);
        return VerdictOf(VerdictKind::Accepted);
    }
    // A write is echoed: address, function, first register and quantity.
    if (rx.size() != kWriteEchoLength || !SameBytes(rx, request, 2, 6))
        return VerdictOf(VerdictKind::OtherRequest);
    return VerdictOf(VerdictKind::Accepted);
}

std::string AnswerProblem(const Bytes& request, const Bytes& rx) {
    const Verdict verdict = CheckAnswer(request, rx);
    return verdict.Is(VerdictKind::Accepted) ? std::string() : VerdictWords(verdict);
}

} // namespace pelmora

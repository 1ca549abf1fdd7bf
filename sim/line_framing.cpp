#include "sim/line_framing.h"

#include "link/mbap.h"
#include "link/modbus_crc.h"

namespace pelmora::sim {

namespace {

// The length of the MBAP frame at the start of `rx`: 0 while its header is incomplete, -1 when
// it is no Modbus TCP frame at all.
long MbapLength(const Bytes& rx) {
    if (rx.size() < 6)
        return 0;
    if (MbapWord(rx, 2) != 0)
        return -1;
    return MbapFrameLength(rx);
}

// An RTU answer back under the request's header.
Bytes MbapOfRtu(const Bytes& request, Bytes answer) {
    if (answer.size() < 3 || !FrameCheck(answer)) {
        // What a gateway makes of an answer it cannot use.
        constexpr std::uint8_t kGatewayTargetFailed = 0x0B;
        answer = {request[6], static_cast<std::uint8_t>(request[7] | 0x80), kGatewayTargetFailed};
    } else {
        answer.resize(answer.size() - 2);
    }
    return MbapFrame(MbapWord(request, 0), answer);
}

} // namespace

RequestCut CutRequest(Framing framing, const Bytes& received, bool silent) {
    if (framing == Framing::Mbap) {
        const long framed = MbapLength(received);
        if (framed < 0)
            return {0, true};
        if (framed == 0 || received.size() < static_cast<std::size_t>(framed))
            return {};
        return {static_cast<std::size_t>(framed), false};
    }
    const std::size_t expected = ExpectedRequestLength(received);
    if (expected != 0 && received.size() >= expected &&
        FrameCheck(
            Bytes(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(expected))))
        return {expected, false};
    if (silent)
        return {received.size(), false};
    return {};
}

Bytes PanelFrame(Framing framing, const Bytes& request) {
    if (framing == Framing::Rtu)
        return request;
    // The unit id and the PDU, with the check a serial line would carry.
    return WithCrc(Bytes(request.begin() + 6, request.end()));
}

void FrameReply(Framing framing, const Bytes& request, bool echo, Reply& reply) {
    if (framing == Framing::Rtu)
        return;
    reply.answer = echo ? request : MbapOfRtu(request, reply.answer);
    if (reply.splitAt != 0)
        reply.splitAt = reply.answer.size() / 2;
}

} // namespace pelmora::sim

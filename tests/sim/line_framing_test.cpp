// Where a request ends on the simulator's line, and how the panel's reply goes back, in RTU
// and over Modbus TCP.
#include "sim/line_framing.h"

#include "link/mbap.h"
#include "link/modbus_crc.h"

#include <gtest/gtest.h>

namespace pelmora::sim {
namespace {

const Bytes kRead = WithCrc({0x01, 0x03, 0x00, 0x00, 0x00, 0x08}); // 8 bytes
// The same six request bytes under a Modbus TCP header with transaction id 0x1234 and no CRC; the
// "mbap whole" case cuts 12 bytes from it, so the header takes six of them.
const Bytes kMbapRead = MbapFrame(0x1234, {0x01, 0x03, 0x00, 0x00, 0x00, 0x08});

// Puts two frames back to back, so that a cut has to stop after the first request and leave the
// second for later.
Bytes Joined(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Fills in only the answer and its split point; every other field of the Reply keeps its default.
Reply ReplyOf(Bytes answer, std::size_t splitAt = 0) {
    Reply reply;
    reply.answer = std::move(answer);
    reply.splitAt = splitAt;
    return reply;
}

// Flips every bit of the last byte, which is a CRC byte in a WithCrc frame, so the check fails
// while the length stays the same.
Bytes Damaged(Bytes frame) {
    frame.back() ^= 0xFF;
    return frame;
}

TEST(LineFraming, CutsTheFirstRequest) {
    // `silent` means the line has gone quiet after the bytes received so far. A `length` of 0
    // means "wait for more". `notModbusTcp` marks a header that cannot start a Modbus TCP request.
    const struct {
        const char* name;
        Framing framing;
        Bytes received;
        bool silent;
        std::size_t length;
        bool notModbusTcp;
    } cases[] = {
        {"rtu whole", Framing::Rtu, kRead, false, 8, false},
        {"rtu two at once", Framing::Rtu, Joined(kRead, kRead), false, 8, false},
        {"rtu half", Framing::Rtu, Bytes(kRead.begin(), kRead.begin() + 4), false, 0, false},
        {"rtu half, then silence", Framing::Rtu, Bytes(kRead.begin(), kRead.begin() + 4), true, 4,
         false},
        {"rtu bad check waits", Framing::Rtu, Damaged(kRead), false, 0, false},
        {"rtu bad check, then silence", Framing::Rtu, Damaged(kRead), true, 8, false},
        {"mbap whole", Framing::Mbap, kMbapRead, false, 12, false},
        {"mbap two at once", Framing::Mbap, Joined(kMbapRead, kMbapRead), false, 12, false},
        {"mbap short header", Framing::Mbap, Bytes(kMbapRead.begin(), kMbapRead.begin() + 5), true,
         0, false},
        {"mbap half", Framing::Mbap, Bytes(kMbapRead.begin(), kMbapRead.begin() + 9), true, 0,
         false},
        {"mbap other protocol",
         Framing::Mbap,
         {0x00, 0x01, 0x00, 0x01, 0x00, 0x06},
         false,
         0,
         true},
        {"mbap length beyond a frame",
         Framing::Mbap,
         {0x00, 0x01, 0x00, 0x00, 0x00, 0x01},
         false,
         0,
         true},
    };
    // The RTU rows show the rule: a short or badly checked frame is held back (length 0) until
    // silence, and then the bytes received so far are cut as they stand (4 or 8).
    for (const auto& c : cases) {
        const RequestCut cut = CutRequest(c.framing, c.received, c.silent);
        EXPECT_EQ(cut.length, c.length) << c.name;
        EXPECT_EQ(cut.notModbusTcp, c.notModbusTcp) << c.name;
    }
}

TEST(LineFraming, ThePanelTakesRtuBehindTheGateway) {
    EXPECT_EQ(PanelFrame(Framing::Rtu, kRead), kRead);
    // Behind the gateway the panel still gets RTU: the MBAP header is removed and a CRC is added,
    // which gives back exactly kRead.
    EXPECT_EQ(PanelFrame(Framing::Mbap, kMbapRead), kRead);
}

// On RTU the reply passes through unchanged. Under MBAP it goes back with the request's
// transaction id 0x1234, and its CRC is removed. A damaged answer becomes an exception reply 0x83
// with code 0x0B. An echo returns the request itself. A split at 3 in the RTU answer is expected
// at 5 in the framed one.
TEST(LineFraming, RepliesGoBackUnderTheRequestsHeader) {
    const Bytes answer = WithCrc({0x01, 0x03, 0x02, 0x00, 0x2A});
    const struct {
        const char* name;
        Reply reply;
        bool echo;
        Bytes framed;
        std::size_t splitAt;
    } cases[] = {
        {"answer", ReplyOf(answer), false, MbapFrame(0x1234, {0x01, 0x03, 0x02, 0x00, 0x2A}), 0},
        {"damaged answer", ReplyOf(Damaged(answer)), false, MbapFrame(0x1234, {0x01, 0x83, 0x0B}),
         0},
        {"echo", ReplyOf(answer), true, kMbapRead, 0},
        {"split", ReplyOf(answer, 3), false, MbapFrame(0x1234, {0x01, 0x03, 0x02, 0x00, 0x2A}), 5},
    };
    for (const auto& c : cases) {
        // Each case works on its own copy of the reply, so the RTU pass cannot change what the
        // MBAP pass starts from.
        Reply rtu = c.reply;
        FrameReply(Framing::Rtu, kMbapRead, c.echo, rtu);
        EXPECT_EQ(rtu.answer, c.reply.answer) << c.name;
        Reply mbap = c.reply;
        FrameReply(Framing::Mbap, kMbapRead, c.echo, mbap);
        EXPECT_EQ(mbap.answer, c.framed) << c.name;
        EXPECT_EQ(mbap.splitAt, c.splitAt) << c.name;
    }
}

} // namespace
} // namespace pelmora::sim

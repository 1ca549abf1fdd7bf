/*
 * Checks the Modbus CRC. ModbusCrc returns the two check bytes low byte first, as they go on the
 * wire, and WithCrc appends them to a body. FrameCheck judges a whole received frame, check bytes
 * included. ModbusCrcValue gives the 16-bit value, compared here against a bit-by-bit reference.
 */
#include "link/modbus_crc.h"

#include <gtest/gtest.h>

#include <string>

using pelmora::Bytes;
using pelmora::WithCrc;

namespace {

Bytes Ascii(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

} // namespace

TEST(ModbusCrc, KnownVectors) {
    // "123456789" is the usual CRC-16/MODBUS check string; its value 0x4B37 goes out low byte
    // first as 37 4B.
    EXPECT_EQ(pelmora::ModbusCrc(Ascii("123456789")), (Bytes{0x37, 0x4B}));
    EXPECT_EQ(pelmora::ModbusCrc({0x01, 0x03, 0x00, 0x00, 0x00, 0x08}), (Bytes{0x44, 0x0C}));
    EXPECT_EQ(pelmora::ModbusCrc({0x00, 0x03, 0x11, 0x00, 0x00, 0x05}), (Bytes{0x81, 0x24}));
    EXPECT_EQ(pelmora::ModbusCrc({0x00, 0x03, 0x00, 0x00, 0x00, 0x08}), (Bytes{0x45, 0xDD}));
    // With no data the starting value 0xFFFF comes back unchanged.
    EXPECT_EQ(pelmora::ModbusCrc({}), (Bytes{0xFF, 0xFF}));
    EXPECT_EQ(WithCrc({0x01, 0x03, 0x00, 0x00, 0x00, 0x08}),
              (Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x08, 0x44, 0x0C}));
}

TEST(FrameCheck, Cases) {
    struct Case {
        Bytes frame;
        bool ok;
    };
    const Case cases[] = {
        {{}, false},
        {{0xFF}, false},
        {{0xFF, 0xFF}, true}, // empty body
        {{0xFF, 0xFE}, false},
        {{0x00, 0x00}, false},
        {{0x01, 0x03, 0x00, 0x00, 0x00, 0x08, 0x44, 0x0C}, true},
        {{0x00, 0x01, 0x03, 0x00, 0x00, 0x00, 0x08, 0x44, 0x0C}, false}, // stray byte in front
        {{0x01, 0x03, 0x00, 0x00, 0x00, 0x08, 0x44, 0x0C, 0x00}, true},  // not a length check
        {{0x01, 0x03, 0x00, 0x00, 0x00, 0x08, 0x0C, 0x44}, false},       // check bytes swapped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.frame));
        EXPECT_EQ(pelmora::FrameCheck(c.frame), c.ok);
    }
}

// A 16-bit CRC catches every single-bit error, so all 8 × 19 flips of this frame must fail.
TEST(FrameCheck, AnySingleBitFlipIsCaught) {
    const Bytes frame = WithCrc({0x00, 0x10, 0x11, 0x00, 0x00, 0x05, 0x0A, 0x00, 0x82, 0x03, 0x00,
                                 0x00, 0x00, 0x1E, 0x1E, 0x1E, 0x00});
    ASSERT_TRUE(pelmora::FrameCheck(frame));
    for (std::size_t i = 0; i < frame.size(); ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            Bytes damaged = frame;
            damaged[i] ^= static_cast<std::uint8_t>(1 << bit);
            EXPECT_FALSE(pelmora::FrameCheck(damaged)) << "byte " << i << " bit " << bit;
        }
    }
}

// The table-driven check, four bytes a step, against the shift-by-shift definition: every length
// from none to past the largest frame, so that each tail of one to three bytes is taken too.
TEST(ModbusCrc, AgreesWithTheBitwiseDefinition) {
    const auto bitwise = [](const Bytes& data) {
        // Reflected form: start at 0xFFFF, xor in each byte, then shift right eight times, xoring
        // 0xA001 whenever a one bit drops out.
        std::uint16_t crc = 0xFFFF;
        for (const std::uint8_t byte : data) {
            crc ^= byte;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                                     : static_cast<std::uint16_t>(crc >> 1);
        }
        return crc;
    };
    Bytes data;
    // A fixed seed gives the same data on every run; bits 16 to 23 of each step become the next
    // byte.
    std::uint32_t seed = 12345;
    for (std::size_t length = 0; length <= 300; ++length) {
        // Compared before the push, so the lengths run from 0 to 300.
        EXPECT_EQ(pelmora::ModbusCrcValue(data.data(), data.size()), bitwise(data))
            << "length " << length;
        seed = seed * 1103515245u + 12345u;
        data.push_back(static_cast<std::uint8_t>(seed >> 16));
    }
}

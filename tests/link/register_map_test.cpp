/*
 * Checks how settings map onto Modbus frames and back. BuildReadRequest and BuildWriteRequest
 * return the body without its CRC, which the tests add with WithCrc. The decoders take a whole
 * response, header and CRC included, and read each value from a fixed offset, so a short response
 * leaves the later fields alone. Device info starts at register 0, points at 0x1000 with two
 * registers each, and the general block at 0x1100.
 */
#include "link/register_map.h"

#include "link/modbus_crc.h"

#include <gtest/gtest.h>

#include <string>

using namespace pelmora;

namespace {

Bytes Ascii(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// A read response as the device sends it: address, function, byte count, data, CRC.
Bytes ReadResponse(const Bytes& data) {
    Bytes frame{0x00, kReadHoldingRegisters, static_cast<std::uint8_t>(data.size())};
    frame.insert(frame.end(), data.begin(), data.end());
    return WithCrc(frame);
}

SettingsModel WithSlave(int slave) {
    SettingsModel m;
    m.SlaveNo = static_cast<std::int16_t>(slave);
    return m;
}

} // namespace

// Each read is six bytes: slave, function 3, then first register and quantity, both high byte
// first; point blocks step by 0x20 registers, sixteen points of two registers each.
TEST(RegisterMap, ReadRequestsOnTheWire) {
    struct Case {
        int slave;
        std::uint16_t first;
        std::uint8_t quantity;
        Bytes frame;
    };
    const Case cases[] = {
        {0,
         kDeviceInfoFirst,
         kDeviceInfoRegisters,
         {0x00, 0x03, 0x00, 0x00, 0x00, 0x08, 0x45, 0xDD}},
        {1,
         kDeviceInfoFirst,
         kDeviceInfoRegisters,
         {0x01, 0x03, 0x00, 0x00, 0x00, 0x08, 0x44, 0x0C}},
        {0,
         kGeneralBlockFirst,
         kGeneralBlockRegisters,
         {0x00, 0x03, 0x11, 0x00, 0x00, 0x05, 0x81, 0x24}},
        {0,
         PointRegister(0),
         kPointBlockRegisters,
         {0x00, 0x03, 0x10, 0x00, 0x00, 0x20, 0x41, 0x03}},
        {0,
         PointRegister(16),
         kPointBlockRegisters,
         {0x00, 0x03, 0x10, 0x20, 0x00, 0x20, 0x40, 0xC9}},
        {0,
         PointRegister(32),
         kPointBlockRegisters,
         {0x00, 0x03, 0x10, 0x40, 0x00, 0x20, 0x40, 0xD7}},
        {0,
         PointRegister(48),
         kPointBlockRegisters,
         {0x00, 0x03, 0x10, 0x60, 0x00, 0x20, 0x41, 0x1D}},
        {255,
         PointRegister(48),
         kPointBlockRegisters,
         {0xFF, 0x03, 0x10, 0x60, 0x00, 0x20, 0x55, 0x12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.frame));
        const Bytes request = BuildReadRequest(WithSlave(c.slave), c.first, c.quantity);
        EXPECT_EQ(request.size(), 6u);
        EXPECT_EQ(WithCrc(request), c.frame);
    }
}

TEST(RegisterMap, GeneralBlockWrite) {
    SettingsModel m = WithSlave(0);
    m.GeneralFlags = 0x82;
    m.AuxFunction = {1, 2, 3};
    m.AlarmSilenceDelay = 30;
    m.RingbackSilenceDelay = 255;
    m.AcknowledgeDelay = 0;
    // The five registers hold the flags in the low byte of the first, the three aux functions in
    // the next three bytes, the alarm and ringback delays together, then the acknowledge delay in
    // the high byte of the last.
    const Bytes request = BuildWriteRequest(m, kGeneralBlockFirst, EncodeGeneralBlock(m));
    const Bytes expected{0x00, 0x10, 0x11, 0x00, 0x00, 0x05, 0x0A, 0x00, 0x82,
                         0x01, 0x02, 0x03, 0x00, 0x1E, 0xFF, 0x00, 0x00};
    EXPECT_EQ(request, expected);
    // 17 body bytes plus two check bytes.
    EXPECT_EQ(WithCrc(request).size(), 19u);
}

TEST(RegisterMap, PointWrites) {
    struct Case {
        int firstPoint;
        int count;
        std::uint8_t registerHigh, registerLow;
    };
    // Point p starts at register 0x1000 + 2p: point 15 at 0x101E, point 45 at 0x105A, point 63 at
    // 0x107E.
    const Case cases[] = {
        {0, 1, 0x10, 0x00},   {15, 1, 0x10, 0x1E}, {0, 15, 0x10, 0x00},
        {45, 15, 0x10, 0x5A}, {60, 4, 0x10, 0x78}, {63, 1, 0x10, 0x7E},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstPoint);
        Bytes data;
        for (int i = 0; i < c.count; ++i) {
            const Bytes point = EncodePoint(static_cast<std::int16_t>(0x20 + i), 0x05, 0xC8);
            data.insert(data.end(), point.begin(), point.end());
        }
        const Bytes request = BuildWriteRequest(WithSlave(7), PointRegister(c.firstPoint), data);
        // Seven header bytes and two check bytes, then four per point: 15 points give 69.
        ASSERT_EQ(WithCrc(request).size(), static_cast<std::size_t>(9 + 4 * c.count));
        const Bytes head{0x07,
                         0x10,
                         c.registerHigh,
                         c.registerLow,
                         0x00,
                         static_cast<std::uint8_t>(2 * c.count),
                         static_cast<std::uint8_t>(4 * c.count)};
        EXPECT_EQ(Bytes(request.begin(), request.begin() + 7), head);
        // The first point's four bytes: config, aux outputs, then the delay 0xC8 as a 16-bit value
        // high byte first.
        EXPECT_EQ(Bytes(request.begin() + 7, request.begin() + 11),
                  (Bytes{0x20, 0x05, 0x00, 0xC8}));
    }
    EXPECT_EQ(PointRegister(63) + 1, 0x1000 + 127);
    EXPECT_EQ(PointRegister(48), 0x1060);
}

TEST(RegisterMap, DeviceInfoExample) {
    SettingsModel m;
    // Part A is the first six characters and part B the next six, then two firmware and two
    // window-count characters; the description puts B before A, and code 14 prints as 1.4.
    DecodeDeviceInfo(m, ReadResponse(Ascii("ABCDEFGHIJKL1416")));
    EXPECT_EQ(m.WindowCount, 16);
    EXPECT_EQ(m.FirmwareCode, 14);
    EXPECT_EQ(m.DeviceInfoText, "Hardware Description: GHIJKL ABCDEF\r"
                                "Firmare Version: 1.4\r"
                                "Number of Windows : 16");
}

TEST(RegisterMap, DeviceInfoNumbers) {
    struct Case {
        std::string digits; // firmware then window count, four characters
        int firmwareCode;
        int windowCount;
        std::string text; // last two lines, or empty when the text is left alone
    };
    const Case cases[] = {
        {"14 8", 14, 8, "Firmare Version: 1.4\rNumber of Windows : 8"},
        {"148 ", 14, 8, "Firmare Version: 1.4\rNumber of Windows : 8"},
        {"1408", 14, 8, "Firmare Version: 1.4\rNumber of Windows : 8"},
        {"14AB", 14, 0, "Firmare Version: 1.4\rNumber of Windows : 0"},
        {"0916", 9, 16, "Firmare Version: 0.9\rNumber of Windows : 16"},
        {"2016", 20, 16, "Firmare Version: 2.0\rNumber of Windows : 16"},
        {" 916", 9, 16, "Firmare Version: 0.9\rNumber of Windows : 16"},
        {"-516", -5, 16, "Firmare Version: -0.5\rNumber of Windows : 16"},
        {"4x16", 4, 16, ""}, // lenient reading takes the 4, the strict one refuses it
        {"1 16", 1, 16, "Firmare Version: 0.1\rNumber of Windows : 16"},
        {"  16", 0, 16, ""},
        {"AB16", 0, 16, ""},
        {"+ 12", 0, 12, ""},
    };
    // The text is rewritten only when the two firmware characters read strictly as a number, as "1
    // " and " 9" do but "4x", "  ", "AB" and "+ " do not; the window characters are read
    // leniently, so "AB" there still rewrites it with 0. Code 9 prints as 0.9 and -5 as -0.5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.digits);
        SettingsModel m;
        // Seeded so that a case leaving the text alone shows it.
        m.DeviceInfoText = "before";
        DecodeDeviceInfo(m, ReadResponse(Ascii("ABCDEFGHIJKL" + c.digits)));
        EXPECT_EQ(m.FirmwareCode, c.firmwareCode);
        EXPECT_EQ(m.WindowCount, c.windowCount);
        if (c.text.empty())
            EXPECT_EQ(m.DeviceInfoText, "before");
        else
            EXPECT_EQ(m.DeviceInfoText, "Hardware Description: GHIJKL ABCDEF\r" + c.text);
    }
}

TEST(RegisterMap, LenientNumber) {
    struct Case {
        std::string chars;
        int value;
    };
    // Blanks are skipped anywhere, one sign may come before the first digit, and reading stops at
    // any other character: "12x4" gives 12, "3-" gives 3, while "--3" and "-" give 0.
    const Case cases[] = {
        {"", 0},    {"08", 8}, {" 8", 8},   {"8 ", 8},  {"1 2", 12}, {"AB", 0},
        {"-3", -3}, {"+7", 7}, {"- 3", -3}, {"3-", 3},  {"--3", 0},  {"12x4", 12},
        {"\t9", 9}, {"-", 0},  {"00", 0},   {"99", 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chars);
        EXPECT_EQ(LenientNumber(Ascii(c.chars)), c.value);
    }
}

TEST(RegisterMap, DeviceInfoShortResponses) {
    SettingsModel m;
    m.WindowCount = 12;
    m.FirmwareCode = 14;
    m.DeviceInfoText = "before";
    // An exception response: correct CRC, five bytes.
    DecodeDeviceInfo(m, WithCrc({0x00, 0x83, 0x02}));
    // The numbers are reset to 0 when their characters are missing, while the text is kept.
    EXPECT_EQ(m.WindowCount, 0);
    EXPECT_EQ(m.FirmwareCode, 0);
    EXPECT_EQ(m.DeviceInfoText, "before");

    // Cut inside the window count: one digit and nothing of the CRC.
    Bytes cut = ReadResponse(Ascii("ABCDEFGHIJKL1416"));
    // 18 bytes are the three-byte header and fifteen data bytes, leaving "1" as the whole window
    // count.
    cut.resize(18);
    DecodeDeviceInfo(m, cut);
    EXPECT_EQ(m.WindowCount, 1);
    EXPECT_EQ(m.FirmwareCode, 14);
    EXPECT_EQ(m.DeviceInfoText, "Hardware Description: GHIJKL ABCDEF\r"
                                "Firmare Version: 1.4\r"
                                "Number of Windows : 1");

    // Cut inside part B: the text pieces come out shorter, the numbers see nothing.
    cut.resize(11);
    // Eleven bytes hold all of part A and two characters of part B; with no firmware characters
    // the text is left alone.
    m.DeviceInfoText = "before";
    DecodeDeviceInfo(m, cut);
    EXPECT_EQ(m.WindowCount, 0);
    EXPECT_EQ(m.FirmwareCode, 0);
    EXPECT_EQ(m.DeviceInfoText, "before");
}

TEST(RegisterMap, DeviceInfoKeepsZeroBytesAndHighBytes) {
    SettingsModel m;
    Bytes data = Ascii("AxCDEFGHIJKx1416");
    data[1] = 0x00;
    data[11] = 0xE9;
    DecodeDeviceInfo(m, ReadResponse(data));
    // The length is given because the literal holds a zero byte that would otherwise end the
    // string; 36 covers the description line up to its \r.
    const std::string firstLine("Hardware Description: GHIJK\xE9 A\0CDEF\r", 36);
    EXPECT_EQ(m.DeviceInfoText.substr(0, firstLine.size()), firstLine);
}

TEST(RegisterMap, GeneralBlockDecode) {
    SettingsModel m;
    // Byte 4 (the high half of the first register) is not 0 and is ignored.
    const Bytes full = ReadResponse({0x55, 0x82, 0x01, 0x02, 0x03, 0x66, 0x1E, 0x3C, 0xFF, 0x77});
    DecodeGeneralBlock(m, full);
    EXPECT_EQ(m.GeneralFlags, 0x82);
    EXPECT_EQ(m.AuxFunction, (std::array<std::int16_t, 3>{1, 2, 3}));
    EXPECT_EQ(m.AlarmSilenceDelay, 0x1E);
    EXPECT_EQ(m.RingbackSilenceDelay, 0x3C);
    EXPECT_EQ(m.AcknowledgeDelay, 255);

    // Short: a position inside the response takes whatever stands there, the rest stays.
    SettingsModel shortDecoded = m;
    DecodeGeneralBlock(shortDecoded, WithCrc({0x00, 0x83, 0x02}));
    SettingsModel expected = m;
    // The exception frame is five bytes, so the flags take byte 4, the high check byte, and
    // nothing else changes.
    expected.GeneralFlags = WithCrc({0x00, 0x83, 0x02})[4];
    EXPECT_EQ(shortDecoded, expected);

    SettingsModel cut = m;
    // Ten bytes reach the alarm delay at byte 9 but not the ringback delay, which keeps 0x3C.
    DecodeGeneralBlock(cut, Bytes{0, 3, 10, 9, 1, 2, 3, 4, 0, 7});
    EXPECT_EQ(cut.AlarmSilenceDelay, 7);
    EXPECT_EQ(cut.RingbackSilenceDelay, 0x3C);
    EXPECT_EQ(cut.GeneralFlags, 1);
}

TEST(RegisterMap, PointBlockDecode) {
    Bytes data;
    for (int l = 0; l < 16; ++l) {
        // The 0x99 in each point's third byte never shows: the delay is read from the fourth byte
        // alone.
        const Bytes point{static_cast<std::uint8_t>(0x80 + l), static_cast<std::uint8_t>(l % 8),
                          0x99, static_cast<std::uint8_t>(2 * l + 1)};
        data.insert(data.end(), point.begin(), point.end());
    }
    const Bytes full = ReadResponse(data);
    ASSERT_EQ(full.size(), kPointBlockResponseLength);
    // first is the point the block starts at; points outside the block keep their default 0.
    for (int first : {0, 16, 32, 48}) {
        SCOPED_TRACE(first);
        SettingsModel m;
        DecodePointBlock(m, full, first);
        for (int p = 0; p < kPointCount; ++p) {
            const bool inBlock = p >= first && p < first + 16;
            const int l = p - first;
            EXPECT_EQ(m.PointConfig[p], inBlock ? 0x80 + l : 0);
            EXPECT_EQ(m.PointAuxOutputs[p], inBlock ? l % 8 : 0);
            EXPECT_EQ(m.PointInputDelay[p], inBlock ? 2 * l + 1 : 0);
        }
    }

    // Cut after the second byte of point 2: point 2 keeps its delay, later points keep all.
    SettingsModel m;
    m.PointInputDelay.fill(50);
    m.PointConfig.fill(50);
    // Thirteen bytes: the header, points 16 and 17 whole, then the config and aux bytes of point
    // 18.
    DecodePointBlock(m, Bytes(full.begin(), full.begin() + 13), 16);
    EXPECT_EQ(m.PointConfig[18], 0x82);
    EXPECT_EQ(m.PointAuxOutputs[18], 2);
    EXPECT_EQ(m.PointInputDelay[18], 50);
    EXPECT_EQ(m.PointInputDelay[17], 3);
    EXPECT_EQ(m.PointConfig[19], 50);
}

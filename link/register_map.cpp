/*
 * Builds Modbus read and write requests for the panel's holding registers, lays settings out as
 * register data, and decodes answers into a SettingsModel. Decoders address answer bytes by
 * position counted from 1, so data byte i of a block sits at position i + 4, and a field stays
 * unchanged when the answer is too short to reach it.
 */
#include "link/register_map.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <string>

namespace pelmora {

namespace {

std::uint8_t Low(int v) {
    return static_cast<std::uint8_t>(v & 0xFF);
}

std::uint8_t High(int v) {
    return static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

bool IsBlank(std::uint8_t c) {
    return c == ' ' || c == '\t';
}

bool IsDigit(std::uint8_t c) {
    return c >= '0' && c <= '9';
}

// Frame bytes counted from 1, as the register tables count them; [from, to] clipped to the
// response so that a short response yields a shorter piece.
Bytes Piece(const Bytes& response, std::size_t from, std::size_t to) {
    // A start past the end gives an empty piece; Piece(r, 4, 9) on a 7-byte answer gives bytes 4
    // to 7.
    if (from > response.size())
        return {};
    const std::size_t end = std::min(to, response.size());
    return Bytes(response.begin() + static_cast<std::ptrdiff_t>(from - 1),
                 response.begin() + static_cast<std::ptrdiff_t>(end));
}

// Stores frame byte `position` into the field when the response reaches that far.
void TakeByte(const Bytes& response, std::size_t position, std::int16_t& field) {
    if (position >= 1 && position <= response.size())
        field = response[position - 1];
}

// The firmware digits as a whole number, or nothing when they are not one: blanks around it are
// allowed, then an optional sign and at least one digit, nothing else.
std::optional<int> StrictNumber(const Bytes& chars) {
    std::size_t i = 0;
    const std::size_t n = chars.size();
    while (i < n && IsBlank(chars[i]))
        ++i;
    bool negative = false;
    if (i < n && (chars[i] == '+' || chars[i] == '-')) {
        negative = chars[i] == '-';
        ++i;
    }
    const std::size_t digitsFrom = i;
    long value = 0;
    while (i < n && IsDigit(chars[i])) {
        // Once the value reaches INT_MAX / 10, further digits are still consumed but no longer
        // added, so the result fits an int.
        if (value < INT_MAX / 10)
            value = value * 10 + (chars[i] - '0');
        ++i;
    }
    if (i == digitsFrom)
        return std::nullopt;
    while (i < n && IsBlank(chars[i]))
        ++i;
    // Anything but trailing blanks after the digits rejects the text: " 12 " gives 12, while "1a"
    // and "" give nothing.
    if (i != n)
        return std::nullopt;
    return static_cast<int>(negative ? -value : value);
}

// A number of tenths written with exactly one digit after the decimal point.
std::string TenthsText(int tenths) {
    // Worked in long so that negating keeps every int; 23 gives "2.3" and -5 gives "-0.5".
    const long magnitude = tenths < 0 ? -static_cast<long>(tenths) : tenths;
    std::string text = tenths < 0 ? "-" : "";
    text += std::to_string(magnitude / 10) + "." + std::to_string(magnitude % 10);
    return text;
}

std::int16_t ToField(int v) {
    return static_cast<std::int16_t>(v);
}

} // namespace

Bytes BuildReadRequest(const SettingsModel& m, std::uint16_t first, std::uint8_t quantity) {
    // The quantity's high byte is always 0, so one read asks for at most 255 registers; no CRC is
    // added here.
    return {Low(m.SlaveNo), kReadHoldingRegisters, High(first), Low(first), 0x00, quantity};
}

Bytes BuildWriteRequest(const SettingsModel& m, std::uint16_t first, const Bytes& data) {
    const int count = static_cast<int>(data.size());
    Bytes request;
    request.reserve(7 + data.size());
    // The register count is half the data's byte count: 8 data bytes give 4 registers and a byte
    // count of 8.
    request = {Low(m.SlaveNo), kWriteMultipleRegisters, High(first), Low(first),
               0x00,           Low(count / 2),          Low(count)};
    request.insert(request.end(), data.begin(), data.end());
    return request;
}

Bytes EncodeGeneralBlock(const SettingsModel& m) {
    // Ten bytes, five registers; the fields sit at data bytes 1 to 4 and 6 to 8, which
    // DecodeGeneralBlock reads back at positions 5 to 8 and 10 to 12.
    return {0,
            Low(m.GeneralFlags),
            Low(m.AuxFunction[0]),
            Low(m.AuxFunction[1]),
            Low(m.AuxFunction[2]),
            0,
            Low(m.AlarmSilenceDelay),
            Low(m.RingbackSilenceDelay),
            Low(m.AcknowledgeDelay),
            0};
}

Bytes EncodePoint(std::int16_t config, std::int16_t auxOutputs, std::int16_t inputDelay) {
    return {Low(config), Low(auxOutputs), 0, Low(inputDelay)};
}

void AppendPoint(Bytes& out, std::int16_t config, std::int16_t auxOutputs,
                 std::int16_t inputDelay) {
    // The same four-byte layout as EncodePoint, appended without a temporary vector; byte 2 is
    // always zero.
    const std::uint8_t point[] = {Low(config), Low(auxOutputs), 0, Low(inputDelay)};
    out.insert(out.end(), std::begin(point), std::end(point));
}

void DecodeDeviceInfo(SettingsModel& m, const Bytes& response) {
    const Bytes partA = Piece(response, 4, 9);
    const Bytes partB = Piece(response, 10, 15);
    const Bytes firmware = Piece(response, 16, 17);
    const Bytes windows = Piece(response, 18, 19);

    // Window count and firmware code are set whatever the digits hold, but the description is
    // rebuilt only when the firmware bytes are strictly a number; otherwise DeviceInfoText keeps
    // its earlier value.
    m.WindowCount = ToField(LenientNumber(windows));
    m.FirmwareCode = ToField(LenientNumber(firmware));

    const std::optional<int> version = StrictNumber(firmware);
    if (!version)
        return;
    std::string text = "Hardware Description: ";
    text.append(partB.begin(), partB.end());
    text += " ";
    text.append(partA.begin(), partA.end());
    text += '\r';
    text += "Firmare Version: " + TenthsText(*version);
    text += '\r';
    text += "Number of Windows : " + std::to_string(m.WindowCount);
    m.DeviceInfoText = text;
}

void DecodeGeneralBlock(SettingsModel& m, const Bytes& response) {
    TakeByte(response, 5, m.GeneralFlags);
    TakeByte(response, 6, m.AuxFunction[0]);
    TakeByte(response, 7, m.AuxFunction[1]);
    TakeByte(response, 8, m.AuxFunction[2]);
    TakeByte(response, 10, m.AlarmSilenceDelay);
    TakeByte(response, 11, m.RingbackSilenceDelay);
    TakeByte(response, 12, m.AcknowledgeDelay);
}

void DecodePointBlock(SettingsModel& m, const Bytes& response, int firstPoint) {
    for (int l = 0; l < kPointsPerRead; ++l) {
        const int p = firstPoint + l;
        // Points outside the model's range are skipped, so a block that runs past the last point
        // fills only those that exist; point l's bytes start at position 4 * l + 4.
        if (p < 0 || p >= kPointCount)
            continue;
        const std::size_t base = static_cast<std::size_t>(4 * l);
        TakeByte(response, base + 4, m.PointConfig[p]);
        TakeByte(response, base + 5, m.PointAuxOutputs[p]);
        TakeByte(response, base + 7, m.PointInputDelay[p]);
    }
}

int LenientNumber(const Bytes& chars) {
    Bytes kept;
    // Blanks are dropped anywhere, not just at the ends, and reading stops at the first non-digit:
    // "1 2" gives 12, "3x" gives 3, and empty or digitless text gives 0.
    for (std::uint8_t c : chars) {
        if (!IsBlank(c))
            kept.push_back(c);
    }
    std::size_t i = 0;
    bool negative = false;
    if (i < kept.size() && (kept[i] == '+' || kept[i] == '-')) {
        negative = kept[i] == '-';
        ++i;
    }
    long value = 0;
    for (; i < kept.size() && IsDigit(kept[i]); ++i) {
        if (value < INT_MAX / 10)
            value = value * 10 + (kept[i] - '0');
    }
    return static_cast<int>(negative ? -value : value);
}

} // namespace pelmora

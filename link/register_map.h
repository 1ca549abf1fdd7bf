// Where the annunciator keeps its identity and settings, the requests that reach them, and the
// decoders that take responses apart by byte position.
#pragma once

#include "model/settings_model.h"

#include <cstdint>

namespace pelmora {

constexpr std::uint8_t kReadHoldingRegisters = 0x03;
constexpr std::uint8_t kWriteMultipleRegisters = 0x10;

// DeviceInfoBlock: 16 bytes of text, read only.
constexpr std::uint16_t kDeviceInfoFirst = 0x0000;
constexpr std::uint8_t kDeviceInfoRegisters = 8;
// GeneralBlock: 10 bytes.
constexpr std::uint16_t kGeneralBlockFirst = 0x1100;
constexpr std::uint8_t kGeneralBlockRegisters = 5;
// PointRegisters: two registers per point, 64 points from 0x1000.
constexpr std::uint16_t kPointRegistersFirst = 0x1000;
constexpr int kRegistersPerPoint = 2;
constexpr int kPointsPerRead = 16;
constexpr std::uint8_t kPointBlockRegisters = kPointsPerRead * kRegistersPerPoint;
constexpr int kMaxPointsPerWrite = 15;

// Lengths of the responses, CRC included, that a complete answer has.
constexpr std::size_t kDeviceInfoResponseLength = 21;
constexpr std::size_t kGeneralResponseLength = 15;
constexpr std::size_t kPointBlockResponseLength = 69;
constexpr std::size_t kWriteEchoLength = 8;

constexpr std::uint16_t PointRegister(int pointIndex) {
    return static_cast<std::uint16_t>(kPointRegistersFirst + kRegistersPerPoint * pointIndex);
}

// Requests without their CRC; the slave address is SlaveNo at the time of the call.
Bytes BuildReadRequest(const SettingsModel& m, std::uint16_t first, std::uint8_t quantity);
// Quantity and byte count come from the data length (an even number of bytes).
Bytes BuildWriteRequest(const SettingsModel& m, std::uint16_t first, const Bytes& data);

// Data bytes of a write.
Bytes EncodeGeneralBlock(const SettingsModel& m);
Bytes EncodePoint(std::int16_t config, std::int16_t auxOutputs, std::int16_t inputDelay);
// The same four bytes appended to `out`.
void AppendPoint(Bytes& out, std::int16_t config, std::int16_t auxOutputs, std::int16_t inputDelay);

// Decoders take whatever response passed its acceptance test. A field whose byte lies beyond the
// end of a short response keeps its value.
void DecodeDeviceInfo(SettingsModel& m, const Bytes& response);
void DecodeGeneralBlock(SettingsModel& m, const Bytes& response);
void DecodePointBlock(SettingsModel& m, const Bytes& response, int firstPoint);

// Reads a number the forgiving way: blanks anywhere are skipped, then an optional sign and the
// decimal digits up to the first other character; no digits give 0.
int LenientNumber(const Bytes& chars);

} // namespace pelmora

/*
 * Answers Modbus RTU read-holding and write-multiple requests against an in-memory panel, applying
 * the fault plan where its filters match. HandleRequest checks the frame, decides on silence or an
 * injected exception, and otherwise calls Serve. Serve finds the one register area a request fits,
 * builds that area's byte image from the settings, and reads from it or overlays a write and
 * decodes it back into the model. Slave's tries counter carries state across calls, since
 * identical frames in a row advance it. The answer may then be altered, damaged, split or followed
 * by stray bytes for the line loop to send.
 */
#include "sim/annunciator_slave.h"

#include "link/modbus_crc.h"
#include "link/register_map.h"

#include <algorithm>
#include <cstdio>

namespace pelmora::sim {

namespace {

// The registers of all points together: the size of the Points area.
constexpr int kPointRegisterCount = kPointCount * kRegistersPerPoint;

enum class Area { DeviceInfo, General, Points };

struct Range {
    Area area;
    int offset; // in registers from the start of the area
};

std::uint8_t Byte(int v) {
    return static_cast<std::uint8_t>(v & 0xFF);
}

// An exception reply carries the function with its top bit set, then the code: function 0x03 comes
// back as 0x83.
Bytes Exception(std::uint8_t address, std::uint8_t function, std::uint8_t code) {
    return WithCrc({address, Byte(function | 0x80), code});
}

// The area that holds all of [first, first + quantity), if one does.
std::optional<Range> Locate(int first, int quantity) {
    const struct {
        Area area;
        int start, count;
    } areas[] = {
        {Area::DeviceInfo, kDeviceInfoFirst, kDeviceInfoRegisters},
        {Area::General, kGeneralBlockFirst, kGeneralBlockRegisters},
        {Area::Points, kPointRegistersFirst, kPointRegisterCount},
    };
    for (const auto& a : areas) {
        // A request that straddles two areas or reaches past one fits none, and Serve answers it
        // as an illegal address.
        if (first >= a.start && first + quantity <= a.start + a.count)
            return Range{a.area, first - a.start};
    }
    return std::nullopt;
}

Bytes PointsImage(const SettingsModel& m) {
    Bytes image;
    // Points are appended in order, so a register offset in the area maps straight onto the
    // encoded points.
    for (int p = 0; p < kPointCount; ++p) {
        const Bytes point =
            EncodePoint(m.PointConfig[p], m.PointAuxOutputs[p], m.PointInputDelay[p]);
        image.insert(image.end(), point.begin(), point.end());
    }
    return image;
}

Bytes AreaImage(const Annunciator& a, Area area) {
    switch (area) {
    case Area::DeviceInfo:
        return DeviceInfoImage(a);
    case Area::General:
        return EncodeGeneralBlock(a.settings);
    case Area::Points:
        return PointsImage(a.settings);
    }
    return {};
}

// Puts a register image back into the model through the same position decoders the tool uses:
// data byte k of a read response is its frame byte k + 3.
void StoreImage(SettingsModel& m, Area area, const Bytes& image) {
    auto asResponse = [](Bytes::const_iterator from, Bytes::const_iterator to) {
        // The frame's address and byte count stay zero; only the function and the data from byte 3
        // on are set.
        Bytes frame(3 + static_cast<std::size_t>(to - from));
        frame[1] = kReadHoldingRegisters;
        std::copy(from, to, frame.begin() + 3);
        return frame;
    };
    if (area == Area::General) {
        DecodeGeneralBlock(m, asResponse(image.begin(), image.end()));
        return;
    }
    // Points are decoded kPointsPerRead at a time, as the tool reads them, each block passed with
    // the index of its first point.
    const int blockBytes = kPointsPerRead * kRegistersPerPoint * 2;
    for (int first = 0; first < kPointCount; first += kPointsPerRead) {
        const auto from = image.begin() + first * kRegistersPerPoint * 2;
        DecodePointBlock(m, asResponse(from, from + blockBytes), first);
    }
}

bool FaultsApply(const FaultPlan& f, const Bytes& frame) {
    // Each filter that is set must match; onlyRegister is compared with the starting register in
    // bytes 2 and 3, for reads and writes alike.
    if (f.onlyFunction && frame[1] != *f.onlyFunction)
        return false;
    if (f.onlyRegister) {
        if (frame.size() < 4 || ((frame[2] << 8) | frame[3]) != *f.onlyRegister)
            return false;
    }
    return true;
}

// Tries of the same request so far, this one included; answering starts the count afresh.
bool StillSilentForTry(Slave& s, const Bytes& frame) {
    // A value of 1 or less means answer at once, and the counter is left untouched.
    if (s.faults.answerFromTry <= 1)
        return false;
    if (frame == s.lastRequest) {
        ++s.tries;
    } else {
        s.lastRequest = frame;
        s.tries = 1;
    }
    // With answerFromTry 3, the first and second identical frames stay silent and the third is
    // answered; a different frame in between restarts the count at 1.
    if (s.tries < s.faults.answerFromTry)
        return true;
    s.lastRequest.clear();
    s.tries = 0;
    return false;
}

Bytes Serve(Annunciator& a, const Bytes& frame) {
    const std::uint8_t address = frame[0];
    const std::uint8_t function = frame.size() > 1 ? frame[1] : 0;
    if (function != kReadHoldingRegisters && function != kWriteMultipleRegisters)
        return Exception(address, function, kIllegalFunction);

    // body leaves out the two CRC bytes; a read must be exactly address, function, start and
    // quantity, six bytes.
    const std::size_t body = frame.size() - 2;
    if (body < 6)
        return Exception(address, function, kIllegalDataValue);
    const int first = (frame[2] << 8) | frame[3];
    const int quantity = (frame[4] << 8) | frame[5];

    if (function == kReadHoldingRegisters) {
        // At most 125 registers, so the byte count, 250, fits in one byte.
        if (body != 6 || quantity < 1 || quantity > 125)
            return Exception(address, function, kIllegalDataValue);
        const std::optional<Range> range = Locate(first, quantity);
        if (!range)
            return Exception(address, function, kIllegalDataAddress);
        const Bytes image = AreaImage(a, range->area);
        // The answer is address, function, byte count, then the requested bytes taken from the
        // area image at the register offset.
        Bytes response{address, function, Byte(2 * quantity)};
        const auto from = image.begin() + 2 * range->offset;
        response.insert(response.end(), from, from + 2 * quantity);
        return WithCrc(response);
    }

    // A write carries start, quantity, a byte count of twice the quantity and that many data
    // bytes: writing 2 registers needs byte count 4 and a body of 11 bytes.
    if (body < 7 || quantity < 1 || quantity > 123 || frame[6] != 2 * quantity ||
        body != 7 + static_cast<std::size_t>(frame[6]))
        return Exception(address, function, kIllegalDataValue);
    const std::optional<Range> range = Locate(first, quantity);
    // Device information can only be read.
    if (!range || range->area == Area::DeviceInfo)
        return Exception(address, function, kIllegalDataAddress);
    // The whole area is rebuilt, the written registers overlaid and the area decoded back, so
    // registers outside the write keep their values.
    Bytes image = AreaImage(a, range->area);
    std::copy(frame.begin() + 7, frame.begin() + 7 + 2 * quantity,
              image.begin() + 2 * range->offset);
    StoreImage(a.settings, range->area, image);
    // The normal write answer echoes address, function, start and quantity.
    return WithCrc(Bytes(frame.begin(), frame.begin() + 6));
}

} // namespace

Bytes DeviceInfoImage(const Annunciator& a) {
    // The description is cut or space-padded to 12 bytes. Firmware and window count follow as two
    // ASCII digits each, the last two decimal digits only: 14 and 16 give "1416", 16 bytes in all.
    Bytes image(a.description.begin(), a.description.end());
    image.resize(12, ' ');
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02d%02d", a.firmware % 100, a.windows % 100);
    image.insert(image.end(), digits, digits + 4);
    return image;
}

bool IsAlteration(const std::string& what) {
    return what == "address" || what == "byte-count" || what == "register";
}

Reply HandleRequest(Slave& s, const Bytes& frame) {
    Reply reply;
    const FaultPlan& f = s.faults;
    // Order matters: echo returns the request before any check, then stream and short, damaged or
    // foreign frames get nothing, and only then do the filters decide whether the faults below
    // apply.
    if (f.echo) {
        reply.answer = frame;
        return reply;
    }
    if (f.stream || frame.size() < 4 || !FrameCheck(frame) || frame[0] != s.device.slave)
        return reply;
    const bool faulty = FaultsApply(f, frame);
    if (faulty && (f.silent || StillSilentForTry(s, frame)))
        return reply;

    // An injected exception replaces serving, so the settings stay as they were.
    if (faulty && f.exceptionCode != 0) {
        reply.answer = Exception(frame[0], frame[1], Byte(f.exceptionCode));
    } else {
        // The copy taken before serving holds keepField's old value, which is written back so the
        // write is echoed but that one field keeps its value.
        SettingsModel before = s.device.settings;
        reply.answer = Serve(s.device, frame);
        if (faulty && !f.keepField.empty()) {
            std::int16_t* field = FieldByName(s.device.settings, f.keepField);
            if (field)
                *field = *FieldByName(before, f.keepField);
        }
        // An exception answer has 0x80 set in the function, so only a normal write echo counts as
        // accepted.
        reply.writeAccepted = frame[1] == kWriteMultipleRegisters && reply.answer[1] == frame[1];
    }

    // Each alteration keeps the answer a well-formed frame, for another request or slave.
    if (faulty && !f.alter.empty() && reply.answer.size() > 5) {
        // Works on the answer without its CRC and recomputes the CRC afterwards. Exception answers
        // are five bytes long and never altered.
        Bytes body(reply.answer.begin(), reply.answer.end() - 2);
        // address adds one; byte-count lowers a read's count by two; register moves a write echo's
        // start by one point in its low byte only, wrapping at 256.
        if (f.alter == "address")
            body[0] = Byte(body[0] + 1);
        else if (f.alter == "byte-count" && body[1] == kReadHoldingRegisters)
            body[2] = Byte(body[2] - 2);
        else if (f.alter == "register" && body[1] == kWriteMultipleRegisters)
            body[3] = Byte(body[3] + kRegistersPerPoint);
        reply.answer = WithCrc(body);
    }
    // Applied after any alteration, flipping every bit of the last CRC byte.
    if (faulty && f.badCrc)
        reply.answer.back() ^= 0xFF;
    // drop also needs the split point: the line loop sends up to the middle and then hangs up.
    if (faulty && (f.split || f.drop))
        reply.splitAt = reply.answer.size() / 2;
    reply.dropAt = faulty && f.drop;
    // Stray bytes are all 0xFF.
    if (faulty && f.strayBytes > 0)
        reply.stray.assign(static_cast<std::size_t>(f.strayBytes), 0xFF);
    return reply;
}

std::size_t ExpectedRequestLength(const Bytes& received) {
    // A read request is 8 bytes: address, function, start, quantity and CRC. A write is 7 header
    // bytes, the data and 2 CRC bytes, so byte count 4 gives 13. Until byte 6 arrives, the length
    // stays unknown.
    if (received.size() < 2)
        return 0;
    if (received[1] == kReadHoldingRegisters)
        return 8;
    if (received[1] == kWriteMultipleRegisters)
        return received.size() < 7 ? 0 : 9 + static_cast<std::size_t>(received[6]);
    return 0;
}

// Named scalar fields are tried first, then "Base(n)" with one or two decimal digits. n is the
// array index itself, so "PointInputDelay(63)" is the last point and "PointConfig(64)" is refused;
// an unknown base gives nullptr.
std::int16_t* FieldByName(SettingsModel& m, const std::string& name) {
    struct Single {
        const char* name;
        std::int16_t SettingsModel::*field;
    };
    const Single singles[] = {
        {"GeneralFlags", &SettingsModel::GeneralFlags},
        {"AlarmSilenceDelay", &SettingsModel::AlarmSilenceDelay},
        {"RingbackSilenceDelay", &SettingsModel::RingbackSilenceDelay},
        {"AcknowledgeDelay", &SettingsModel::AcknowledgeDelay},
    };
    for (const Single& s : singles) {
        if (name == s.name)
            return &(m.*(s.field));
    }

    const std::size_t open = name.find('(');
    // Needs at least one character between the parentheses and the closing one at the very end.
    if (open == std::string::npos || name.size() < open + 3 || name.back() != ')')
        return nullptr;
    const std::string base = name.substr(0, open);
    const std::string digits = name.substr(open + 1, name.size() - open - 2);
    if (digits.empty() || digits.size() > 2 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return nullptr;
    const std::size_t index = std::stoul(digits);

    std::int16_t* entries = nullptr;
    std::size_t count = kPointCount;
    if (base == "AuxFunction") {
        entries = m.AuxFunction.data();
        count = m.AuxFunction.size();
    } else if (base == "PointConfig") {
        entries = m.PointConfig.data();
    } else if (base == "PointAuxOutputs") {
        entries = m.PointAuxOutputs.data();
    } else if (base == "PointInputDelay") {
        entries = m.PointInputDelay.data();
    }
    if (!entries || index >= count)
        return nullptr;
    return entries + index;
}

} // namespace pelmora::sim

// A holding-register slave for the procedures' tests: answers functions 3 and 16 over its own
// register file, with a script that may replace any answer.
#pragma once

#include "link/modbus_crc.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pelmora::test {

inline std::uint16_t Word(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

// A small holding-register slave: answers functions 3 and 16 over its register file. A fault
// script may replace the answer to any request (by its running number).
struct RegisterPeer {
    std::array<std::uint16_t, 0x1200> regs{};
    std::vector<Bytes> frames;
    std::function<std::optional<Bytes>(std::size_t, const Bytes&)> fault;

    RegisterPeer() { SetDeviceInfo("ABCDEFGHIJKL", "14", "40"); }

    void SetDeviceInfo(const std::string& desc, const std::string& fw, const std::string& wins) {
        const std::string text = desc + fw + wins;
        for (std::size_t i = 0; i < 8; ++i)
            regs[i] = static_cast<std::uint16_t>(static_cast<std::uint8_t>(text[2 * i]) << 8 |
                                                 static_cast<std::uint8_t>(text[2 * i + 1]));
    }

    Bytes Answer(const Bytes& frame) {
        const std::size_t n = frames.size();
        frames.push_back(frame);
        if (fault)
            if (auto r = fault(n, frame))
                return *r;
        if (!FrameCheck(frame))
            return {};
        const std::uint16_t first = Word(frame, 2);
        const std::uint16_t quantity = Word(frame, 4);
        if (frame[1] == 3) {
            Bytes r{frame[0], 3, static_cast<std::uint8_t>(2 * quantity)};
            for (std::uint16_t i = 0; i < quantity; ++i) {
                r.push_back(static_cast<std::uint8_t>(regs[first + i] >> 8));
                r.push_back(static_cast<std::uint8_t>(regs[first + i] & 0xFF));
            }
            return WithCrc(r);
        }
        for (std::uint16_t i = 0; i < quantity; ++i)
            regs[first + i] = Word(frame, 7 + 2u * i);
        return WithCrc(Bytes(frame.begin(), frame.begin() + 6));
    }

    // Requests as (function, first register, quantity).
    std::vector<std::array<int, 3>> Requests() const {
        std::vector<std::array<int, 3>> out;
        for (const Bytes& f : frames)
            out.push_back({f[1], Word(f, 2), Word(f, 4)});
        return out;
    }

    void SetPoint(int p, std::uint8_t config, std::uint8_t aux, std::uint8_t delay) {
        regs[0x1000 + 2 * p] = static_cast<std::uint16_t>(config << 8 | aux);
        regs[0x1000 + 2 * p + 1] = delay;
    }
};

} // namespace pelmora::test

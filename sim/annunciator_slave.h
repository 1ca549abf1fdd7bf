// The simulated annunciator's Modbus RTU slave: request bytes in, response bytes out. It holds
// what the panel holds (identity, general block, 64 points) and the faults it was told to show.
#pragma once

#include "model/settings_model.h"
#include "sim/fault_plan.h"

#include <cstdint>
#include <optional>
#include <string>

namespace pelmora::sim {

constexpr std::uint8_t kIllegalFunction = 0x01;
constexpr std::uint8_t kIllegalDataAddress = 0x02;
constexpr std::uint8_t kIllegalDataValue = 0x03;

// What the panel holds. `description` is parts A and B, 12 characters; firmware and windows
// travel as two decimal digits each.
struct Annunciator {
    int slave = 0;
    std::string description = "PELSIMRTU-01";
    int firmware = 14;
    int windows = 16;
    SettingsModel settings; // only the general block and the point arrays are used
};

// The answer changes that `alter` names.
bool IsAlteration(const std::string& what);

struct Slave {
    Annunciator device;
    FaultPlan faults;
    Bytes lastRequest; // for counting tries of the same request
    int tries = 0;
};

struct Reply {
    Bytes answer;               // empty: no answer at all
    std::size_t splitAt = 0;    // the second half starts here; 0 sends it in one piece
    bool dropAt = false;        // the line goes down at splitAt: the rest is never sent
    Bytes stray;                // after the answer
    bool writeAccepted = false; // a write was carried out (and echoed)
};

// Answers one complete frame as received (CRC included). Frames with a bad check or for another
// address get no answer.
Reply HandleRequest(Slave& s, const Bytes& frame);

// The length a request will have once complete, judged from its first bytes; 0 while unknown
// (too few bytes, or a function whose length the slave cannot tell).
std::size_t ExpectedRequestLength(const Bytes& received);

// The 16 bytes of the device information block.
Bytes DeviceInfoImage(const Annunciator& a);

// A settings field by name: "GeneralFlags", "AuxFunction(1)", "PointInputDelay(63)"...
// nullptr when there is no such field.
std::int16_t* FieldByName(SettingsModel& m, const std::string& name);

} // namespace pelmora::sim

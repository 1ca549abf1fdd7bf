// The simulated annunciator's Modbus RTU slave: request bytes in, response bytes out. It holds
// what the panel holds (identity, general block, 64 points) and the faults it was told to show.
#pragma once

#include "model/settings_model.h"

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

// Misbehaviour on request. Every fault applies to the requests that match the two filters.
struct FaultPlan {
    bool silent = false;             // never answer
    bool badCrc = false;             // answer with a damaged check
    int exceptionCode = 0;           // answer every request with this exception code instead
    int answerFromTry = 1;           // stay silent until the same request came this many times
    bool split = false;              // the line loop sends the answer in two halves
    bool drop = false;               // the line loop sends half the answer and hangs up
    int strayBytes = 0;              // sent after the answer
    std::string keepField;           // a write is echoed but this field keeps its old value
    std::string alter;               // "address", "byte-count" or "register" of the answer
    int lateMinMs = 0;               // the line loop holds each answer this long...
    int lateMaxMs = 0;               // ...up to this long, varying between answers
    std::optional<int> onlyRegister; // faults only for requests starting at this register
    std::optional<int> onlyFunction; // faults only for this function code
    // Faults of the line rather than the panel, for every request.
    bool echo = false;   // no panel: the line returns each request as it was sent
    bool stream = false; // from the first request on, bytes without end and no answer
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

// Reading the annunciator's settings into the model and writing them back, as the window and
// pelmora-cli both do: the order of the requests, the tries, the acceptance tests and the status
// texts. Plain C++; the engine is reached through the hook record below, so it runs unchanged
// against the real engine, the virtual clock of the tests or a scripted peer. Each returns its
// outcome: success, or which request failed and why; the window (ui/window_procedures.h) and
// pelmora-cli put that in their own words.
#pragma once

#include "link/verdict.h"
#include "model/settings_model.h"
#include "model/text_marker.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace pelmora {

// What the procedures need of the transaction engine.
struct DeviceLink {
    // Sends one request (the CRC is appended by the engine) and waits for the end of the
    // response; on return `RxBuffer` holds whatever arrived.
    std::function<void(const Bytes&)> SendFrame;
    std::function<const Bytes&()> RxBuffer;
    // Empties the transmit and receive traces.
    std::function<void()> ClearTraces;
    // The link-state word ("Write ok", "write fail").
    std::function<void(const std::string&)> SetLinkState;
    // True once the exchanges were cut short for good (the main window is closing): the
    // procedure then ends at once with its failure outcome. May be left empty.
    std::function<bool()> Aborted;
    // Why the last request went unanswered when the port knows more than silence says (a
    // connection that could not be made or dropped); empty otherwise. May be left empty.
    std::function<std::string()> PortReason;
};

// What became of a read or a write.
struct LinkOutcome {
    bool Ok = false;
    bool PortClosed = false; // the port could not be opened: nothing was sent
    bool Aborted = false;    // the exchanges were cut short (the window is closing)
    // The request that ran out of tries (without its CRC), and why its last try failed: the
    // answer check's verdict, or why nothing was tried; `Reason` is its words ("no answer",
    // "wrong CRC", "exception 02", ...), empty on success.
    Bytes FailedRequest;
    Verdict Result;
    std::string Reason;
    int ExceptionCode = -1; // the panel's exception code, when it refused the request
    std::string PortReason; // the port's own words for the last try that failed; may be empty

    explicit operator bool() const { return Ok; }
};

inline constexpr int kTriesPerRequest = 6;

// The status texts of a read and a write, the window's and pelmora-cli's, and the link-state
// words a write leaves.
inline constexpr const char* kReadingWait =
    PELMORA_TRANSLATE_NOOP("Status", "Reading Settings, Please Wait......");
inline constexpr const char* kReadingOk = PELMORA_TRANSLATE_NOOP("Status", "Reading OK");
inline constexpr const char* kReadingError = PELMORA_TRANSLATE_NOOP("Status", "Reading Error");
inline constexpr const char* kWritingWait =
    PELMORA_TRANSLATE_NOOP("Status", "Writing Settings, Please Wait......");
inline constexpr const char* kWritingOk =
    PELMORA_TRANSLATE_NOOP("Status", "Writing to Annunciator OK");
inline constexpr const char* kWritingError =
    PELMORA_TRANSLATE_NOOP("Status", "Writing to Annunciator Error");
inline constexpr const char* kWriteOkWord = "Write ok";
inline constexpr const char* kWriteFailWord = "write fail";

// The first point index and the number of points of each write request, for `WindowCount`.
// A count of 0 gives none: only the general settings are written.
struct PointChunk {
    int first;
    int count;
};
std::vector<PointChunk> PointChunks(int windowCount);

// What a write of `windowCount` points that did not succeed left on the panel, block by block,
// in the order they are sent: "general settings written, points 1-15 refused, points 16-40 not
// sent: the panel now holds a mix; write again or restore from a backup". A block whose request
// got no answer may or may not have been taken: it is "not confirmed". Empty when the write
// succeeded or nothing was sent.
std::string WriteLeftText(const LinkOutcome& out, int windowCount);

// The outcome of a read or write that found the port closed: nothing was sent.
LinkOutcome PortClosedOutcome();

// Reads the device information, the general settings and the point blocks up to `WindowCount`
// into the model, each request with up to `kTriesPerRequest` tries, and on success records it
// in `SettingsRead`. Blocks read before a failure stay in the model.
LinkOutcome ReadAll(SettingsModel& m, const DeviceLink& link);

// Sends the general settings and points 1 to `WindowCount` (with `setAll`, each point with the
// current point's values), then sets the link-state word. On success with `setAll` the current
// point's values become every point's. Success when every request was accepted.
LinkOutcome WriteAll(SettingsModel& m, const DeviceLink& link, bool setAll);

} // namespace pelmora

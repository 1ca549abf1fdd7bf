// The port as every user of it sees it: the engine, the port commands and the settings dialog
// of the window, pelmora-cli, the benchmarks and the test doubles. The serial port implements
// it; other kinds of port can. The engine takes its timing from `Settings` (the baud rate),
// `OverNetwork` and `AnswerAllowance`; a new kind of port answers those and nothing more.
#pragma once

#include "model/settings_model.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace pelmora {

// Error numbers of the port; callers tell "in use" apart from everything else.
inline constexpr int kErrInvalidPropertyValue = 380;
inline constexpr int kErrPortOpenNotAllowed = 8000; // property fixed while the port is open
inline constexpr int kErrInvalidPortNumber = 8002;  // the port does not exist
inline constexpr int kErrPortAlreadyOpen = 8005;    // another program holds the port
inline constexpr int kErrPortOpenFailed = 8012;     // any other failure; the text says why

struct CommError {
    int Number = 0;
    QString Description;
};
// Empty on success.
using CommResult = std::optional<CommError>;

class LinkPort {
public:
    virtual ~LinkPort() = default;

    // 1 to 8, changed only while the port is closed.
    virtual int CommPort() const = 0;
    virtual CommResult SetCommPort(int port) = 0;
    // The settings text, such as "19200,e,8,1", read back in its full lower-case form.
    virtual QString Settings() const = 0;
    virtual CommResult SetSettings(const QString& text) = 0;
    virtual bool PortOpen() const = 0;
    virtual CommResult SetPortOpen(bool open) = 0;
    virtual CommResult SetHandshaking(int mode) = 0; // 0 none, 1 XON/XOFF, 2 RTS/CTS, 3 both
    virtual void SetRTSEnable(bool on) = 0;

    // Queues the whole frame and returns at once; false when the port refuses it.
    virtual bool Output(const Bytes& frame) = 0;
    // The receive event: called with the bytes received, in order, on the event loop's thread
    // (also while a handler waits in a nested loop). A serial line gives them one byte an event,
    // as they come; a network port gives each burst that arrived together in one event. An
    // empty function detaches the receiver.
    using Receiver = std::function<void(std::span<const std::uint8_t>)>;
    virtual void SetBytesReceived(Receiver handler) = 0;
    // Delivers at once, through the receiver, the bytes the system already holds.
    virtual void DeliverPending() {}
    // Blocks for at most `ms` until bytes arrive, delivering them through the receiver. Only a
    // port whose answers come within a fraction of a millisecond (a network) waits; the others
    // return at once and leave the waiting to the event loop.
    virtual void AwaitInput(int ms) { (void)ms; }
    // Drops, unseen by the receiver, every byte received and not yet delivered.
    virtual void Discard() {}
    // Why the last frame sent may have gone unanswered when the port knows more than silence
    // says (a connection that could not be made or dropped, an answer it refused); empty
    // otherwise. Cleared by each `Output`.
    virtual QString LinkProblem() const { return {}; }
    // Whether the frames travel over a network rather than a serial line. The engine ends
    // answers on such a port by their length rather than by the line's silence.
    virtual bool OverNetwork() const { return false; }
    // The time (ms) an answer may take on top of the line's own: a network and a gateway. The
    // engine adds it to the first wait and to the deadline of every try. A serial line has none.
    virtual int AnswerAllowance() const { return 0; }
};

} // namespace pelmora

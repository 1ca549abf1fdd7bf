// What carries the simulator's bytes: a pseudo-terminal (pty_line) or a TCP connection
// (tcp_line). The line loop waits on its descriptors and hands it what they report.
#pragma once

#include "link/line_settings.h"
#include "model/settings_model.h"

namespace pelmora::sim {

class LineTransport {
public:
    virtual ~LineTransport() = default;

    // The descriptor the tool's bytes come from; -1 while no client is connected.
    virtual int LineFd() const = 0;
    // The descriptor new clients come to; -1 for a line that takes none.
    virtual int ListenFd() const { return -1; }
    // Takes a client that is waiting, in place of the one before; false when none came.
    virtual bool Accept() { return false; }

    // Sends what the line takes now; with nobody connected, nothing, as a wire would.
    virtual void Put(const Bytes& bytes) = 0;

    enum class State { Up, Down, Failed };
    // Appends what arrived to `into`. Down: the client left and the line waits for the next.
    virtual State Read(Bytes& into) = 0;
    // The line reported `events` (from poll) without input. Failed comes with its message on
    // standard error.
    virtual State Trouble(short events) = 0;
    // Sends the client away; false for a line that cannot hang up.
    virtual bool HangUp() { return false; }

    // Whether the tool has set the line as the panel's is set.
    virtual bool Matches(const LineSettings&) const { return true; }
};

} // namespace pelmora::sim

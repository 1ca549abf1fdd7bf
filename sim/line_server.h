// The simulator's line loop: waits on the line, cuts the requests out of what arrives, has the
// panel at their address answer them, and sends the answers at their times, until a signal
// comes.
#pragma once

#include "sim/fault_plan.h"
#include "sim/frame_log.h"
#include "sim/line_framing.h"
#include "sim/line_pacing.h"
#include "sim/line_transport.h"
#include "sim/sim_options.h"

#include <functional>
#include <vector>

namespace pelmora::sim {

class LineServer {
public:
    // `signalFd` becomes readable when the simulator is to stop; `written` is told of every
    // write a panel carried out.
    LineServer(const SimOptions& o, LineTransport& transport, FrameLog& log, int signalFd,
               std::function<void(const Annunciator&)> written);

    // Serves until a signal comes (true) or the line fails (false, with a message).
    bool Serve();

private:
    enum class Event { Continue, Signal, LineFailed };

    void SendDue(Clock::time_point now);
    void TakeRequest(Clock::time_point now);
    Event Wait();
    void Receive();
    // The client is gone, or was sent away: what was under way on the line is dropped.
    void ClearLine();
    Slave& PanelFor(const Bytes& frame);

    const SimOptions& o_;
    LineTransport& transport_;
    FrameLog& log_;
    int signalFd_;
    std::function<void(const Annunciator&)> written_;
    Framing framing_;
    std::vector<Slave> panels_;
    double charMs_; // wire time of one character; 0 without pacing
    Clock::duration silence_;
    AnswerPacer pacer_;
    EndlessBytes stream_;
    LateHolds late_;
    Bytes rx_;
    Clock::time_point rxFirst_, rxLast_, deadline_;
};

} // namespace pelmora::sim

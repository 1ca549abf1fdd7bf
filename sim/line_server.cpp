/*
 * Runs one single-threaded loop. Each round it sends the answer bytes that are due, feeds the
 * endless stream, and answers a request only when no answer is still queued. It then blocks in
 * ppoll until the next due time, a silence deadline, input, a new client or a stop signal.
 * Received bytes collect in rx_, stamped with the times of their first and last byte. A departed
 * client or a hang-up clears rx_, the queue and the stream together.
 */
#include "sim/line_server.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>

namespace pelmora::sim {

LineServer::LineServer(const SimOptions& o, LineTransport& transport, FrameLog& log, int signalFd,
                       std::function<void(const Annunciator&)> written)
    : o_(o), transport_(transport), log_(log), signalFd_(signalFd), written_(std::move(written)),
      // MBAP goes over TCP only; a pseudo-terminal is a serial line.
      framing_(transport.ListenFd() >= 0 ? o.framing : Framing::Rtu),
      charMs_(o.pace ? CharWireMs(o.line) : 0), silence_(Ms(RequestSilenceMs(o.line))),
      pacer_(charMs_), stream_(CharWireMs(o.line)) {
    // Each address gets its own copy of the configured panel, so each panel's settings change on
    // their own.
    for (int address : o.addresses) {
        panels_.push_back(o.slave);
        panels_.back().device.slave = address;
    }
}

bool LineServer::Serve() {
    for (;;) {
        const Clock::time_point now = Clock::now();
        SendDue(now);
        if (stream_.On())
            transport_.Put(stream_.Take(now));
        // Only one answer is under way at a time; bytes that arrive meanwhile wait in rx_.
        if (pacer_.Empty() && !rx_.empty())
            TakeRequest(now);
        switch (Wait()) {
        case Event::Signal:
            return true;
        case Event::LineFailed:
            return false;
        case Event::Continue:
            break;
        }
    }
}

void LineServer::SendDue(Clock::time_point now) {
    const AnswerPacer::Due due = pacer_.Take(now);
    if (due.bytes.empty())
        return;
    transport_.Put(due.bytes);
    if (due.hangUp) {
        // The pacer has already emptied itself on the hang-up; a line that cannot hang up keeps
        // what it has received.
        if (transport_.HangUp())
            ClearLine();
        return;
    }
    // The real send time, taken after the write, is what a following gap counts from.
    pacer_.Sent(Clock::now());
}

void LineServer::ClearLine() {
    rx_.clear();
    pacer_.Clear();
    stream_.Stop();
}

Slave& LineServer::PanelFor(const Bytes& frame) {
    for (Slave& s : panels_)
        if (!frame.empty() && frame[0] == s.device.slave)
            return s;
    return panels_.front(); // which answers nothing but the faults of the line
}

// When the request in rx_ is complete, answer it.
void LineServer::TakeRequest(Clock::time_point now) {
    // In RTU the line counts as silent once no byte has come for the silence time, which lets
    // CutRequest take everything as one frame.
    const RequestCut cut = CutRequest(framing_, rx_, now - rxLast_ >= silence_);
    if (cut.notModbusTcp) {
        std::cerr << "pelmora-sim: not a Modbus TCP frame; the connection is closed\n";
        if (transport_.HangUp())
            ClearLine();
        return;
    }
    if (cut.length == 0)
        return;
    // With pacing the request has fully arrived only after its own wire time.
    const Clock::time_point arrived = Arrival(rxFirst_, charMs_, cut.length);
    if (arrived > now) {
        // Wait wakes the loop at this time, when the request has had its wire time.
        deadline_ = arrived;
        return;
    }
    const Bytes received(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(cut.length));
    rx_.erase(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(cut.length));
    // Any bytes left in rx_ are treated as the start of the next request from now on.
    rxFirst_ = now;
    log_.Line("rx", received);
    // A panel on a line set otherwise hears only noise.
    if (o_.lineCheck && !transport_.Matches(o_.line))
        return;

    // The request is logged even when the line check silences the panel.
    const Bytes frame = PanelFrame(framing_, received);
    Slave& panel = PanelFor(frame);
    Reply reply = HandleRequest(panel, frame);
    // Reported before the answer is framed, even when the panel sends no answer.
    if (reply.writeAccepted && written_)
        written_(panel.device);
    if (reply.answer.empty())
        return;
    FrameReply(framing_, received, panel.faults.echo, reply);
    const std::vector<AnswerPiece> pieces = AnswerPieces(reply, SplitGapMs(o_), o_.strayGapMs);
    for (const AnswerPiece& piece : pieces)
        log_.Line("tx", piece.bytes);
    // The whole reply is logged when it is queued; the hold from late_ delays only where the first
    // piece starts.
    pacer_.Queue(now + Ms(late_.NextMs(o_.slave.faults)), pieces);
}

// Blocks until bytes arrive, a deadline passes or a signal comes.
LineServer::Event LineServer::Wait() {
    std::optional<Clock::time_point> until;
    // An incomplete request wakes the loop at its arrival deadline, or once the line has been
    // silent long enough to cut it.
    if (!pacer_.Empty())
        until = pacer_.NextDue();
    else if (!rx_.empty())
        until = deadline_ != Clock::time_point{} ? deadline_ : rxLast_ + silence_;
    // Each deadline serves one wait; TakeRequest sets it again while it is still needed.
    deadline_ = {};
    // One millisecond past the next stream byte, so at least one byte is due on waking.
    if (stream_.On())
        until = std::min(until.value_or(Clock::time_point::max()), stream_.Next() + Ms(1));

    timespec timeout{};
    timespec* timeoutPtr = nullptr;
    if (until) {
        const auto left = std::max(Clock::duration::zero(), *until - Clock::now());
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        timeout.tv_sec = static_cast<time_t>(ns / 1000000000);
        timeout.tv_nsec = static_cast<long>(ns % 1000000000);
        timeoutPtr = &timeout;
    }
    pollfd fds[3] = {{transport_.LineFd(), POLLIN, 0},
                     {signalFd_, POLLIN, 0},
                     {transport_.ListenFd(), POLLIN, 0}};
    // A null timeout blocks until an event; an interrupting signal returns EINTR and simply goes
    // round the loop.
    const int ready = ppoll(fds, 3, timeoutPtr, nullptr);
    if (ready < 0 && errno != EINTR) {
        std::cerr << "pelmora-sim: waiting on the line failed: " << std::strerror(errno) << "\n";
        return Event::LineFailed;
    }
    // A stop signal wins over anything else reported in the same round.
    if (fds[1].revents & POLLIN)
        return Event::Signal;
    // A new client is taken before any reading, and ClearLine drops what the old one left; when
    // both are ready, the line is read on a later round.
    if (fds[2].revents & POLLIN) {
        if (transport_.Accept())
            ClearLine();
    } else if (fds[0].revents & POLLIN) {
        Receive();
    } else {
        switch (transport_.Trouble(fds[0].revents)) {
        case LineTransport::State::Failed:
            return Event::LineFailed;
        case LineTransport::State::Down:
            ClearLine();
            break;
        case LineTransport::State::Up:
            break;
        }
    }
    return Event::Continue;
}

void LineServer::Receive() {
    Bytes arrived;
    if (transport_.Read(arrived) == LineTransport::State::Down) {
        ClearLine();
        return;
    }
    if (arrived.empty())
        return;
    const Clock::time_point now = Clock::now();
    // The stream fault starts with the first bytes received and runs until the line is cleared.
    if (o_.slave.faults.stream && !stream_.On())
        stream_.Start(now);
    // rxFirst_ marks the first byte of a request only when nothing is pending.
    if (rx_.empty())
        rxFirst_ = now;
    rxLast_ = now;
    rx_.insert(rx_.end(), arrived.begin(), arrived.end());
}

} // namespace pelmora::sim

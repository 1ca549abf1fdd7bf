// One Modbus RTU request/response exchange at a time: the request goes out with its CRC, and
// the response is whatever arrives until the line has been silent for `CharTime` (or, by the
// policy, until a whole checked frame of the length the request implies has arrived). The
// engine takes its timing from the port and reports every exchange to its trace.
#pragma once

#include "link/answer_timing.h"
#include "link/line_settings.h"
#include "link/link_port.h"
#include "link/modbus_crc.h"
#include "link/trace_sink.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

class QEventLoop;
class QTimer;

namespace pelmora {

// A one-shot millisecond timer; Start re-arms it when it is running already.
class OneShotTimer {
public:
    virtual ~OneShotTimer() = default;
    virtual void Start(int ms) = 0;
    virtual void Stop() = 0;
    virtual void SetTimeout(std::function<void()> handler) = 0;
};

// The real timer: a precise, single-shot QTimer on the event loop (object name "Timer1").
class PreciseTimer : public OneShotTimer {
public:
    PreciseTimer();
    ~PreciseTimer() override;
    PreciseTimer(const PreciseTimer&) = delete;
    PreciseTimer& operator=(const PreciseTimer&) = delete;

    void Start(int ms) override;
    void Stop() override;
    void SetTimeout(std::function<void()> handler) override;

private:
    std::unique_ptr<QTimer> timer_;
    std::function<void()> timeout_;
};

// What the engine tells whoever shows the link while it works (the window's hidden link
// diagnostics, a benchmark): each is optional, and the engine does no work for one left empty.
// The record of the traffic is the trace (`TransactionEngine::Trace`); these say only when.
struct EngineEvents {
    // A request has gone out, as sent (with its CRC); also when the port refused it.
    std::function<void(const Bytes& frame)> Sent;
    // Bytes came, every one of them in the order they came, also those no response takes
    // (beyond the end of one, or while the line settles).
    std::function<void(std::span<const std::uint8_t> bytes)> Heard;
    // Bytes that came are taken into a response (told once for bytes that came together).
    std::function<void()> Receiving;
    // A response has ended; `response` is what it holds.
    std::function<void(const Bytes& response)> Ended;
};

// How answers end, the one choice a user of the engine makes; the rest comes from the port.
enum class AnswerEnd {
    // The window: on a serial line the silence after the last byte ends an answer; over a
    // network, where answers come in bursts with pauses of the network's own, its length does.
    SilenceOnSerialLine,
    // pelmora-cli: a whole checked frame of the expected length ends an answer on any port, so
    // reads run at the wire's own speed; anything else still ends on the silence.
    WholeFrame,
};

// The engine's timing for an exchange.
struct EngineTiming {
    long Baud = 0;    // of the line, for the deadline of a try; 0 when not known
    int CharTime = 0; // the silence that ends an answer (ms)
    // End an answer as soon as it holds a whole frame of the expected length whose CRC checks,
    // or a whole exception frame, instead of waiting for the silence after it.
    bool EndAtExpectedLength = false;
    // Added to the first wait and to the deadline of every try: the time a network and a
    // gateway may take on top of the line's own (ms).
    int FirstWaitAllowance = 0;
    // How long a request waits for its answer on the port alone, before the event loop takes
    // over the wait (ms); 0: the event loop waits from the start. pelmora-cli's requests over a
    // network: answers there often come within a fraction of a millisecond, and the event loop
    // costs as much again. The window's event loop never pauses.
    int AnswerAwait = 0;
};

// The timing for the port as it is set now, under the policy.
EngineTiming TimingFor(const LinkPort& port, AnswerEnd policy);

class TransactionEngine {
public:
    // Hooks the engine to the port's receive events and the timers' timeouts; all must outlive
    // the engine. Without a deadline timer the engine keeps a real one of its own.
    TransactionEngine(LinkPort& port, OneShotTimer& timer, OneShotTimer* deadline = nullptr,
                      AnswerEnd policy = AnswerEnd::SilenceOnSerialLine);
    ~TransactionEngine();
    TransactionEngine(const TransactionEngine&) = delete;
    TransactionEngine& operator=(const TransactionEngine&) = delete;

    // Sends the request with its CRC and returns once the response has ended, running the
    // event loop meanwhile; the response is then in `RxBuffer`, and the exchange in `Trace`.
    // The timing is taken afresh from the port for each request. Never fails: a refused frame
    // or a silent slave leaves `RxBuffer` empty. Bytes the port held before the request are
    // dropped; a response that runs past the largest frame keeps only its first bytes beyond
    // it, and no exchange outlasts `TryDeadlineFor`. When the request before this one needed
    // more than one try, late answers to it may still come: the line must first stay quiet for
    // that request's try deadline (for no longer than one such deadline per try it had).
    void SendFrame(const Bytes& request);

    // Receive handler: bytes that came together, in order. Also runs between exchanges.
    void ReceiveHandler(std::span<const std::uint8_t> bytes);
    // End-of-frame handler: the timer has fired.
    void EndOfFrameHandler();
    // The hard deadline of a try has passed: the response ends with what it has.
    void DeadlineHandler();

    // The timing the port and the policy give now; the running exchange keeps the one it began
    // with.
    EngineTiming Timing();
    AnswerEnd Policy() const { return policy_; }
    void SetPolicy(AnswerEnd policy) { policy_ = policy; }

    // Ends a running wait at once with no answer, and makes every later exchange return at once
    // with an empty `RxBuffer`: the window that owns the link is going away.
    void AbortWait();
    bool Aborted() const { return aborted_; }

    Bytes RxBuffer;
    bool ResponseDone = true;

    // Every exchange, once, when it has ended.
    TraceSink Trace;

    // Told as the exchanges go.
    EngineEvents Events;

private:
    void Settle(const Bytes& frame, int tries);
    void WaitFor(const bool& done);
    void QuitWaits();
    void EndSettling();
    void EndResponse();
    void ReportLateBytes();
    void TakeBytes(std::span<const std::uint8_t> bytes);
    void NoteLateByte(std::uint8_t byte, std::int64_t now);
    std::size_t BytesBeforeItMayEnd() const;
    void Hear(std::span<const std::uint8_t> bytes);
    bool IsWholeAnswer() const;
    int TryDeadline(std::size_t frameLength) const;

    LinkPort& port_;
    AnswerEnd policy_;
    EngineTiming timing_; // of the exchange running or last run
    OneShotTimer& timer_;
    std::unique_ptr<OneShotTimer> ownDeadline_;
    OneShotTimer& deadline_;
    bool aborted_ = false;
    bool settling_ = false; // waiting for a quiet line before a new request
    int settleSilence_ = 0;
    bool* settled_ = nullptr;
    long long bytesSeen_ = 0;        // received bytes, also those beyond the largest frame
    Bytes lastFrame_;                // the request sent last, with its CRC
    int lastFrameTries_ = 0;         // how often in a row it was sent
    std::vector<QEventLoop*> waits_; // nested waits, innermost last
    std::size_t expectedLength_ = 0; // of the running exchange's answer; 0: unknown
    std::uint8_t exceptionFunction_ = 0;
    bool endedEarly_ = false; // the last response ended at its expected length
    // What goes to the trace: the running exchange, and what came after the end of one.
    ExchangeRecord running_;
    Bytes request_; // of the running exchange, without its CRC
    Bytes late_;    // received after the end of an exchange, before the next
    std::int64_t lateFirst_ = -1, lateLast_ = -1;
    std::uint64_t requests_ = 0;
    bool taking_ = false; // bytes are being taken; more that come meanwhile wait in `held_`
    Bytes held_;
    // The baud rate of the port's settings text seen last; looked up again when it changes.
    QString timedSettings_;
    long timedBaud_ = 0;
};

} // namespace pelmora

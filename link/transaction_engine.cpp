#include "link/transaction_engine.h"

#include "link/answer_check.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace pelmora {

PreciseTimer::PreciseTimer() : timer_(std::make_unique<QTimer>()) {
    timer_->setObjectName(QStringLiteral("Timer1"));
    timer_->setSingleShot(true);
    // The shortest silence is 4 ms: a coarse timer would end responses at random.
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] {
        if (timeout_)
            timeout_();
    });
}

PreciseTimer::~PreciseTimer() = default;

void PreciseTimer::Start(int ms) {
    timer_->start(ms);
}

void PreciseTimer::Stop() {
    timer_->stop();
}

void PreciseTimer::SetTimeout(std::function<void()> handler) {
    timeout_ = std::move(handler);
}

namespace {

EngineTiming TimingAt(long baud, const LinkPort& port, AnswerEnd policy) {
    EngineTiming t;
    t.Baud = baud;
    t.CharTime = AnswerSilenceFor(t.Baud);
    t.EndAtExpectedLength = policy == AnswerEnd::WholeFrame || port.OverNetwork();
    t.FirstWaitAllowance = port.AnswerAllowance();
    // Long enough for any answer on a local network, short enough for an interrupt or a stop to
    // be seen soon; longer than the system's tick, so that waiting arms no timer of its own.
    constexpr int kNetworkAnswerAwait = 100;
    t.AnswerAwait = policy == AnswerEnd::WholeFrame && port.OverNetwork() ? kNetworkAnswerAwait : 0;
    return t;
}

} // namespace

EngineTiming TimingFor(const LinkPort& port, AnswerEnd policy) {
    return TimingAt(BaudOfSettings(port.Settings().toStdString()), port, policy);
}

EngineTiming TransactionEngine::Timing() {
    // The settings text rarely changes between requests; parsing it each time costs as much as
    // the rest of a fast exchange.
    const QString settings = port_.Settings();
    if (settings != timedSettings_) {
        timedBaud_ = BaudOfSettings(settings.toStdString());
        timedSettings_ = settings;
    }
    return TimingAt(timedBaud_, port_, policy_);
}

TransactionEngine::TransactionEngine(LinkPort& port, OneShotTimer& timer, OneShotTimer* deadline,
                                     AnswerEnd policy)
    : port_(port), policy_(policy), timing_(TimingFor(port, policy)), timer_(timer),
      ownDeadline_(deadline ? nullptr : std::make_unique<PreciseTimer>()),
      deadline_(deadline ? *deadline : *ownDeadline_) {
    port_.SetBytesReceived([this](std::span<const std::uint8_t> bytes) { ReceiveHandler(bytes); });
    timer_.SetTimeout([this] { EndOfFrameHandler(); });
    deadline_.SetTimeout([this] { DeadlineHandler(); });
}

TransactionEngine::~TransactionEngine() {
    timer_.Stop();
    deadline_.Stop();
    timer_.SetTimeout({});
    deadline_.SetTimeout({});
    port_.SetBytesReceived({});
}

void TransactionEngine::SendFrame(const Bytes& request) {
    const Bytes frame = WithCrc(request.data(), request.size());
    timing_ = Timing();
    // An answer to an earlier try of the last request would pass for this one's.
    if (!aborted_ && lastFrameTries_ > 1 && frame != lastFrame_)
        Settle(lastFrame_, lastFrameTries_);
    if (aborted_) {
        RxBuffer.clear();
        ResponseDone = true;
        return;
    }
    lastFrameTries_ = frame == lastFrame_ ? lastFrameTries_ + 1 : 1;
    if (lastFrameTries_ == 1)
        ++requests_;
    lastFrame_ = frame;
    ReportLateBytes();
    if (Events.Sent)
        Events.Sent(frame);

    running_ = ExchangeRecord{};
    running_.Request = requests_;
    running_.Try = lastFrameTries_;
    running_.Frame = frame;
    request_ = request;
    expectedLength_ = timing_.EndAtExpectedLength ? ExpectedAnswerLength(request) : 0;
    exceptionFunction_ = request.size() > 1 ? static_cast<std::uint8_t>(request[1] | 0x80) : 0;
    ResponseDone = false;
    endedEarly_ = false;
    RxBuffer.clear();
    port_.Discard();
    running_.SentAt = Trace.Now();
    (void)port_.Output(frame); // a refused frame ends as an exchange without answer

    const int firstWait = FirstWaitFor(timing_.CharTime, frame.size()) + timing_.FirstWaitAllowance;
    const int tryDeadline = TryDeadline(frame.size());
    timer_.Stop();
    if (timing_.AnswerAwait > 0) {
        // The port waits for the answer first; the timers are armed only when it has not come
        // whole in that time, for what is left of theirs.
        const long long seen = bytesSeen_;
        const std::int64_t from = Trace.Now();
        port_.AwaitInput(std::min(timing_.AnswerAwait, firstWait));
        if (!ResponseDone) {
            const int spent = static_cast<int>(Trace.Now() - from);
            if (bytesSeen_ == seen) // bytes that came have set the silence already
                timer_.Start(std::max(1, firstWait - spent));
            deadline_.Start(std::max(1, tryDeadline - spent));
        }
    } else {
        timer_.Start(firstWait);
        deadline_.Start(tryDeadline);
    }
    WaitFor(ResponseDone);
}

void TransactionEngine::Settle(const Bytes& frame, int tries) {
    // A slave that answers late may still owe an answer to every try; it gets a whole try's
    // time for each, and the line must stay that long quiet before the next request.
    settling_ = true;
    settleSilence_ = TryDeadline(frame.size());
    timer_.Stop();
    timer_.Start(settleSilence_);
    deadline_.Start(tries * settleSilence_);
    bool settled = false;
    settled_ = &settled;
    WaitFor(settled);
    settled_ = nullptr;
}

int TransactionEngine::TryDeadline(std::size_t frameLength) const {
    return TryDeadlineFor(timing_.CharTime, timing_.Baud, frameLength) + timing_.FirstWaitAllowance;
}

void TransactionEngine::WaitFor(const bool& done) {
    if (done)
        return;
    QEventLoop loop;
    waits_.push_back(&loop);
    while (!done) {
        // -1: the loop cannot run, as when the application is quitting. Waiting on would hang.
        if (loop.exec() < 0)
            AbortWait();
    }
    waits_.erase(std::find(waits_.begin(), waits_.end(), &loop));
}

void TransactionEngine::QuitWaits() {
    // Nested waits share the flags: every one of them looks again.
    for (QEventLoop* wait : waits_)
        wait->quit();
}

void TransactionEngine::ReceiveHandler(std::span<const std::uint8_t> bytes) {
    // Taking bytes may run the event loop (whoever is told of an end may), and more bytes may
    // come meanwhile: they wait their turn, so that every byte is taken once and in order.
    if (taking_) {
        held_.insert(held_.end(), bytes.begin(), bytes.end());
        return;
    }
    taking_ = true;
    TakeBytes(bytes);
    while (!held_.empty()) {
        const Bytes more = std::exchange(held_, Bytes());
        TakeBytes(more);
    }
    taking_ = false;
}

void TransactionEngine::TakeBytes(std::span<const std::uint8_t> bytes) {
    // Bytes that came together came at one moment: each is taken as if it came alone, and the
    // silence is measured once, from the last of them.
    bool taken = false;
    std::size_t heard = 0; // bytes told to `Events.Heard` so far
    const std::int64_t now = Trace.Now();
    for (std::size_t i = 0; i < bytes.size();) {
        if (aborted_)
            return;
        // The running response takes its bytes a run at a time, up to the next length at which
        // it may be whole; bytes at any other time go one by one.
        const bool running = !ResponseDone && !settling_;
        const std::size_t n = running ? std::min(bytes.size() - i, BytesBeforeItMayEnd()) : 1;
        bytesSeen_ += static_cast<long long>(n);
        if (running) {
            if (running_.FirstByteAt < 0)
                running_.FirstByteAt = now;
            running_.LastByteAt = now;
        } else {
            NoteLateByte(bytes[i], now);
        }
        const std::size_t next = i + n;
        // Bytes that trail an answer ended at its length, even in the same burst, stay out of
        // it.
        if (endedEarly_ && !settling_) {
            i = next;
            continue;
        }
        // One byte past the largest frame marks the response as over-long; the rest is dropped.
        const std::size_t room =
            RxBuffer.size() <= kMaxResponseLength ? kMaxResponseLength + 1 - RxBuffer.size() : 0;
        RxBuffer.insert(RxBuffer.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i),
                        bytes.begin() + static_cast<std::ptrdiff_t>(i + std::min(n, room)));
        if (!taken && Events.Receiving)
            Events.Receiving();
        taken = true;
        if (running && IsWholeAnswer()) {
            taken = false;
            timer_.Stop();
            endedEarly_ = true;
            Hear(bytes.subspan(heard, next - heard));
            heard = next;
            EndResponse();
        }
        i = next;
    }
    Hear(bytes.subspan(heard));
    if (taken) {
        timer_.Stop();
        timer_.Start(settling_ ? settleSilence_ : std::max(timing_.CharTime, 1));
    }
}

std::size_t TransactionEngine::BytesBeforeItMayEnd() const {
    // The lengths at which IsWholeAnswer may hold: a whole exception frame, the expected length.
    constexpr std::size_t kExceptionLength = 5;
    constexpr std::size_t kNoEnd = static_cast<std::size_t>(-1);
    if (expectedLength_ == 0)
        return kNoEnd;
    const std::size_t size = RxBuffer.size();
    std::size_t next = kNoEnd;
    for (const std::size_t at : {kExceptionLength, expectedLength_}) {
        if (at > size)
            next = std::min(next, at);
    }
    return next == kNoEnd ? kNoEnd : next - size;
}

void TransactionEngine::Hear(std::span<const std::uint8_t> bytes) {
    if (!bytes.empty() && Events.Heard)
        Events.Heard(bytes);
}

bool TransactionEngine::IsWholeAnswer() const {
    constexpr std::size_t kExceptionLength = 5; // address, function, code, CRC
    if (expectedLength_ == 0)
        return false;
    const bool whole = RxBuffer.size() == expectedLength_ ||
                       (RxBuffer.size() == kExceptionLength && RxBuffer[1] == exceptionFunction_);
    return whole && FrameCheck(RxBuffer);
}

void TransactionEngine::EndOfFrameHandler() {
    // When the program was held up, the timer's event may be handled before bytes that came in
    // time; those bytes are no silence, and re-arm the timer instead of ending the answer.
    const long long seen = bytesSeen_;
    port_.DeliverPending();
    if (bytesSeen_ != seen)
        return;
    timer_.Stop();
    if (settling_)
        EndSettling();
    else
        EndResponse();
}

void TransactionEngine::DeadlineHandler() {
    timer_.Stop();
    deadline_.Stop();
    if (settling_)
        EndSettling();
    else if (!ResponseDone)
        EndResponse();
}

void TransactionEngine::NoteLateByte(std::uint8_t byte, std::int64_t now) {
    if (late_.size() <= kMaxResponseLength)
        late_.push_back(byte);
    if (lateFirst_ < 0)
        lateFirst_ = now;
    lateLast_ = now;
}

void TransactionEngine::ReportLateBytes() {
    if (late_.empty())
        return;
    ExchangeRecord late;
    late.Request = requests_;
    late.Answer = std::move(late_);
    late.FirstByteAt = lateFirst_;
    late.LastByteAt = lateLast_;
    late.EndedAt = Trace.Now();
    late.Result.Kind = VerdictKind::Late;
    late.Verdict = VerdictWords(late.Result);
    late_.clear();
    lateFirst_ = lateLast_ = -1;
    Trace.Report(std::move(late));
}

void TransactionEngine::EndSettling() {
    deadline_.Stop();
    ReportLateBytes();
    settling_ = false;
    if (settled_)
        *settled_ = true;
    QuitWaits();
}

void TransactionEngine::EndResponse() {
    deadline_.Stop();
    expectedLength_ = 0; // bytes after the end never end anything
    const bool running = !ResponseDone;
    if (running) {
        running_.Answer = RxBuffer;
        running_.EndedAt = Trace.Now();
        // The port's own words go with any failed try: for a silent one they are its verdict,
        // for an answer cut short by the port (a flood) they say why.
        const std::string portReason = port_.LinkProblem().toStdString();
        const Verdict verdict = RxBuffer.empty() && !portReason.empty()
                                    ? Verdict{VerdictKind::PortError, -1, portReason}
                                    : CheckAnswer(request_, RxBuffer);
        running_.Accepted = verdict.Is(VerdictKind::Accepted);
        if (!running_.Accepted)
            running_.PortReason = portReason;
        running_.Result = verdict;
        running_.Verdict = VerdictWords(verdict);
    }
    if (Events.Ended)
        Events.Ended(RxBuffer);
    ResponseDone = true;
    if (running)
        Trace.Report(std::move(running_));
    else
        ReportLateBytes();
    QuitWaits();
}

void TransactionEngine::AbortWait() {
    aborted_ = true;
    timer_.Stop();
    deadline_.Stop();
    RxBuffer.clear();
    ResponseDone = true;
    if (settling_)
        EndSettling();
    QuitWaits();
}

} // namespace pelmora

#include "link/transaction_engine.h"

#include "link/answer_check.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>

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

QString TraceHex(std::uint8_t byte) {
    return QString::number(byte, 16).toUpper();
}

EngineTiming TimingFor(const LinkPort& port, AnswerEnd policy) {
    EngineTiming t;
    t.Baud = BaudOfSettings(port.Settings().toStdString());
    t.CharTime = AnswerSilenceFor(t.Baud);
    t.EndAtExpectedLength = policy == AnswerEnd::WholeFrame || port.OverNetwork();
    t.FirstWaitAllowance = port.AnswerAllowance();
    return t;
}

namespace {

// Received bytes the receive trace has not shown yet, at most this many: beyond it they are
// written out without waiting for the end of the answer (a line that never falls silent).
constexpr std::size_t kUntracedBytes = 8192;

} // namespace

TransactionEngine::TransactionEngine(LinkPort& port, OneShotTimer& timer, OneShotTimer* deadline,
                                     AnswerEnd policy)
    : port_(port), policy_(policy), timing_(TimingFor(port, policy)), timer_(timer),
      ownDeadline_(deadline ? nullptr : std::make_unique<PreciseTimer>()),
      deadline_(deadline ? *deadline : *ownDeadline_) {
    port_.SetByteReceived([this](std::uint8_t byte) { ReceiveHandler(byte); });
    timer_.SetTimeout([this] { EndOfFrameHandler(); });
    deadline_.SetTimeout([this] { DeadlineHandler(); });
}

TransactionEngine::~TransactionEngine() {
    timer_.Stop();
    deadline_.Stop();
    timer_.SetTimeout({});
    deadline_.SetTimeout({});
    port_.SetByteReceived({});
}

void TransactionEngine::SendFrame(const Bytes& request) {
    const Bytes frame = WithCrc(request);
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

    QString sent;
    sent.reserve(static_cast<qsizetype>(3 * frame.size() + 2));
    for (const std::uint8_t byte : frame)
        sent += TraceHex(byte) + QLatin1Char(',');
    sent += QStringLiteral("* ");
    TransmitTrace += sent;
    Notify(EngineChange::TransmitTrace);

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

    timer_.Stop();
    timer_.Start(FirstWaitFor(timing_.CharTime, frame.size()) + timing_.FirstWaitAllowance);
    deadline_.Start(TryDeadline(frame.size()));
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

void TransactionEngine::ReceiveHandler(std::uint8_t byte) {
    if (aborted_)
        return;
    ++bytesSeen_;
    NoteByte(byte);
    // Bytes that trail an answer ended at its length, even in the same burst, stay out of it.
    if (endedEarly_ && !settling_)
        return;
    // One byte past the largest frame marks the response as over-long; the rest is dropped.
    if (RxBuffer.size() <= kMaxResponseLength)
        RxBuffer.push_back(byte);
    timer_.Stop();
    timer_.Start(settling_ ? settleSilence_ : std::max(timing_.CharTime, 1));
    SetLinkState(QString::fromLatin1(kLinkReceiving));
    if (!settling_ && !ResponseDone && IsWholeAnswer()) {
        timer_.Stop();
        endedEarly_ = true;
        EndResponse();
    }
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

void TransactionEngine::NoteByte(std::uint8_t byte) {
    // Only the bytes are kept here; the traces are written when the answer has ended.
    if (untraced_.size() >= kUntracedBytes) {
        TraceReceivedBytes(untraced_);
        untraced_.clear();
    }
    untraced_.push_back(byte);
    const std::int64_t now = Trace.Now();
    if (!ResponseDone && !settling_) {
        if (running_.FirstByteAt < 0)
            running_.FirstByteAt = now;
        running_.LastByteAt = now;
        return;
    }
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
    SetLinkState(QString::fromLatin1(FrameCheck(RxBuffer) ? kLinkCrcCorrect : kLinkCrcWrong));
    TraceReceivedBytes(untraced_);
    untraced_.clear();
    ReceiveTrace += QStringLiteral("* ");
    Notify(EngineChange::ReceiveTrace);
    ResponseDone = true;
    if (running)
        Trace.Report(std::move(running_));
    else
        ReportLateBytes();
    QuitWaits();
}

void TransactionEngine::TraceReceivedByte(std::uint8_t byte) {
    TraceReceivedBytes(Bytes{byte});
}

void TransactionEngine::TraceReceivedBytes(const Bytes& bytes) {
    if (bytes.empty())
        return;
    // Byte by byte the trace would lose its first 4096 characters whenever it held 8192 or more
    // before a byte's entry; the same is worked out on the lengths, and the text cut once.
    QString added;
    added.reserve(static_cast<qsizetype>(3 * bytes.size()));
    qsizetype size = ReceiveTrace.size();
    qsizetype cut = 0;
    for (const std::uint8_t byte : bytes) {
        if (2 * size >= 16384) {
            cut += 4096;
            size -= 4096;
        }
        ReceiveTraceLength = static_cast<int>(2 * size);
        const qsizetype before = added.size();
        added += TraceHex(byte);
        added += QLatin1Char(',');
        size += added.size() - before;
    }
    ReceiveTrace += added;
    ReceiveTrace.remove(0, cut);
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

void TransactionEngine::ClearTraces() {
    TransmitTrace.clear();
    ReceiveTrace.clear();
    if (Changed) {
        Changed(EngineChange::TransmitTrace);
        Changed(EngineChange::ReceiveTrace);
    }
}

void TransactionEngine::SetLinkState(const QString& word) {
    LinkState = word;
    Notify(EngineChange::LinkState);
}

void TransactionEngine::Notify(EngineChange what) {
    if (Changed)
        Changed(what);
}

} // namespace pelmora

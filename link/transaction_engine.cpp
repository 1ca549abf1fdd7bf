#include "link/transaction_engine.h"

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

long BaudOfSettings(std::string_view settings) {
    long baud = 0;
    for (const char c : settings.substr(0, settings.find(','))) {
        if (c == ' ' || c == '\t')
            continue;
        if (c < '0' || c > '9')
            break;
        baud = std::min(baud * 10 + (c - '0'), 100'000'000L);
    }
    return baud;
}

int FirstWaitFor(int charTime, std::size_t frameLength) {
    // charTime / 3.5 * (length + 5) in whole numbers; the exact value is never a half.
    const long long quarterSevenths = 4LL * charTime * static_cast<long long>(frameLength + 5);
    const long long ms = (quarterSevenths + 7) / 14;
    return static_cast<int>(std::clamp(ms, 1LL, 65535LL));
}

QString TraceHex(std::uint8_t byte) {
    return QString::number(byte, 16).toUpper();
}

TransactionEngine::TransactionEngine(LinkPort& port, OneShotTimer& timer)
    : port_(port), timer_(timer) {
    port_.SetByteReceived([this](std::uint8_t byte) { ReceiveHandler(byte); });
    timer_.SetTimeout([this] { EndOfFrameHandler(); });
}

TransactionEngine::~TransactionEngine() {
    timer_.Stop();
    timer_.SetTimeout({});
    port_.SetByteReceived({});
}

void TransactionEngine::SendFrame(const Bytes& request) {
    if (aborted_) {
        RxBuffer.clear();
        ResponseDone = true;
        return;
    }
    Bytes frame = request;
    const Bytes crc = ModbusCrc(request);
    frame.insert(frame.end(), crc.begin(), crc.end());

    for (const std::uint8_t byte : frame)
        Text1 += TraceHex(byte) + QLatin1Char(',');
    Text1 += QStringLiteral("* ");
    Notify(EngineChange::TransmitTrace);

    ResponseDone = false;
    RxBuffer.clear();
    (void)port_.Output(frame); // a refused frame ends as an exchange without answer

    timer_.Stop();
    timer_.Start(FirstWaitFor(CharTime, frame.size()));

    QEventLoop loop;
    waits_.push_back(&loop);
    while (!ResponseDone) {
        // -1: the loop cannot run, as when the application is quitting. Waiting on would hang.
        if (loop.exec() < 0)
            AbortWait();
    }
    waits_.erase(std::find(waits_.begin(), waits_.end(), &loop));
}

void TransactionEngine::ReceiveHandler(std::uint8_t byte) {
    if (aborted_)
        return;
    TraceReceivedByte(byte);
    RxBuffer.push_back(byte);
    timer_.Stop();
    timer_.Start(std::max(CharTime, 1));
    SetLinkState(QString::fromLatin1(kLinkReceiving));
}

void TransactionEngine::EndOfFrameHandler() {
    // When the program was held up, the timer's event may be handled before bytes that came in
    // time; those bytes are no silence, and re-arm the timer instead of ending the answer.
    const std::size_t received = RxBuffer.size();
    port_.DeliverPending();
    if (RxBuffer.size() != received)
        return;
    timer_.Stop();
    SetLinkState(QString::fromLatin1(FrameCheck(RxBuffer) ? kLinkCrcCorrect : kLinkCrcWrong));
    text2 += QStringLiteral("* ");
    Notify(EngineChange::ReceiveTrace);
    ResponseDone = true;
    // Nested waits share the one flag: every one of them is over now.
    for (QEventLoop* wait : waits_)
        wait->quit();
}

void TransactionEngine::TraceReceivedByte(std::uint8_t byte) {
    const QString hex = TraceHex(byte);
    ReceiveTraceLength = 2 * static_cast<int>(text2.size());
    if (ReceiveTraceLength >= 16384) {
        text2.remove(0, 4096);
        ReceiveTraceLength = 2 * static_cast<int>(text2.size());
    }
    text2 += hex + QLatin1Char(',');
    Notify(EngineChange::ReceiveTrace);
}

void TransactionEngine::AbortWait() {
    aborted_ = true;
    timer_.Stop();
    RxBuffer.clear();
    ResponseDone = true;
    for (QEventLoop* wait : waits_)
        wait->quit();
}

void TransactionEngine::SetLinkState(const QString& word) {
    Label4 = word;
    Notify(EngineChange::LinkState);
}

void TransactionEngine::Notify(EngineChange what) {
    if (Changed)
        Changed(what);
}

} // namespace pelmora

#include "link/network_port.h"

#include "link/line_settings.h"
#include "link/mbap.h"
#include "link/modbus_crc.h"

#include <QTcpSocket>

#include <utility>

#ifdef Q_OS_UNIX
#include <poll.h>
#include <sys/ioctl.h>
#endif

namespace pelmora {

namespace {

constexpr std::uint8_t kExceptionBit = 0x80;
constexpr std::uint8_t kGatewayPathUnavailable = 0x0A;
constexpr std::uint8_t kGatewayTargetSilent = 0x0B;
constexpr qint64 kReadChunk = 4096;
// Far more than any answer and the stale bytes before it: a peer that sends more within one try
// floods the line, and the try ends there instead of reading on for as long as bytes arrive.
constexpr std::size_t kMostBytesPerTry = 64 * 1024;

QString SocketProblem(const QTcpSocket& socket) {
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("connection refused");
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("closed by the other end");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("host not found");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("timed out");
    default:
        return socket.errorString().toLower();
    }
}

} // namespace

Bytes MbapRequest(const Bytes& rtuFrame, std::uint16_t transactionId) {
    Bytes out;
    (void)AppendMbapRequest(out, rtuFrame, transactionId);
    return out;
}

bool AppendMbapRequest(Bytes& out, const Bytes& rtuFrame, std::uint16_t transactionId) {
    if (rtuFrame.size() < 4)
        return false;
    AppendMbapFrame(out, transactionId, rtuFrame.data(), rtuFrame.size() - 2);
    return true;
}

Bytes RtuFromMbap(const Bytes& mbap, std::uint16_t transactionId, std::uint8_t unit,
                  QString& problem) {
    if (mbap.size() < kMbapHeaderLength + 1 || MbapWord(mbap, 2) != 0) {
        problem = QStringLiteral("an answer that is not Modbus TCP was dropped");
        return {};
    }
    if (MbapWord(mbap, 0) != transactionId) {
        problem = QStringLiteral("an answer to transaction %1 was dropped (expected %2)")
                      .arg(MbapWord(mbap, 0))
                      .arg(transactionId);
        return {};
    }
    const std::uint8_t from = mbap[6];
    if (unit != 0 && from != unit) {
        problem =
            QStringLiteral("an answer from unit %1 was dropped (expected %2)").arg(from).arg(unit);
        return {};
    }
    const std::size_t pdu = kMbapHeaderLength - 1;
    if (mbap.size() >= kMbapHeaderLength + 2 && (mbap[pdu + 1] & kExceptionBit) != 0 &&
        (mbap[pdu + 2] == kGatewayPathUnavailable || mbap[pdu + 2] == kGatewayTargetSilent)) {
        problem = mbap[pdu + 2] == kGatewayPathUnavailable
                      ? QStringLiteral("the gateway has no path to the panel (exception 0A)")
                      : QStringLiteral("the panel did not answer the gateway (exception 0B)");
        return {};
    }
    return WithCrc(mbap.data() + pdu, mbap.size() - pdu);
}

NetworkPort::NetworkPort(NetworkAddress address)
    : address_(std::move(address)), socket_(std::make_unique<QTcpSocket>()) {
    QObject::connect(socket_.get(), &QTcpSocket::connected, [this] {
        // Small frames go out at once instead of waiting to be joined.
        socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        Send();
    });
    QObject::connect(socket_.get(), &QTcpSocket::readyRead, [this] { OnReadyRead(); });
    QObject::connect(socket_.get(), &QTcpSocket::errorOccurred,
                     [this](QAbstractSocket::SocketError) { OnError(); });
}

NetworkPort::~NetworkPort() {
    socket_->disconnect();
    socket_->abort();
}

CommResult NetworkPort::SetCommPort(int port) {
    if (open_)
        return CommError{kErrPortOpenNotAllowed,
                         QStringLiteral("Operation not valid while the port is opened")};
    commPort_ = port;
    return std::nullopt;
}

CommResult NetworkPort::SetSettings(const QString& text) {
    const std::optional<LineSettings> parsed = ParseLineSettings(text.toStdString());
    if (!parsed)
        return CommError{kErrInvalidPropertyValue, QStringLiteral("Invalid property value")};
    settings_ = QString::fromStdString(LineSettingsText(*parsed));
    return std::nullopt;
}

CommResult NetworkPort::SetPortOpen(bool open) {
    if (open == open_)
        return std::nullopt;
    open_ = open;
    sentSinceOpen_ = 0;
    unsent_.clear();
    inbound_.clear();
    input_.clear();
    problem_.clear();
    if (open)
        Connect(); // early, so the first request need not wait for it
    else
        socket_->abort();
    return std::nullopt;
}

void NetworkPort::Connect() {
    inbound_.clear();
    // Unbuffered: a frame goes to the system in the call that sends it and an answer is read
    // in one call, with no notifiers switched on and off around them; on a fast network
    // those cost as much again as the exchange itself.
    socket_->connectToHost(QString::fromStdString(address_.Host),
                           static_cast<quint16>(address_.Port),
                           QIODevice::ReadWrite | QIODevice::Unbuffered);
}

bool NetworkPort::Output(const Bytes& frame) {
    if (!open_)
        return false;
    problem_ = std::exchange(floodedBeforeSend_, QString());
    receivedThisTry_ = 0;
    if (address_.Framing == NetworkFraming::ModbusTcp) {
        unit_ = frame.empty() ? 0 : frame[0];
        unsent_.clear(); // its room is used again
        if (!AppendMbapRequest(unsent_, frame, ++transactionId_))
            return false;
        ++sentSinceOpen_;
    } else {
        unsent_ = frame;
    }
    switch (socket_->state()) {
    case QAbstractSocket::ConnectedState:
        Send();
        break;
    case QAbstractSocket::UnconnectedState:
        Connect(); // again, after a failure or a drop
        break;
    default:
        break; // the connection on its way sends it
    }
    return true;
}

void NetworkPort::Send() {
    if (unsent_.empty())
        return;
    socket_->write(reinterpret_cast<const char*>(unsent_.data()),
                   static_cast<qint64>(unsent_.size()));
    unsent_.clear();
}

void NetworkPort::OnError() {
    if (socket_->error() == QAbstractSocket::SocketTimeoutError &&
        socket_->state() == QAbstractSocket::ConnectedState)
        return; // a wait that found nothing; the connection stands
    // What came before the drop still counts; a socket that never connected holds nothing.
    if (socket_->state() != QAbstractSocket::UnconnectedState && socket_->bytesAvailable() > 0)
        OnReadyRead();
    const QString where = QString::fromStdString(HostAndPort(address_));
    const bool wasConnected = socket_->state() == QAbstractSocket::ConnectedState ||
                              socket_->error() == QAbstractSocket::RemoteHostClosedError;
    problem_ = (wasConnected ? QStringLiteral("connection to %1 dropped: %2")
                             : QStringLiteral("cannot connect to %1: %2"))
                   .arg(where, SocketProblem(*socket_));
    unsent_.clear();
    socket_->abort(); // the next frame connects again
}

void NetworkPort::OnReadyRead() {
    // One read a notification: more waiting notifies again.
    char data[kReadChunk];
    const qint64 got = socket_->read(data, sizeof data);
    const std::size_t size = got > 0 ? static_cast<std::size_t>(got) : 0;
    Take(data, size);
    // Unbuffered, the other end's close shows only as a read that ends the connection.
    if (size == 0 && open_ && socket_->state() == QAbstractSocket::UnconnectedState)
        OnError();
}

void NetworkPort::Take(const char* data, std::size_t size) {
    receivedThisTry_ += size;
    if (address_.Framing == NetworkFraming::RtuOverTcp) {
        input_.insert(input_.end(), data, data + size);
    } else {
        inbound_.insert(inbound_.end(), data, data + size);
        TakeMbapFrames();
    }
    RaiseReceiveEvents();
    if (receivedThisTry_ > kMostBytesPerTry)
        problem_ = Flooded();
}

void NetworkPort::TakeMbapFrames() {
    for (;;) {
        const long whole = MbapFrameLength(inbound_);
        if (whole < 0) {
            // The stream has lost its framing; only a new connection finds it again.
            problem_ = QStringLiteral("connection to %1 dropped: not a Modbus TCP answer")
                           .arg(QString::fromStdString(HostAndPort(address_)));
            inbound_.clear();
            socket_->abort();
            return;
        }
        if (whole == 0 || inbound_.size() < static_cast<std::size_t>(whole))
            return;
        // The usual case is one answer, read whole: it is taken where it lies.
        const bool alone = inbound_.size() == static_cast<std::size_t>(whole);
        if (!alone)
            oneFrame_.assign(inbound_.begin(),
                             inbound_.begin() + static_cast<std::ptrdiff_t>(whole));
        const Bytes& mbap = alone ? inbound_ : oneFrame_;
        // Answers to earlier requests, when kept, still need an id that went out: the ids sent
        // since the port opened are the last `sentSinceOpen_` up to the newest.
        const std::uint16_t id = MbapWord(mbap, 0);
        const std::uint32_t back = static_cast<std::uint16_t>(transactionId_ - id);
        Bytes rtu;
        if (!keepEarlier_)
            rtu = RtuFromMbap(mbap, transactionId_, unit_, problem_);
        else if (back < sentSinceOpen_)
            rtu = RtuFromMbap(mbap, id, 0, problem_);
        else
            problem_ =
                QStringLiteral("an answer to transaction %1, which was not sent, was dropped")
                    .arg(id);
        input_.insert(input_.end(), rtu.begin(), rtu.end());
        if (alone)
            inbound_.clear();
        else
            inbound_.erase(inbound_.begin(), inbound_.begin() + static_cast<std::ptrdiff_t>(whole));
    }
}

void NetworkPort::SetBytesReceived(Receiver handler) {
    bytesReceived_ = std::move(handler);
}

void NetworkPort::RaiseReceiveEvents() {
    // A handler may run the event loop and so come back here: each byte goes out once, the
    // bytes that came together in one event.
    while (bytesReceived_ && !input_.empty()) {
        Bytes burst = std::exchange(spare_, Bytes()); // its room, for the bytes to come
        burst.swap(input_);
        bytesReceived_(burst);
        burst.clear();
        spare_.swap(burst);
    }
}

void NetworkPort::DeliverPending() {
    if (socket_->state() != QAbstractSocket::ConnectedState)
        return;
#ifdef Q_OS_UNIX
    int waiting = 0;
    if (::ioctl(static_cast<int>(socket_->socketDescriptor()), FIONREAD, &waiting) == 0 &&
        waiting > 0)
        (void)socket_->waitForReadyRead(0); // reads them and raises readyRead now
#endif
    if (socket_->bytesAvailable() > 0)
        OnReadyRead();
    RaiseReceiveEvents();
}

void NetworkPort::AwaitInput(int ms) {
    // Answers on a network often come within a fraction of a millisecond: a short wait on the
    // socket alone takes them without a trip through the event loop and its notifiers.
    if (socket_->state() != QAbstractSocket::ConnectedState || !input_.empty())
        return;
#ifdef Q_OS_UNIX
    pollfd wanted{static_cast<int>(socket_->socketDescriptor()), POLLIN, 0};
    if (::poll(&wanted, 1, ms) > 0)
        OnReadyRead(); // as the event loop would on the socket's notification
#else
    (void)socket_->waitForReadyRead(ms); // reads and raises readyRead
#endif
}

void NetworkPort::Discard() {
    // Modbus TCP keeps a part frame: it carries its own length, and a stale answer is told by
    // its transaction id. Raw bytes have no such mark and go, a bounded amount of them: bytes
    // that keep coming past that are a flood, and the connection goes with them.
    if (address_.Framing == NetworkFraming::RtuOverTcp &&
        socket_->state() == QAbstractSocket::ConnectedState) {
        char chunk[kReadChunk];
        std::size_t dropped = 0;
        while (dropped <= kMostBytesPerTry && socket_->bytesAvailable() > 0) {
            const qint64 got = socket_->read(chunk, sizeof chunk);
            if (got <= 0)
                break;
            dropped += static_cast<std::size_t>(got);
        }
        if (dropped > kMostBytesPerTry)
            floodedBeforeSend_ = Flooded();
    }
    input_.clear();
}

QString NetworkPort::Flooded() {
    input_.clear();
    inbound_.clear();
    socket_->abort(); // the next frame connects again
    return QStringLiteral("connection to %1 dropped: more than %2 bytes came within one try")
        .arg(QString::fromStdString(HostAndPort(address_)))
        .arg(kMostBytesPerTry);
}

} // namespace pelmora

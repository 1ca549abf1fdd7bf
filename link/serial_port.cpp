#include "link/serial_port.h"

#include "link/port_permission.h"

#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

namespace pelmora {

namespace {

CommError Error(int number, const QString& text) {
    return CommError{number, text};
}

QSerialPort::Parity ParityOf(char letter) {
    switch (letter) {
    case 'e':
        return QSerialPort::EvenParity;
    case 'o':
        return QSerialPort::OddParity;
    case 'm':
        return QSerialPort::MarkParity;
    case 's':
        return QSerialPort::SpaceParity;
    default:
        return QSerialPort::NoParity;
    }
}

QSerialPort::FlowControl FlowOf(int handshaking) {
    switch (handshaking) {
    case 1:
        return QSerialPort::SoftwareControl;
    case 2:
    case 3:
        return QSerialPort::HardwareControl;
    default:
        return QSerialPort::NoFlowControl;
    }
}

// USB serial adapters hold received bytes for a while before passing them on (16 ms by default
// on FTDI chips), longer than the 4 ms silence that ends an answer above 19200 baud: every
// longer answer would arrive in pieces. Low-latency mode passes them on at once. Devices
// without the setting (pseudo-terminals, plain UARTs) refuse it, which is fine.
void RequestLowLatency([[maybe_unused]] QSerialPort& port) {
#ifdef Q_OS_LINUX
    const int fd = static_cast<int>(port.handle());
    serial_struct ss{};
    if (fd < 0 || ::ioctl(fd, TIOCGSERIAL, &ss) != 0 || (ss.flags & ASYNC_LOW_LATENCY) != 0)
        return;
    ss.flags |= ASYNC_LOW_LATENCY;
    (void)::ioctl(fd, TIOCSSERIAL, &ss);
#endif
}

// RTS and the kernel's RS-485 mode on the open device's descriptor. A pseudo-terminal has no
// modem lines: every call here fails on one.
class DescriptorLines : public SteadyClockLines {
public:
    explicit DescriptorLines(QSerialPort& port) : port_(port) {}

    QString SetRts(bool high) override {
        const int bit = TIOCM_RTS;
        if (::ioctl(Fd(), high ? TIOCMBIS : TIOCMBIC, &bit) != 0)
            return QString::fromLocal8Bit(std::strerror(errno));
        return {};
    }

    bool StartDriverSwitching([[maybe_unused]] Rs485Mode mode) override {
#ifdef Q_OS_LINUX
        serial_rs485 before{};
        if (::ioctl(Fd(), TIOCGRS485, &before) != 0)
            return false;
        const unsigned polarity =
            Rs485SendLevel(mode) ? SER_RS485_RTS_ON_SEND : SER_RS485_RTS_AFTER_SEND;
        serial_rs485 wanted = before;
        wanted.flags &= ~static_cast<unsigned>(SER_RS485_RTS_ON_SEND | SER_RS485_RTS_AFTER_SEND |
                                               SER_RS485_RX_DURING_TX);
        wanted.flags |= SER_RS485_ENABLED | polarity;
        wanted.delay_rts_before_send = 0;
        wanted.delay_rts_after_send = 0;
        if (::ioctl(Fd(), TIOCSRS485, &wanted) != 0)
            return false;
        // Some drivers take the call and keep what they can do: read back what holds.
        serial_rs485 now{};
        const unsigned both = SER_RS485_RTS_ON_SEND | SER_RS485_RTS_AFTER_SEND;
        if (::ioctl(Fd(), TIOCGRS485, &now) != 0 || (now.flags & SER_RS485_ENABLED) == 0 ||
            (now.flags & both) != polarity) {
            (void)::ioctl(Fd(), TIOCSRS485, &before);
            return false;
        }
        saved_ = before;
        switched_ = true;
        return true;
#else
        return false;
#endif
    }

    void StopDriverSwitching() override {
#ifdef Q_OS_LINUX
        if (switched_)
            (void)::ioctl(Fd(), TIOCSRS485, &saved_);
        switched_ = false;
#endif
    }

    void WaitSent() override {
        // What the toolkit still holds goes to the driver first, then the driver's to the wire.
        if (port_.bytesToWrite() > 0)
            (void)port_.waitForBytesWritten(1000);
        (void)::tcdrain(Fd());
    }

private:
    int Fd() const {
        return static_cast<int>(port_.handle());
    }

    QSerialPort& port_;
#ifdef Q_OS_LINUX
    serial_rs485 saved_{};
    bool switched_ = false;
#endif
};

} // namespace

SerialPort::SerialPort()
    : port_(std::make_unique<QSerialPort>()), lines_(std::make_unique<DescriptorLines>(*port_)),
      rs485_(std::make_unique<Rs485Control>(*lines_, rtsTimer_)) {
    port_->setObjectName(QStringLiteral("MSComm1"));
    QObject::connect(port_.get(), &QSerialPort::readyRead, [this] { OnReadyRead(); });
    QObject::connect(port_.get(), &QSerialPort::errorOccurred,
                     [this](QSerialPort::SerialPortError e) {
                         // A device that went away keeps signalling; the link treats it as closed.
                         if (e == QSerialPort::ResourceError && port_->isOpen())
                             Close();
                     });
}

SerialPort::~SerialPort() {
    OnPortEvent = nullptr;
    Close();
}

bool SerialPort::PortOpen() const {
    return port_->isOpen();
}

CommResult SerialPort::Open() {
    const std::optional<QString> path = DeviceToOpen();
    if (!path)
        return Error(kErrInvalidPortNumber, QStringLiteral("Invalid Port Number"));
    const QString where = Where(*path);

    port_->setPortName(*path);
    // Settings made while closed are applied by the open itself. A pseudo-terminal has no
    // parity: asked for one, it refuses it, and the open fails, as soon as a client before us
    // left its settings behind (one that was killed never restored them), so it is opened
    // without; the settings applied after the open still ask, and its refusal is fine there.
    port_->setBaudRate(static_cast<qint32>(settings_.Baud));
    port_->setParity(OnPseudoTerminal() ? QSerialPort::NoParity : ParityOf(settings_.Parity));
    port_->setDataBits(static_cast<QSerialPort::DataBits>(settings_.DataBits));
    port_->setStopBits(settings_.StopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    port_->setFlowControl(FlowOf(handshaking_));

    if (!port_->open(QIODevice::ReadWrite)) {
        const QSerialPort::SerialPortError e = port_->error();
        const QString text = port_->errorString();
        port_->clearError();
        if (e == QSerialPort::DeviceNotFoundError)
            return Error(kErrInvalidPortNumber,
                         QStringLiteral("Invalid Port Number: %1 not found").arg(where));
        if (e == QSerialPort::PermissionError) {
#ifdef Q_OS_UNIX
            // Locked or busy means another program has it; no access at all is a rights matter.
            if (::access(QFile::encodeName(*path).constData(), R_OK | W_OK) != 0) {
                const QString rights = PermissionProblem(*path);
                return Error(kErrPortOpenFailed,
                             QStringLiteral("%1: %2").arg(where, rights.isEmpty() ? text : rights));
            }
#endif
            return Error(kErrPortAlreadyOpen, QStringLiteral("Port already open"));
        }
        // Anything but a terminal device fails with the ioctl error of the line settings.
        if (text == QString::fromLocal8Bit(std::strerror(ENOTTY)))
            return Error(kErrPortOpenFailed,
                         QStringLiteral("%1: not a serial port (no terminal device)").arg(where));
        return Error(kErrPortOpenFailed, QStringLiteral("%1: %2").arg(where, text));
    }
#ifdef Q_OS_UNIX
    // The toolkit's lock file goes by the name, and the terminal's exclusive mode does not hold
    // for root: a lock on the device itself also keeps out a second name of it (a by-id link).
    if (::flock(static_cast<int>(port_->handle()), LOCK_EX | LOCK_NB) != 0 &&
        errno == EWOULDBLOCK) {
        Close();
        return Error(kErrPortAlreadyOpen, QStringLiteral("Port already open"));
    }
#endif
    input_.clear();
    unannounced_ = 0;
    RequestLowLatency(*port_);
    if (CommResult failed = Apply()) {
        Close();
        return Error(failed->Number, QStringLiteral("%1: %2").arg(where, failed->Description));
    }
    if (CommResult failed = BeginRs485(*path)) {
        Close();
        return failed;
    }
    return std::nullopt;
}

void SerialPort::Close() {
    if (port_->isOpen()) {
        rs485_->End();
        port_->close();
    }
    port_->clearError();
    input_.clear();
    unannounced_ = 0;
}

CommResult SerialPort::Apply() {
    const bool pty = OnPseudoTerminal();
    bool ok = port_->setBaudRate(static_cast<qint32>(settings_.Baud));
    // A pseudo-terminal has no line and refuses any parity but its own.
    ok = (port_->setParity(ParityOf(settings_.Parity)) || pty) && ok;
    ok = port_->setDataBits(static_cast<QSerialPort::DataBits>(settings_.DataBits)) && ok;
    ok =
        port_->setStopBits(settings_.StopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
        ok;
    ok = port_->setFlowControl(FlowOf(handshaking_)) && ok;
    // Lines a pseudo-terminal lacks are of no concern to the link; with a direction mode, RTS
    // is the mode's.
    if (rs485Mode_ == Rs485Mode::Off && !port_->setRequestToSend(rtsEnable_) && !pty &&
        handshaking_ < 2)
        ok = false;
    if (ok) {
        port_->clearError();
        return std::nullopt;
    }
    const QString text = port_->errorString();
    port_->clearError();
    return Error(kErrPortOpenFailed, text);
}

bool SerialPort::OnPseudoTerminal() const {
#ifdef Q_OS_UNIX
    return QFileInfo(port_->portName().startsWith(QLatin1Char('/'))
                         ? port_->portName()
                         : QStringLiteral("/dev/") + port_->portName())
        .canonicalFilePath()
        .startsWith(QLatin1String("/dev/pts/"));
#else
    return false;
#endif
}

bool SerialPort::Output(const Bytes& frame) {
    if (!PortOpen())
        return false;
    return rs485_->Send(frame.size(), [&] {
        const auto size = static_cast<qint64>(frame.size());
        if (port_->write(reinterpret_cast<const char*>(frame.data()), size) != size)
            return false;
        port_->flush(); // hand it to the driver now rather than on the next turn of the loop
        return true;
    });
}

void SerialPort::SetRTSEnable(bool on) {
    rtsEnable_ = on;
    if (PortOpen() && rs485_->Mode() == Rs485Mode::Off)
        (void)port_->setRequestToSend(on);
}

void SerialPort::DeliverPending() {
    if (!PortOpen())
        return;
#ifdef Q_OS_UNIX
    int waiting = 0;
    if (::ioctl(static_cast<int>(port_->handle()), FIONREAD, &waiting) == 0 && waiting > 0)
        (void)port_->waitForReadyRead(0); // reads them and raises readyRead now
#else
    if (!port_->waitForReadyRead(0))
        port_->clearError();
#endif
    RaiseReceiveEvents();
}

void SerialPort::Discard() {
    if (!PortOpen())
        return;
    // The system's buffer and Qt's, then what was read but not yet announced.
    (void)port_->clear(QSerialPort::Input);
    input_.clear();
    unannounced_ = 0;
}

void SerialPort::OnReadyRead() {
    const QByteArray data = port_->readAll();
    input_.insert(input_.end(), data.begin(), data.end());
    unannounced_ += data.size();
    RaiseReceiveEvents();
}

} // namespace pelmora

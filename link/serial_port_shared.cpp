// What the serial port is on every system: the port number and the device it names, the
// settings text, the open state and the receive events. The line itself is in serial_port.cpp
// (Qt SerialPort) and serial_port_windows.cpp (Win32).
#include "link/serial_port.h"

namespace pelmora {

namespace {

std::function<std::optional<QString>(int)>& Resolver() {
    static std::function<std::optional<QString>(int)> resolver;
    return resolver;
}

CommError Error(int number, const QString& text) {
    return CommError{number, text};
}

CommError InvalidValue() {
    return Error(kErrInvalidPropertyValue, QStringLiteral("Invalid property value"));
}

} // namespace

std::optional<QString> DefaultPortPath(int commPort) {
    if (commPort < 1 || commPort > 8)
        return std::nullopt;
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(commPort);
#else
    // USB serial adapters are what field engineers carry; a fixed port maps through the
    // preferences.
    return QStringLiteral("/dev/ttyUSB%1").arg(commPort - 1);
#endif
}

void SetPortPathResolver(std::function<std::optional<QString>(int)> resolver) {
    Resolver() = std::move(resolver);
}

std::optional<QString> PortPath(int commPort) {
    if (commPort < 1 || commPort > 8)
        return std::nullopt;
    if (Resolver()) {
        if (std::optional<QString> path = Resolver()(commPort); path && !path->isEmpty())
            return path;
    }
    return DefaultPortPath(commPort);
}

bool PortSupports(const LineSettings& s) {
    return s.DataBits >= 5 && (s.StopBits == 1 || s.StopBits == 2);
}

std::optional<QString> SerialPort::DeviceToOpen() const {
    if (!device_.isEmpty())
        return device_;
    return PortPath(commPort_);
}

QString SerialPort::Where(const QString& device) const {
    if (!device_.isEmpty())
        return device;
    return QStringLiteral("COM%1 (%2)").arg(commPort_).arg(device);
}

CommResult SerialPort::SetCommPort(int port) {
    if (PortOpen())
        return Error(kErrPortOpenNotAllowed,
                     QStringLiteral("Operation not valid while the port is opened"));
    if (port < 1 || port > 8)
        return Error(kErrInvalidPortNumber, QStringLiteral("Invalid Port Number"));
    commPort_ = port;
    return std::nullopt;
}

CommResult SerialPort::SetSettings(const QString& text) {
    const std::optional<LineSettings> parsed = ParseLineSettings(text.toStdString(), settings_);
    if (!parsed || !PortSupports(*parsed))
        return InvalidValue();
    const LineSettings before = settings_;
    settings_ = *parsed;
    if (PortOpen()) {
        if (CommResult failed = Apply()) {
            settings_ = before;
            (void)Apply();
            return failed;
        }
        rs485_->SetLine(settings_);
    }
    return std::nullopt;
}

void SerialPort::SetRs485(Rs485Mode mode, const QString& setting) {
    rs485Mode_ = mode;
    rs485Setting_ = setting;
}

void SerialPort::SetModemLines(std::unique_ptr<ModemLines> lines) {
    if (PortOpen() || !lines)
        return;
    rs485_.reset();
    lines_ = std::move(lines);
    rs485_ = std::make_unique<Rs485Control>(*lines_, rtsTimer_);
}

CommResult SerialPort::BeginRs485(const QString& path) {
    if (rs485Mode_ == Rs485Mode::Off) {
        (void)rs485_->Begin(Rs485Mode::Off, settings_);
        return std::nullopt;
    }
    const QString what = QStringLiteral("%1 cannot drive RTS for %2 %3: ")
                             .arg(path, rs485Setting_, QLatin1String(Rs485ModeWord(rs485Mode_)));
    if (handshaking_ >= 2)
        return Error(kErrPortOpenFailed, what + QStringLiteral("RTS/CTS handshaking uses it"));
    if (std::optional<QString> why = rs485_->Begin(rs485Mode_, settings_))
        return Error(kErrPortOpenFailed, what + *why);
    return std::nullopt;
}

CommResult SerialPort::SetPortOpen(bool open) {
    if (open == PortOpen())
        return std::nullopt;
    if (!open) {
        Close();
        return std::nullopt;
    }
    return Open();
}

Bytes SerialPort::Input() {
    const std::size_t n = InputChunk > 0
                              ? std::min(input_.size(), static_cast<std::size_t>(InputChunk))
                              : input_.size();
    Bytes out(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(n));
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(n));
    return out;
}

CommResult SerialPort::SetHandshaking(int mode) {
    if (mode < 0 || mode > 3 || (mode >= 2 && rs485_->Mode() != Rs485Mode::Off))
        return InvalidValue();
    handshaking_ = mode;
    if (PortOpen())
        return Apply();
    return std::nullopt;
}

void SerialPort::SetBytesReceived(Receiver handler) {
    if (!handler) {
        OnPortEvent = nullptr;
        return;
    }
    // The engine takes the bytes one receive event each: this is the one place that sets the
    // port up for it.
    ReceiveThreshold = 1;
    InputChunk = 1;
    OnPortEvent = [this, handler = std::move(handler)] {
        if (commEvent_ != kComEvReceive)
            return;
        for (const std::uint8_t byte : Input())
            handler(std::span<const std::uint8_t>(&byte, 1));
    };
}

void SerialPort::RaiseReceiveEvents() {
    // A handler may run the event loop and so come back here; the count keeps one event per
    // byte either way.
    while (ReceiveThreshold > 0 && unannounced_ > 0) {
        --unannounced_;
        commEvent_ = kComEvReceive;
        if (OnPortEvent)
            OnPortEvent();
    }
}

} // namespace pelmora

// The serial line on Windows: the COM device opened with CreateFileW, its line from the
// settings text (DCB) and its timeouts (COMMTIMEOUTS), and overlapped reads and writes whose
// events the event loop watches (QWinEventNotifier). A read waits for one byte, then takes
// whatever else the driver holds: that ends as soon as something arrives on every system
// (Wine ignores the timeouts that would make a longer read end early).
#include "link/serial_port.h"

#include "link/windows_api.h"

#include <QByteArray>
#include <QWinEventNotifier>

#include <memory>

namespace pelmora {

namespace {

CommError Error(int number, const QString& text) {
    return CommError{number, text};
}

// The system's own words for an error number, without the closing line break.
QString SystemText(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString out = n > 0 ? QString::fromWCharArray(text, static_cast<int>(n)).trimmed()
                        : QStringLiteral("system error %1").arg(code);
    if (text != nullptr)
        LocalFree(text);
    if (out.endsWith(QLatin1Char('.')))
        out.chop(1);
    return out;
}

// "COM5" and "\\.\COM5" both open as "\\.\COM5"; the prefix is what reaches COM10 and above.
std::wstring DevicePath(const QString& path) {
    const QString full =
        path.startsWith(QLatin1String("\\\\")) ? path : QStringLiteral("\\\\.\\") + path;
    return full.toStdWString();
}

// The name of the lock that marks a device as ours while it is open: Windows itself refuses a
// second open of a COM port, Wine does not, and two holders of one line garble each other's
// frames.
std::wstring LockName(const QString& path) {
    QString device = path.toUpper();
    if (device.startsWith(QLatin1String("\\\\.\\")))
        device = device.mid(4);
    device.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return (QStringLiteral("Global\\pelmora-port-") + device).toStdWString();
}

BYTE ParityCode(char letter) {
    switch (letter) {
    case 'e':
        return EVENPARITY;
    case 'o':
        return ODDPARITY;
    case 'm':
        return MARKPARITY;
    case 's':
        return SPACEPARITY;
    default:
        return NOPARITY;
    }
}

} // namespace

// The open device and the two operations that may be under way on it. Each operation has a
// manual-reset event the system sets when it ends; the notifiers turn that into a call on the
// event loop's thread.
struct SerialPort::Win32Line {
    HANDLE handle = INVALID_HANDLE_VALUE;
    HANDLE lock = nullptr;
    OVERLAPPED readOp{}; // the read that waits for the next byte
    OVERLAPPED takeOp{}; // the read of the bytes behind it, which are there already
    OVERLAPPED writeOp{};
    std::unique_ptr<QWinEventNotifier> readDone;
    std::unique_ptr<QWinEventNotifier> writeDone;
    char firstByte = 0;
    bool reading = false;
    bool writing = false;
    QByteArray inFlight; // the bytes of the write under way
    QByteArray queued;   // what Output added meanwhile

    Win32Line() {
        for (OVERLAPPED* op : {&readOp, &takeOp, &writeOp})
            op->hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    ~Win32Line() {
        readDone.reset();
        writeDone.reset();
        for (OVERLAPPED* op : {&readOp, &takeOp, &writeOp})
            CloseHandle(op->hEvent);
    }
    Win32Line(const Win32Line&) = delete;
    Win32Line& operator=(const Win32Line&) = delete;

    bool IsOpen() const { return handle != INVALID_HANDLE_VALUE; }
    // Whether an operation under way has ended, without waiting.
    static bool Ended(const OVERLAPPED& op) { return WaitForSingleObject(op.hEvent, 0) == 0; }
};

namespace {

// RTS and the driver's RTS toggle on the open device. The toggle (RTS high while sending) is
// the only polarity Windows offers; drivers that lack it refuse it in SetCommState.
class HandleLines : public SteadyClockLines {
public:
    explicit HandleLines(const HANDLE& handle) : handle_(handle) {}

    QString SetRts(bool high) override {
        if (!EscapeCommFunction(handle_, high ? SETRTS : CLRRTS))
            return SystemText(GetLastError());
        return {};
    }

    bool StartDriverSwitching(Rs485Mode mode) override {
        if (!Rs485SendLevel(mode))
            return false;
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        if (!GetCommState(handle_, &dcb))
            return false;
        const DWORD before = dcb.fRtsControl;
        dcb.fRtsControl = RTS_CONTROL_TOGGLE;
        if (!SetCommState(handle_, &dcb))
            return false;
        DCB now{};
        now.DCBlength = sizeof now;
        if (!GetCommState(handle_, &now) || now.fRtsControl != RTS_CONTROL_TOGGLE) {
            dcb.fRtsControl = before;
            (void)SetCommState(handle_, &dcb);
            return false;
        }
        before_ = before;
        switched_ = true;
        return true;
    }

    // Some drivers keep their state from one opening to the next: the RTS control goes back.
    void StopDriverSwitching() override {
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        if (switched_ && GetCommState(handle_, &dcb)) {
            dcb.fRtsControl = before_;
            (void)SetCommState(handle_, &dcb);
        }
        switched_ = false;
    }

    // Returns once the transmit queue is empty.
    void WaitSent() override { (void)FlushFileBuffers(handle_); }

private:
    const HANDLE& handle_;
    DWORD before_ = RTS_CONTROL_DISABLE;
    bool switched_ = false;
};

} // namespace

SerialPort::SerialPort()
    : line_(std::make_unique<Win32Line>()), lines_(std::make_unique<HandleLines>(line_->handle)),
      rs485_(std::make_unique<Rs485Control>(*lines_, rtsTimer_)) {}

SerialPort::~SerialPort() {
    OnPortEvent = nullptr;
    Close();
}

bool SerialPort::PortOpen() const {
    return line_->IsOpen();
}

CommResult SerialPort::Open() {
    const std::optional<QString> path = DeviceToOpen();
    if (!path)
        return Error(kErrInvalidPortNumber, QStringLiteral("Invalid Port Number"));
    const QString where = Where(*path);

    // No sharing: Windows lets one program at a time have a COM port.
    HANDLE h = CreateFileW(DevicePath(*path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        switch (e) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_BAD_NETPATH:
        case ERROR_INVALID_NAME:
            return Error(kErrInvalidPortNumber,
                         QStringLiteral("Invalid Port Number: %1 not found").arg(where));
        // Windows answers "access denied" to the second program that opens a COM port; a port
        // that refuses us for want of rights is reported the same way and cannot be told apart.
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return Error(kErrPortAlreadyOpen, QStringLiteral("Port already open"));
        default:
            return Error(kErrPortOpenFailed, QStringLiteral("%1: %2").arg(where, SystemText(e)));
        }
    }
    DCB probe{};
    probe.DCBlength = sizeof probe;
    if (!GetCommState(h, &probe)) {
        CloseHandle(h);
        return Error(kErrPortOpenFailed, QStringLiteral("%1: not a serial port").arg(where));
    }
    HANDLE lock = CreateMutexW(nullptr, FALSE, LockName(*path).c_str());
    if (lock != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(lock);
        CloseHandle(h);
        return Error(kErrPortAlreadyOpen, QStringLiteral("Port already open"));
    }
    line_->handle = h;
    line_->lock = lock;
    (void)SetupComm(h, 4096, 4096);
    (void)PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR);
    input_.clear();
    unannounced_ = 0;
    if (CommResult failed = Apply()) {
        Close();
        return Error(failed->Number, QStringLiteral("%1: %2").arg(where, failed->Description));
    }
    if (CommResult failed = BeginRs485(*path)) {
        Close();
        return failed;
    }
    line_->readDone = std::make_unique<QWinEventNotifier>(line_->readOp.hEvent);
    QObject::connect(line_->readDone.get(), &QWinEventNotifier::activated,
                     [this](HANDLE) { OnReadDone(); });
    line_->writeDone = std::make_unique<QWinEventNotifier>(line_->writeOp.hEvent);
    QObject::connect(line_->writeDone.get(), &QWinEventNotifier::activated,
                     [this](HANDLE) { OnWriteDone(); });
    StartRead();
    return std::nullopt;
}

void SerialPort::Close() {
    Win32Line& line = *line_;
    if (line.IsOpen()) {
        rs485_->End();
        // Operations under way end with "aborted" once cancelled; the buffers they write into
        // must outlive them, so each is waited for here (it ends at once).
        CancelIoEx(line.handle, nullptr);
        DWORD n = 0;
        if (line.reading)
            (void)GetOverlappedResult(line.handle, &line.readOp, &n, TRUE);
        if (line.writing)
            (void)GetOverlappedResult(line.handle, &line.writeOp, &n, TRUE);
        CloseHandle(line.handle);
        line.handle = INVALID_HANDLE_VALUE;
    }
    if (line.lock != nullptr) {
        CloseHandle(line.lock);
        line.lock = nullptr;
    }
    line.readDone.reset();
    line.writeDone.reset();
    line.reading = line.writing = false;
    line.inFlight.clear();
    line.queued.clear();
    input_.clear();
    unannounced_ = 0;
}

CommResult SerialPort::Apply() {
    const HANDLE h = line_->handle;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(h, &dcb))
        return Error(kErrPortOpenFailed, SystemText(GetLastError()));
    dcb.BaudRate = static_cast<DWORD>(settings_.Baud);
    dcb.ByteSize = static_cast<BYTE>(settings_.DataBits);
    dcb.Parity = ParityCode(settings_.Parity);
    dcb.fParity = settings_.Parity != 'n';
    dcb.StopBits = settings_.StopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    const bool xonXoff = handshaking_ == 1 || handshaking_ == 3;
    const bool rtsCts = handshaking_ >= 2;
    dcb.fOutX = dcb.fInX = xonXoff;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    dcb.XonLim = 1024;
    dcb.XoffLim = 1024;
    dcb.fOutxCtsFlow = rtsCts;
    dcb.fRtsControl = rtsCts       ? RTS_CONTROL_HANDSHAKE
                      : rtsEnable_ ? RTS_CONTROL_ENABLE
                                   : RTS_CONTROL_DISABLE;
    // With a direction mode RTS is the mode's: the driver's toggle, or the level between
    // frames.
    if (rs485Mode_ != Rs485Mode::Off)
        dcb.fRtsControl = rs485_->DriverSwitches()     ? RTS_CONTROL_TOGGLE
                          : Rs485SendLevel(rs485Mode_) ? RTS_CONTROL_DISABLE
                                                       : RTS_CONTROL_ENABLE;
    if (!SetCommState(h, &dcb))
        return Error(kErrPortOpenFailed,
                     QStringLiteral("the port refused %1: %2")
                         .arg(QString::fromStdString(LineSettingsText(settings_)),
                              SystemText(GetLastError())));
    // No time limits: a read ends when its bytes are there, a write when its bytes are sent.
    COMMTIMEOUTS timeouts{};
    if (!SetCommTimeouts(h, &timeouts))
        return Error(kErrPortOpenFailed, SystemText(GetLastError()));
    return std::nullopt;
}

void SerialPort::StartRead() {
    Win32Line& line = *line_;
    if (!line.IsOpen() || line.reading)
        return;
    ResetEvent(line.readOp.hEvent);
    line.reading = true;
    // Whether it ends at once or later, its event is set and the notifier reports it.
    if (!ReadFile(line.handle, &line.firstByte, 1, nullptr, &line.readOp) &&
        GetLastError() != ERROR_IO_PENDING)
        SetEvent(line.readOp.hEvent); // the result says what went wrong
}

bool SerialPort::TakeRead() {
    Win32Line& line = *line_;
    DWORD n = 0;
    const bool ok = GetOverlappedResult(line.handle, &line.readOp, &n, FALSE);
    line.reading = false;
    if (!ok) {
        // The device went away (a USB adapter pulled out, the line hung up): the link treats
        // the port as closed. This may run inside the read notifier's own signal, which must not
        // destroy it, so the port closes once the event loop is back; a close or an open before
        // that takes the notifier, and the call queued on it, away.
        if (GetLastError() != ERROR_OPERATION_ABORTED && line.readDone) {
            line.readDone->setEnabled(false); // its event stays set: no more reports meanwhile
            QMetaObject::invokeMethod(
                line.readDone.get(), [this] { Close(); }, Qt::QueuedConnection);
        }
        return false;
    }
    QByteArray bytes(&line.firstByte, static_cast<qsizetype>(n));
    // The bytes behind the first are in the driver already: this read ends at once.
    DWORD errors = 0;
    COMSTAT status{};
    if (n > 0 && ClearCommError(line.handle, &errors, &status) && status.cbInQue > 0) {
        QByteArray more(static_cast<qsizetype>(status.cbInQue), '\0');
        ResetEvent(line.takeOp.hEvent);
        DWORD got = 0;
        if ((ReadFile(line.handle, more.data(), status.cbInQue, nullptr, &line.takeOp) ||
             GetLastError() == ERROR_IO_PENDING) &&
            GetOverlappedResult(line.handle, &line.takeOp, &got, TRUE))
            bytes.append(more.constData(), static_cast<qsizetype>(got));
    }
    input_.insert(input_.end(), bytes.begin(), bytes.end());
    unannounced_ += bytes.size();
    StartRead();
    return true;
}

void SerialPort::OnReadDone() {
    Win32Line& line = *line_;
    if (!line.IsOpen() || !line.reading || !Win32Line::Ended(line.readOp))
        return; // already taken by DeliverPending or Discard
    if (TakeRead())
        RaiseReceiveEvents();
}

bool SerialPort::StartWrite() {
    Win32Line& line = *line_;
    line.inFlight = std::move(line.queued);
    line.queued.clear();
    ResetEvent(line.writeOp.hEvent);
    if (!WriteFile(line.handle, line.inFlight.constData(), static_cast<DWORD>(line.inFlight.size()),
                   nullptr, &line.writeOp) &&
        GetLastError() != ERROR_IO_PENDING) {
        line.inFlight.clear();
        return false;
    }
    line.writing = true;
    return true;
}

void SerialPort::OnWriteDone() {
    Win32Line& line = *line_;
    if (!line.IsOpen() || !line.writing || !Win32Line::Ended(line.writeOp))
        return;
    DWORD n = 0;
    (void)GetOverlappedResult(line.handle, &line.writeOp, &n, FALSE);
    line.writing = false;
    line.inFlight.clear();
    if (!line.queued.isEmpty())
        (void)StartWrite();
}

bool SerialPort::Output(const Bytes& frame) {
    Win32Line& line = *line_;
    if (!line.IsOpen())
        return false;
    return rs485_->Send(frame.size(), [&] {
        line.queued.append(reinterpret_cast<const char*>(frame.data()),
                           static_cast<qsizetype>(frame.size()));
        return line.writing || StartWrite();
    });
}

void SerialPort::SetRTSEnable(bool on) {
    rtsEnable_ = on;
    if (PortOpen() && handshaking_ < 2 && rs485_->Mode() == Rs485Mode::Off)
        (void)EscapeCommFunction(line_->handle, on ? SETRTS : CLRRTS);
}

void SerialPort::DeliverPending() {
    if (!PortOpen())
        return;
    // A read that has ended holds what the system had; the notifier would report it later.
    if (line_->reading && Win32Line::Ended(line_->readOp) && !TakeRead())
        return;
    RaiseReceiveEvents();
}

void SerialPort::Discard() {
    Win32Line& line = *line_;
    if (!line.IsOpen())
        return;
    // What a finished read holds, then the driver's buffer, then what was read but not yet
    // announced.
    if (line.reading && Win32Line::Ended(line.readOp) && !TakeRead())
        return;
    (void)PurgeComm(line.handle, PURGE_RXCLEAR);
    input_.clear();
    unannounced_ = 0;
}

} // namespace pelmora

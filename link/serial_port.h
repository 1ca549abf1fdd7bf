// The serial port (object name "MSComm1"): port number, settings text, open state, output and
// per-byte receive events, over QSerialPort (serial_port.cpp) or, on Windows, over the Win32 COM
// port calls themselves (serial_port_windows.cpp).
#pragma once

#include "link/line_settings.h"
#include "link/rs485_control.h"
#include "link/rs485_mode.h"
#include "link/transaction_engine.h"

#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QSerialPort;

namespace pelmora {

// `CommEvent` codes; only received bytes are reported.
inline constexpr int kComEvReceive = 2;

// Port numbers 1 to 8 name host devices: "COMn" on Windows, /dev/ttyUSB(n-1) elsewhere,
// unless the resolver gives a path for that number (the preferences keep such a map).
std::optional<QString> DefaultPortPath(int commPort);
void SetPortPathResolver(std::function<std::optional<QString>(int commPort)> resolver);
std::optional<QString> PortPath(int commPort);

// Whether the port can carry these settings: 5 to 8 data bits, 1 or 2 stop bits.
bool PortSupports(const LineSettings& s);

class SerialPort : public LinkPort {
public:
    SerialPort();
    ~SerialPort() override;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    int CommPort() const override { return commPort_; }
    CommResult SetCommPort(int port) override;
    // The device this port opens (a path, or on Windows a port name such as "COM12"), given by
    // its owner; empty, as in the window: the device its port number names.
    void SetDevice(const QString& device) { device_ = device; }

    QString Settings() const override {
        return QString::fromStdString(LineSettingsText(settings_));
    }
    CommResult SetSettings(const QString& text) override;

    bool PortOpen() const override;
    CommResult SetPortOpen(bool open) override;

    // Queues the frame; false when the port is closed or refuses it.
    bool Output(const Bytes& frame) override;
    // Up to `InputChunk` received bytes (all of them when it is 0), in arrival order.
    Bytes Input();
    int InputChunk = 0;
    // Receive events are raised while this is at least 1: one event per received byte.
    int ReceiveThreshold = 0;

    // Raised on the event loop's thread for every event; `CommEvent` tells which.
    std::function<void()> OnPortEvent;
    int CommEvent() const { return commEvent_; }

    bool RTSEnable() const { return rtsEnable_; }
    void SetRTSEnable(bool on) override;
    int Handshaking() const { return handshaking_; }
    CommResult SetHandshaking(int mode) override;

    // The RS-485 direction mode, applied by the next open; `setting` names it in the message
    // when the device cannot drive RTS ("--rs485"). With a mode other than off the mode owns
    // RTS: RTSEnable is kept for later and RTS/CTS handshaking is refused.
    void SetRs485(Rs485Mode mode, const QString& setting);
    Rs485Mode Rs485() const { return rs485Mode_; }
    // The modem lines the direction control drives instead of the device's own (for tests of
    // the port over a device without them); only while closed.
    void SetModemLines(std::unique_ptr<ModemLines> lines);

    // The engine's view: one call per received byte, through `OnPortEvent`; sets
    // `ReceiveThreshold` and `InputChunk` to 1.
    void SetBytesReceived(Receiver handler) override;
    void DeliverPending() override;
    void Discard() override;

private:
    CommResult Open();
    void Close();
    CommResult Apply();
    void OnReadyRead();
    void RaiseReceiveEvents();
    bool OnPseudoTerminal() const;
    // The device to open: the one given, else the one the port number names.
    std::optional<QString> DeviceToOpen() const;
    // How messages name the port: "COM1 (/dev/ttyUSB0)", or the device alone when given.
    QString Where(const QString& device) const;
    // After the line is set up: the direction control; the error names the device.
    CommResult BeginRs485(const QString& path);
    bool SendFrame(const Bytes& frame);

#ifdef _WIN32
    // The Win32 side: the device handle, its overlapped reads and writes and their events.
    struct Win32Line;
    std::unique_ptr<Win32Line> line_;
    void OnReadDone();
    bool TakeRead();
    void OnWriteDone();
    void StartRead();
    bool StartWrite();
#else
    std::unique_ptr<QSerialPort> port_;
#endif
    // The modem lines of the open device and the direction control over them.
    std::unique_ptr<ModemLines> lines_;
    PreciseTimer rtsTimer_;
    std::unique_ptr<Rs485Control> rs485_;
    Rs485Mode rs485Mode_ = Rs485Mode::Off;
    QString rs485Setting_;
    int commPort_ = 1;
    QString device_;
    LineSettings settings_;
    bool rtsEnable_ = false;
    int handshaking_ = 0;
    int commEvent_ = 0;
    std::deque<std::uint8_t> input_;
    long long unannounced_ = 0; // received bytes whose receive event has not run yet
};

} // namespace pelmora

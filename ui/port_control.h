// Opening and closing the serial port from the Tools menu, and the connection summary line
// that tells the port, its settings, its state and the slave address.
#pragma once

#include "model/settings_model.h"

#include <QString>

#include <functional>

class QAction;
class QLabel;
class QWidget;

namespace pelmora {
class SerialPort;
class TransactionEngine;
} // namespace pelmora

namespace pelmora::ui {

// Error numbers of the serial port control.
inline constexpr int kErrInvalidPort = 8002;
inline constexpr int kErrPortInUse = 8005;

inline constexpr const char* kPortInUseText =
    "Communication Port already opened by another program";

// What the port control and the settings dialog ask of the serial port control (`MSComm1`).
// Every property change reports 0 or the control's error number; `ErrorText` is the text of
// the last error.
class SerialControl {
public:
    virtual ~SerialControl() = default;
    virtual bool PortOpen() const = 0;
    virtual int CommPort() const = 0;
    virtual QString Settings() const = 0;
    virtual int SetPortOpen(bool open) = 0;
    virtual int SetCommPort(int port) = 0;
    virtual int SetSettings(const QString& settings) = 0;
    virtual int SetHandshaking(int handshaking) = 0;
    virtual int SetRTSEnable(bool enable) = 0;
    virtual QString ErrorText() const = 0;
};

// The real control, over the serial port layer.
class SerialPortControl : public SerialControl {
public:
    explicit SerialPortControl(SerialPort& port) : port_(port) {}
    bool PortOpen() const override;
    int CommPort() const override;
    QString Settings() const override;
    int SetPortOpen(bool open) override;
    int SetCommPort(int port) override;
    int SetSettings(const QString& settings) override;
    int SetHandshaking(int handshaking) override;
    int SetRTSEnable(bool enable) override;
    QString ErrorText() const override { return error_; }

private:
    template <typename Result> int Take(const Result& r);
    SerialPort& port_;
    QString error_;
};

// The pieces of the main window and of the application that the port commands work on. Null
// pointers and empty functions are skipped.
struct PortControl {
    SettingsModel* model = nullptr;
    SerialControl* port = nullptr;
    TransactionEngine* engine = nullptr; // receives `CharTime`
    QAction* MOpen = nullptr;
    QAction* MShowComm = nullptr;
    QLabel* LabelCommSet = nullptr;
    QWidget* window = nullptr;
    std::function<void()> SavePreferences;
};

// The settings text read by position, as texts (the window's reading of it).
struct SettingsTexts {
    QString Baud;
    QString Parity;
    QString DataBits;
    QString StopBits;
};
SettingsTexts ReadSettingsTexts(const QString& settings);

// "Com: 1  Baud: 19200bps  Parity: even  Stop bit: 1  Port: Open   Address: 0"
QString ConnectionSummaryText(const QString& settings, int commPort, bool portOpen, int slaveNo);
QString ParityWord(const QString& parityChar);

// "Port &Open": flips the port and reports a failure in a warning box; never stops its caller.
void TogglePort(PortControl& pc);
// Brings the summary line, the "Port &Open" check mark and `CharTime` into line with the port.
// `WindowCount` is left alone: it is the annunciator's own count, not the port's.
void RefreshConnectionSummary(PortControl& pc);
// "Sho&w Communication Settings": shows or hides the summary line and remembers the choice.
void ToggleShowCommSettings(PortControl& pc);

} // namespace pelmora::ui

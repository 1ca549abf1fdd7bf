// Opening and closing the serial port from the Tools menu, and the connection summary line
// that tells the port, its settings, its state and the slave address.
#pragma once

#include "link/system_ports.h"
#include "model/settings_model.h"

#include <QString>
#include <QtGlobal>

#include <functional>

class QAction;
class QLabel;
class QWidget;

namespace pelmora {
class LinkPort;
} // namespace pelmora

namespace pelmora::ui {

inline constexpr const char* kPortInUseText =
    QT_TRANSLATE_NOOP("Messages", "Communication Port already opened by another program");

// The pieces of the main window and of the application that the port commands work on. Null
// pointers and empty functions are skipped.
struct PortControl {
    SettingsModel* model = nullptr;
    LinkPort* port = nullptr;
    QAction* MOpen = nullptr;
    QAction* MShowComm = nullptr;
    QLabel* LabelCommSet = nullptr;
    QWidget* window = nullptr;
    std::function<void()> SavePreferences;
    // The serial ports the system reports, for the devices the settings dialog names.
    SystemPortLister SystemPorts;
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
// Brings the summary line and the "Port &Open" check mark into line with the port (the engine
// takes `CharTime` from the port itself, on each request). `WindowCount` is left alone: it is
// the annunciator's own count, not the port's.
void RefreshConnectionSummary(PortControl& pc);
// "Sho&w Communication Settings": shows or hides the summary line and remembers the choice.
void ToggleShowCommSettings(PortControl& pc);

} // namespace pelmora::ui

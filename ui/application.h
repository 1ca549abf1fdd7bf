// The one application record: the settings model, the serial port, the transaction engine and
// the main window, and the wiring of the window's commands and events to the procedures.
#pragma once

#include "link/link_diagnostics.h"
#include "link/mapped_port.h"
#include "link/transaction_engine.h"
#include "model/settings_model.h"
#include "ui/communication_log.h"
#include "ui/port_control.h"
#include "ui/settings_file_commands.h"
#include "ui/unsaved_edits.h"
#include "ui/window_procedures.h"

#include <QPointer>
#include <QtGlobal>

#include <memory>
#include <string>
#include <vector>

namespace pelmora::ui {

class MainWindow;

inline constexpr const char* kAboutTitle = QT_TRANSLATE_NOOP("Messages", "About Pelmora");
inline constexpr const char* kAboutVersionLine =
    QT_TRANSLATE_NOOP("Messages", "Pelmora Version 1.1");
inline constexpr const char* kAboutMakerLine =
    QT_TRANSLATE_NOOP("Messages", "Made by the Pelmora developers, 2024-2026");
inline constexpr const char* kCreditsLine =
    QT_TRANSLATE_NOOP("Messages", "Programmed by the Pelmora developers");
inline constexpr const char* kCreditsThanks =
    QT_TRANSLATE_NOOP("Messages", "Thank you for using Pelmora!");
inline constexpr const char* kCrashPrompt = QT_TRANSLATE_NOOP(
    "Messages", "Pelmora was terminated unexpectedly, try to read from Annunciator?");

struct Application {
    Application();
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    SettingsModel Model;
    MappedPort Port; // serial, or a network port the port map names
    PreciseTimer AnswerTimer;
    LinkDiagnostics Diagnostics; // the hidden link diagnostics; made before the engine it follows
    TransactionEngine Engine{Port, AnswerTimer};
    std::unique_ptr<MainWindow> Form;
    // Made when first opened, and kept (hidden) when closed; goes with the main window.
    QPointer<CommunicationLog> Log;

    PortControl Ports;
    DeviceLink Link;
    ProcedureHooks Hooks;     // the window, for the procedures and the file commands
    QString SettingsFileName; // the name chosen last in either file dialog

    UnsavedEdits Edits;
    QString RecordFileName; // the settings file the settings came from; empty after a read
    std::vector<std::string> RecentFiles; // newest first, as stored

    int TraceListener = 0; // the hidden link diagnostics' subscription to the engine's trace
    int CreditClickCount = 0;
    bool Busy = false;     // a read or write is exchanging with the annunciator
    bool Unloaded = false; // the unload sequence has run
};

// Program entry up to the event loop: preferences, run marker, the main window and its load
// sequence. Returns false when the window was already closed during the load sequence.
bool StartApplication(Application& app);

// The unload sequence of the main window: close the port, save the preferences, mark the run
// as ended normally. An exchange that is waiting is ended first.
void UnloadSequence(Application& app);

// Before a read, a load or the end of the program: true when the settings hold no edits, or
// the user saved them or chose to discard them.
bool EditsMayGo(Application& app);
// A settings file of the File menu's recent files: loaded when it is there, otherwise taken off
// the list with a message.
void LoadRecentFile(Application& app, int place);

// Tools > "Communication Log": shows the log window, beside the main window and not modal.
void ShowCommunicationLog(Application& app);
// The log's header: the port, its device, the line settings and the slave address.
QString CommunicationLogHeader(const Application& app);

// "&About Pelmora..."
void ShowAbout(const SettingsModel& model);
// Double-click on Frame(index): Auto Alarm Silence restarts the count, Auto Ringback Silence adds
// 2, Auto Acknowledge adds 10 and shows the credits at exactly 12.
void FrameDoubleClicked(Application& app, int index);

} // namespace pelmora::ui

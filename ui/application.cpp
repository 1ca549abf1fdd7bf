/*
 * Builds the program around one Application, which holds the settings model, port, engine,
 * diagnostics and edit tracking that every command shares. StartApplication loads the preferences,
 * sets the run marker, builds the window, wires ports, procedure hooks and menu commands, then
 * runs the load sequence. Every command checks Busy, which is true only while a read or write
 * exchanges, and Unloaded, which UnloadSequence sets once when the window goes. A command that
 * would replace the panels first asks EditsMayGo. Each successful load, save, read or write makes
 * the panels the new baseline through KeepSettings. The lambdas capture the Application by
 * reference, so it must outlive its window.
 */
#include "ui/application.h"

#include "ui/stop_signal.h"

#include "link/engine_link.h"
#include "link/outcome_words.h"
#include "storage/preferences.h"
#include "storage/recent_files.h"
#include "ui/busy_lock.h"
#include "ui/comm_dialog.h"
#include "ui/load_sequence.h"
#include "ui/main_window.h"
#include "ui/port_map_dialog.h"
#include "ui/recent_files_menu.h"
#include "ui/record_commands.h"
#include "ui/startup_trace.h"
#include "ui/status_line.h"
#include "ui/toolkit.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cstdio>

namespace pelmora::ui {

namespace {

// Sees a double-click on the frames of the credits sequence before the window does.
class FrameClicks : public QObject {
public:
    // Parented to the frame it watches, so it is deleted with that frame.
    FrameClicks(Application& app, int index, QObject* parent)
        : QObject(parent), app_(app), index_(index) {}

protected:
    // Always returns false, so the frame still receives every event, the double-click included.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick)
            FrameDoubleClicked(app_, index_);
        return false;
    }

private:
    Application& app_;
    int index_;
};

// Runs a read or write; while it exchanges, the settings dialog stays shut. True when it ran
// and succeeded.
template <typename Procedure> bool RunExchange(Application& app, const Procedure& procedure) {
    // Refuses a second exchange while one runs, and any exchange after the window has unloaded.
    // Busy brackets the procedure call.
    if (app.Busy || app.Unloaded)
        return false;
    app.Busy = true;
    const LinkOutcome outcome = procedure(app.Model, app.Link, app.Hooks);
    const bool ok = static_cast<bool>(outcome);
    app.Busy = false;
    // The failure words are shown only while the window is still up. A close during the exchange
    // makes the result false even when the exchange itself succeeded.
    if (!ok && !app.Unloaded)
        SetStatusReason(*app.Form, QString::fromStdString(FailureWords(outcome)));
    return ok && !app.Unloaded;
}

// Files are kept as absolute paths in the file system's encoding. When the list comes back
// unchanged, nothing is written and the menu is left alone.
void RememberRecentFile(Application& app, const QString& path) {
    const std::vector<std::string> files = WithRecentFile(
        app.RecentFiles, QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString());
    if (files == app.RecentFiles)
        return;
    app.RecentFiles = files;
    WriteRecentFiles(files);
    ShowRecentFiles(*app.Form, files);
}

// The settings are now those of a file, loaded or saved.
void SettingsInFile(Application& app, const QString& path) {
    app.RecordFileName = path;
    KeepSettings(app.Edits, *app.Form);
    RememberRecentFile(app, path);
}

// Returns false on a failed save, leaving the baseline as it was. EditsMayGo passes this as its
// save choice, so a failed save can stop the command that asked.
bool SaveCommand(Application& app) {
    if (!SaveSettingsFile(app.Model, app.Hooks, app.SettingsFileName))
        return false;
    SettingsInFile(app, app.SettingsFileName);
    return true;
}

void LoadCommand(Application& app) {
    if (!EditsMayGo(app))
        return;
    if (LoadSettingsFile(app.Model, app.Hooks, app.SettingsFileName))
        SettingsInFile(app, app.SettingsFileName);
}

// Busy and Unloaded are checked before EditsMayGo, so no question about edits comes up during an
// exchange. A good read clears RecordFileName, since the settings now come from the device.
void ReadCommand(Application& app) {
    if (app.Busy || app.Unloaded || !EditsMayGo(app))
        return;
    if (RunExchange(app, ReadSettingsCommand)) {
        app.RecordFileName.clear();
        KeepSettings(app.Edits, *app.Form);
    }
}

// A write replaces nothing in the panels, so it asks nothing about edits. A good write makes the
// panels the baseline.
void WriteCommand(Application& app) {
    if (RunExchange(app, WriteSettingsCommand))
        KeepSettings(app.Edits, *app.Form);
}

// The diagnostics follow the engine before the link is built with a pointer to them. Each hook
// captures app or form by reference.
void WireProcedures(Application& app) {
    MainWindow& form = *app.Form;
    app.Diagnostics.Follow(app.Engine);
    app.Link = EngineLink(app.Engine, &app.Diagnostics);

    ProcedureHooks& h = app.Hooks;
    h.PortOpen = [&app] { return app.Port.PortOpen(); };
    h.TogglePort = [&app] { TogglePort(app.Ports); };
    h.LockEditor = [&form] { LockEditor(form); };
    h.UnlockEditor = [&form] { UnlockEditor(form); };
    h.Status = [&form](const std::string& text, StatusColour colour) {
        SetStatus(form, QString::fromStdString(text), colour);
    };
    h.ApplyFirmwareGating = [&app, &form] { ApplyFirmwareGating(form.General, app.Model); };
    h.CommitEdits = [&form] { form.FocusWriteButton(); };
    h.ShowModel = [&form] { form.ShowModel(); };
    h.SetAllMode = [&form] { return form.SetAllMode(); };
    h.SetSetAllMode = [&form](bool on) { form.SetSetAllMode(on); };
    h.CommitTextBoxes = [&form] { form.CommitTextBoxes(); };

    // The hidden link diagnostics follow the exchanges as the engine reports them.
    form.WatchLinkDiagnostics(&app.Diagnostics.TransmitTrace, &app.Diagnostics.ReceiveTrace,
                              &app.Diagnostics.LinkState);
    // Kept so the destructor can unsubscribe before the window goes.
    app.TraceListener =
        app.Engine.Trace.Subscribe([&form](const ExchangeRecord&) { form.LinkTracesChanged(); });
    // Link state changes repaint the state. Other changes refresh the traces only when both traces
    // are empty; appended exchanges reach the window through the trace subscription above.
    app.Diagnostics.Changed = [&app, &form](DiagnosticsChange what) {
        if (what == DiagnosticsChange::LinkState)
            form.LinkStateChanged();
        else if (app.Diagnostics.TransmitTrace.isEmpty() && app.Diagnostics.ReceiveTrace.isEmpty())
            form.LinkTracesChanged(); // emptied before a read or write
    };
}

// One rewrite of the store for the whole batch, the run marker included when given.
void SaveWindowPreferences(Application& app, std::optional<std::int16_t> runStatus) {
    // The window's position is stored in twips. A runStatus of nullopt leaves the run marker
    // alone.
    SavePreferences(app.Model, app.Form->SetAllMode(), PixelsToTwips(app.Form->y()),
                    PixelsToTwips(app.Form->x()), runStatus);
}

// A damaged store was set aside by the run marker's write; say so once, beside what the load
// sequence reported.
void ReportPreferencesReset(MainWindow& form) {
    // Nothing to do unless the store was reset. The notice goes to stderr and is appended to any
    // status text already shown, three spaces apart.
    const std::optional<std::string> notice = PreferencesResetNotice();
    if (!notice)
        return;
    std::fprintf(stderr, "pelmora: %s\n", notice->c_str());
    const QString shown = form.Status->text().trimmed();
    const QString text = QString::fromLocal8Bit(notice->c_str());
    SetStatusText(form, shown.isEmpty() ? text : shown + QStringLiteral("   ") + text);
}

// Hands the port controls pointers into app and the window's menu items. The network allowance
// falls back to kDefaultNetworkAllowance.
void WirePorts(Application& app) {
    MainWindow& form = *app.Form;
    PortControl& pc = app.Ports;
    pc.model = &app.Model;
    pc.port = &app.Port;
    app.Port.SetNetworkAllowance(ReadNetworkTimeout(kDefaultNetworkAllowance));
    pc.MOpen = form.MOpen;
    pc.MShowComm = form.MShowComm;
    pc.LabelCommSet = form.LabelCommSet;
    pc.window = &form;
    pc.SavePreferences = [&app] { SaveWindowPreferences(app, std::nullopt); };
    pc.SystemPorts = [] { return ListSystemPorts(); };
}

// Every connection uses the form as its context, so they all end when the form is destroyed.
void WireCommands(Application& app) {
    MainWindow& form = *app.Form;
    QObject::connect(form.MReadSettings, &QAction::triggered, &form, [&app] { ReadCommand(app); });
    QObject::connect(form.MApply, &QAction::triggered, &form, [&app] { WriteCommand(app); });
    QObject::connect(form.CommandSend, &QPushButton::clicked, &form, [&app] { WriteCommand(app); });
    QObject::connect(form.MLoadFile, &QAction::triggered, &form, [&app] { LoadCommand(app); });
    QObject::connect(form.MSaveFile, &QAction::triggered, &form, [&app] { SaveCommand(app); });
    QObject::connect(form.MPrintSettings, &QAction::triggered, &form,
                     [&app] { PrintSettings(app); });
    QObject::connect(form.MExportPdf, &QAction::triggered, &form, [&app] { ExportPdf(app); });
    for (std::size_t i = 0; i < form.MRecentFile.size(); ++i)
        QObject::connect(form.MRecentFile[i], &QAction::triggered, &form,
                         [&app, i] { LoadRecentFile(app, static_cast<int>(i)); });
    QObject::connect(form.MSettings, &QAction::triggered, &form,
                     [&app] { ShowCommSettingsDialog(app.Ports, app.Form.get()); });
    // Qt has flipped the check mark already; the command flips it itself.
    QObject::connect(form.MShowComm, &QAction::triggered, &form, [&app] {
        app.Form->MShowComm->setChecked(!app.Form->MShowComm->isChecked());
        ToggleShowCommSettings(app.Ports);
    });
    QObject::connect(form.MOpen, &QAction::triggered, &form, [&app] { TogglePort(app.Ports); });
    QObject::connect(form.MAbout, &QAction::triggered, &form, [&app] { ShowAbout(app.Model); });
    QObject::connect(form.MCommLog, &QAction::triggered, &form,
                     [&app] { ShowCommunicationLog(app); });
    QObject::connect(form.MPortMap, &QAction::triggered, &form,
                     [&app] { ShowPortMapDialog(app.Ports.SystemPorts, app.Form.get()); });

    // OnCloseRequest returns true to let the window close. With unsaved edits and no exchange
    // running, that depends on EditsMayGo.
    form.OnLoad = [&app] { RunLoadSequence(app); };
    form.OnActivate = [&app] { RefreshConnectionSummary(app.Ports); };
    // A close in the middle of a read or write asks nothing: the exchange ends with it.
    form.OnCloseRequest = [&app] { return app.Busy || app.Unloaded || EditsMayGo(app); };
    form.OnUnload = [&app] { UnloadSequence(app); };
    // The dialog would move the port in the middle of a read or write.
    form.OnCommSetDoubleClick = [&app] {
        if (!app.Busy && !app.Unloaded)
            ShowCommSettingsDialog(app.Ports, app.Form.get());
    };
    // Frames 1 to 3 each get a filter that knows its index; FrameDoubleClicked acts on that index.
    for (int i = 1; i <= 3; ++i)
        form.General.Frame[i]->installEventFilter(new FrameClicks(app, i, form.General.Frame[i]));
}

} // namespace

// The resolvers map a COM port number to the device path and RS-485 flag stored for it. No stored
// path gives nullopt.
Application::Application() {
    SetPortPathResolver([](int commPort) -> std::optional<QString> {
        if (const auto path = ReadPortMapping(commPort))
            return QString::fromStdString(*path);
        return std::nullopt;
    });
    SetRs485Resolver([](int commPort) { return ReadPortRs485(commPort); });
}

// The diagnostics callback and the trace listener both capture the form, so they are cut before
// the form is destroyed. The resolvers are global and are cleared last.
Application::~Application() {
    Diagnostics.Changed = nullptr;
    Engine.Trace.Unsubscribe(TraceListener);
    Form.reset();
    SetPortPathResolver(nullptr);
    SetRs485Resolver(nullptr);
}

// The run marker is set before the window exists; its write is what can set a damaged store aside,
// and that is reported only after the load sequence. Returns false when the load sequence closed
// the window.
bool StartApplication(Application& app) {
    app.Model.SettingsRead = false;
    LoadPreferences(app.Model);
    StartupMark("preferences read");
    SetRunStatus(1);
    StartupMark("run marker set");
    app.Form = std::make_unique<MainWindow>(app.Model);
    StartupMark("window built");
    MarkWhenShown(*app.Form);
    WirePorts(app);
    WireProcedures(app);
    WireCommands(app);
    StartupMark("window wired");
    app.RecentFiles = ReadRecentFiles();
    ShowRecentFiles(*app.Form, app.RecentFiles);
    StartupMark("recent files read");
    // From here on a SIGTERM is a close, the start-up read included.
    CloseOnTerminationSignal(app);
    app.Form->Load();
    StartupMark("load sequence done");
    // The baseline is taken only if start-up did not close the window.
    if (!app.Unloaded) {
        ReportPreferencesReset(*app.Form);
        // Whatever start-up put into the panels is where editing starts from.
        KeepSettings(app.Edits, *app.Form);
        WatchEdits(app.Edits, *app.Form);
    }
    return !app.Unloaded;
}

bool EditsMayGo(Application& app) {
    return ConfirmEditsKept(app.Edits, *app.Form, [&app] { return SaveCommand(app); });
}

// An index outside the list is ignored. A file that no longer exists is removed from the list and
// reported before any question about edits. SettingsFileName changes only once the edits may go.
void LoadRecentFile(Application& app, int place) {
    if (place < 0 || static_cast<std::size_t>(place) >= app.RecentFiles.size())
        return;
    const std::string stored = app.RecentFiles[static_cast<std::size_t>(place)];
    const QString path = QFile::decodeName(QByteArray::fromStdString(stored));
    if (!QFileInfo::exists(path)) {
        app.RecentFiles = WithoutRecentFile(app.RecentFiles, stored);
        WriteRecentFiles(app.RecentFiles);
        ShowRecentFiles(*app.Form, app.RecentFiles);
        Warn(QCoreApplication::translate(
                 "Messages", "The settings file %1 is no longer there; it was taken off the list "
                             "of recent files.")
                 .arg(QDir::toNativeSeparators(path)),
             QCoreApplication::translate("Messages", kLoadSettingsBoxTitle));
        return;
    }
    if (!EditsMayGo(app))
        return;
    app.SettingsFileName = path;
    if (LoadSettingsFromPath(app.Model, app.Hooks, path))
        SettingsInFile(app, path);
}

// Runs once; later calls return at once. Unloaded is set first, so RunExchange and the hooks see
// it, and AbortWait ends any wait in progress. The port is closed before the preferences are saved
// with run status 0.
void UnloadSequence(Application& app) {
    if (app.Unloaded)
        return;
    app.Unloaded = true;
    app.Engine.AbortWait();
    if (app.Log) // it would keep the program running on its own
        app.Log->close();
    // Nothing may show the window again once it is going away.
    app.Ports.window = nullptr;
    if (app.Port.PortOpen())
        (void)app.Port.SetPortOpen(false);
    SaveWindowPreferences(app, 0);
}

// Shows "(none)" when the port number has no device path.
QString CommunicationLogHeader(const Application& app) {
    const std::optional<QString> device = PortPath(app.Port.CommPort());
    return QCoreApplication::translate(
               "CommunicationLog",
               "Port: COM%1   Device: %2   Line: %3   Slave address: %4   Port %5")
        .arg(app.Port.CommPort())
        .arg(device.value_or(QCoreApplication::translate("CommunicationLog", "(none)")))
        .arg(app.Port.Settings())
        .arg(app.Model.SlaveNo)
        .arg(app.Port.PortOpen() ? QCoreApplication::translate("CommunicationLog", "open")
                                 : QCoreApplication::translate("CommunicationLog", "closed"));
}

// The log is built on first use with the form as its parent. Later calls only show it and bring it
// forward.
void ShowCommunicationLog(Application& app) {
    if (!app.Log)
        app.Log = new CommunicationLog(
            app.Engine.Trace, [&app] { return CommunicationLogHeader(app); }, app.Form.get());
    app.Log->show();
    app.Log->raise();
    app.Log->activateWindow();
}

// The lines are joined with '\r'.
void ShowAbout(const SettingsModel& model) {
    const QString text = QCoreApplication::translate("Messages", kAboutVersionLine) +
                         QLatin1Char('\r') +
                         QCoreApplication::translate("Messages", kAboutMakerLine) +
                         QLatin1Char('\r') + QString::fromLatin1(model.DeviceInfoText.c_str());
    CurrentDialogs().MessageBox(text, QCoreApplication::translate("Messages", kAboutTitle),
                                MsgIcon::None, MsgButtons::Ok);
}

// Frame 1 resets the count, frame 2 adds 2 and frame 3 adds 10; the credits show only when frame 3
// brings the count to exactly 12. After a reset, one double-click on frame 2 and then one on frame
// 3 gives 2+10=12. Two on frame 2 first gives 14, and nothing shows.
void FrameDoubleClicked(Application& app, int index) {
    switch (index) {
    case 1:
        app.CreditClickCount = 0;
        break;
    case 2:
        app.CreditClickCount += 2;
        break;
    case 3:
        app.CreditClickCount += 10;
        if (app.CreditClickCount == 12)
            CurrentDialogs().MessageBox(QCoreApplication::translate("Messages", kCreditsLine) +
                                            QLatin1Char('\r') +
                                            QCoreApplication::translate("Messages", kCreditsThanks),
                                        QString(), MsgIcon::None, MsgButtons::Ok);
        break;
    default:
        break;
    }
}

} // namespace pelmora::ui

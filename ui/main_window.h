// The main window (object name "Form1"): caption, fixed size, the areas of the client area, the
// menu bar, the write button, the connection summary, the status line, the hidden link diagnostics,
// and the window's events handed to whoever answers them.
#pragma once

#include "model/settings_model.h"
#include "ui/general_panel.h"
#include "ui/point_editor.h"
#include "ui/point_panel.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QWindow;

namespace pelmora::ui {

// Size of the client area. The menu bar comes on top of it and the title bar and border are
// the window manager's, so that the bottom lines clear the write button and a full panel of 40
// points whatever height the desktop gives its decorations.
inline constexpr int kFormWidth = 11160;
inline constexpr int kFormHeight = 8115;
inline constexpr int kCommSetWidth = 5385; // the connection summary line

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(SettingsModel& model, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Shows the window for the first time: runs the load hook, which makes the window visible
    // part-way through as it sees fit, and makes sure the window is visible afterwards. Later
    // calls only show the window.
    void Load();

    SettingsModel& Model;

    // The client area below the menu bar: every position of a control is measured from it.
    QWidget* Client = nullptr;

    // Menu bar. The check marks are checkable actions: Qt flips a mark when its item is
    // chosen, so a handler sets the mark to the state it means rather than toggling it.
    QMenu* MFile = nullptr;
    QAction* MReadSettings = nullptr;
    QAction* MApply = nullptr;
    QAction* separatorBeforeFiles = nullptr;
    QAction* MLoadFile = nullptr;
    QAction* MSaveFile = nullptr;
    QAction* separatorBeforeRecord = nullptr;
    // The commissioning record, and the settings files loaded or saved last (hidden while
    // there are none).
    QAction* MPrintSettings = nullptr;
    QAction* MExportPdf = nullptr;
    QAction* separatorRecent = nullptr;
    std::array<QAction*, 4> MRecentFile{};
    QAction* separatorExit = nullptr;
    QAction* MFileExit = nullptr; // closes the window, which runs OnUnload
    QMenu* MTools = nullptr;
    QAction* MSettings = nullptr;
    QAction* MShowComm = nullptr;
    QAction* MOpen = nullptr;
    QAction* separatorBeforeAbout = nullptr;
    QAction* MAbout = nullptr;
    QAction* MPortMap = nullptr;
    QAction* MCommLog = nullptr; // opens the communication log beside the window

    QPushButton* CommandSend = nullptr; // the default button: Enter that no control takes
    QLabel* LabelCommSet = nullptr;
    QLabel* Status = nullptr;
    QFrame* Line1 = nullptr;
    QFrame* Line2 = nullptr;

    // Link diagnostics, never visible: transmit trace, receive trace, link-state word.
    QPlainTextEdit* TransmitTraceBox = nullptr;
    QPlainTextEdit* ReceiveTraceBox = nullptr;
    QLabel* LinkStateLabel = nullptr;
    // Mirrors the engine's traces and link-state word into the hidden controls.
    void ShowLinkDiagnostics(const QString& transmitTrace, const QString& receiveTrace,
                             const QString& linkState);
    // The engine's texts that the hidden controls follow; they must outlive the window.
    void WatchLinkDiagnostics(const QString* transmitTrace, const QString* receiveTrace,
                              const QString* linkState);
    // The link-state word changed: shown at once, since it is short.
    void LinkStateChanged();
    // An exchange has ended, or the traces were emptied. Copying a trace into its box lays out
    // the box's text, which takes far longer than a byte may take at the highest baud rates:
    // the boxes are brought up to date on the next turn of the event loop, once however many
    // exchanges ended meanwhile, before the next answer can come.
    void LinkTracesChanged();

    PointPanel Points;
    GeneralPanel General; // the frame "General Settings"
    PointEditor Editor;   // the frame "Individual Settings" and the selected point

    // The set-all rule of the point editor (ApplySetAllMode) for the check box's state.
    void ApplySetAllMode();
    // Whether "Globally Set All Points" is checked.
    bool SetAllMode() const;
    // Sets the check box from the program; the set-all rule runs when its state changes.
    void SetSetAllMode(bool on);
    // Fills the lists of both panels; once, at start-up, before the model is first shown.
    void FillLists();
    // Shows a model that was replaced (read, file load, start-up): lays the point panel out
    // for the count (pulling the selected point down to it), reloads the three set-all values
    // from the selected point when set-all mode is on, then ShowGeneralSettings and
    // ShowSelectedPoint.
    void ShowModel();
    // Commits the four text boxes as leaving them does: TextRingbackSilence, TextAcknowledge
    // and TextAlarmSilence (CommitGeneralDelay), then TextInputDelay (CommitInputDelay).
    void CommitTextBoxes();
    // Moves the keyboard focus to the write button, which commits the box that had it (and
    // only that one), also while the window is not the active one.
    void FocusWriteButton();

    // Events of the window, answered by the procedures that are wired to them.
    std::function<void()> OnLoad;
    // The window became the program's active window: first shown, or back from one of the
    // program's own dialogs or boxes; coming back from another program does not count.
    std::function<void()> OnActivate;
    // Asked first when the window is to close ("E&xit" or the title bar); false keeps it open.
    std::function<bool()> OnCloseRequest;
    // The window is going away ("E&xit" or the title bar).
    std::function<void()> OnUnload;
    std::function<void()> OnFrameDoubleClick;   // any frame of the `Frame` array
    std::function<void()> OnCommSetDoubleClick; // the connection summary line

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus();
    void BuildControls();
    void WatchFrameDoubleClicks();
    void FocusWindowChanged(QWindow* window);

    void MirrorLinkTraces();

    bool loaded_ = false;
    bool unloaded_ = false;
    const QString* transmitTrace_ = nullptr;
    const QString* receiveTrace_ = nullptr;
    const QString* linkState_ = nullptr;
    bool traceCopyPending_ = false;
    QString shownTransmit_; // what TransmitTraceBox and ReceiveTraceBox hold
    QString shownReceive_;
    QPointer<QWindow> lastFocusWindow_; // last window of ours that had the focus
};

} // namespace pelmora::ui

/*
 * Builds the main window, its menus and its client area of panels and controls, and passes the
 * window's events to the std::function hooks that others assign. The constructor adds the menus
 * before it sizes the window, so the fixed height includes the menu bar, and it places controls
 * only after the layout is activated. Link traces reach the hidden boxes in three steps:
 * WatchLinkDiagnostics stores pointers to the engine's texts, LinkTracesChanged queues one
 * MirrorLinkTraces call, and FollowTrace appends only the new end of each trace. Load runs OnLoad
 * once, and closeEvent runs OnUnload once.
 */
#include "ui/main_window.h"

#include "ui/accessibility.h"
#include "ui/connection_summary.h"
#include "ui/pictures.h"
#include "ui/status_line.h"
#include "ui/toolkit.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>
#include <QWindow>

namespace pelmora::ui {

namespace {

// The call sites mark captions with QT_TRANSLATE_NOOP under the "MainWindow" context, and the
// translation here uses that same context, so the two must stay in step. The object name lets the
// action be found by name.
QAction* Item(QMenu* menu, const char* name, const char* caption) {
    QAction* action = menu->addAction(QCoreApplication::translate("MainWindow", caption));
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

QAction* Separator(QMenu* menu, const char* name) {
    QAction* action = menu->addSeparator();
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

// Draws a one-pixel strip filled with the palette's Window colour. NoFrame leaves the colour as
// the only thing drawn, and autoFillBackground is needed for that colour to be painted. The width
// is the parent's width at the time of the call.
QFrame* HorizontalLine(QWidget* parent, const char* name, int y, const QColor& colour) {
    auto* line = new QFrame(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setFrameShape(QFrame::NoFrame);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, colour);
    line->setPalette(pal);
    line->setAutoFillBackground(true);
    line->setGeometry(0, y, parent->width(), 1);
    return line;
}

// Makes a read-only trace box with a vertical scroll bar that is always on. It is placed in twips
// and hidden as soon as it is made.
QPlainTextEdit* HiddenTrace(QWidget* parent, const char* name, int left, int top, int width,
                            int height) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setReadOnly(true);
    PlaceTwips(box, left, top, width, height);
    box->hide();
    return box;
}

// Brings a trace box to `text`: a trace mostly grows at its end, and then only the new end is
// added; anything else replaces the whole text. `shown` is what the box holds.
void FollowTrace(QPlainTextEdit& box, QString& shown, const QString& text) {
    // Example: if shown is "AB" and text is "ABCD", only "CD" is inserted. If the trace was
    // emptied, or it changed anywhere but its end, the whole text is replaced. An equal text
    // changes nothing. This works only while `shown` records every write to the box.
    if (text.size() > shown.size() && text.startsWith(shown)) {
        QTextCursor end(box.document());
        end.movePosition(QTextCursor::End);
        end.insertText(text.mid(shown.size()));
    } else if (text != shown) {
        box.setPlainText(text);
    }
    shown = text;
}

} // namespace

// CustomizeWindowHint drops the default decorations, so only the hints listed here apply: title,
// system menu, minimize and close. There is no maximize button, and the size is fixed.
MainWindow::MainWindow(SettingsModel& model, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      Model(model) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromLatin1(kAppTitle));
    setWindowIcon(PictureIcon("icon", {16, 24, 32, 48, 64, 128}));
    setFont(ControlFont(8.25, false));
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, FormTextColor(pal));
    setPalette(pal);

    BuildMenus();
    Client = new QWidget(this);
    Client->setObjectName(QStringLiteral("Client"));
    setCentralWidget(Client);
    // The height is the client height plus the height the menu bar needs at this width, so the
    // central widget keeps kFormHeight below the menu bar.
    setFixedSize(TwipsToPixels(kFormWidth),
                 TwipsToPixels(kFormHeight) + menuBar()->heightForWidth(TwipsToPixels(kFormWidth)));
    // Lay the menu bar out now, so the client area has its final size before anything is
    // placed against its edges.
    if (QLayout* l = layout())
        l->activate();

    BuildControls();
    WatchFrameDoubleClicks();
    MakeAccessible(*this);
    // Resize events on the client area re-run the resize rule, and layout requests refit the
    // connection summary (see eventFilter).
    Client->installEventFilter(this);
    // Focus changes across the application are what drive OnActivate; see FocusWindowChanged.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &MainWindow::FocusWindowChanged);
    ApplyResizeRule(*this);
}

MainWindow::~MainWindow() = default;

void MainWindow::BuildMenus() {
    MFile = menuBar()->addMenu(QCoreApplication::translate("MainWindow", "&File"));
    MFile->setObjectName(QStringLiteral("MFile"));
    MReadSettings = Item(MFile, "MReadSettings",
                         QT_TRANSLATE_NOOP("MainWindow", "&Read Settings From Annunciator"));
    MApply =
        Item(MFile, "MApply", QT_TRANSLATE_NOOP("MainWindow", "&Write Settings To Annunciator"));
    separatorBeforeFiles = Separator(MFile, "seperator0");
    MLoadFile =
        Item(MFile, "MLoadFile", QT_TRANSLATE_NOOP("MainWindow", "&Load Settings From File..."));
    MSaveFile =
        Item(MFile, "MSaveFile", QT_TRANSLATE_NOOP("MainWindow", "&Save Settings To File..."));
    separatorBeforeRecord = Separator(MFile, "seperator1");
    MPrintSettings =
        Item(MFile, "MPrintSettings", QT_TRANSLATE_NOOP("MainWindow", "&Print Settings..."));
    MExportPdf = Item(MFile, "MExportPdf", QT_TRANSLATE_NOOP("MainWindow", "&Export PDF..."));
    separatorRecent = Separator(MFile, "seperatorRecent");
    separatorRecent->setVisible(false);
    // The four recent-file slots start hidden, with empty captions. They are named
    // "MRecentFile(0)" to "MRecentFile(3)". The separator above them is hidden as well.
    for (std::size_t i = 0; i < MRecentFile.size(); ++i) {
        MRecentFile[i] = MFile->addAction(QString());
        MRecentFile[i]->setObjectName(QStringLiteral("MRecentFile(%1)").arg(i));
        MRecentFile[i]->setVisible(false);
    }
    separatorExit = Separator(MFile, "seperatorExit");
    MFileExit = Item(MFile, "MFileExit", QT_TRANSLATE_NOOP("MainWindow", "E&xit"));

    MTools = menuBar()->addMenu(QCoreApplication::translate("MainWindow", "&Tools"));
    MTools->setObjectName(QStringLiteral("MPort"));
    MSettings =
        Item(MTools, "MSettings", QT_TRANSLATE_NOOP("MainWindow", "Communication &Settings..."));
    MShowComm =
        Item(MTools, "MShowComm", QT_TRANSLATE_NOOP("MainWindow", "Sho&w Communication Settings"));
    MShowComm->setCheckable(true);
    MShowComm->setChecked(true);
    MOpen = Item(MTools, "MOpen", QT_TRANSLATE_NOOP("MainWindow", "Port &Open"));
    MOpen->setCheckable(true);
    MOpen->setChecked(false);
    separatorBeforeAbout = Separator(MTools, "seperator2");
    MAbout = Item(MTools, "MAbout", QT_TRANSLATE_NOOP("MainWindow", "&About Pelmora..."));
    MPortMap = Item(MTools, "MPortMap", QT_TRANSLATE_NOOP("MainWindow", "Port Map..."));
    MCommLog = Item(MTools, "MCommLog", QT_TRANSLATE_NOOP("MainWindow", "Communication &Log"));

    // Exit goes through close(), so it takes the same path through closeEvent and OnCloseRequest
    // as the title bar does.
    connect(MFileExit, &QAction::triggered, this, &QWidget::close);
}

void MainWindow::BuildControls() {
    // Back to front: the point panel first, so that the labels along the bottom stay above it.
    Points = BuildPointPanel(Client);
    BuildGeneralPanel(General, Client, Model);
    BuildPointEditor(Editor, Client, Model);
    // Each point button must have a matching slot in the editor. The lambda captures i by value,
    // so each button passes its own index.
    static_assert(kPanelButtons == kMaxWindows);
    for (int i = 0; i < kPanelButtons; ++i) {
        Editor.CommandWindow[i] = Points.CommandWindow[i];
        connect(Points.CommandWindow[i], &QPushButton::clicked, this,
                [this, i] { WindowButtonClicked(Editor, Model, i); });
    }

    CommandSend =
        new QPushButton(QCoreApplication::translate("MainWindow", "&Write Settings"), Client);
    CommandSend->setObjectName(QStringLiteral("CommandSend"));
    // Making this button the default is what keyPressEvent falls back to for Enter.
    CommandSend->setDefault(true);
    PlaceTwips(CommandSend, 9360, 6840, 1650, 375);

    LabelCommSet = new QLabel(Client);
    LabelCommSet->setObjectName(QStringLiteral("LabelCommSet"));
    PlaceTwips(LabelCommSet, 120, 7110, kCommSetWidth, 255);
    // The filter catches double-clicks on the summary line for OnCommSetDoubleClick.
    LabelCommSet->installEventFilter(this);

    Status = new QLabel(Client);
    Status->setObjectName(QStringLiteral("Status"));
    Status->setFont(ControlFont(8.25, true));
    Status->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Status->setLineWidth(1);
    Status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    PlaceTwips(Status, 90, 7425, 3210, 315);
    // The status line starts empty, in the window text colour.
    SetStatus(*this, QString(), StatusColour::WindowText);

    Line1 = HorizontalLine(Client, "Line1", 0, ButtonShadowColor());
    Line2 = HorizontalLine(Client, "Line2", TwipsToPixels(20), QColor(224, 224, 224));

    TransmitTraceBox = HiddenTrace(Client, "Text1", 8880, 6000, 2205, 750);
    ReceiveTraceBox = HiddenTrace(Client, "text2", 8880, 4920, 2175, 990);
    LinkStateLabel = new QLabel(Client);
    LinkStateLabel->setObjectName(QStringLiteral("Label4"));
    PlaceTwips(LinkStateLabel, 9225, 3780, 1725, 465);
    LinkStateLabel->hide();
}

// The frame arrays are copied into the initializer list; only the pointers are used. Entries left
// null by a panel are skipped.
void MainWindow::WatchFrameDoubleClicks() {
    // The frame array is shared by the two panels; each fills its own entries.
    for (const auto& frames : {General.Frame, Editor.Frame})
        for (QGroupBox* frame : frames)
            if (frame)
                frame->installEventFilter(this);
}

void MainWindow::ApplySetAllMode() {
    ui::ApplySetAllMode(Editor, Model);
}

bool MainWindow::SetAllMode() const {
    return ui::SetAllMode(Editor);
}

void MainWindow::SetSetAllMode(bool on) {
    Editor.CheckSetAll->setChecked(on);
}

void MainWindow::FillLists() {
    FillAuxFunctionLists(General);
    FillPointLists(Editor);
}

// The point panel is laid out first, because it may pull the selected point down to the window
// count. SetSelectedPoint runs only if that changed the selected point, and the values shown
// afterwards read the corrected point.
void MainWindow::ShowModel() {
    const int selected =
        LayOutPointPanel(Points, Model.WindowCount, SetAllMode(), Editor.SelectedPoint);
    if (selected != Editor.SelectedPoint)
        SetSelectedPoint(Editor, Model, selected);
    ReloadCurrentFromSelected(Editor, Model);
    ShowGeneralSettings(General, Model);
    ShowSelectedPoint(Editor, Model);
    FitConnectionSummary(*this);
}

void MainWindow::CommitTextBoxes() {
    CommitGeneralDelay(General, Model, General.TextRingbackSilence);
    CommitGeneralDelay(General, Model, General.TextAcknowledge);
    CommitGeneralDelay(General, Model, General.TextAlarmSilence);
    CommitInputDelay(Editor, Model);
}

void MainWindow::FocusWriteButton() {
    // An inactive window gets no focus events, so the box is committed here; the focus-out
    // commit that follows in an active window then finds nothing changed.
    QWidget* focused = focusWidget();
    if (focused == Editor.TextInputDelay)
        CommitInputDelay(Editor, Model);
    else if (auto* box = qobject_cast<QLineEdit*>(focused))
        CommitGeneralDelay(General, Model, box);
    CommandSend->setFocus(Qt::OtherFocusReason);
}

// loaded_ keeps OnLoad to a single run even if Load is called again. show() runs on every call.
void MainWindow::Load() {
    if (!loaded_) {
        loaded_ = true;
        if (OnLoad)
            OnLoad();
    }
    show();
}

void MainWindow::ShowLinkDiagnostics(const QString& transmitTrace, const QString& receiveTrace,
                                     const QString& linkState) {
    FollowTrace(*TransmitTraceBox, shownTransmit_, transmitTrace);
    FollowTrace(*ReceiveTraceBox, shownReceive_, receiveTrace);
    // Comparing first avoids setting an identical text, which would lay the label out again for
    // nothing.
    if (LinkStateLabel->text() != linkState)
        LinkStateLabel->setText(linkState);
}

void MainWindow::WatchLinkDiagnostics(const QString* transmitTrace, const QString* receiveTrace,
                                      const QString* linkState) {
    transmitTrace_ = transmitTrace;
    receiveTrace_ = receiveTrace;
    linkState_ = linkState;
}

// Until WatchLinkDiagnostics has been called the pointer is null, and nothing happens.
void MainWindow::LinkStateChanged() {
    if (linkState_ && LinkStateLabel->text() != *linkState_)
        LinkStateLabel->setText(*linkState_);
}

// Calls that come before the event loop turns are merged. For example, three exchanges ending in a
// row queue a single MirrorLinkTraces.
void MainWindow::LinkTracesChanged() {
    if (traceCopyPending_)
        return;
    traceCopyPending_ = true;
    QMetaObject::invokeMethod(this, &MainWindow::MirrorLinkTraces, Qt::QueuedConnection);
}

void MainWindow::MirrorLinkTraces() {
    // The flag is cleared before copying, so a change that arrives during the copy queues a
    // further mirror.
    traceCopyPending_ = false;
    if (transmitTrace_ && receiveTrace_ && linkState_)
        ShowLinkDiagnostics(*transmitTrace_, *receiveTrace_, *linkState_);
}

// OnCloseRequest is asked only while the window is not yet unloaded, and a missing hook lets the
// close go ahead. After the first accepted close, later close events are accepted without asking,
// and OnUnload does not run again.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (!unloaded_ && OnCloseRequest && !OnCloseRequest()) {
        event->ignore();
        return;
    }
    if (!unloaded_) {
        unloaded_ = true;
        if (OnUnload)
            OnUnload();
    }
    event->accept();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // A change of window state (minimized, restored) re-applies the resize rule once the base
    // class has handled the event.
    if (event->type() == QEvent::WindowStateChange)
        ApplyResizeRule(*this);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // Enter that no control took: a focused command button takes it as its own click, as on
    // the desktop this tool comes from; otherwise the default button does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        QPushButton* target = focused ? focused : CommandSend;
        // Enter is consumed even when the target is disabled or hidden, so it never reaches the
        // base class.
        if (target->isEnabled() && target->isVisible())
            target->click();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// Filters are installed on Client, LabelCommSet and the frames, so a double-click on anything
// other than those two is a frame.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Client && event->type() == QEvent::Resize) {
        ApplyResizeRule(*this);
    } else if (watched == Client && event->type() == QEvent::LayoutRequest) {
        // A label's new text asks its parent for room.
        FitConnectionSummary(*this);
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == LabelCommSet) {
            if (OnCommSetDoubleClick)
                OnCommSetDoubleClick();
            // The double-click is consumed even when no hook is set.
            return true;
        }
        if (watched != Client) {
            if (OnFrameDoubleClick)
                OnFrameDoubleClick();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// lastFocusWindow_ records every focused window that is neither a popup nor a tooltip, including
// the program's dialogs, so coming back from one of them counts as activation. Switching to
// another program gives a null window and is ignored, so lastFocusWindow_ still holds this window
// and coming back does not count. When a dialog that had the focus is destroyed, the QPointer
// becomes null, so the next focus on this window counts as activation.
void MainWindow::FocusWindowChanged(QWindow* window) {
    if (!window || window->type() == Qt::Popup || window->type() == Qt::ToolTip)
        return; // another program took the focus, or a menu or list opened
    const bool mine = window == windowHandle();
    const bool activated = mine && lastFocusWindow_ != window;
    lastFocusWindow_ = window;
    if (activated && OnActivate)
        OnActivate();
}

} // namespace pelmora::ui

#include "ui/main_window.h"

#include "ui/busy_lock.h"
#include "ui/pictures.h"
#include "ui/toolkit.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTimer>
#include <QWindow>

namespace pelmora::ui {

namespace {

QIcon WindowIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        PaintPicture(painter, "icon", QRectF(0, 0, size, size));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QAction* Item(QMenu* menu, const char* name, const char* caption) {
    QAction* action = menu->addAction(QString::fromLatin1(caption));
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

QAction* Separator(QMenu* menu, const char* name) {
    QAction* action = menu->addSeparator();
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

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

Form1::Form1(SettingsModel& model, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      Model(model) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromLatin1(kAppTitle));
    setWindowIcon(WindowIcon());
    setFont(ControlFont(8.25, false));
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    BuildMenus();
    Client = new QWidget(this);
    Client->setObjectName(QStringLiteral("Client"));
    setCentralWidget(Client);
    setFixedSize(TwipsToPixels(kFormWidth),
                 TwipsToPixels(kFormHeight) + menuBar()->heightForWidth(TwipsToPixels(kFormWidth)));
    // Lay the menu bar out now, so the client area has its final size before anything is
    // placed against its edges.
    if (QLayout* l = layout())
        l->activate();

    BuildControls();
    WatchFrameDoubleClicks();
    Client->installEventFilter(this);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &Form1::FocusWindowChanged);
    ApplyResizeRule(*this);
}

Form1::~Form1() = default;

void Form1::BuildMenus() {
    MFile = menuBar()->addMenu(QStringLiteral("&File"));
    MFile->setObjectName(QStringLiteral("MFile"));
    MReadSettings = Item(MFile, "MReadSettings", "&Read Settings From Annunciator");
    MApply = Item(MFile, "MApply", "&Write Settings To Annunciator");
    seperator0 = Separator(MFile, "seperator0");
    MLoadFile = Item(MFile, "MLoadFile", "&Load Settings From File...");
    MSaveFile = Item(MFile, "MSaveFile", "&Save Settings To File...");
    seperator1 = Separator(MFile, "seperator1");
    MPrintSettings = Item(MFile, "MPrintSettings", "&Print Settings...");
    MExportPdf = Item(MFile, "MExportPdf", "&Export PDF...");
    seperatorRecent = Separator(MFile, "seperatorRecent");
    seperatorRecent->setVisible(false);
    for (std::size_t i = 0; i < MRecentFile.size(); ++i) {
        MRecentFile[i] = MFile->addAction(QString());
        MRecentFile[i]->setObjectName(QStringLiteral("MRecentFile(%1)").arg(i));
        MRecentFile[i]->setVisible(false);
    }
    seperatorExit = Separator(MFile, "seperatorExit");
    MFileExit = Item(MFile, "MFileExit", "E&xit");

    MPort = menuBar()->addMenu(QStringLiteral("&Tools"));
    MPort->setObjectName(QStringLiteral("MPort"));
    MSettings = Item(MPort, "MSettings", "Communication &Settings...");
    MShowComm = Item(MPort, "MShowComm", "Sho&w Communication Settings");
    MShowComm->setCheckable(true);
    MShowComm->setChecked(true);
    MOpen = Item(MPort, "MOpen", "Port &Open");
    MOpen->setCheckable(true);
    MOpen->setChecked(false);
    seperator2 = Separator(MPort, "seperator2");
    MAbout = Item(MPort, "MAbout", "&About Pelmora...");
    MPortMap = Item(MPort, "MPortMap", "Port Map...");
    MCommLog = Item(MPort, "MCommLog", "Communication &Log");

    connect(MFileExit, &QAction::triggered, this, &QWidget::close);
}

void Form1::BuildControls() {
    // Back to front: the point panel first, so that the labels along the bottom stay above it.
    Points = BuildPointPanel(Client);
    BuildGeneralPanel(General, Client, Model);
    BuildPointEditor(Editor, Client, Model);
    static_assert(kPanelButtons == kMaxWindows);
    for (int i = 0; i < kPanelButtons; ++i) {
        Editor.CommandWindow[i] = Points.CommandWindow[i];
        connect(Points.CommandWindow[i], &QPushButton::clicked, this,
                [this, i] { WindowButtonClicked(Editor, Model, i); });
    }

    CommandSend = new QPushButton(QStringLiteral("&Write Settings"), Client);
    CommandSend->setObjectName(QStringLiteral("CommandSend"));
    CommandSend->setDefault(true);
    PlaceTwips(CommandSend, 9360, 6840, 1650, 375);

    LabelCommSet = new QLabel(Client);
    LabelCommSet->setObjectName(QStringLiteral("LabelCommSet"));
    PlaceTwips(LabelCommSet, 120, 7110, kCommSetWidth, 255);
    LabelCommSet->installEventFilter(this);

    Status = new QLabel(Client);
    Status->setObjectName(QStringLiteral("Status"));
    Status->setFont(ControlFont(8.25, true));
    Status->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Status->setLineWidth(1);
    Status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    PlaceTwips(Status, 90, 7425, 3210, 315);
    SetStatus(*this, QString(), StatusColour::WindowText);

    Line1 = HorizontalLine(Client, "Line1", 0, ButtonShadowColor());
    Line2 = HorizontalLine(Client, "Line2", TwipsToPixels(20), QColor(224, 224, 224));

    Text1 = HiddenTrace(Client, "Text1", 8880, 6000, 2205, 750);
    text2 = HiddenTrace(Client, "text2", 8880, 4920, 2175, 990);
    Label4 = new QLabel(Client);
    Label4->setObjectName(QStringLiteral("Label4"));
    PlaceTwips(Label4, 9225, 3780, 1725, 465);
    Label4->hide();
}

void Form1::WatchFrameDoubleClicks() {
    static const QRegularExpression frameName(QStringLiteral("^Frame\\(\\d+\\)$"));
    for (QWidget* w : Client->findChildren<QWidget*>(frameName))
        w->installEventFilter(this);
}

void Form1::ApplySetAllMode() {
    ui::ApplySetAllMode(Editor, Model);
}

bool Form1::SetAllMode() const {
    return ui::SetAllMode(Editor);
}

void Form1::SetSetAllMode(bool on) {
    Editor.CheckSetAll->setChecked(on);
}

void Form1::FillLists() {
    FillAuxFunctionLists(General);
    FillPointLists(Editor);
}

void Form1::ShowModel() {
    const int selected =
        LayOutPointPanel(Points, Model.WindowCount, SetAllMode(), Editor.SelectedPoint);
    if (selected != Editor.SelectedPoint)
        SetSelectedPoint(Editor, Model, selected);
    ReloadCurrentFromSelected(Editor, Model);
    ShowGeneralSettings(General, Model);
    ShowSelectedPoint(Editor, Model);
}

void Form1::CommitTextBoxes() {
    CommitGeneralDelay(General, Model, General.TextRingbackSilence);
    CommitGeneralDelay(General, Model, General.TextAcknowledge);
    CommitGeneralDelay(General, Model, General.TextAlarmSilence);
    CommitInputDelay(Editor, Model);
}

void Form1::FocusWriteButton() {
    // An inactive window gets no focus events, so the box is committed here; the focus-out
    // commit that follows in an active window then finds nothing changed.
    QWidget* focused = focusWidget();
    if (focused == Editor.TextInputDelay)
        CommitInputDelay(Editor, Model);
    else if (auto* box = qobject_cast<QLineEdit*>(focused))
        CommitGeneralDelay(General, Model, box);
    CommandSend->setFocus(Qt::OtherFocusReason);
}

void Form1::Load() {
    if (!loaded_) {
        loaded_ = true;
        if (OnLoad)
            OnLoad();
    }
    show();
}

void Form1::ShowLinkDiagnostics(const QString& transmitTrace, const QString& receiveTrace,
                                const QString& linkState) {
    FollowTrace(*Text1, shownTransmit_, transmitTrace);
    FollowTrace(*text2, shownReceive_, receiveTrace);
    if (Label4->text() != linkState)
        Label4->setText(linkState);
}

void Form1::WatchLinkDiagnostics(const QString* transmitTrace, const QString* receiveTrace,
                                 const QString* linkState) {
    transmitTrace_ = transmitTrace;
    receiveTrace_ = receiveTrace;
    linkState_ = linkState;
}

void Form1::LinkStateChanged() {
    if (linkState_ && Label4->text() != *linkState_)
        Label4->setText(*linkState_);
}

void Form1::LinkTracesChanged() {
    if (traceCopyPending_)
        return;
    traceCopyPending_ = true;
    QMetaObject::invokeMethod(this, &Form1::MirrorLinkTraces, Qt::QueuedConnection);
}

void Form1::MirrorLinkTraces() {
    traceCopyPending_ = false;
    if (transmitTrace_ && receiveTrace_ && linkState_)
        ShowLinkDiagnostics(*transmitTrace_, *receiveTrace_, *linkState_);
}

void Form1::closeEvent(QCloseEvent* event) {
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

void Form1::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        ApplyResizeRule(*this);
}

void Form1::keyPressEvent(QKeyEvent* event) {
    // Enter that no control took: a focused command button takes it as its own click, as on
    // the desktop this tool comes from; otherwise the default button does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        QPushButton* target = focused ? focused : CommandSend;
        if (target->isEnabled() && target->isVisible())
            target->click();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Client && event->type() == QEvent::Resize) {
        ApplyResizeRule(*this);
    } else if (watched == Client && event->type() == QEvent::LayoutRequest) {
        // A label's new text asks its parent for room.
        FitConnectionSummary(*this);
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == LabelCommSet) {
            if (OnCommSetDoubleClick)
                OnCommSetDoubleClick();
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

void Form1::FocusWindowChanged(QWindow* window) {
    if (!window || window->type() == Qt::Popup || window->type() == Qt::ToolTip)
        return; // another program took the focus, or a menu or list opened
    const bool mine = window == windowHandle();
    const bool activated = mine && lastFocusWindow_ != window;
    lastFocusWindow_ = window;
    if (activated && OnActivate)
        OnActivate();
}

} // namespace pelmora::ui

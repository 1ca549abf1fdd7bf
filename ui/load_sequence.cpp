#include "ui/load_sequence.h"

#include "link/outcome_words.h"
#include "ui/application.h"
#include "ui/connection_summary.h"
#include "ui/main_window.h"
#include "ui/startup_trace.h"
#include "ui/status_line.h"
#include "ui/toolkit.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QStyle>
#include <QWindow>

#include <algorithm>

namespace pelmora::ui {

QSize OuterSizeTwips(MainWindow& form) {
    // The native window, whose decoration the window system may know before it is shown.
    form.winId();
    QMargins frame = form.windowHandle() ? form.windowHandle()->frameMargins() : QMargins();
    // Some window systems learn the title bar only once the window is on the screen; the
    // style's title bar height stands in for it until then.
    if (frame.top() == 0)
        frame.setTop(form.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &form));
    const QSize outer = form.size().grownBy(frame);
    return {PixelsToTwips(outer.width()), PixelsToTwips(outer.height())};
}

int PlaceEdge(int stored, int size, int screen) {
    if (stored + size > screen)
        return std::max(screen - size, 0);
    if (stored < 0)
        return 0;
    return stored;
}

void RunLoadSequence(Application& app) {
    SettingsModel& m = app.Model;
    MainWindow& form = *app.Form;

    // Failures are left to the checks the preferences passed when they were loaded.
    app.Port.SetSettings(QString::fromStdString(m.CommSettings));
    app.Port.SetCommPort(m.CommPortNo);
    StartupMark("load: port settings");

    const bool shown = m.ShowCommSetting;
    form.MShowComm->setChecked(shown);
    form.LabelCommSet->setVisible(shown);

    // Kept on the screen with its whole outer frame: the client area, the menu bar, the title
    // bar and the border.
    const QSize outer = OuterSizeTwips(form);
    form.move(TwipsToPixels(PlaceEdge(m.FormLeft, outer.width(), ScreenWidthTwips())),
              TwipsToPixels(PlaceEdge(m.FormTop, outer.height(), ScreenHeightTwips())));
    StartupMark("load: window placed");

    RefreshConnectionSummary(app.Ports);
    StartupMark("load: summary shown");

    // One receive event per byte (`ReceiveThreshold` and `InputChunk` 1) is set by the engine,
    // which took the port's receive events when the application was made.
    app.Port.SetRTSEnable(true);

    bool answerYes = true;
    if (m.RunStatus == 1) {
        answerYes = CurrentDialogs().MessageBox(
                        QCoreApplication::translate("Messages", kCrashPrompt), QString(),
                        MsgIcon::Exclamation, MsgButtons::YesNo) == MsgResult::Yes;
        if (answerYes)
            TogglePort(app.Ports);
    } else {
        TogglePort(app.Ports);
    }
    StartupMark("load: port opened");

    form.FillLists();
    StartupMark("load: lists filled");

    LinkOutcome startRead;
    startRead.PortClosed = true;
    if (app.Port.PortOpen() && !app.Unloaded) {
        app.Busy = true;
        startRead = ReadFromAnnunciator(m, app.Link, app.Hooks);
        app.Busy = false;
    }
    StartupMark("load: start-up read");

    form.ApplySetAllMode();
    const int selected =
        LayOutPointPanel(form.Points, m.WindowCount, form.SetAllMode(), form.Editor.SelectedPoint);
    if (selected != form.Editor.SelectedPoint)
        SetSelectedPoint(form.Editor, m, selected);
    FitConnectionSummary(form);
    StartupMark("load: point panel laid out");

    if (m.SettingsRead) {
        SetStatusText(form, QString::fromLatin1(kStatusStartReadOk));
        ApplyFirmwareGating(form.General, m);
    } else {
        SetStatus(form, QString::fromLatin1(answerYes ? kStatusStartReadFailed : kStatusNotReading),
                  StatusColour::Red);
        if (answerYes)
            SetStatusReason(form, QString::fromStdString(FailureWords(startRead)));
        ApplyFallbackSettings(m);
    }
    StartupMark("load: status set");

    // A negative stored value is no state of the check box; it leaves the box as it is.
    if (m.GlobalSet >= 0)
        form.SetSetAllMode(m.GlobalSet != 0);

    ShowGeneralSettings(form.General, m);
    ShowSelectedPoint(form.Editor, m);
    StartupMark("load: settings shown");
}

} // namespace pelmora::ui

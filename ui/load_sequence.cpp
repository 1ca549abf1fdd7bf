#include "ui/load_sequence.h"

#include "ui/application.h"
#include "ui/busy_lock.h"
#include "ui/main_window.h"
#include "ui/toolkit.h"

#include <QAction>
#include <QLabel>

namespace pelmora::ui {

int PlaceEdge(int stored, int size, int screen) {
    if (stored + size > screen)
        return screen - size;
    if (stored < 0)
        return 0;
    return stored;
}

void RunLoadSequence(Application& app) {
    SettingsModel& m = app.Model;
    Form1& form = *app.Form;

    // Failures are left to the checks the preferences passed when they were loaded.
    app.PortCtl.SetSettings(QString::fromStdString(m.CommSettings));
    app.PortCtl.SetCommPort(m.CommPortNo);

    const bool shown = SummaryShown(m.ShowCommSetting);
    form.MShowComm->setChecked(shown);
    form.LabelCommSet->setVisible(shown);

    form.move(TwipsToPixels(PlaceEdge(m.FormLeft, kFormWidth, ScreenWidthTwips())),
              TwipsToPixels(PlaceEdge(m.FormTop, kFormHeight, ScreenHeightTwips())));

    RefreshConnectionSummary(app.Ports);

    app.PortCtl.SetRTSEnable(true);
    app.MSComm1.RThreshold = 1;
    app.MSComm1.InputLen = 1;

    bool answerYes = true;
    if (m.RunStatus == 1) {
        answerYes =
            CurrentDialogs().MessageBox(QString::fromLatin1(kCrashPrompt), QString(),
                                        MsgIcon::Exclamation, MsgButtons::YesNo) == MsgResult::Yes;
        if (answerYes)
            TogglePort(app.Ports);
    } else {
        TogglePort(app.Ports);
    }

    form.FillLists();

    if (app.MSComm1.PortOpen() && !app.Unloaded) {
        app.Busy = true;
        ReadFromAnnunciator(m, app.Link, app.Hooks);
        app.Busy = false;
    }

    form.ApplySetAllMode();
    const int selected =
        LayOutPointPanel(form.Points, m.WindowCount, form.SetAllMode(), form.Editor.SelectedPoint);
    if (selected != form.Editor.SelectedPoint)
        SetSelectedPoint(form.Editor, m, selected);

    if (m.SettingsRead != kFalse) {
        SetStatusText(form, QString::fromLatin1(kStatusStartReadOk));
        ApplyFirmwareGating(form.General, m);
    } else {
        SetStatus(form, QString::fromLatin1(answerYes ? kStatusStartReadFailed : kStatusNotReading),
                  StatusTone::Red);
        ApplyFallbackSettings(m);
    }

    // A negative stored value is no state of the check box; it leaves the box as it is.
    if (m.GlobalSet >= 0)
        form.SetSetAllMode(m.GlobalSet != 0);

    ShowGeneralSettings(form.General, m);
    ShowSelectedPoint(form.Editor, m);
}

} // namespace pelmora::ui

/*
 * Tracks whether the settings on screen differ from the last kept snapshot, and shows a "*" in the
 * window title while they do. KeepSettings stores a snapshot of what a save would write.
 * WatchEdits connects every line edit, checkable button and combo box, plus focus changes, to a
 * check queued on the event loop. That check compares the current settings with the snapshot and
 * updates the title. ConfirmEditsKept brings the state up to date at once, then asks whether to
 * save, discard or cancel.
 */
#include "ui/unsaved_edits.h"

#include "ui/main_window.h"
#include "ui/panel_controls.h"
#include "ui/toolkit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>

namespace pelmora::ui {

namespace {

void UpdateTitle(UnsavedEdits& edits, MainWindow& form) {
    edits.edited = SettingsEdited(edits, form);
    const QString title = TitleWithEditMark(QString::fromLatin1(kAppTitle), edits.edited);
    if (form.windowTitle() != title)
        form.setWindowTitle(title);
}

// Many signals lead to one check: while one is queued, further calls return. The zero-delay timer
// runs after the current handlers have stored their values, and because the form is its context,
// it is dropped if the form is destroyed first.
void QueueCheck(UnsavedEdits& edits, MainWindow& form) {
    if (edits.checkQueued)
        return;
    edits.checkQueued = true;
    QTimer::singleShot(0, &form, [&edits, &form] {
        edits.checkQueued = false;
        UpdateTitle(edits, form);
    });
}

} // namespace

SettingsFileValues SettingsAsSaved(const SettingsModel& model, bool setAll) {
    if (!setAll)
        return TakeSettingsFileValues(model, false);
    // The copy keeps the live model's points unchanged when working out what a set-all save would
    // write.
    SettingsModel copy = model;
    CopyCurrentToAllPoints(copy);
    return TakeSettingsFileValues(copy, true);
}

QString TitleWithEditMark(const QString& title, bool edited) {
    return edited ? QLatin1Char('*') + title : title;
}

bool SettingsEdited(const UnsavedEdits& edits, const MainWindow& form) {
    if (!edits.anyKept)
        return false;
    for (const QLineEdit* box : {form.General.TextAlarmSilence, form.General.TextAcknowledge,
                                 form.General.TextRingbackSilence, form.Editor.TextInputDelay})
        if (DelayTextEdited(box))
            return true;
    return SettingsAsSaved(form.Model, form.SetAllMode()) != edits.kept;
}

void KeepSettings(UnsavedEdits& edits, MainWindow& form) {
    edits.kept = SettingsAsSaved(form.Model, form.SetAllMode());
    edits.anyKept = true;
    UpdateTitle(edits, form);
}

void WatchEdits(UnsavedEdits& edits, MainWindow& form) {
    const auto check = [&edits, &form] { QueueCheck(edits, form); };
    for (QLineEdit* box : form.Client->findChildren<QLineEdit*>())
        QObject::connect(box, &QLineEdit::textChanged, &form, check);
    for (QAbstractButton* button : form.Client->findChildren<QAbstractButton*>())
        if (button->isCheckable())
            QObject::connect(button, &QAbstractButton::toggled, &form, check);
    for (QComboBox* list : form.Client->findChildren<QComboBox*>())
        QObject::connect(list, &QComboBox::currentIndexChanged, &form, check);
    // A commit stores a typed value when its box is left.
    QObject::connect(qApp, &QApplication::focusChanged, &form, check);
}

bool ConfirmEditsKept(UnsavedEdits& edits, MainWindow& form, const std::function<bool()>& save) {
    // Recomputed here because a queued check may not have run yet.
    UpdateTitle(edits, form);
    if (!edits.edited)
        return true;
    switch (
        CurrentDialogs().MessageBox(QCoreApplication::translate("Messages", kUnsavedEditsQuestion),
                                    QString(), MsgIcon::Question, MsgButtons::SaveDiscardCancel)) {
    case MsgResult::Save:
        // An empty save function counts as not saved, so the command does not go on.
        return save && save();
    case MsgResult::Discard:
        return true;
    default:
        return false;
    }
}

} // namespace pelmora::ui

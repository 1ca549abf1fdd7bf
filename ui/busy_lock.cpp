#include "ui/busy_lock.h"

#include "ui/main_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

#include <array>
#include <cstddef>
#include <initializer_list>

namespace pelmora::ui {

namespace {

void Enable(std::initializer_list<QWidget*> controls, bool enabled) {
    for (QWidget* control : controls)
        control->setEnabled(enabled);
}

template <class W, std::size_t N> void Enable(const std::array<W*, N>& controls, bool enabled) {
    for (W* control : controls)
        control->setEnabled(enabled);
}

void EnableMenus(MainWindow& form, bool enabled) {
    form.MFile->menuAction()->setEnabled(enabled);
    form.MTools->menuAction()->setEnabled(enabled);
}

// The option buttons of the general settings whose state the user sets (the sleep settings
// follow the firmware instead).
void EnableOptions(GeneralPanel& g, bool enabled) {
    Enable(g.OptionBuzzer, enabled);
    Enable(g.OptionAlarmSilence, enabled);
    Enable(g.OptionAcknowledge, enabled);
    Enable(g.OptionRingbackSilence, enabled);
}

// The auxiliary function lists, the point editor's controls and the write button.
void EnableListsAndPoint(MainWindow& form, bool enabled) {
    PointEditor& e = form.Editor;
    Enable(form.General.ComboAuxFunction, enabled);
    Enable(e.CommandScrollWindow, enabled);
    Enable({e.CheckSetAll}, enabled);
    Enable(e.OptionContactType, enabled);
    Enable({e.TextInputDelay}, enabled);
    Enable({e.ComboSequence, e.ComboBuzzer}, enabled);
    Enable(e.CheckAuxOutput, enabled);
    form.CommandSend->setEnabled(enabled);
}

} // namespace

void LockEditor(MainWindow& form) {
    GeneralPanel& g = form.General;
    EnableOptions(g, false);
    Enable({g.TextAlarmSilence, g.TextAcknowledge, g.TextRingbackSilence}, false);
    EnableListsAndPoint(form, false);
    const int shown = PanelButtonCount(form.Model.WindowCount);
    for (int i = 0; i < shown; ++i)
        form.Points.CommandWindow[i]->setEnabled(false);
    EnableMenus(form, false);
}

void UnlockEditor(MainWindow& form) {
    GeneralPanel& g = form.General;
    EnableListsAndPoint(form, true);
    // The window buttons come back only through the set-all rule, so they stay disabled in
    // set-all mode.
    form.ApplySetAllMode();
    EnableMenus(form, true);
    EnableOptions(g, true);
    g.TextAlarmSilence->setEnabled(g.OptionAlarmSilence[1]->isChecked());
    g.TextAcknowledge->setEnabled(g.OptionAcknowledge[1]->isChecked());
    g.TextRingbackSilence->setEnabled(g.OptionRingbackSilence[1]->isChecked());
    QAbstractButton* buzzer =
        g.OptionBuzzer[0]->isChecked() ? g.OptionBuzzer[0] : g.OptionBuzzer[1];
    buzzer->setFocus(Qt::OtherFocusReason);
}

} // namespace pelmora::ui

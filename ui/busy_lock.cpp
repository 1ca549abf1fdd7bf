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

} // namespace

void LockEditor(MainWindow& form) {
    GeneralPanel& g = form.General;
    PointEditor& e = form.Editor;
    Enable(g.OptionBuzzer, false);
    Enable(g.OptionAlarmSilence, false);
    Enable(g.OptionAcknowledge, false);
    Enable(g.OptionRingbackSilence, false);
    Enable({g.TextAlarmSilence, g.TextAcknowledge, g.TextRingbackSilence}, false);
    Enable(g.ComboAuxFunction, false);
    Enable(e.CommandScrollWindow, false);
    Enable({e.CheckSetAll}, false);
    Enable(e.OptionContactType, false);
    Enable({e.TextInputDelay}, false);
    Enable({e.ComboSequence, e.ComboBuzzer}, false);
    Enable(e.CheckAuxOutput, false);
    form.CommandSend->setEnabled(false);
    const int shown = PanelButtonCount(form.Model.WindowCount);
    for (int i = 0; i < shown; ++i)
        form.Points.CommandWindow[i]->setEnabled(false);
    EnableMenus(form, false);
}

void UnlockEditor(MainWindow& form) {
    GeneralPanel& g = form.General;
    PointEditor& e = form.Editor;
    Enable(g.ComboAuxFunction, true);
    Enable(e.CommandScrollWindow, true);
    Enable({e.CheckSetAll}, true);
    Enable(e.OptionContactType, true);
    Enable({e.TextInputDelay}, true);
    Enable({e.ComboSequence, e.ComboBuzzer}, true);
    Enable(e.CheckAuxOutput, true);
    form.CommandSend->setEnabled(true);
    // The window buttons come back only through the set-all rule, so they stay disabled in
    // set-all mode.
    form.ApplySetAllMode();
    EnableMenus(form, true);
    Enable(g.OptionBuzzer, true);
    Enable(g.OptionAlarmSilence, true);
    Enable(g.OptionAcknowledge, true);
    Enable(g.OptionRingbackSilence, true);
    g.TextAlarmSilence->setEnabled(g.OptionAlarmSilence[1]->isChecked());
    g.TextAcknowledge->setEnabled(g.OptionAcknowledge[1]->isChecked());
    g.TextRingbackSilence->setEnabled(g.OptionRingbackSilence[1]->isChecked());
    QAbstractButton* buzzer =
        g.OptionBuzzer[0]->isChecked() ? g.OptionBuzzer[0] : g.OptionBuzzer[1];
    buzzer->setFocus(Qt::OtherFocusReason);
}

} // namespace pelmora::ui

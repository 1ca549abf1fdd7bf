#include "ui/busy_lock.h"

#include "ui/main_window.h"
#include "ui/toolkit.h"

#include <QAbstractButton>
#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <algorithm>
#include <initializer_list>

namespace pelmora::ui {

namespace {

// Controls are addressed by name, so the lock does not care which unit built them.
void Enable(Form1& form, std::initializer_list<const char*> names, bool enabled) {
    for (const char* name : names)
        if (QWidget* w = FindControl(&form, QString::fromLatin1(name)))
            w->setEnabled(enabled);
}

bool Selected(Form1& form, const char* name) {
    auto* button = qobject_cast<QAbstractButton*>(FindControl(&form, QString::fromLatin1(name)));
    return button && button->isChecked();
}

void EnableMenus(Form1& form, bool enabled) {
    form.MFile->menuAction()->setEnabled(enabled);
    form.MPort->menuAction()->setEnabled(enabled);
}

} // namespace

void LockEditor(Form1& form) {
    Enable(form, {"OptionBuzzer(0)", "OptionBuzzer(1)"}, false);
    Enable(form, {"OptionAlarmSilence(0)", "OptionAlarmSilence(1)"}, false);
    Enable(form, {"OptionAcknowledge(0)", "OptionAcknowledge(1)"}, false);
    Enable(form, {"OptionRingbackSilence(0)", "OptionRingbackSilence(1)"}, false);
    Enable(form, {"TextAlarmSilence", "TextAcknowledge", "TextRingbackSilence"}, false);
    Enable(form, {"ComboAuxFunction(0)", "ComboAuxFunction(1)", "ComboAuxFunction(2)"}, false);
    Enable(form, {"CommandScrollWindow(0)", "CommandScrollWindow(1)"}, false);
    Enable(form, {"CheckSetAll"}, false);
    Enable(form, {"OptionContactType(0)", "OptionContactType(1)"}, false);
    Enable(form, {"TextInputDelay"}, false);
    Enable(form, {"ComboSequence", "ComboBuzzer"}, false);
    Enable(form, {"CheckAuxOutput(0)", "CheckAuxOutput(1)", "CheckAuxOutput(2)"}, false);
    form.CommandSend->setEnabled(false);
    const int shown = PanelButtonCount(form.Model.WindowCount);
    for (int i = 0; i < shown; ++i)
        form.Points.CommandWindow[i]->setEnabled(false);
    EnableMenus(form, false);
}

void UnlockEditor(Form1& form) {
    Enable(form, {"ComboAuxFunction(0)", "ComboAuxFunction(1)", "ComboAuxFunction(2)"}, true);
    Enable(form, {"CommandScrollWindow(0)", "CommandScrollWindow(1)"}, true);
    Enable(form, {"CheckSetAll"}, true);
    Enable(form, {"OptionContactType(0)", "OptionContactType(1)"}, true);
    Enable(form, {"TextInputDelay"}, true);
    Enable(form, {"ComboSequence", "ComboBuzzer"}, true);
    Enable(form, {"CheckAuxOutput(0)", "CheckAuxOutput(1)", "CheckAuxOutput(2)"}, true);
    form.CommandSend->setEnabled(true);
    // The window buttons come back only through the set-all rule, so they stay disabled in
    // set-all mode.
    form.ApplySetAllMode();
    EnableMenus(form, true);
    Enable(form,
           {"OptionBuzzer(0)", "OptionBuzzer(1)", "OptionAlarmSilence(0)", "OptionAlarmSilence(1)",
            "OptionAcknowledge(0)", "OptionAcknowledge(1)", "OptionRingbackSilence(0)",
            "OptionRingbackSilence(1)"},
           true);
    Enable(form, {"TextAlarmSilence"}, Selected(form, "OptionAlarmSilence(1)"));
    Enable(form, {"TextAcknowledge"}, Selected(form, "OptionAcknowledge(1)"));
    Enable(form, {"TextRingbackSilence"}, Selected(form, "OptionRingbackSilence(1)"));
    const char* buzzer = Selected(form, "OptionBuzzer(0)") ? "OptionBuzzer(0)" : "OptionBuzzer(1)";
    if (QWidget* w = FindControl(&form, QString::fromLatin1(buzzer)))
        w->setFocus(Qt::OtherFocusReason);
}

void SetStatus(Form1& form, const QString& text, StatusColour colour) {
    QPalette pal = form.Status->palette();
    pal.setColor(QPalette::WindowText,
                 colour == StatusColour::Red ? QColor(255, 0, 0) : WindowTextColor());
    form.Status->setPalette(pal);
    form.Status->setText(text);
}

void SetStatusText(Form1& form, const QString& text) {
    form.Status->setText(text);
}

void FitConnectionSummary(Form1& form) {
    QLabel* label = form.LabelCommSet;
    const int room = form.Client->width() - label->x();
    const int wanted = std::max(TwipsToPixels(kCommSetWidth), label->sizeHint().width());
    const int width = std::min(wanted, room);
    if (width > 0 && width != label->width())
        label->resize(width, label->height());
}

BottomLinePlacement BottomLinesFor(int left, int top, int width, int height, int statusHeight,
                                   int commSetHeight) {
    BottomLinePlacement p;
    p.statusTop = top + height - statusHeight - 40;
    p.statusLeft = left + 40;
    p.statusWidth = width - 100;
    p.commSetTop = p.statusTop - commSetHeight;
    p.commSetLeft = left + 40;
    p.linesRight = width;
    return p;
}

void ApplyResizeRule(Form1& form) {
    if (form.isMinimized())
        return;
    const int statusHeight = PixelsToTwips(form.Status->height());
    const int commSetHeight = PixelsToTwips(form.LabelCommSet->height());
    const BottomLinePlacement p =
        BottomLinesFor(0, 0, PixelsToTwips(form.Client->width()),
                       PixelsToTwips(form.Client->height()), statusHeight, commSetHeight);
    PlaceTwips(form.Status, p.statusLeft, p.statusTop, std::max(p.statusWidth, 0), statusHeight);
    PlaceTwips(form.LabelCommSet, p.commSetLeft, p.commSetTop,
               PixelsToTwips(form.LabelCommSet->width()), commSetHeight);
    FitConnectionSummary(form);
    // The lines keep their pixel rows and thickness; only their right ends move.
    form.Line1->setGeometry(0, form.Line1->y(), TwipsToPixels(p.linesRight), form.Line1->height());
    form.Line2->setGeometry(0, form.Line2->y(), TwipsToPixels(p.linesRight), form.Line2->height());
}

} // namespace pelmora::ui

/*
 * Builds the "General Settings" frame and its controls, wires them so each edit writes straight
 * into the SettingsModel, and puts model values back into the controls with their signals blocked.
 * The kGroups table pairs each radio pair with its flag bit and optional delay box; both the
 * toggled handlers and ShowGeneralSettings read it, so they agree on which button sets the bit.
 * BuildGeneralPanel must run first, then FillAuxFunctionLists, before ShowGeneralSettings and
 * ApplyFirmwareGating. CommitGeneralDelay runs from each delay box's handler, and the GeneralPanel
 * destructor deletes the outer frame, which takes every other control with it.
 */
#include "ui/general_panel.h"

#include "model/setting_texts.h"
#include "ui/panel_controls.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

#include <algorithm>

namespace pelmora::ui {

namespace {

// Upper bound for every delay box: typed values are clamped to it, and it is passed to
// MakeDelayBox for each box.
constexpr int kMaxDelaySeconds = 255;

using OptionPair = std::array<QRadioButton*, 2> GeneralPanel::*;
using DelayBox = QLineEdit* GeneralPanel::*;

// One option group: which button index sets its bit, and the delay box it enables, if any.
struct OptionGroup {
    // A pointer to one of GeneralPanel's radio-pair members, so a single table row can reach the
    // buttons of any panel.
    OptionPair buttons;
    std::uint8_t mask;
    int setIndex;
    DelayBox box;
};

// Which index sets the bit differs per row: for the buzzer, "Off" (index 0) sets FlagBuzzerOff;
// for OptionOpSleep, "Active" (index 0) sets FlagOutputDuringSleep; elsewhere index 1 does. The
// table has static storage, which matters because the toggled lambdas keep references to its rows.
constexpr std::array<OptionGroup, 6> kGroups = {{
    {&GeneralPanel::OptionBuzzer, FlagBuzzerOff, 0, nullptr},
    {&GeneralPanel::OptionAlarmSilence, FlagAutoAlarmSilence, 1, &GeneralPanel::TextAlarmSilence},
    {&GeneralPanel::OptionRingbackSilence, FlagAutoRingbackSilence, 1,
     &GeneralPanel::TextRingbackSilence},
    {&GeneralPanel::OptionAcknowledge, FlagAutoAcknowledge, 1, &GeneralPanel::TextAcknowledge},
    {&GeneralPanel::OptionSleepIn, FlagSleepInputNC, 1, nullptr},
    {&GeneralPanel::OptionOpSleep, FlagOutputDuringSleep, 0, nullptr},
}};

// Example: the buzzer's "Off" button (k = 0) equals setIndex 0, so FlagBuzzerOff is set. A delay
// box is enabled only when index 1, its group's "On", is chosen.
void ApplyOptionRule(GeneralPanel& panel, SettingsModel& model, const OptionGroup& g, int k) {
    model.GeneralFlags = SetGeneralOption(model.GeneralFlags, g.mask, k == g.setIndex);
    if (g.box)
        (panel.*g.box)->setEnabled(k == 1);
}

// Finds the model field by comparing pointers with the panel's three boxes. Any other box yields
// null, and the commit then leaves the model alone.
std::int16_t* DelayField(GeneralPanel& panel, SettingsModel& model, const QLineEdit* box) {
    if (box == nullptr)
        return nullptr;
    if (box == panel.TextAlarmSilence)
        return &model.AlarmSilenceDelay;
    if (box == panel.TextAcknowledge)
        return &model.AcknowledgeDelay;
    if (box == panel.TextRingbackSilence)
        return &model.RingbackSilenceDelay;
    return nullptr;
}

// Records the frame in panel.Frame[index], so later code can reach it by index, as with Frame[4],
// [7] and [8].
QGroupBox* NewFrame(GeneralPanel& panel, QWidget* parent, int index, const char* caption, int left,
                    int top, int width, int height) {
    auto* frame =
        NewControl<QGroupBox>(parent, ArrayName("Frame", index), left, top, width, height, true);
    frame->setTitle(QCoreApplication::translate(kSettingsContext, caption));
    panel.Frame[index] = frame;
    return frame;
}

QLabel* NewLabel(GeneralPanel& panel, QWidget* parent, int index, const char* caption, int left,
                 int top, int width, int height, bool bold = false) {
    auto* label =
        NewControl<QLabel>(parent, ArrayName("Label", index), left, top, width, height, bold);
    label->setText(QCoreApplication::translate(kSettingsContext, caption));
    panel.Label[index] = label;
    return label;
}

// Every option sits at the same top and height inside its frame; only the left position and width
// vary.
QRadioButton* NewOption(QWidget* frame, const char* name, int index, const char* caption, int left,
                        int width) {
    auto* option = NewControl<QRadioButton>(frame, ArrayName(name, index), left, 300, width, 315);
    option->setText(QCoreApplication::translate(kSettingsContext, caption));
    return option;
}

// Boxes start disabled to match the start state "Off" of their groups; the option rule enables
// them.
QLineEdit* NewDelayBox(QWidget* frame, const char* name, int top) {
    auto* box = NewControl<QLineEdit>(frame, QString::fromLatin1(name), 3060, top, 375, 315);
    box->setEnabled(false);
    return box;
}

} // namespace

// QPointer becomes null if the frame was already destroyed with its parent, and deleting null does
// nothing.
GeneralPanel::~GeneralPanel() {
    ReleaseFocus(owned);
    delete owned.data();
}

void BuildGeneralPanel(GeneralPanel& panel, QWidget* parent, SettingsModel& model) {
    // Frame index 4 is the parent of every other control, so the destructor needs to delete only
    // this one.
    QGroupBox* outer = NewFrame(panel, parent, 4, kCaptionGeneralSettings, 120, 120, 4575, 6735);
    outer->setFont(ControlFont(kCaptionPoints, true));
    outer->setStyleSheet(FrameStyleSheet());
    panel.owned = outer;

    QGroupBox* f = NewFrame(panel, outer, 0, kCaptionInternalBuzzer, 120, 360, 1575, 735);
    panel.OptionBuzzer[1] = NewOption(f, "OptionBuzzer", 1, kOn, 120, 675);
    panel.OptionBuzzer[0] = NewOption(f, "OptionBuzzer", 0, kOff, 840, 675);

    f = NewFrame(panel, outer, 1, kCaptionAutoAlarmSilence, 120, 1200, 4035, 735);
    panel.OptionAlarmSilence[1] = NewOption(f, "OptionAlarmSilence", 1, kOn, 120, 675);
    panel.OptionAlarmSilence[0] = NewOption(f, "OptionAlarmSilence", 0, kOff, 840, 675);
    NewLabel(panel, f, 4, QT_TRANSLATE_NOOP("Settings", "Delay (1-255)"), 2025, 360, 1020, 255);
    panel.TextAlarmSilence = NewDelayBox(f, "TextAlarmSilence", 315);
    NewLabel(panel, f, 1, QT_TRANSLATE_NOOP("Settings", "s"), 3465, 360, 240, 255);

    f = NewFrame(panel, outer, 3, kCaptionAutoAcknowledge, 120, 2040, 4035, 735);
    panel.OptionAcknowledge[1] = NewOption(f, "OptionAcknowledge", 1, kOn, 120, 675);
    panel.OptionAcknowledge[0] = NewOption(f, "OptionAcknowledge", 0, kOff, 840, 675);
    NewLabel(panel, f, 7, QT_TRANSLATE_NOOP("Settings", "Delay (1-255)"), 2025, 360, 975, 255);
    panel.TextAcknowledge = NewDelayBox(f, "TextAcknowledge", 300);
    NewLabel(panel, f, 8, QT_TRANSLATE_NOOP("Settings", "s"), 3465, 360, 195, 255);

    f = NewFrame(panel, outer, 2, kCaptionAutoRingbackSilence, 120, 2880, 4035, 735);
    panel.OptionRingbackSilence[1] = NewOption(f, "OptionRingbackSilence", 1, kOn, 120, 675);
    panel.OptionRingbackSilence[0] = NewOption(f, "OptionRingbackSilence", 0, kOff, 840, 675);
    NewLabel(panel, f, 6, QT_TRANSLATE_NOOP("Settings", "Delay (1-255)"), 2025, 360, 945, 255);
    panel.TextRingbackSilence = NewDelayBox(f, "TextRingbackSilence", 300);
    NewLabel(panel, f, 5, QT_TRANSLATE_NOOP("Settings", "s"), 3465, 360, 195, 255);

    // Indices into the shared Label array, not positions on screen.
    constexpr std::array<int, 3> kAuxLabel = {0, 9, 10};
    constexpr std::array<int, 3> kAuxLabelTop = {3780, 4200, 4620};
    constexpr std::array<int, 3> kAuxComboTop = {3705, 4140, 4560};
    constexpr std::array<const char*, 3> kAuxCaption = {
        QT_TRANSLATE_NOOP("Settings", "Auxiliary Output 1"),
        QT_TRANSLATE_NOOP("Settings", "Auxiliary Output 2"),
        QT_TRANSLATE_NOOP("Settings", "Auxiliary Output 3")};
    for (int i = 0; i < 3; ++i) {
        NewLabel(panel, outer, kAuxLabel[i], kAuxCaption[i], 120, kAuxLabelTop[i], 1695, 255, true);
        panel.ComboAuxFunction[i] = NewControl<SettingList>(outer, ArrayName("ComboAuxFunction", i),
                                                            1800, kAuxComboTop[i], 2625, 315);
    }

    f = NewFrame(panel, outer, 7, kCaptionSleepInput, 120, 5040, 3015, 735);
    panel.OptionSleepIn[0] = NewOption(f, "OptionSleepIn", 0, kNormallyOpen, 120, 1335);
    panel.OptionSleepIn[1] = NewOption(f, "OptionSleepIn", 1, kNormallyClose, 1560, 1335);

    f = NewFrame(panel, outer, 8, kCaptionOutputDuringSleep, 120, 5880, 2055, 735);
    panel.OptionOpSleep[1] = NewOption(f, "OptionOpSleep", 1, kOff, 120, 615);
    panel.OptionOpSleep[0] = NewOption(f, "OptionOpSleep", 0, kActive, 960, 855);

    FitCaptions(outer);

    // Start states: buzzer "On", the automatic functions "Off", sleep input "Normally Open",
    // output during sleep "Off". Set before wiring, so that building changes no model value.
    panel.OptionBuzzer[1]->setChecked(true);
    panel.OptionAlarmSilence[0]->setChecked(true);
    panel.OptionRingbackSilence[0]->setChecked(true);
    panel.OptionAcknowledge[0]->setChecked(true);
    panel.OptionSleepIn[0]->setChecked(true);
    panel.OptionOpSleep[1]->setChecked(true);

    GeneralPanel* p = &panel;
    SettingsModel* m = &model;
    for (const OptionGroup& g : kGroups) {
        for (int k = 0; k < 2; ++k) {
            QRadioButton* button = (panel.*g.buttons)[k];
            // toggled fires on the button being unchecked as well; acting only on "on" applies the
            // rule once per change, for the newly chosen button.
            QObject::connect(button, &QRadioButton::toggled, button, [p, m, &g, k](bool on) {
                if (on)
                    ApplyOptionRule(*p, *m, g, k);
            });
        }
    }
    for (int i = 0; i < 3; ++i) {
        QComboBox* combo = panel.ComboAuxFunction[i];
        // Index -1 means no selection, as after filling or after showing an unknown code, and is
        // never stored.
        const auto store = [m, i](int k) {
            if (k >= 0)
                m->AuxFunction[i] = static_cast<std::int16_t>(k);
        };
        QObject::connect(combo, &QComboBox::currentIndexChanged, combo, store);
        // activated fires when the user picks an entry even if the index stays the same, which
        // currentIndexChanged does not report.
        QObject::connect(combo, &QComboBox::activated, combo, store);
    }
    for (QLineEdit* box :
         {panel.TextAlarmSilence, panel.TextAcknowledge, panel.TextRingbackSilence}) {
        MakeDelayBox(box, kMaxDelaySeconds, [p, m, box] { CommitGeneralDelay(*p, *m, box); });
    }
}

void FillAuxFunctionLists(GeneralPanel& panel) {
    QGroupBox* outer = panel.Frame[4];
    for (QComboBox* combo : panel.ComboAuxFunction) {
        {
            // Filling selects no entry and stores nothing.
            const QSignalBlocker blocker(combo);
            // Signals are blocked so clearing and refilling store nothing into the model.
            combo->clear();
            for (const char* text : kAuxFunctionTexts)
                combo->addItem(QCoreApplication::translate(kSettingsContext, text));
            combo->setCurrentIndex(-1);
        }
        // The longest entry shows whole in the font in use: the list grows to the right from
        // its place, and the frame with it as far as it must to keep its margin.
        const int margin = outer->width() - (combo->x() + combo->width());
        if (combo->sizeHint().width() > combo->width())
            combo->resize(combo->sizeHint().width(), combo->height());
        const int needed = combo->x() + combo->width() + margin;
        if (needed > outer->width())
            outer->resize(needed, outer->height());
    }
}

void ShowGeneralSettings(GeneralPanel& panel, const SettingsModel& model) {
    // The controls are set without running their rules, which would only store back the
    // values shown; the rules' visible effects (the delay boxes' enabled states) are applied
    // here.
    for (const OptionGroup& g : kGroups) {
        const auto& buttons = panel.*g.buttons;
        const bool bit = (model.GeneralFlags & g.mask) != 0;
        // Example: FlagAutoAlarmSilence clear with setIndex 1 gives k = 0, so "Off" is checked and
        // the delay box is disabled.
        const int k = bit ? g.setIndex : 1 - g.setIndex;
        {
            // Both buttons are blocked because checking one unchecks the other, which would also
            // emit toggled.
            const QSignalBlocker b0(buttons[0]);
            const QSignalBlocker b1(buttons[1]);
            buttons[k]->setChecked(true);
        }
        if (g.box)
            (panel.*g.box)->setEnabled(k == 1);
    }
    for (int i = 0; i < 3; ++i) {
        QComboBox* combo = panel.ComboAuxFunction[i];
        const int code = model.AuxFunction[i];
        // A code the list cannot show selects nothing; the model keeps it until the user picks
        // an entry.
        const QSignalBlocker blocker(combo);
        // A negative or out-of-range code, such as 7 with only five entries, shows as -1 and
        // leaves no entry selected.
        combo->setCurrentIndex(code >= 0 && code < combo->count() ? code : -1);
    }
    // The text-changed rule runs: 0 shows as an empty box and above 255 as "255", while the
    // model keeps its value until the user changes the text.
    ShowDelayText(panel.TextAlarmSilence, QString::number(model.AlarmSilenceDelay));
    ShowDelayText(panel.TextRingbackSilence, QString::number(model.RingbackSilenceDelay));
    ShowDelayText(panel.TextAcknowledge, QString::number(model.AcknowledgeDelay));
}

void ApplyFirmwareGating(GeneralPanel& panel, const SettingsModel& model) {
    // Only firmware codes 14 and above enable the two sleep-related frames and their buttons.
    const bool enabled = model.FirmwareCode > 13;
    panel.Frame[7]->setEnabled(enabled);
    panel.OptionSleepIn[0]->setEnabled(enabled);
    panel.OptionSleepIn[1]->setEnabled(enabled);
    panel.Frame[8]->setEnabled(enabled);
    panel.OptionOpSleep[0]->setEnabled(enabled);
    panel.OptionOpSleep[1]->setEnabled(enabled);
}

void CommitGeneralDelay(GeneralPanel& panel, SettingsModel& model, QLineEdit* box) {
    std::int16_t* field = DelayField(panel, model, box);
    // Text that is unchanged since the last show, or a box that is not one of the three, leaves
    // the model alone.
    if (field == nullptr || !DelayTextEdited(box))
        return;
    // Example: "300" is clamped to 255, the box is rewritten to "255" and the model gets 255. "0"
    // gives 1, so a stored delay is never below 1.
    int seconds = std::min(NumberAtStart(box->text()), kMaxDelaySeconds);
    if (seconds == 0)
        seconds = 1;
    // Pasted text such as "12abc" keeps its leading number; the box shows what was stored.
    const QString text = QString::number(seconds);
    if (box->text() != text)
        box->setText(text);
    KeepDelayText(box);
    *field = static_cast<std::int16_t>(seconds);
}

} // namespace pelmora::ui

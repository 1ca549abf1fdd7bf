/*
 * Builds the "Individual Settings" controls and ties each one to the SettingsModel entries of the
 * selected point, at index SelectedPoint − 1 clamped into the arrays. Showing a point sets the
 * controls with their signals blocked, so only user actions store values. Each stored change
 * writes the point's array entry and copies it into the matching Current value. The input delay
 * box commits only when its text has changed since it was shown, so a code the box cannot show
 * survives a visit. Set-all mode disables point selection and reloads the Current values from the
 * selected point.
 */
#include "ui/point_editor.h"

#include "model/setting_texts.h"
#include "ui/accessibility.h"
#include "ui/panel_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include <algorithm>

namespace pelmora::ui {

namespace {

// This is the upper limit of the delay box in ms. Both the text-changed rule and CommitInputDelay
// cut larger numbers down to it.
constexpr int kMaxInputDelayMs = 600;

// Index of the selected point's entries, kept inside the arrays whatever SelectedPoint holds.
int PointIndex(const PointEditor& editor) {
    // For example, SelectedPoint 0 gives index 0, and any value above kPointCount gives the last
    // index.
    return std::clamp(editor.SelectedPoint - 1, 0, kPointCount - 1);
}

// Enter on a contact type button is swallowed there: it neither reaches the window's default
// button nor triggers a window shortcut bound to Enter.
class DiscardEnter : public QObject {
public:
    using QObject::QObject;
    // ShortcutOverride is caught as well: accepting it stops a window shortcut bound to Enter from
    // firing before the key press arrives. Returning true keeps both events from the button.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        event->accept();
        return true;
    }
};

// CurrentPointConfig always ends up equal to the entry just edited.
void SetPointConfig(SettingsModel& model, int p, std::int16_t entry) {
    model.PointConfig[p] = entry;
    model.CurrentPointConfig = entry;
}

// The caption is translated in kSettingsContext, and vertical centring is added to whatever
// horizontal alignment is given. The label is stored at editor.Label[index].
QLabel* NewLabel(PointEditor& editor, QWidget* parent, int index, const char* caption, int left,
                 int top, int width, int height, bool bold, Qt::Alignment align = Qt::AlignLeft) {
    auto* label =
        NewControl<QLabel>(parent, ArrayName("Label", index), left, top, width, height, bold);
    label->setText(QCoreApplication::translate(kSettingsContext, caption));
    label->setAlignment(align | Qt::AlignVCenter);
    editor.Label[index] = label;
    return label;
}

QGroupBox* NewFrame(PointEditor& editor, QWidget* parent, int index, const char* caption, int left,
                    int top, int width, int height) {
    auto* frame =
        NewControl<QGroupBox>(parent, ArrayName("Frame", index), left, top, width, height, true);
    frame->setTitle(QCoreApplication::translate(kSettingsContext, caption));
    editor.Frame[index] = frame;
    return frame;
}

// texts may be any range of const char*. Index -1 leaves the box blank until ShowSelectedPoint
// selects an entry.
void FillList(QComboBox* combo, const auto& texts) {
    // Filling selects no entry and stores nothing.
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (const char* text : texts)
        combo->addItem(QCoreApplication::translate(kSettingsContext, text));
    combo->setCurrentIndex(-1);
}

// For example, code 5 in a list of four entries selects nothing.
void SelectListEntry(QComboBox* combo, int code) {
    // A code the list cannot show selects nothing; the model keeps it until the user picks.
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(code >= 0 && code < combo->count() ? code : -1);
}

// index 0 is "<" and 1 is ">". Selection stops at point 1 and at LivePointCount(model); it never
// wraps around.
void ScrollClicked(PointEditor& editor, SettingsModel& model, int index) {
    if (index == 0) {
        if (editor.SelectedPoint > 1)
            SetSelectedPoint(editor, model, editor.SelectedPoint - 1);
    } else if (editor.SelectedPoint < LivePointCount(model)) {
        SetSelectedPoint(editor, model, editor.SelectedPoint + 1);
    }
}

} // namespace

// Focus is released first, so a focused delay box commits while the editor and model are still
// intact. The QPointer is null if Frame1 was already deleted with its parent, and then the delete
// does nothing.
PointEditor::~PointEditor() {
    ReleaseFocus(owned);
    delete owned.data();
}

void BuildPointEditor(PointEditor& editor, QWidget* parent, SettingsModel& model) {
    // Positions and sizes are in the window coordinate unit that PlaceTwips converts to pixels.
    auto* outer = NewControl<QGroupBox>(parent, QStringLiteral("Frame1"), 5310, 120, 5760, 3540);
    outer->setTitle(QCoreApplication::translate("Settings", "Individual Settings"));
    // The outer caption replaces the body font that NewControl gave the frame.
    outer->setFont(ControlFont(kCaptionPoints, true));
    outer->setStyleSheet(FrameStyleSheet());
    editor.Frame1 = outer;
    editor.owned = outer;

    NewLabel(editor, outer, 2, kCaptionAlarmPoint, 120, 540, 1035, 255, true);
    editor.LabelWinNo =
        NewControl<QLabel>(outer, QStringLiteral("LabelWinNo"), 1200, 480, 375, 315);
    editor.LabelWinNo->setFrameStyle(QFrame::Box | QFrame::Plain);
    editor.LabelWinNo->setAlignment(Qt::AlignCenter);
    editor.LabelWinNo->setText(QString::number(editor.SelectedPoint));
    constexpr std::array<const char*, 2> kScrollCaption = {"<", ">"};
    for (int i = 0; i < 2; ++i) {
        editor.CommandScrollWindow[i] = NewControl<QPushButton>(
            outer, ArrayName("CommandScrollWindow", i), 1680 + 480 * i, 480, 435, 315, true);
        editor.CommandScrollWindow[i]->setText(QString::fromLatin1(kScrollCaption[i]));
        // With autoDefault off, a focused scroll button does not take over as the default button
        // when Enter is pressed.
        editor.CommandScrollWindow[i]->setAutoDefault(false);
    }
    editor.CheckSetAll =
        NewControl<QCheckBox>(outer, QStringLiteral("CheckSetAll"), 3195, 450, 2235, 255);
    editor.CheckSetAll->setText(QCoreApplication::translate("Settings", "Globally Set All Points"));
    // The box is checked before any handler is connected, so no ApplySetAllMode runs during the
    // build.
    editor.CheckSetAll->setChecked(true);

    QGroupBox* contact = NewFrame(editor, outer, 5, kCaptionContactType, 180, 1020, 2955, 615);
    editor.OptionContactType[0] =
        NewControl<QRadioButton>(contact, ArrayName("OptionContactType", 0), 60, 240, 1515, 255);
    editor.OptionContactType[0]->setText(QCoreApplication::translate("Settings", "Normally Open"));
    editor.OptionContactType[1] =
        NewControl<QRadioButton>(contact, ArrayName("OptionContactType", 1), 1530, 240, 1380, 255);
    editor.OptionContactType[1]->setText(QCoreApplication::translate("Settings", "Normally Close"));

    NewLabel(editor, outer, 12, QT_TRANSLATE_NOOP("Settings", "Input Delay (3-600)"), 3375, 1275,
             1455, 255, false);
    editor.TextInputDelay =
        NewControl<QLineEdit>(outer, QStringLiteral("TextInputDelay"), 4815, 1215, 375, 315);
    // The text "30" is recorded as the shown text, so leaving the box unedited stores nothing.
    ShowDelayText(editor.TextInputDelay, QStringLiteral("30"));
    NewLabel(editor, outer, 13, QT_TRANSLATE_NOOP("Settings", "ms"), 5220, 1275, 300, 255, false);

    NewLabel(editor, outer, 3, kCaptionSequence, 360, 1860, 1575, 255, true, Qt::AlignRight);
    editor.ComboSequence =
        NewControl<SettingList>(outer, QStringLiteral("ComboSequence"), 2025, 1800, 1935, 315);
    NewLabel(editor, outer, 11, kCaptionBuzzerType, 90, 2220, 1860, 255, true, Qt::AlignRight);
    editor.ComboBuzzer =
        NewControl<SettingList>(outer, QStringLiteral("ComboBuzzer"), 2025, 2220, 1935, 315);

    QGroupBox* outputs = NewFrame(editor, outer, 6, kCaptionOutputSelect, 180, 2640, 5325, 795);
    constexpr std::array<int, 3> kAuxLeft = {120, 1845, 3600};
    for (int i = 0; i < 3; ++i) {
        editor.CheckAuxOutput[i] = NewControl<QCheckBox>(outputs, ArrayName("CheckAuxOutput", i),
                                                         kAuxLeft[i], 300, 1575, 255);
        editor.CheckAuxOutput[i]->setText(
            QCoreApplication::translate("Settings", "Auxiliary output %1").arg(i + 1));
    }

    // This runs after every caption and font is set, because the widths needed depend on both.
    FitCaptions(outer);

    // The handlers capture raw pointers, which rests on editor and model outliving the widgets.
    // Using outer as the context object disconnects every handler when Frame1 is deleted.
    PointEditor* e = &editor;
    SettingsModel* m = &model;
    for (int i = 0; i < 2; ++i) {
        QObject::connect(editor.CommandScrollWindow[i], &QPushButton::clicked, outer,
                         [e, m, i] { ScrollClicked(*e, *m, i); });
    }
    QObject::connect(editor.CheckSetAll, &QCheckBox::toggled, outer,
                     [e, m] { ApplySetAllMode(*e, *m); });
    auto* discardEnter = new DiscardEnter(outer);
    for (int k = 0; k < 2; ++k) {
        QRadioButton* button = editor.OptionContactType[k];
        button->installEventFilter(discardEnter);
        // Only the button that turns on stores a value; the other button's toggle to off returns
        // at once. k == 1 means "Normally Close".
        QObject::connect(button, &QRadioButton::toggled, button, [e, m, k](bool on) {
            if (!on)
                return;
            const int p = PointIndex(*e);
            SetPointConfig(*m, p, SetContactType(m->PointConfig[p], k == 1));
        });
    }
    // activated also fires when the user picks the entry already shown, which raises no
    // currentIndexChanged. s < 0 comes from a cleared or deselected list and stores nothing.
    const auto onSequence = [e, m](int s) {
        if (s < 0)
            return;
        const int p = PointIndex(*e);
        SetPointConfig(*m, p, SetSequence(m->PointConfig[p], s));
    };
    QObject::connect(editor.ComboSequence, &QComboBox::currentIndexChanged, outer, onSequence);
    QObject::connect(editor.ComboSequence, &QComboBox::activated, outer, onSequence);
    const auto onBuzzer = [e, m](int b) {
        if (b < 0)
            return;
        const int p = PointIndex(*e);
        SetPointConfig(*m, p, SetBuzzerType(m->PointConfig[p], b));
    };
    QObject::connect(editor.ComboBuzzer, &QComboBox::currentIndexChanged, outer, onBuzzer);
    QObject::connect(editor.ComboBuzzer, &QComboBox::activated, outer, onBuzzer);
    for (int i = 0; i < 3; ++i) {
        QObject::connect(
            editor.CheckAuxOutput[i], &QCheckBox::toggled, outer, [e, m, i](bool checked) {
                const int p = PointIndex(*e);
                // Aux output numbers start at 1, so check box i sets output i + 1 in the point's
                // mask.
                m->PointAuxOutputs[p] = SetAuxOutput(m->PointAuxOutputs[p], i + 1, checked);
                m->CurrentAuxOutputs = m->PointAuxOutputs[p];
            });
    }
    // The commit runs when focus leaves the box for another control of the program, as
    // MakeDelayBox arranges.
    MakeDelayBox(editor.TextInputDelay, kMaxInputDelayMs, [e, m] { CommitInputDelay(*e, *m); });
}

void FillPointLists(PointEditor& editor) {
    FillList(editor.ComboSequence, kSequenceTexts);
    FillList(editor.ComboBuzzer, kBuzzerTexts);
}

bool SetAllMode(const PointEditor& editor) {
    return editor.CheckSetAll->isChecked();
}

void SetSelectedPoint(PointEditor& editor, SettingsModel& model, int point) {
    editor.SelectedPoint = point;
    editor.LabelWinNo->setText(QString::number(point));
    MarkSelectedPoint(editor);
    ShowSelectedPoint(editor, model);
}

void ShowSelectedPoint(PointEditor& editor, SettingsModel& model) {
    const int p = PointIndex(editor);
    const std::int16_t c = model.PointConfig[p];
    const std::int16_t mask = model.PointAuxOutputs[p];
    // The controls are set without running their rules, which would only store the shown
    // values back; showing must not rewrite an entry the lists cannot show.
    {
        // Both buttons are blocked because checking one unchecks the other, and that would emit
        // toggled on both.
        const QSignalBlocker b0(editor.OptionContactType[0]);
        const QSignalBlocker b1(editor.OptionContactType[1]);
        editor.OptionContactType[ContactType(c)]->setChecked(true);
    }
    SelectListEntry(editor.ComboSequence, SequenceIndex(c));
    SelectListEntry(editor.ComboBuzzer, BuzzerTypeIndex(c));
    for (int i = 0; i < 3; ++i) {
        const QSignalBlocker blocker(editor.CheckAuxOutput[i]);
        editor.CheckAuxOutput[i]->setChecked(AuxOutputBit(mask, i + 1));
    }
    // The Current values follow the point now shown. CurrentInputDelay is left alone, so it keeps
    // whatever set-all mode or the last commit gave it.
    model.CurrentPointConfig = c;
    model.CurrentAuxOutputs = mask;
    // The text-changed rule caps codes above 240 at "600"; the code itself (also an odd one)
    // stays until the user changes the text.
    ShowDelayText(editor.TextInputDelay,
                  QString::number(InputDelayDisplayMs(model.PointInputDelay[p])));
}

void ApplySetAllMode(PointEditor& editor, SettingsModel& model) {
    const bool setAll = SetAllMode(editor);
    editor.CommandScrollWindow[0]->setEnabled(!setAll);
    editor.CommandScrollWindow[1]->setEnabled(!setAll);
    editor.LabelWinNo->setEnabled(!setAll);
    // The loop is bounded by the CommandWindow array as well as by the live point count.
    const int live = std::min<int>(LivePointCount(model), kMaxWindows);
    for (int i = 0; i < live; ++i) {
        if (editor.CommandWindow[i])
            editor.CommandWindow[i]->setEnabled(!setAll);
    }
    // The reload comes before the show because only the reload loads CurrentInputDelay.
    // ShowSelectedPoint then writes the other two Current values again with the same entries.
    ReloadCurrentFromSelected(editor, model);
    ShowSelectedPoint(editor, model);
}

void ReloadCurrentFromSelected(PointEditor& editor, SettingsModel& model) {
    if (!SetAllMode(editor))
        return;
    const int p = PointIndex(editor);
    model.CurrentPointConfig = model.PointConfig[p];
    model.CurrentAuxOutputs = model.PointAuxOutputs[p];
    model.CurrentInputDelay = model.PointInputDelay[p];
}

void CommitInputDelay(PointEditor& editor, SettingsModel& model) {
    if (!DelayTextEdited(editor.TextInputDelay))
        return;
    // For example, "12abc" reads as 12 and shows "10"; "2" and an empty box both show "3"; "999"
    // is capped at 600 and shows "600".
    const int ms = std::min(NumberAtStart(editor.TextInputDelay->text()), kMaxInputDelayMs);
    // Below 5 ms the box shows 3 (code 1); otherwise the delay cut to a multiple of 5 ms. Text
    // pasted as "12abc" keeps its leading number.
    const QString text = QString::number(ms < 5 ? 3 : 5 * (ms / 5));
    // setText runs the text-changed rule. "3" and multiples of 5 up to 600 pass it unchanged.
    if (editor.TextInputDelay->text() != text)
        editor.TextInputDelay->setText(text);
    // The text is kept after any correction, so the next commit compares against what the box now
    // shows.
    KeepDelayText(editor.TextInputDelay);
    const int p = PointIndex(editor);
    // The code comes from the capped ms, not from the rounded text. An input of 12 therefore uses
    // InputDelayCodeForMs(12) while the box shows "10".
    model.PointInputDelay[p] = InputDelayCodeForMs(ms);
    model.CurrentInputDelay = model.PointInputDelay[p];
}

void WindowButtonClicked(PointEditor& editor, SettingsModel& model, int index) {
    // A click does nothing in set-all mode, even if the button is still enabled, and does nothing
    // for an index outside the button array.
    if (SetAllMode(editor) || index < 0 || index >= kMaxWindows)
        return;
    SetSelectedPoint(editor, model, index + 1);
}

} // namespace pelmora::ui

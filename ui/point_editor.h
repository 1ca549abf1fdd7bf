// The "Individual Settings" frame: edits one alarm point at a time (the selected point), or,
// in set-all mode, the values every live point gets on the next write or save.
#pragma once

#include "model/setting_texts.h"
#include "model/settings_model.h"

#include <QPointer>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace pelmora::ui {

// Widget pointers, named and indexed like the controls, and the selection. The window's
// frames and labels are control arrays shared with the general panel: this editor fills
// Frame(5), (6) and Label(2), (3), (11), (12), (13); the other entries stay null here.
struct PointEditor {
    QGroupBox* Frame1 = nullptr;
    std::array<QGroupBox*, 9> Frame{};
    std::array<QLabel*, 14> Label{};
    QLabel* LabelWinNo = nullptr;
    std::array<QPushButton*, 2> CommandScrollWindow{}; // "<", ">"
    QCheckBox* CheckSetAll = nullptr;
    std::array<QRadioButton*, 2> OptionContactType{}; // "Normally Open", "Normally Close"
    QLineEdit* TextInputDelay = nullptr;
    QComboBox* ComboSequence = nullptr;
    QComboBox* ComboBuzzer = nullptr;
    std::array<QCheckBox*, 3> CheckAuxOutput{};

    // The point panel's window buttons, which the main window owns and fills in here, so that
    // set-all mode can disable them. Null entries are skipped.
    std::array<QWidget*, kMaxWindows> CommandWindow{};

    // 1-based number of the point being edited, shown in LabelWinNo. Change it through
    // SetSelectedPoint, which shows the point.
    int SelectedPoint = 1;

    PointEditor() = default;
    PointEditor(const PointEditor&) = delete;
    PointEditor& operator=(const PointEditor&) = delete;
    // Deletes the editor's widgets, so that none of their handlers outlives this record.
    ~PointEditor();

    QPointer<QGroupBox> owned; // Frame1, the parent of everything else
};

// Creates the frame "Individual Settings" and its controls inside parent (the main window's
// client area) in their start states (point 1, set-all mode on, input delay "30", empty lists,
// no contact type), and wires every control to its rule. editor and model must outlive the
// widgets (editor's destructor takes care of the first).
void BuildPointEditor(PointEditor& editor, QWidget* parent, SettingsModel& model);

// Fills the alarm sequence and buzzer type lists; once, at start-up, before the first show.
void FillPointLists(PointEditor& editor);

// Whether set-all mode is on (the check box "Globally Set All Points" is checked).
bool SetAllMode(const PointEditor& editor);

// Sets SelectedPoint (and LabelWinNo) and shows that point. Also the point panel's clamp.
void SetSelectedPoint(PointEditor& editor, SettingsModel& model, int point);

// Puts the selected point's settings into the controls. The point's entries stay as they are
// (also codes the lists cannot show); CurrentPointConfig and CurrentAuxOutputs take the
// point's entries; CurrentInputDelay is left alone.
void ShowSelectedPoint(PointEditor& editor, SettingsModel& model);

// Applies the state of CheckSetAll: in set-all mode the point selection (the scroll buttons,
// LabelWinNo, the live window buttons) is disabled and the three Current values are loaded
// from the selected point; otherwise the selection is enabled. Then shows the selected point.
void ApplySetAllMode(PointEditor& editor, SettingsModel& model);

// After the model was replaced behind the editor's back (fallback values, a file load) while
// set-all mode stays on: loads the three Current values from the selected point, so that a
// write or save in set-all mode sends what the editor shows. Does nothing outside set-all mode.
void ReloadCurrentFromSelected(PointEditor& editor, SettingsModel& model);

// Turns the input delay text into a delay code (3-600 ms, in steps of 2.5 ms) and stores it in
// the selected point and CurrentInputDelay; the box then shows the delay stored. A box whose
// text is still what ShowSelectedPoint put there changes nothing, so an odd code stays.
void CommitInputDelay(PointEditor& editor, SettingsModel& model);

// Click on the window button of index i (0-based; its caption is i + 1): selects that point
// unless set-all mode is on.
void WindowButtonClicked(PointEditor& editor, SettingsModel& model, int index);

// The entries of the two lists, by code; the command-line reports use the same words.
using pelmora::kBuzzerTexts;
using pelmora::kSequenceTexts;

} // namespace pelmora::ui

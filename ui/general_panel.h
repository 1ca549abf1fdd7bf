// The "General Settings" frame: the annunciator-wide options, the functions of the three
// auxiliary outputs and the three automatic-function delays. Every edit goes straight into
// the SettingsModel; the panel keeps no copy of its own.
#pragma once

#include "model/setting_texts.h"
#include "model/settings_model.h"

#include <QPointer>

#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace pelmora::ui {

// Widget pointers, named and indexed like the controls. The window's frames and labels are
// control arrays shared with the point editor: this panel fills Frame(0..4), (7), (8) and
// Label(0), (1), (4) to (10); the other entries stay null here.
struct GeneralPanel {
    std::array<QGroupBox*, 9> Frame{};
    std::array<QLabel*, 14> Label{};
    // Index 1 is "On" in the four On/Off groups, "Normally Close" in OptionSleepIn and "Off"
    // in OptionOpSleep.
    std::array<QRadioButton*, 2> OptionBuzzer{};
    std::array<QRadioButton*, 2> OptionAlarmSilence{};
    std::array<QRadioButton*, 2> OptionRingbackSilence{};
    std::array<QRadioButton*, 2> OptionAcknowledge{};
    std::array<QRadioButton*, 2> OptionSleepIn{};
    std::array<QRadioButton*, 2> OptionOpSleep{};
    std::array<QComboBox*, 3> ComboAuxFunction{};
    QLineEdit* TextAlarmSilence = nullptr;
    QLineEdit* TextAcknowledge = nullptr;
    QLineEdit* TextRingbackSilence = nullptr;

    GeneralPanel() = default;
    GeneralPanel(const GeneralPanel&) = delete;
    GeneralPanel& operator=(const GeneralPanel&) = delete;
    // Deletes the panel's widgets, so that none of their handlers outlives this record.
    ~GeneralPanel();

    QPointer<QGroupBox> owned; // Frame(4), the parent of everything else
};

// Creates the frame "General Settings" and its controls inside parent (the main window's
// client area) in their start states, and wires every control to its rule. panel and model
// must outlive the widgets (panel's destructor takes care of the first).
void BuildGeneralPanel(GeneralPanel& panel, QWidget* parent, SettingsModel& model);

// Fills the three auxiliary function lists; once, at start-up, before the first show.
void FillAuxFunctionLists(GeneralPanel& panel);

// Puts the model's general settings into the controls without changing the model; a delay
// box is enabled exactly when its group's "On" button is selected.
void ShowGeneralSettings(GeneralPanel& panel, const SettingsModel& model);

// Enables the sleep input and output-during-sleep settings only for firmware 1.4 and later.
void ApplyFirmwareGating(GeneralPanel& panel, const SettingsModel& model);

// Stores the text of one delay box (TextAlarmSilence, TextAcknowledge or TextRingbackSilence)
// into its model field: an empty or zero box becomes "1"; text that begins with a number
// followed by other characters keeps that number. The box then shows the stored value. A box
// whose text is still what ShowGeneralSettings put there changes nothing.
void CommitGeneralDelay(GeneralPanel& panel, SettingsModel& model, QLineEdit* box);

// The entries of the auxiliary function lists, by function code; the command-line reports use
// the same words.
using pelmora::kAuxFunctionTexts;

} // namespace pelmora::ui

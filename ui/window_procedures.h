// The window's read and write commands: the editor locked, the status texts, the firmware's
// gating and the editor unlocked around link/'s read and write of all settings. Plain C++; the
// window reaches them through the hook record below (which also serves the file commands), so
// they run unchanged against the real window, the virtual clock of the tests or a scripted peer.
#pragma once

#include "link/annunciator_io.h"
#include "model/settings_model.h"

#include <functional>
#include <string>

namespace pelmora {

// The status line's colour: the window-text colour for progress and success, red for failure.
enum class StatusColour { WindowText, Red };

// What the procedures and the file commands need of the main window. Empty hooks are skipped.
struct ProcedureHooks {
    std::function<bool()> PortOpen;
    std::function<void()> TogglePort;
    std::function<void()> LockEditor;
    std::function<void()> UnlockEditor;
    std::function<void(const std::string&, StatusColour)> Status;
    // Shows what the firmware just read allows; runs before the editor is unlocked.
    std::function<void()> ApplyFirmwareGating;
    // Commits a half-typed value before a read or write starts.
    std::function<void()> CommitEdits;
    // Shows a model that a read replaced, after the read's status text.
    std::function<void()> ShowModel;
    // Whether "Globally Set All Points" is checked.
    std::function<bool()> SetAllMode;
    // Sets that check box from the program; ApplySetAllMode runs when its state changes.
    std::function<void(bool)> SetSetAllMode;
    // Commits the four text boxes exactly as when they lose the focus: CommitGeneralDelay for
    // TextRingbackSilence, TextAcknowledge and TextAlarmSilence, then CommitInputDelay.
    std::function<void()> CommitTextBoxes;
};

// Fills the model from the annunciator and records success in `SettingsRead`. Callers clear
// `SettingsRead` first; when it is already set, only the editor is unlocked (and the outcome is
// success). Blocks read before a failure stay in the model.
LinkOutcome ReadFromAnnunciator(SettingsModel& m, const DeviceLink& link, const ProcedureHooks& ui);
// "&Read Settings From Annunciator": the read, then its outcome on the status line.
LinkOutcome ReadSettingsCommand(SettingsModel& m, const DeviceLink& link, const ProcedureHooks& ui);

// Sends the model's settings; the outcome shows on the status line and in the link-state word,
// and is returned: success when every request was accepted.
LinkOutcome WriteToAnnunciator(SettingsModel& m, const DeviceLink& link, const ProcedureHooks& ui);
// "&Write Settings" and "&Write Settings To Annunciator".
LinkOutcome WriteSettingsCommand(SettingsModel& m, const DeviceLink& link,
                                 const ProcedureHooks& ui);

} // namespace pelmora

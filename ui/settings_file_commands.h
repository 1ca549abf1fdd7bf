// The two commands of the File menu that keep the annunciator's settings in a ".dat" file:
// "&Save Settings To File..." (MSaveFile) and "&Load Settings From File..." (MLoadFile).
#pragma once

#include "model/settings_model.h"

#include <QString>

#include <functional>

namespace pelmora::ui {

inline constexpr const char* kSaveSettingsTitle = "Save Settings";
inline constexpr const char* kLoadSettingsTitle = "Load Settings";
inline constexpr const char* kSaveSettingsBoxTitle = "Save Settings To File";
inline constexpr const char* kLoadSettingsBoxTitle = "Load Settings From File";
// Two entries: "Annunciator Settings (*.dat)" and "All Files (*.*)".
inline constexpr const char* kSettingsFileFilter = "Annunciator Settings (*.dat);;All Files (*.*)";
inline constexpr const char* kSettingsFileExt = "dat";

// What the commands need of the main window. The window fills these in once; tests put in
// their own.
struct SettingsFileContext {
    // Whether the set-all check box CheckSetAll is checked.
    std::function<bool()> setAllMode;
    // Sets CheckSetAll from the program; ApplySetAllMode runs when its state changes.
    std::function<void(bool)> setSetAllMode;
    // Commits the four text boxes exactly as when they lose the focus: CommitGeneralDelay for
    // TextRingbackSilence, TextAcknowledge and TextAlarmSilence, then CommitInputDelay.
    std::function<void()> commitTextBoxes;
    // Shows the replaced model: LayOutPointPanel, ShowGeneralSettings, ShowSelectedPoint. When
    // set-all mode stays on through a load, the three Current values must also be taken from
    // the selected point again, or the next save or write in set-all mode sends stale ones.
    std::function<void()> showModel;
    // Sets the status line's text and colour together: red for a failure, else the
    // window-text colour.
    std::function<void(const QString& text, bool red)> setStatus;

    // The name chosen last in either dialog; each dialog opens with it.
    QString fileName;
};

// Writes WindowCount, the general settings, the set-all state and all 64 point entries. In
// set-all mode the settings of the selected point, as typed, first go to every live point. The
// file is written beside the target and replaces it only once complete.
void SaveSettingsFile(SettingsModel& model, SettingsFileContext& context);

// Reads a file written by SaveSettingsFile (or by hand), checks and repairs it, and only then
// puts it into the model and the panels; a file that fails changes nothing.
void LoadSettingsFile(SettingsModel& model, SettingsFileContext& context);

} // namespace pelmora::ui

// The two commands of the File menu that keep the annunciator's settings in a ".dat" file:
// "&Save Settings To File..." (MSaveFile) and "&Load Settings From File..." (MLoadFile).
#pragma once

#include "model/settings_model.h"
#include "ui/window_procedures.h"

#include <QString>
#include <QtGlobal>

namespace pelmora::ui {

inline constexpr const char* kSaveSettingsTitle = QT_TRANSLATE_NOOP("Messages", "Save Settings");
inline constexpr const char* kLoadSettingsTitle = QT_TRANSLATE_NOOP("Messages", "Load Settings");
inline constexpr const char* kSaveSettingsBoxTitle =
    QT_TRANSLATE_NOOP("Messages", "Save Settings To File");
inline constexpr const char* kLoadSettingsBoxTitle =
    QT_TRANSLATE_NOOP("Messages", "Load Settings From File");
// Two entries: "Annunciator Settings (*.dat)" and "All Files (*.*)".
inline constexpr const char* kSettingsFileFilter =
    QT_TRANSLATE_NOOP("Messages", "Annunciator Settings (*.dat);;All Files (*.*)");
inline constexpr const char* kSettingsFileExt = "dat";

// Writes WindowCount, the general settings, the set-all state and all 64 point entries. In
// set-all mode the settings of the selected point, as typed, first go to every live point. The
// file is written beside the target and replaces it only once complete. `fileName` is the name
// chosen last in either dialog; each dialog opens with it. True when the file was written.
bool SaveSettingsFile(SettingsModel& model, const ProcedureHooks& window, QString& fileName);

// Reads a file written by SaveSettingsFile (or by hand) and checks it; only a file of 201
// decimal numbers that each fit their field goes, exactly as it stands, into the model and the
// panels, which show what they can of values their lists lack. A file that fails changes
// nothing.
// The window's ShowModel must also take the three Current values from the selected point again
// when set-all mode stays on through a load, or the next save or write sends stale ones.
// True when the file was loaded.
bool LoadSettingsFile(SettingsModel& model, const ProcedureHooks& window, QString& fileName);
// The load of a file already chosen (the File menu's recent files), with the same checks,
// messages and status texts.
bool LoadSettingsFromPath(SettingsModel& model, const ProcedureHooks& window, const QString& path);

} // namespace pelmora::ui

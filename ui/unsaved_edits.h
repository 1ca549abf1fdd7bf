// Edits are never lost without a word: the window title carries a "*" while the settings hold
// edits made since the last read, write, load or save, and a read, a load or the end of the
// program first asks whether to save them. Nothing is asked when nothing was edited.
#pragma once

#include "storage/settings_file.h"

#include <QString>
#include <QtGlobal>

#include <functional>

namespace pelmora::ui {

class MainWindow;

inline constexpr const char* kUnsavedEditsQuestion = QT_TRANSLATE_NOOP(
    "Messages",
    "The settings have changes that were not written to the panel or saved. Save them first?");

// What a save would write now: in set-all mode the three current values go to every live point.
SettingsFileValues SettingsAsSaved(const SettingsModel& model, bool setAll);

// The window title with the edit mark in front when the settings hold edits.
QString TitleWithEditMark(const QString& title, bool edited);

struct UnsavedEdits {
    SettingsFileValues kept; // the settings as last read, written, loaded or saved
    // Whether the settings were kept at all: until the start-up has kept the ones it put into
    // the panels, nothing can have been edited (a close during the start-up asks nothing).
    bool anyKept = false;
    bool edited = false;
    bool checkQueued = false;
};

// Whether the settings differ from those kept, a value typed into a delay box and not yet
// committed included. A box merely visited, or a value shown differently from how it is held,
// is no edit.
bool SettingsEdited(const UnsavedEdits& edits, const MainWindow& form);

// The settings as they are now are the ones kept (after a read, write, load or save).
void KeepSettings(UnsavedEdits& edits, MainWindow& form);

// Follows the editing controls: after each change the title is brought up to date on the next
// turn of the event loop, once the control's rule has stored the value.
void WatchEdits(UnsavedEdits& edits, MainWindow& form);

// Before a command that replaces the settings or ends the program: when they hold edits, asks
// kUnsavedEditsQuestion with Save, Discard and Cancel. Save runs `save` and goes on only when
// it saved; Discard goes on; Cancel leaves everything as it was. True when the command may go
// on.
bool ConfirmEditsKept(UnsavedEdits& edits, MainWindow& form, const std::function<bool()>& save);

} // namespace pelmora::ui

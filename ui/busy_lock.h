// The busy lock that keeps the editor still while the annunciator is read or written.
#pragma once

namespace pelmora::ui {

class MainWindow;

// Disables the editing controls, the write button, the visible window buttons and both menus.
// The sleep settings (their state belongs to the firmware gating), the point number, the status
// line and the connection summary stay as they are. No model value changes.
void LockEditor(MainWindow& form);

// Enables everything LockEditor disabled, as the editor's own rules allow: the point selection
// follows set-all mode, a delay box follows its "On" button. Ends with the keyboard focus on the
// selected button of the internal buzzer. Also correct when no lock preceded it.
void UnlockEditor(MainWindow& form);

} // namespace pelmora::ui

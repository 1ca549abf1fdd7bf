// The busy lock that keeps the editor still while the annunciator is read or written, the
// status line, and the placement of the bottom lines when the window's client area changes.
#pragma once

#include "link/annunciator_io.h"

#include <QString>

namespace pelmora::ui {

class Form1;

// Disables the editing controls, the write button, the visible window buttons and both menus.
// The sleep settings (their state belongs to the firmware gating), the point number, the status
// line and the connection summary stay as they are. No model value changes.
void LockEditor(Form1& form);

// Enables everything LockEditor disabled, as the editor's own rules allow: the point selection
// follows set-all mode, a delay box follows its "On" button. Ends with the keyboard focus on the
// selected button of the internal buzzer. Also correct when no lock preceded it.
void UnlockEditor(Form1& form);

// The window's own status texts, each shown with the tone given beside it by the procedure that
// reports. The read and write procedures' texts live with them, in link/annunciator_io.h.
inline constexpr const char* kStatusLoadOk = "Load Settings OK";
inline constexpr const char* kStatusLoadError = "Load Settings Error";      // red
inline constexpr const char* kStatusSaveError = "Save Settings Error";      // red
inline constexpr const char* kStatusStartReadOk = "Reading Settings OK   "; // colour unchanged
inline constexpr const char* kStatusStartReadFailed =
    "Communication Error. Using Default Value. Please Check Communication Settings.   "; // red
inline constexpr const char* kStatusNotReading = "Not reading from Annunciator";         // red

// Sets the status text and its colour together.
void SetStatus(Form1& form, const QString& text, StatusColour colour);
// Sets the text and keeps the colour the line has.
void SetStatusText(Form1& form, const QString& text);

// Where the resize rule puts the status line, the connection summary and the separator lines,
// for a client area at left, top of width x height (window coordinate unit).
struct BottomLinePlacement {
    int statusLeft = 0;
    int statusTop = 0;
    int statusWidth = 0;
    int commSetLeft = 0;
    int commSetTop = 0;
    int linesRight = 0;
};
BottomLinePlacement BottomLinesFor(int left, int top, int width, int height, int statusHeight,
                                   int commSetHeight);

// The resize handler: does nothing while the window is minimised.
void ApplyResizeRule(Form1& form);

// The connection summary keeps its width unless its text needs more, as it may where the
// window's font is wider than the one the layout was drawn for; it never shrinks below it.
void FitConnectionSummary(Form1& form);

} // namespace pelmora::ui

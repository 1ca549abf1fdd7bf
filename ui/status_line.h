// The status line at the foot of the main window: the window's own status texts, their tone,
// and where the status line, the connection summary and the separator lines above them go when
// the window's client area changes.
#pragma once

#include "ui/window_procedures.h"

#include <QString>
#include <QtGlobal>

namespace pelmora::ui {

class MainWindow;

// The window's own status texts, each shown with the tone given beside it by the procedure that
// reports. The read and write procedures' texts live with them, in link/annunciator_io.h.
inline constexpr const char* kStatusLoadOk = QT_TRANSLATE_NOOP("Status", "Load Settings OK");
inline constexpr const char* kStatusLoadError =
    QT_TRANSLATE_NOOP("Status", "Load Settings Error"); // red
inline constexpr const char* kStatusSaveError =
    QT_TRANSLATE_NOOP("Status", "Save Settings Error"); // red
inline constexpr const char* kStatusStartReadOk =
    QT_TRANSLATE_NOOP("Status", "Reading Settings OK   "); // colour unchanged
inline constexpr const char* kStatusStartReadFailed = QT_TRANSLATE_NOOP(
    "Status",
    "Communication Error. Using Default Value. Please Check Communication Settings.   "); // red
inline constexpr const char* kStatusNotReading =
    QT_TRANSLATE_NOOP("Status", "Not reading from Annunciator"); // red

// Sets the status text and its colour together.
void SetStatus(MainWindow& form, const QString& text, StatusColour colour);
// Sets the text and keeps the colour the line has.
void SetStatusText(MainWindow& form, const QString& text);
// Why the command the status line reports on failed: the line's tooltip and accessible
// description, its text unchanged. SetStatus empties it.
void SetStatusReason(MainWindow& form, const QString& reason);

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
void ApplyResizeRule(MainWindow& form);

} // namespace pelmora::ui

// A trace of the program's start, for finding where the time to the first window goes: with
// PELMORA_STARTUP_TRACE=1 in the environment, each mark prints "startup: <mark> <ms>" on
// standard error, the milliseconds counted from the first mark (the top of main()). Off, a mark
// costs one test of a flag.
#pragma once

class QWidget;

namespace pelmora::ui {

// Whether PELMORA_STARTUP_TRACE is 1; read once.
bool StartupTraceOn();

// One mark of the trace; nothing when the trace is off.
void StartupMark(const char* mark);

// Marks "shown" once the window is on the screen: the window system first exposed it and it was
// painted. Nothing when the trace is off.
void MarkWhenShown(QWidget& window);

} // namespace pelmora::ui

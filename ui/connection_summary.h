// The connection summary line (port and line settings) of the main window.
#pragma once

namespace pelmora::ui {

class MainWindow;

// The connection summary keeps its width unless its text needs more, as it may where the
// window's font is wider than the one the layout was drawn for; it never shrinks below it.
void FitConnectionSummary(MainWindow& form);

} // namespace pelmora::ui

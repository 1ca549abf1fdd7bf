// The connection summary line (port and line settings) of the main window.
#pragma once

namespace pelmora::ui {

class MainWindow;

// The connection summary keeps its width unless its text needs more, as it may where the
// window's font is wider than the one the layout was drawn for; it never shrinks below it. It
// ends before the point panel's frame where that frame reaches down beside it, and a text that
// does not fit there is drawn in a smaller size.
void FitConnectionSummary(MainWindow& form);

} // namespace pelmora::ui

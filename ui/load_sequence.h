// What happens when the main window is shown for the first time: the port takes the stored
// settings, the window its place, the user is asked after a run that did not end normally,
// the port opens and the annunciator is read, or the built-in values apply.
#pragma once

#include <QSize>

namespace pelmora::ui {

struct Application;
class MainWindow;

// The main window's outer size in the window coordinate unit: the client area, the menu bar,
// the title bar and the border.
QSize OuterSizeTwips(MainWindow& form);

// One edge of the window: the far edge of the screen wins over a negative position, but a
// window larger than the screen starts at the screen's near edge, so that its title bar and
// menu bar stay on the screen (its far part goes over the far edge).
int PlaceEdge(int stored, int size, int screen);

void RunLoadSequence(Application& app);

} // namespace pelmora::ui

// What a screen reader and a keyboard need of the main window: a name for every control that
// says what it is, field labels that move the focus to their field (Alt+letter), a Tab order
// that follows the panels as they read, arrow keys that move through the point grid as it is
// drawn, the chosen point exposed as selected, and a status line that screen readers know as
// one (a status bar, whose new texts are announced as its name changes, with why a command
// failed as its description).
#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace pelmora::ui {

class MainWindow;
struct PointEditor;
struct PointPanel;

// A caption as a screen reader says it: the mnemonic marks taken out ("&Write Settings" gives
// "Write Settings", "&&" gives "&").
QString WithoutMnemonic(const QString& text);

// Names, descriptions, label buddies, the Tab order and the point grid's arrow keys; once, when
// the window's controls have been built.
void MakeAccessible(MainWindow& form);

// The Tab order of the window's editing controls, in the order they read: the general
// settings, the point editor, the point grid, the write button.
QList<QWidget*> ReadingOrder(MainWindow& form);

// The chosen point's grid button is the grid's one Tab stop and is exposed as selected; the
// others are reached with the arrow keys (or a click). Runs whenever the selected point changes.
void MarkSelectedPoint(PointEditor& editor);

// The point grid's key handling: an arrow key moves the focus to the neighbouring button as the
// grid is drawn, and that button becomes the grid's Tab stop.
void WatchGridKeys(PointPanel& panel);

} // namespace pelmora::ui

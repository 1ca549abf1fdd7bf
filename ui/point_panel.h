// The point panel: one button per alarm point, arranged like the annunciator's front panel
// (rows of four with the highest numbers on top, points 1 to 4 as a two-by-two block at the
// bottom left beside the logo), framed by two grey rectangles and centred about a fixed line.
#pragma once

#include <array>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace pelmora::ui {

inline constexpr int kPanelButtons = 40;
inline constexpr int kPointButtonWidth = 650;
inline constexpr int kPointButtonHeight = 300;
inline constexpr int kPanelRowPitch = 330;

// Nearest integer, halves to the even neighbour (5102.5 -> 5102, 4937.5 -> 4938).
int RoundHalfEven(double value);

// Buttons shown for a point count: the count itself, at most 40, none for a count below 1.
int PanelButtonCount(int windowCount);

// Number of rows: the two-row block of points 1 to 4 plus one row per four further points, the
// top row short when the count is not a multiple of four.
int PanelRows(int windowCount);

// Top of the top row, centring the rows about 5562.5 + 200.
int PanelTop(int windowCount);

struct ButtonSpot {
    int left = 0;
    int top = 0;
};
// Where each of the buttons 0..3 and 0..PanelButtonCount-1 goes; the block of points 1 to 4 is
// placed in full even for smaller counts, so the frames and the logo keep their shape.
std::vector<ButtonSpot> PointButtonSpots(int windowCount);

// The arrow keys' steps through the grid.
enum class GridStep { Up, Down, Left, Right };
// The button an arrow key moves to from button `from` of a panel laid out for windowCount
// points: the nearest one that way in the same column (up, down) or row (left, right), as the
// grid is drawn; -1 when there is none.
int GridNeighbour(int windowCount, int from, GridStep step);

struct PanelFrames {
    int innerTop = 0;
    int innerHeight = 0;
    int outerTop = 0;
    int outerHeight = 0;
    int logoTop = 0;
};
// Frames and logo from the tops the buttons actually have: the top row, the lowest row (points
// 1 and 2) and the row of points 3 and 4.
PanelFrames PanelFramesFor(int topRowTop, int lowestRowTop, int blockTopRowTop);

// The selected point after a layout: pulled down to the count when it lies above it.
int ClampSelectedPoint(int selectedPoint, int windowCount);

struct PointPanel {
    std::array<QPushButton*, kPanelButtons> CommandWindow{};
    QFrame* Shape2_0 = nullptr; // outer frame, object name "Shape2(0)"
    QFrame* Shape2_9 = nullptr; // inner frame, object name "Shape2(9)"
    QLabel* Image1 = nullptr;   // the logo
};

// Creates the buttons, frames and logo in parent (the window's client area), all hidden.
PointPanel BuildPointPanel(QWidget* parent);

// Lays the panel out for windowCount points; the buttons shown are enabled exactly when
// set-all mode is off. Returns the point to select afterwards (ClampSelectedPoint), which the
// caller sets when it differs, so that the point is shown.
int LayOutPointPanel(PointPanel& panel, int windowCount, bool setAllMode, int selectedPoint);

} // namespace pelmora::ui

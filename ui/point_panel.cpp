/*
 * Builds and lays out the point panel: numbered point buttons over a grey inner and outer
 * rectangle, with the logo beside them. Buttons 1–4 form a two-by-two block at the bottom left.
 * Buttons 5 and up fill rows of four above that block, and the highest four sit on top.
 * BuildPointPanel creates every widget hidden. LayOutPointPanel places and shows the buttons for a
 * window count, fits the rectangles and logo to where the buttons landed, and returns the clamped
 * selected point. GridNeighbour uses the same spots to move between buttons by row and column.
 */
#include "ui/point_panel.h"

#include "ui/pictures.h"
#include "ui/toolkit.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace pelmora::ui {

namespace {

constexpr int kPanelCentre = 5562; // with the half below: the line 5562.5
constexpr int kPanelOffset = 200;
constexpr int kColumnLeft[4] = {5670, 6345, 7020, 7695};
constexpr int kInnerLeft = 5640;
constexpr int kInnerWidth = 2715;
constexpr int kOuterLeft = 5490;
constexpr int kOuterWidth = 3030;
constexpr int kLogoLeft = 7020;
constexpr int kLogoWidth = 1320;
constexpr int kLogoHeight = 615;

// The rectangle stays hidden until LayOutPointPanel places it. The grey fill comes from the Window
// palette role together with autoFillBackground.
QFrame* GreyRectangle(QWidget* parent, const QString& name) {
    auto* shape = new QFrame(parent);
    shape->setObjectName(name);
    shape->setFrameShape(QFrame::Box);
    shape->setFrameShadow(QFrame::Plain);
    shape->setLineWidth(1);
    QPalette pal = shape->palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    pal.setColor(QPalette::WindowText, Qt::black);
    shape->setPalette(pal);
    shape->setAutoFillBackground(true);
    shape->hide();
    return shape;
}

QPixmap LogoPixmap(QWidget* target, int width, int height) {
    const qreal ratio = target->devicePixelRatioF();
    // The pixmap is made in device pixels and marked with the ratio, so it draws at the logical
    // size and stays sharp. For example, a 100×50 box at ratio 2 gives a 200×100 pixmap.
    QPixmap pixmap(QSize(width, height) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    PaintPicture(painter, "logo", QRectF(0, 0, width, height)); // stretched to the picture's box
    return pixmap;
}

int TopTwips(const QWidget* w) {
    return PixelsToTwips(w->y());
}

} // namespace

// Ties go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. For -0.5, floor gives -1, which
// is odd, so the result is 0.
int RoundHalfEven(double value) {
    const double lower = std::floor(value);
    const double fraction = value - lower;
    double result = lower;
    if (fraction > 0.5)
        result = lower + 1;
    else if (fraction == 0.5)
        result = std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1;
    return static_cast<int>(result);
}

int PanelButtonCount(int windowCount) {
    return std::clamp(windowCount, 0, kPanelButtons);
}

int PanelRows(int windowCount) {
    const int n = PanelButtonCount(windowCount);
    // The two bottom rows hold points 1–4, and each further started four adds a row. n = 5 gives 3
    // rows, n = 8 gives 3, and n = 9 gives 4.
    return 2 + (n > 4 ? (n - 4 + 3) / 4 : 0);
}

int PanelTop(int windowCount) {
    const double rows = PanelRows(windowCount);
    return RoundHalfEven(kPanelCentre + 0.5 - rows * kPanelRowPitch / 2.0 + kPanelOffset);
}

std::vector<ButtonSpot> PointButtonSpots(int windowCount) {
    const int n = PanelButtonCount(windowCount);
    const int top = PanelTop(windowCount);
    const int upperRows = PanelRows(windowCount) - 2;
    // At least four spots are made, so indexes 0–3 exist for the frame and logo positions even
    // when fewer buttons are live.
    std::vector<ButtonSpot> spots(std::max(n, 4));
    // Points 5 and up in fours from point 5, the highest four on top.
    for (int i = 4; i < n; ++i) {
        // For example, with n = 9 and upperRows 2, indexes 4–7 go in row 1 across all four
        // columns, and index 8 goes in row 0 (the top) in column 0.
        const int row = upperRows - 1 - (i - 4) / 4;
        spots[i] = {kColumnLeft[i % 4], top + kPanelRowPitch * row};
    }
    spots[2] = {kColumnLeft[0], top + kPanelRowPitch * upperRows};
    spots[3] = {kColumnLeft[1], top + kPanelRowPitch * upperRows};
    spots[0] = {kColumnLeft[0], top + kPanelRowPitch * (upperRows + 1)};
    spots[1] = {kColumnLeft[1], top + kPanelRowPitch * (upperRows + 1)};
    return spots;
}

// The result is the nearest button in the same column (Up/Down) or the same row (Left/Right),
// strictly in the step's direction. It is -1 when no such button exists or from is out of range.
// For example, Right from index 1 finds nothing.
int GridNeighbour(int windowCount, int from, GridStep step) {
    const int n = PanelButtonCount(windowCount);
    if (from < 0 || from >= n)
        return -1;
    const std::vector<ButtonSpot> spots = PointButtonSpots(windowCount);
    const bool vertical = step == GridStep::Up || step == GridStep::Down;
    const bool forward = step == GridStep::Down || step == GridStep::Right;
    const ButtonSpot at = spots[static_cast<std::size_t>(from)];
    int best = -1;
    int bestDistance = 0;
    for (int i = 0; i < n; ++i) {
        const ButtonSpot s = spots[static_cast<std::size_t>(i)];
        if (vertical ? s.left != at.left : s.top != at.top)
            continue;
        const int offset = vertical ? s.top - at.top : s.left - at.left;
        const int distance = forward ? offset : -offset;
        if (distance > 0 && (best < 0 || distance < bestDistance)) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

PanelFrames PanelFramesFor(int topRowTop, int lowestRowTop, int blockTopRowTop) {
    PanelFrames f;
    // The inner rectangle reaches 20 above the top row and 30 below the lowest button. The outer
    // one extends 160 beyond it at the top and at the bottom.
    f.innerTop = topRowTop - 20;
    f.innerHeight = lowestRowTop + kPointButtonHeight - topRowTop + 30;
    f.outerTop = f.innerTop - 160;
    f.outerHeight = f.innerHeight + 320;
    f.logoTop = blockTopRowTop;
    return f;
}

// The point is only lowered, and only when at least one window exists; there is no lower bound.
int ClampSelectedPoint(int selectedPoint, int windowCount) {
    return (windowCount >= 1 && selectedPoint > windowCount) ? windowCount : selectedPoint;
}

PointPanel BuildPointPanel(QWidget* parent) {
    PointPanel panel;
    // Created back to front: outer frame, inner frame, logo, then the buttons above them.
    panel.Shape2_0 = GreyRectangle(parent, QStringLiteral("Shape2(0)"));
    panel.Shape2_9 = GreyRectangle(parent, QStringLiteral("Shape2(9)"));

    panel.Image1 = new QLabel(parent);
    panel.Image1->setObjectName(QStringLiteral("Image1"));
    PlaceTwips(panel.Image1, kLogoLeft, 0, kLogoWidth, kLogoHeight);
    panel.Image1->setPixmap(
        LogoPixmap(panel.Image1, panel.Image1->width(), panel.Image1->height()));
    panel.Image1->hide();

    for (int i = 0; i < kPanelButtons; ++i) {
        auto* button = new QPushButton(QString::number(i + 1), parent);
        button->setObjectName(QStringLiteral("CommandWindow(%1)").arg(i));
        button->setFocusPolicy(Qt::StrongFocus);
        // Until the first layout, buttons 1–4 alternate between the first two columns and later
        // ones use i % 4, all at top 0.
        PlaceTwips(button, kColumnLeft[i < 4 ? i % 2 : i % 4], 0, kPointButtonWidth,
                   kPointButtonHeight);
        button->hide();
        panel.CommandWindow[i] = button;
    }
    return panel;
}

int LayOutPointPanel(PointPanel& panel, int windowCount, bool setAllMode, int selectedPoint) {
    // Every button is hidden first, so buttons past a smaller count stay hidden.
    for (QPushButton* b : panel.CommandWindow)
        b->hide();
    const int n = PanelButtonCount(windowCount);
    if (n == 0) {
        panel.Shape2_0->hide();
        panel.Shape2_9->hide();
        panel.Image1->hide();
        return ClampSelectedPoint(selectedPoint, windowCount);
    }

    const std::vector<ButtonSpot> spots = PointButtonSpots(windowCount);
    for (std::size_t i = 0; i < spots.size(); ++i)
        PlaceTwips(panel.CommandWindow[i], spots[i].left, spots[i].top, kPointButtonWidth,
                   kPointButtonHeight);
    for (int i = 0; i < n; ++i) {
        panel.CommandWindow[i]->setVisible(true);
        panel.CommandWindow[i]->setEnabled(!setAllMode);
    }

    // The frames follow the buttons where the window system actually put them.
    const int topIndex = std::max(n, 3) - 1;
    const PanelFrames f =
        PanelFramesFor(TopTwips(panel.CommandWindow[topIndex]), TopTwips(panel.CommandWindow[0]),
                       TopTwips(panel.CommandWindow[2]));
    PlaceTwips(panel.Shape2_9, kInnerLeft, f.innerTop, kInnerWidth, f.innerHeight);
    PlaceTwips(panel.Shape2_0, kOuterLeft, f.outerTop, kOuterWidth, f.outerHeight);
    panel.Shape2_0->show();
    panel.Shape2_9->show();
    PlaceTwips(panel.Image1, kLogoLeft, f.logoTop, kLogoWidth, kLogoHeight);
    panel.Image1->show();

    return ClampSelectedPoint(selectedPoint, windowCount);
}

} // namespace pelmora::ui

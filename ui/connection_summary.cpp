#include "ui/connection_summary.h"

#include "ui/main_window.h"
#include "ui/toolkit.h"

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

namespace pelmora::ui {

namespace {
constexpr double kSmallestPoints = 6.0;
} // namespace

void FitConnectionSummary(MainWindow& form) {
    QLabel* label = form.LabelCommSet;
    int room = form.Client->width() - label->x();
    // Where the point panel's frame reaches down beside the line, the line ends before it.
    const QWidget* frame = form.Points.Shape2_0;
    if (frame && !frame->isHidden() && frame->x() > label->x() &&
        frame->geometry().bottom() >= label->y() && frame->y() <= label->geometry().bottom())
        room = std::min(room, frame->x() - label->x());
    // A text longer than the room (a larger font or scale, a three-digit address) is drawn in
    // a smaller size rather than over the frame or cut.
    QFont font = form.font();
    const QString text = label->text();
    for (double points = font.pointSizeF();
         QFontMetrics(font).horizontalAdvance(text) > room && points > kSmallestPoints;) {
        points = std::max(points - 0.25, kSmallestPoints);
        font.setPointSizeF(points);
    }
    if (label->font() != font)
        label->setFont(font);
    const int wanted = std::max(TwipsToPixels(kCommSetWidth), label->sizeHint().width());
    const int width = std::min(wanted, room);
    if (width > 0 && width != label->width())
        label->resize(width, label->height());
}

} // namespace pelmora::ui

#include "ui/status_line.h"

#include "ui/connection_summary.h"
#include "ui/main_window.h"
#include "ui/toolkit.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>

#include <algorithm>

namespace pelmora::ui {

namespace {

// A status text in the reader's language: the window's and the link's status texts are in the
// catalogue under "Status"; a text that is not (a reason from the system) shows as it is.
QString ShownStatus(const QString& text) {
    return QCoreApplication::translate("Status", text.toUtf8().constData());
}

} // namespace

void SetStatus(MainWindow& form, const QString& text, StatusColour colour) {
    QPalette pal = form.Status->palette();
    pal.setColor(QPalette::WindowText,
                 colour == StatusColour::Red ? QColor(255, 0, 0) : WindowTextColor());
    form.Status->setPalette(pal);
    form.Status->setText(ShownStatus(text));
    // The label announces its new text itself (a name change of the status bar).
    SetStatusReason(form, QString());
}

void SetStatusText(MainWindow& form, const QString& text) {
    form.Status->setText(ShownStatus(text));
}

void SetStatusReason(MainWindow& form, const QString& reason) {
    form.Status->setToolTip(reason);
    form.Status->setAccessibleDescription(reason);
}

BottomLinePlacement BottomLinesFor(int left, int top, int width, int height, int statusHeight,
                                   int commSetHeight) {
    BottomLinePlacement p;
    p.statusTop = top + height - statusHeight - 40;
    p.statusLeft = left + 40;
    p.statusWidth = width - 100;
    p.commSetTop = p.statusTop - commSetHeight;
    p.commSetLeft = left + 40;
    p.linesRight = width;
    return p;
}

void ApplyResizeRule(MainWindow& form) {
    if (form.isMinimized())
        return;
    const int statusHeight = PixelsToTwips(form.Status->height());
    const int commSetHeight = PixelsToTwips(form.LabelCommSet->height());
    const BottomLinePlacement p =
        BottomLinesFor(0, 0, PixelsToTwips(form.Client->width()),
                       PixelsToTwips(form.Client->height()), statusHeight, commSetHeight);
    PlaceTwips(form.Status, p.statusLeft, p.statusTop, std::max(p.statusWidth, 0), statusHeight);
    PlaceTwips(form.LabelCommSet, p.commSetLeft, p.commSetTop,
               PixelsToTwips(form.LabelCommSet->width()), commSetHeight);
    FitConnectionSummary(form);
    // The lines keep their pixel rows and thickness; only their right ends move.
    form.Line1->setGeometry(0, form.Line1->y(), TwipsToPixels(p.linesRight), form.Line1->height());
    form.Line2->setGeometry(0, form.Line2->y(), TwipsToPixels(p.linesRight), form.Line2->height());
}

} // namespace pelmora::ui

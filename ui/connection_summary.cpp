#include "ui/connection_summary.h"

#include "ui/main_window.h"
#include "ui/toolkit.h"

#include <QLabel>

#include <algorithm>

namespace pelmora::ui {

void FitConnectionSummary(MainWindow& form) {
    QLabel* label = form.LabelCommSet;
    const int room = form.Client->width() - label->x();
    const int wanted = std::max(TwipsToPixels(kCommSetWidth), label->sizeHint().width());
    const int width = std::min(wanted, room);
    if (width > 0 && width != label->width())
        label->resize(width, label->height());
}

} // namespace pelmora::ui

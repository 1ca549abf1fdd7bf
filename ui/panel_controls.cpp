#include "ui/panel_controls.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QObject>
#include <QPushButton>

#include <limits>
#include <utility>

namespace pelmora::ui {

namespace {

// Property of a delay box holding the text its model value stands for.
constexpr const char* kShownTextProperty = "pelmoraShownText";

// Start of the selection, or the caret when nothing is selected.
int SelectionStart(const QLineEdit* box) {
    return box->hasSelectedText() ? box->selectionStart() : box->cursorPosition();
}

bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Only characters are filtered; editing and navigation keys (arrows, Delete, Enter, Escape)
// and shortcuts such as Ctrl+V reach the box, which is how pasting stays possible.
bool AcceptsKey(const QLineEdit* box, const QKeyEvent& key) {
    if (key.key() == Qt::Key_Backspace)
        return true;
    const QString text = key.text();
    if (text.isEmpty() || text.at(0).unicode() < 0x20 || text.at(0).unicode() == 0x7F)
        return true;
    if (key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return true;
    for (QChar c : text) {
        if (!IsDigit(c))
            return false;
    }
    // A value never gets a leading zero.
    if (text.at(0) == QLatin1Char('0') && (box->text().isEmpty() || SelectionStart(box) == 0))
        return false;
    return true;
}

// Keeps the font change of a widget from reaching it.
class QuietFontChange : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override {
        return event->type() == QEvent::FontChange;
    }
};

class DelayBoxFilter : public QObject {
public:
    DelayBoxFilter(QLineEdit* box, std::function<void()> commit)
        : QObject(box), box_(box), commit_(std::move(commit)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != box_)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            return !AcceptsKey(box_, *static_cast<QKeyEvent*>(event));
        case QEvent::FocusIn:
            box_->selectAll();
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                box_->selectAll();
            break;
        case QEvent::FocusOut: {
            // Switching to another program, opening the box's context menu (to paste) or the
            // menu bar is not leaving the box.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
                reason != Qt::MenuBarFocusReason && commit_)
                commit_();
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    QLineEdit* box_;
    std::function<void()> commit_;
};

} // namespace

QString FrameStyleSheet() {
    // The caption sits on the frame's top edge, where the control positions expect it
    // (not above the border, which would push the border into the controls).
    return QStringLiteral("QGroupBox { border: 1px solid palette(mid); border-radius: 2px;"
                          " margin-top: 0.6em; }"
                          "QGroupBox::title { subcontrol-origin: margin;"
                          " subcontrol-position: top left; left: 6px; padding: 0 2px; }"
                          "QRadioButton, QCheckBox { spacing: 3px; }");
}

void FitCaptions(QWidget* frame) {
    frame->ensurePolished();
    for (QWidget* control : frame->findChildren<QWidget*>()) {
        const auto* label = qobject_cast<QLabel*>(control);
        const bool leftCaption =
            label ? (label->alignment() & Qt::AlignHorizontal_Mask) == Qt::AlignLeft
                  : qobject_cast<QAbstractButton*>(control) && !qobject_cast<QPushButton*>(control);
        if (!leftCaption)
            continue;
        control->ensurePolished();
        const int needed = control->sizeHint().width();
        if (needed > control->width())
            control->resize(needed, control->height());
    }
}

int NumberAtStart(const QString& text) {
    constexpr int kMax = std::numeric_limits<int>::max() / 10 - 9;
    int value = 0;
    for (QChar c : text) {
        if (!IsDigit(c))
            break;
        value = value >= kMax ? kMax : value * 10 + (c.unicode() - '0');
    }
    return value;
}

void ApplyDelayTextRule(QLineEdit* box, int maxValue) {
    if (NumberAtStart(box->text()) > maxValue) {
        const QString capped = QString::number(maxValue);
        box->setText(capped);
        box->setSelection(0, static_cast<int>(capped.size()));
    }
    if (box->text() == QLatin1String("0"))
        box->setText(QString());
}

void ShowDelayText(QLineEdit* box, const QString& text) {
    box->setText(text);
    KeepDelayText(box);
}

bool DelayTextEdited(const QLineEdit* box) {
    // A box that was never shown stands for nothing yet; its text counts as the user's.
    const QVariant shown = box->property(kShownTextProperty);
    return !shown.isValid() || box->text() != shown.toString();
}

void KeepDelayText(QLineEdit* box) {
    box->setProperty(kShownTextProperty, box->text());
}

void MakeDelayBox(QLineEdit* box, int maxValue, std::function<void()> commit) {
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->installEventFilter(new DelayBoxFilter(box, std::move(commit)));
    QObject::connect(box, &QLineEdit::textChanged, box,
                     [box, maxValue] { ApplyDelayTextRule(box, maxValue); });
}

void SettingList::SetFirstFont(const QFont& font) {
    // Not shown yet, the box has nothing to redraw or lay out again either.
    if (isVisible() || findChild<QAbstractItemView*>() != nullptr) {
        setFont(font);
        return;
    }
    QuietFontChange quiet;
    installEventFilter(&quiet);
    setFont(font);
    removeEventFilter(&quiet);
}

void SettingList::showPopup() {
    QWidget* list = view()->window(); // made here the first time
    if (list->font() != font()) {
        list->setFont(font());
        view()->doItemsLayout();
    }
    QComboBox::showPopup();
}

void ReleaseFocus(QWidget* frame) {
    QWidget* focus = QApplication::focusWidget();
    if (frame && focus && frame->isAncestorOf(focus))
        focus->clearFocus();
}

QString ArrayName(const char* name, int index) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

} // namespace pelmora::ui

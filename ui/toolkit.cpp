#include "ui/toolkit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

// Outside any namespace, as the resource registration needs.
static void InitPictureResources() {
    Q_INIT_RESOURCE(resources);
}

namespace pelmora::ui {

namespace {

double DpiScale() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    return dpi > 0 ? dpi / 96.0 : 1.0;
}

// Ends a wait when the window system exposes the watched window. It watches the application's
// events, ahead of the window's own filters, and lets the event go on to the window, which
// paints itself while handling it; the wait ends once that is done.
class ExposeWatch : public QObject {
public:
    ExposeWatch(QWindow* window, QEventLoop& loop) : window_(window), loop_(loop) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~ExposeWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    ExposeWatch(const ExposeWatch&) = delete;
    ExposeWatch& operator=(const ExposeWatch&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Expose)
            loop_.quit();
        return false;
    }

private:
    QWindow* window_;
    QEventLoop& loop_;
};

class QtDialogs : public Dialogs {
public:
    MsgResult MessageBox(const QString& text, const QString& title, MsgIcon icon,
                         MsgButtons buttons) override {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(title.isEmpty() ? QString::fromLatin1(kAppTitle) : title);
        QString shown = text;
        shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        box.setText(shown);
        box.setIcon(icon == MsgIcon::Exclamation ? QMessageBox::Warning
                    : icon == MsgIcon::Question  ? QMessageBox::Question
                                                 : QMessageBox::NoIcon);
        if (buttons == MsgButtons::SaveDiscardCancel) {
            // The captions are set here, as the platform's own may say something else.
            QPushButton* save = box.addButton(QCoreApplication::translate("Dialogs", "&Save"),
                                              QMessageBox::AcceptRole);
            QPushButton* discard = box.addButton(QCoreApplication::translate("Dialogs", "&Discard"),
                                                 QMessageBox::DestructiveRole);
            QPushButton* cancel = box.addButton(QCoreApplication::translate("Dialogs", "Cancel"),
                                                QMessageBox::RejectRole);
            box.setDefaultButton(save);
            box.setEscapeButton(cancel);
            box.exec();
            return box.clickedButton() == save      ? MsgResult::Save
                   : box.clickedButton() == discard ? MsgResult::Discard
                                                    : MsgResult::Cancel;
        }
        if (buttons == MsgButtons::YesNo) {
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::No);
            return box.exec() == QMessageBox::Yes ? MsgResult::Yes : MsgResult::No;
        }
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return MsgResult::Ok;
    }

    std::optional<QString> OpenFileName(const FileDialogRequest& r) override {
        QFileDialog dialog(QApplication::activeWindow(), r.title, QString(),
                           QtFileFilter(r.filter));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(r.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dialog.setDefaultSuffix(r.defaultExt);
        if (!r.fileName.isEmpty())
            dialog.selectFile(r.fileName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().first();
    }

    std::optional<QString> SaveFileName(const FileDialogRequest& r) override {
        QFileDialog dialog(QApplication::activeWindow(), r.title, QString(),
                           QtFileFilter(r.filter));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(r.defaultExt);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !r.overwritePrompt);
        if (!r.fileName.isEmpty())
            dialog.selectFile(r.fileName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().first();
    }
};

Dialogs* g_installed = nullptr;

} // namespace

QString QtFileFilter(const QString& filter) {
    // "Text (*.dat)|*.dat|All (*.*)|*.*" style filters (description and pattern in pairs) become
    // Qt's "Text (*.dat);;All (*.*)"; Qt's own form passes through.
    if (!filter.contains(QLatin1Char('|')))
        return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString pattern = i + 1 < parts.size() ? parts[i + 1] : QString();
        const QString& description = parts[i];
        entries << (description.contains(QLatin1Char('(')) || pattern.isEmpty()
                        ? description
                        : description + QLatin1String(" (") + pattern + QLatin1Char(')'));
    }
    return entries.join(QLatin1String(";;"));
}

int TwipsToPixels(int twips) {
    return static_cast<int>(std::lround(twips / 15.0 * DpiScale()));
}

int PixelsToTwips(int pixels) {
    return static_cast<int>(std::lround(pixels * 15.0 / DpiScale()));
}

void PlaceTwips(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width),
                   TwipsToPixels(height));
}

Dialogs& CurrentDialogs() {
    static QtDialogs qtDialogs;
    return g_installed ? *g_installed : qtDialogs;
}

void InstallDialogs(Dialogs* dialogs) {
    g_installed = dialogs;
}

void Warn(const QString& text, const QString& title) {
    CurrentDialogs().MessageBox(text, title, MsgIcon::Exclamation, MsgButtons::Ok);
}

int ScreenWidthTwips() {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? PixelsToTwips(s->geometry().width()) : 0;
}

int ScreenHeightTwips() {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? PixelsToTwips(s->geometry().height()) : 0;
}

QFont ControlFont(double points, bool bold) {
    // The layout was drawn for "MS Sans Serif". Where it is missing, fontconfig's fallback is
    // much wider and ignores Qt's substitution list, so the stand-in is chosen here.
    static const QString family = [] {
        // Chosen from the database's list alone: a family listed by that name is the one a font
        // of that name gets, while asking for a family that is not installed (or loading a font
        // to find out) sends fontconfig through its fallbacks, the dearest part of start-up.
        const QStringList installed = QFontDatabase::families();
        for (const char* name : {"MS Sans Serif", "Microsoft Sans Serif", "Arial",
                                 "Liberation Sans", "Arimo", "Nimbus Sans", "Helvetica"}) {
            const QString wanted = QString::fromLatin1(name);
            // Font databases may list a face with its foundry, e.g. "Nimbus Sans [urw]".
            const QString withFoundry = wanted + QStringLiteral(" [");
            if (std::any_of(installed.begin(), installed.end(),
                            [&wanted, &withFoundry](const QString& f) {
                                return f.compare(wanted, Qt::CaseInsensitive) == 0 ||
                                       f.startsWith(withFoundry, Qt::CaseInsensitive);
                            }))
                return wanted;
        }
        return QStringLiteral("MS Sans Serif");
    }();
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void ShowOnScreen(QWidget& window) {
    window.show();
    QWindow* handle = window.windowHandle();
    if (handle == nullptr || handle->isExposed() || !window.isVisible())
        return;
    QEventLoop loop;
    const ExposeWatch watch(handle, loop);
    QTimer::singleShot(kOnScreenWaitMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
}

void UsePictures() {
    static const bool done = [] {
        InitPictureResources();
        return true;
    }();
    (void)done;
}

QColor WindowTextColor() {
    return QApplication::palette().color(QPalette::WindowText);
}
void FitLineEdit(QLineEdit* box, const QString& widest) {
    box->ensurePolished();
    // The text, the box's text margins and the frame the style draws around them.
    QStyleOptionFrame option;
    option.initFrom(box);
    option.rect = box->contentsRect();
    option.lineWidth =
        box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    const QMargins margins = box->textMargins();
    const int text = box->fontMetrics().horizontalAdvance(widest) + margins.left() +
                     margins.right() + 2 * 2; // QLineEdit's own horizontal margin
    const int needed =
        box->style()
            ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(text, box->height()), box)
            .width();
    if (needed > box->width())
        box->resize(needed, box->height());
}

QColor FormTextColor(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() >= 128 ? QColor(Qt::black)
                                                              : palette.color(QPalette::WindowText);
}
QColor ButtonShadowColor() {
    return QApplication::palette().color(QPalette::Dark);
}

} // namespace pelmora::ui

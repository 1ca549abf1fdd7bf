#include "ui/startup_trace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace pelmora::ui {

namespace {

QElapsedTimer& Clock() {
    static QElapsedTimer clock;
    return clock;
}

// Watches every window's events until the widget's own window is exposed; the mark follows the
// expose event, whose handling paints the window and puts it on the screen.
class ShownWatch : public QObject {
public:
    explicit ShownWatch(QWidget& widget)
        : QObject(QCoreApplication::instance()), widget_(&widget) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Expose || !widget_ || watched != widget_->windowHandle() ||
            !widget_->windowHandle()->isExposed())
            return false;
        QCoreApplication::instance()->removeEventFilter(this);
        QMetaObject::invokeMethod(
            this,
            [this] {
                StartupMark("shown");
                deleteLater();
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    QPointer<QWidget> widget_;
};

} // namespace

bool StartupTraceOn() {
    static const bool on = qEnvironmentVariableIntValue("PELMORA_STARTUP_TRACE") == 1;
    return on;
}

void StartupMark(const char* mark) {
    if (!StartupTraceOn())
        return;
    if (!Clock().isValid())
        Clock().start();
    std::fprintf(stderr, "startup: %s %.2f\n", mark,
                 static_cast<double>(Clock().nsecsElapsed()) / 1e6);
    std::fflush(stderr);
}

void MarkWhenShown(QWidget& window) {
    if (!StartupTraceOn() || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(new ShownWatch(window));
}

} // namespace pelmora::ui

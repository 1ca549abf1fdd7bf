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

// Watches every window's events until the widget's own window is first exposed, and marks
// "shown" once that expose event has been handled: the window is then painted and on the
// screen. The event is handed to the window here, as delivery would, so that the mark
// follows it at once rather than whatever else the event loop does next.
class ShownWatch : public QObject {
public:
    explicit ShownWatch(QWidget& widget)
        : QObject(QCoreApplication::instance()), widget_(&widget) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Expose || !widget_ || watched != widget_->windowHandle())
            return false;
        auto* window = static_cast<QWindow*>(watched);
        static_cast<QObject*>(window)->event(event); // QWindow's own is protected
        if (window->isExposed()) {
            StartupMark("shown");
            QCoreApplication::instance()->removeEventFilter(this);
            deleteLater();
        }
        return true;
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

// What the benchmarks share: the platform they run on unless told otherwise,
// and a watch for the first paint of a widget.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace benchsupport {

// Offscreen unless QT_QPA_PLATFORM says otherwise, and without Qt's warnings
// (the offscreen platform warns at every raise()): the table is what counts.
// Called before the application object is made.
inline void useQuietPlatform() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "*.warning=false");
}

// Notes when a widget has been painted.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* w) : m_w(w) { w->installEventFilter(this); }
    ~PaintWatch() override {
        if (m_w)
            m_w->removeEventFilter(this);
    }
    // Runs the event loop until the widget has been painted; false after
    // timeoutMs.
    bool wait(int timeoutMs) {
        QElapsedTimer t;
        t.start();
        while (!m_painted && t.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return m_painted;
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            m_painted = true;
        return false;
    }

private:
    QPointer<QWidget> m_w;
    bool m_painted = false;
};

} // namespace benchsupport

// The click rule every control of the program's windows answers by, the way a
// child expects: a control takes the press and the matching release of any
// mouse button, since a child does not tell one button from another. A control
// that only decorates lets the click through to whatever lies beneath it
// (Qt::WA_TransparentForMouseEvents).
#pragma once

#include <QWidget>

namespace widgets {

// A widget that reports presses and releases in its own coordinates, and the
// mouse coming and going.
class Clickable : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
signals:
    void pressed(int x, int y);
    // The button that was pressed on the control is let go, at this point.
    void released(int x, int y);
    void hoverEntered();
    void hoverLeft();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
};

} // namespace widgets

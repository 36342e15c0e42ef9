#include "widgets/clickable.h"

#include <QMouseEvent>

namespace widgets {

void Clickable::mousePressEvent(QMouseEvent* e) {
    // Taking the press is also what brings this control the matching release.
    e->accept();
    const QPoint at = e->position().toPoint();
    emit pressed(at.x(), at.y());
}

void Clickable::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    const QPoint at = e->position().toPoint();
    emit released(at.x(), at.y());
}

void Clickable::enterEvent(QEnterEvent*) { emit hoverEntered(); }
void Clickable::leaveEvent(QEvent*) { emit hoverLeft(); }

} // namespace widgets

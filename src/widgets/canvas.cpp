#include "widgets/canvas.h"

#include <QPainter>

namespace widgets {

Canvas::Canvas(QWidget* parent) : Clickable(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
}

void Canvas::setBackdrop(const QImage* picture) {
    m_backdrop = picture;
    update();
}

void Canvas::paintEvent(QPaintEvent*) {
    if (!m_backdrop)
        return;
    QPainter p(this);
    p.drawImage(0, 0, *m_backdrop);
}

} // namespace widgets

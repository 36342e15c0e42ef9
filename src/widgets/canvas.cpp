#include "widgets/canvas.h"

#include <QPainter>

#include <cmath>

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
    // On a screen scaled by a whole ratio each picture pixel becomes an equal
    // square block, as sharp as the controls beside it. At a fractional ratio
    // the nearest pixel would make some picture rows and columns one device
    // pixel wider than the rest, so an outline's thickness would step along
    // slants and curves; sampling smoothly gives every picture pixel the same
    // width. The picture itself, which fills and clicks work on, is untouched.
    const qreal ratio = devicePixelRatioF();
    p.setRenderHint(QPainter::SmoothPixmapTransform, ratio != std::floor(ratio));
    p.drawImage(0, 0, *m_backdrop);
}

} // namespace widgets

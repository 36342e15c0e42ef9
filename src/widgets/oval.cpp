#include "widgets/oval.h"

#include <QImage>
#include <QPainter>
#include <QRegion>

namespace widgets {

Oval::Oval(QWidget* parent, int borderWidth) : Clickable(parent), m_border(borderWidth) {
    setFocusPolicy(Qt::NoFocus);
}

void Oval::setFillColor(const QColor& c) {
    if (m_fill == c)
        return;
    m_fill = c;
    update();
}

void Oval::resizeEvent(QResizeEvent*) {
    // Every pixel the oval paints takes clicks, and only those: its corners let
    // them through. The mask is taken from the painting itself, since an
    // elliptic QRegion of a small box drops a row and a column of it.
    QImage shape(size(), QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    QPainter p(&shape);
    drawOval(p);
    p.end();
    QRegion painted;
    for (int y = 0; y < shape.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
        for (int x = 0; x < shape.width();) {
            if (!qAlpha(row[x])) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < shape.width() && qAlpha(row[x]))
                ++x;
            painted += QRect(start, y, x - start, 1);
        }
    }
    setMask(painted);
}

void Oval::drawOval(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(m_fill);
    p.setPen(QPen(Qt::black, m_border));
    const qreal half = m_border / 2.0;
    p.drawEllipse(QRectF(rect()).adjusted(half, half, -half, -half));
}

void Oval::paintEvent(QPaintEvent*) {
    QPainter p(this);
    drawOval(p);
}

} // namespace widgets

/*
 * Paints a rectangle in two flat colours, asking for a repaint only when a colour differs from the
 * current one.
 */
#include "widgets/filledrect.h"

#include <QPainter>

namespace widgets {

FilledRect::FilledRect(QWidget* parent) : Clickable(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void FilledRect::setFillColor(const QColor& c) {
    if (m_fill == c)
        return;
    m_fill = c;
    update();
}

void FilledRect::setBorderColor(const QColor& c) {
    if (m_border == c)
        return;
    m_border = c;
    update();
}

void FilledRect::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), m_border);
    // Leaves the outermost pixels in the border colour: a 10 by 6 widget gets an 8 by 4 fill.
    p.fillRect(rect().adjusted(1, 1, -1, -1), m_fill);
}

} // namespace widgets

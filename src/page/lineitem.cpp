/*
 * Draws a line as a child widget. The end points stay in the parent's coordinates; place() derives
 * the widget's geometry from them and paintEvent shifts them back by its origin.
 */
#include "page/lineitem.h"

#include <QPainter>

#include <algorithm>

namespace page {

namespace {
constexpr int kPen = 5;
constexpr int kMargin = 3; // room for half the pen and its round cap
} // namespace

LineItem::LineItem(QWidget* parent, QPoint a, QPoint b) : QWidget(parent), m_a(a), m_b(b) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    place();
}

void LineItem::moveTo(int left, int top) {
    QPoint d(left - this->left(), top - this->top());
    m_a += d;
    m_b += d;
    place();
}

// Has to follow each change of the points. Ends (10, 20) and (50, 20) give a widget at (7, 17), 47
// by 7 pixels.
void LineItem::place() {
    QRect box(QPoint(left(), top()), QPoint(std::max(m_a.x(), m_b.x()), std::max(m_a.y(), m_b.y())));
    setGeometry(box.adjusted(-kMargin, -kMargin, kMargin, kMargin));
}

void LineItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QPen(Qt::black, kPen, Qt::SolidLine, Qt::RoundCap));
    QPoint o = geometry().topLeft();
    p.drawLine(m_a - o, m_b - o);
}

} // namespace page

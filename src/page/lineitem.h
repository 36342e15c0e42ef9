#pragma once

#include <QPoint>
#include <QWidget>

#include <algorithm>

namespace page {

// A straight black line, 5 px thick, between two points of its parent. Left and
// Top are those of the line's bounding box; moving them moves the whole line.
// It only decorates: clicks pass through it.
class LineItem : public QWidget {
    Q_OBJECT
public:
    LineItem(QWidget* parent, QPoint a, QPoint b);
    int left() const { return std::min(m_a.x(), m_b.x()); }
    int top() const { return std::min(m_a.y(), m_b.y()); }
    QPoint end1() const { return m_a; }
    QPoint end2() const { return m_b; }
    void moveTo(int left, int top);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void place();
    QPoint m_a, m_b;
};

} // namespace page

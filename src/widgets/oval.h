#pragma once

#include "widgets/clickable.h"

#include <QColor>

class QPainter;

namespace widgets {

// A filled oval with a black border (a dot, or the current-colour circle). Only
// the pixels it paints take clicks.
class Oval : public Clickable {
    Q_OBJECT
public:
    Oval(QWidget* parent, int borderWidth);
    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor& c);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void drawOval(QPainter& p) const;
    int m_border;
    QColor m_fill = Qt::black;
};

} // namespace widgets

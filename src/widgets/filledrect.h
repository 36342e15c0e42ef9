#pragma once

#include "widgets/clickable.h"

#include <QColor>

namespace widgets {

// A filled rectangle with a 1-pixel border (a palette swatch, a frame bar).
class FilledRect : public Clickable {
    Q_OBJECT
public:
    explicit FilledRect(QWidget* parent);
    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor& c);
    QColor borderColor() const { return m_border; }
    void setBorderColor(const QColor& c);
    int borderWidth() const { return 1; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor m_fill = Qt::white;
    QColor m_border = Qt::black;
};

} // namespace widgets

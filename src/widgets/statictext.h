#pragma once

#include "widgets/clickable.h"

#include <QString>

class QLabel;

namespace widgets {

// A one-line static text whose size is given in pixels (the design sizes are
// screen points at 72 per inch). It takes clicks by the same rule as every
// other control; the text itself is drawn by a label that fills it and lets
// every click through to it.
class StaticText : public Clickable {
    Q_OBJECT
public:
    explicit StaticText(QWidget* parent);
    QString text() const;
    void setText(const QString& text);
    Qt::Alignment alignment() const;
    void setAlignment(Qt::Alignment alignment);
    void setTextSize(int size);
    int textSize() const;
    void setFontName(const QString& family);
    void setBold(bool bold);
    bool isBold() const;
    void setMouseTransparent(bool transparent);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QLabel* m_label;
};

} // namespace widgets

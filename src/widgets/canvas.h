#pragma once

#include "widgets/clickable.h"

#include <QImage>

namespace widgets {

// A canvas: shows its backdrop picture unscaled at its top left corner, one
// picture pixel to a point of the widget whatever the screen's scale. The
// picture stays its owner's; the canvas only shows it.
class Canvas : public Clickable {
    Q_OBJECT
public:
    explicit Canvas(QWidget* parent);
    void setBackdrop(const QImage* picture);
    const QImage* backdrop() const { return m_backdrop; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const QImage* m_backdrop = nullptr;
};

} // namespace widgets

// Colouring a page, without its widgets: the palette, the colour in hand, the
// D and L keys' darker and lighter steps, and the fill a click on the picture makes.
#pragma once

#include <QColor>
#include <QImage>
#include <QVector>

namespace page {

class Colouring {
public:
    // A palette swatch: its number, its colour and its tone.
    struct Swatch {
        int number;
        QColor color;
        int tone;
    };
    // The palette, top to bottom.
    static const QVector<Swatch>& palette();
    // The swatch of this number, 1 .. 20; null for any other number.
    static const Swatch* swatch(int number);

    // One step of the D key (darker) or the L key (lighter) from a colour.
    static QColor darker(const QColor& colour);
    static QColor lighter(const QColor& colour);

    QColor selectedColour() const { return m_selected; }
    void select(const QColor& colour) { m_selected = colour; }
    // A new page starts with white in hand.
    void reset() { m_selected = QColor(255, 255, 255); }

    // Fills the region of the picture around this point with the colour in
    // hand. The black outlines, a region already of that colour and a point off
    // the picture are left alone. True when the picture changed.
    bool fillAt(QImage& picture, int x, int y) const;

private:
    QColor m_selected{255, 255, 255};
};

} // namespace page

#include "page/textfit.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRect>

#include <algorithm>

namespace page {

namespace {
constexpr int kSmallestSize = 6;
}

bool textFits(const QFont& font, const QString& text, QSize box, Qt::Alignment align) {
    // The text is drawn as a label draws it, with room round the box and no
    // clip, and every pixel it touches at all, smoothed edges included, has to
    // lie inside the box. Font metrics alone are a pixel off either way where
    // hinting moves the glyphs.
    const QFontMetrics m(font);
    const int side = m.horizontalAdvance(text) + m.height();
    const int above = 2 * m.height();
    QImage img(box.width() + 2 * side, box.height() + 2 * above, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    const QRect inBox(QPoint(side, above), box);
    {
        QPainter p(&img);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(inBox, int(align | Qt::AlignTop) | Qt::TextDontClip, text);
    }
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        const bool besideBox = y >= inBox.top() && y <= inBox.bottom();
        for (int x = 0; x < img.width(); ++x) {
            if (besideBox && x == inBox.left())
                x = inBox.right() + 1;
            if (x < img.width() && qAlpha(line[x]) != 0)
                return false;
        }
    }
    return true;
}

QFont shrunkToFit(QFont font, const QString& text, QSize box, Qt::Alignment align) {
    for (int size = std::max(1, font.pixelSize()); size > kSmallestSize; --size) {
        font.setPixelSize(size);
        if (textFits(font, text, box, align))
            break;
    }
    return font;
}

} // namespace page

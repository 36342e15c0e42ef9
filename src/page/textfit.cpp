#include "page/textfit.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRect>

#include <algorithm>
#include <utility>

namespace page {

namespace {
// The smallest size a text is set in to make it fit: still readable.
constexpr int kSmallestSize = 7;
}

bool textFits(const QFont& font, const QString& text, QSize box, Qt::Alignment align, QMargins margin) {
    // The text is drawn as a label draws it, with room round the box and no
    // clip, and every pixel it touches at all, smoothed edges included, has to
    // lie inside the box and its margin. Font metrics alone are a pixel off
    // either way where hinting moves the glyphs.
    const QFontMetrics m(font);
    const int side = m.horizontalAdvance(text) + m.height() + std::max(margin.left(), margin.right());
    const int above = 2 * m.height() + std::max(margin.top(), margin.bottom());
    QImage img(box.width() + 2 * side, box.height() + 2 * above, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    const QRect textBox(QPoint(side, above), box);
    const QRect inBox = textBox.marginsAdded(margin);
    {
        QPainter p(&img);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(textBox, int(align | Qt::AlignTop) | Qt::TextDontClip, text);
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

QFont shrunkToFit(QFont font, const std::function<bool(const QFont&)>& fits, bool* fitted) {
    bool found = fits(font);
    for (int size = font.pixelSize() - 1; !found && size >= kSmallestSize; --size) {
        font.setPixelSize(size);
        found = fits(font);
    }
    if (fitted)
        *fitted = found;
    return font;
}

QFont shrunkToFit(QFont font, const QString& text, QSize box, Qt::Alignment align, bool* fitted) {
    return shrunkToFit(
        std::move(font), [&](const QFont& f) { return textFits(f, text, box, align); }, fitted);
}

} // namespace page

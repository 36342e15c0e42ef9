#include "page/captionfont.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QRect>

#include <algorithm>

namespace page {

const QStringList& handwritingFaces() {
    static const QStringList faces = {QStringLiteral("Apple Chancery"), QStringLiteral("URW Chancery L"),
                                      QStringLiteral("Z003"), QStringLiteral("TeX Gyre Chorus")};
    return faces;
}

QFont captionFont(QFont f, const QString& text, QSize box, const QStringList& faces) {
    // The design's face is asked for first, wherever it is missing too.
    const auto have = std::find_if(faces.begin(), faces.end(),
                                   [](const QString& family) { return QFontDatabase::hasFamily(family); });
    f.setFamilies(faces + QStringList{QStringLiteral("DejaVu Serif")});
    f.setItalic(have == faces.end());
    if (have == faces.begin())
        return f;
    // The text stands at the box's top left corner, its baseline one ascent
    // down; every inked pixel has to lie inside the box.
    for (int size = std::max(1, f.pixelSize()); size > 6; --size) {
        f.setPixelSize(size);
        const QFontMetrics m(f);
        const QRect ink = m.tightBoundingRect(text).translated(0, m.ascent());
        if (m.horizontalAdvance(text) <= box.width() && QRect(QPoint(0, 0), box).contains(ink))
            break;
    }
    return f;
}

} // namespace page

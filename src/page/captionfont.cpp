#include "page/captionfont.h"

#include "page/textfit.h"

#include <QFontDatabase>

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
    // The text stands at the box's top left corner; every inked pixel has to
    // lie inside the box.
    return shrunkToFit(f, text, box, Qt::AlignLeft);
}

} // namespace page

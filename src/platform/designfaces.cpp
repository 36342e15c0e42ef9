#include "platform/designfaces.h"

#include <QFont>

namespace platform {

const QStringList& designFaceStandIns() {
    // The labels' boxes were drawn for the design face's widths and depths.
    // Measured over every label of the book and every cell of the Index, the
    // faces with Arial's metrics come nearest: the widths fit the boxes and
    // the descenders stay inside them. Nimbus Sans (Helvetica's metrics) is as
    // narrow but deeper; DejaVu Sans, the last resort, is wider still.
    static const QStringList faces = {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                      QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")};
    return faces;
}

void mapDesignFaces() {
    // Qt falls back to a substitute only when the face asked for is missing.
    if (QFont::substitutes(kDesignFace) != designFaceStandIns()) {
        QFont::removeSubstitutions(kDesignFace);
        QFont::insertSubstitutions(kDesignFace, designFaceStandIns());
    }
}

} // namespace platform

#pragma once

#include <QFont>
#include <QSize>
#include <QString>
#include <QStringList>

namespace page {

// The handwriting faces a caption in the design's handwriting style asks for:
// the design's own face first, then the nearest stand-ins.
const QStringList& handwritingFaces();
// The font such a caption is shown in, from base at its pixel size: the first
// of the faces the machine has, and with none of them an italic serif. The
// design's face keeps its size; a stand-in is made smaller where needed, so
// that the whole text stands inside its box.
QFont captionFont(QFont base, const QString& text, QSize box, const QStringList& faces);

} // namespace page

// The window designs name the Mac's own faces. Where the machine lacks one, the
// nearest face it has stands in for it.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The face every text of the program is designed in.
inline const QString kDesignFace = QStringLiteral("Geneva");

// The faces that stand in for the design face, nearest first.
const QStringList& designFaceStandIns();

// Makes every font that asks for the design face get it when the machine has
// it, and else the first stand-in the machine has.
void mapDesignFaces();

} // namespace platform

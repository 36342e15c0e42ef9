#pragma once

#include "page/pagepuzzle.h"

#include <QImage>
#include <QString>

namespace tools {

// Draws an art file (see art/README.md) into a pure black-and-white 800 x 600
// picture; a null picture (with a reason) when a line cannot be read.
QImage renderArt(const QString& art, QString* error = nullptr);

// The art plus the page's figure: a 5-pixel stroke between the centres of every
// pair of dots that reveals a line.
QImage addFigure(const QImage& art, const page::PagePuzzle& puzzle);

// Any pixel that is not pure white becomes pure black.
void toBlackAndWhite(QImage& img);

} // namespace tools

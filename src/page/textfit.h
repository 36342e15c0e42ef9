#pragma once

#include <QFont>
#include <QSize>
#include <QString>

namespace page {

// Whether a one-line text, drawn as a label draws it (at the top of a box of
// this size, aligned left, right or centred), keeps all its ink inside the box.
bool textFits(const QFont& font, const QString& text, QSize box, Qt::Alignment align);

// The font made smaller a pixel at a time until the text fits its box, down to
// a size still readable; a text that fits keeps its size.
QFont shrunkToFit(QFont font, const QString& text, QSize box, Qt::Alignment align);

} // namespace page

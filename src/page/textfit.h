#pragma once

#include <QFont>
#include <QMargins>
#include <QSize>
#include <QString>

#include <functional>

namespace page {

// Whether a one-line text, drawn as a label draws it (at the top of a box of
// this size, aligned left, right or centred), keeps all its ink inside the box.
// Where the box's owner draws a margin round it that is its own (a list cell's
// padding), ink may reach into that margin too.
bool textFits(const QFont& font, const QString& text, QSize box, Qt::Alignment align, QMargins margin = {});

// The font at the largest pixel size, from its own down to the smallest still
// readable, at which fits holds; a font that fits keeps its size. When no size
// fits, the font comes back at the smallest size, and fitted (when given) says
// so: fitted is true only for a size at which fits held.
QFont shrunkToFit(QFont font, const std::function<bool(const QFont&)>& fits, bool* fitted = nullptr);

// The same, until the text's ink stands inside its box (textFits).
QFont shrunkToFit(QFont font, const QString& text, QSize box, Qt::Alignment align, bool* fitted = nullptr);

} // namespace page

#pragma once

#include <QImage>

namespace page {

// Fills the 4-connected region of the seed's exact colour around (x, y) with
// newColor, scan line by scan line with an explicit stack of spans. Works on
// 32-bit pictures; compares the colour bits only. Returns the pixels filled.
qint64 floodFill(QImage& image, int x, int y, QRgb newColor);

} // namespace page

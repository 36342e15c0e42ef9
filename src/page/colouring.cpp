/*
 * Looks up palette swatches, steps colours and turns a click on a picture into a flood fill. The
 * table and the steps need no object; the fill reads the selected colour and leaves it unchanged.
 */
#include "page/colouring.h"
#include "page/floodfill.h"

#include <algorithm>

namespace page {

namespace {
// Darkening stops short of the outlines' black, which no fill spreads over.
constexpr int kDarkest = 10;
constexpr int kStep = 5;
} // namespace

const QVector<Colouring::Swatch>& Colouring::palette() {
    static const QVector<Swatch> table = {
        {16, QColor(255, 255, 255), 88}, {17, QColor(153, 51, 0), 86},   {18, QColor(153, 102, 0), 84},
        {19, QColor(68, 68, 68), 82},    {20, QColor(136, 136, 136), 80}, {1, QColor(255, 0, 0), 78},
        {2, QColor(255, 102, 153), 76},  {3, QColor(255, 204, 204), 74},  {4, QColor(255, 204, 0), 72},
        {5, QColor(255, 255, 0), 70},    {6, QColor(255, 255, 204), 68},  {7, QColor(0, 153, 0), 66},
        {8, QColor(0, 255, 0), 64},      {9, QColor(102, 255, 102), 62},  {10, QColor(0, 0, 153), 60},
        {11, QColor(0, 0, 255), 58},     {12, QColor(102, 255, 255), 56}, {13, QColor(102, 102, 255), 54},
        {14, QColor(102, 0, 255), 52},   {15, QColor(10, 10, 10), 50},
    };
    return table;
}

// The pointer leads into the static table, so it stays valid after the call.
const Colouring::Swatch* Colouring::swatch(int number) {
    const auto& table = palette();
    const auto it = std::find_if(table.begin(), table.end(), [number](const Swatch& s) { return s.number == number; });
    return it == table.end() ? nullptr : &*it;
}

// Channels are clamped one by one, so one under 10 goes up: (153, 51, 0) becomes (148, 46, 10).
QColor Colouring::darker(const QColor& colour) {
    return QColor(std::max(kDarkest, colour.red() - kStep), std::max(kDarkest, colour.green() - kStep),
                  std::max(kDarkest, colour.blue() - kStep));
}

// A clamped channel makes the step irreversible: (255, 102, 153) becomes (255, 107, 158), and a
// darker step then gives (250, 102, 153).
QColor Colouring::lighter(const QColor& colour) {
    return QColor(std::min(255, colour.red() + kStep), std::min(255, colour.green() + kStep),
                  std::min(255, colour.blue() + kStep));
}

bool Colouring::fillAt(QImage& picture, int x, int y) const {
    if (!picture.rect().contains(x, y))
        return false;
    const QColor clicked(picture.pixel(x, y));
    // Only exact black counts as outline; a region of (10, 10, 10) can still be filled.
    if (clicked == QColor(0, 0, 0) || clicked == m_selected)
        return false;
    floodFill(picture, x, y, m_selected.rgb());
    return true;
}

} // namespace page

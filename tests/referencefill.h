// A plain pixel-by-pixel fill through QImage::pixel and setPixel: the yardstick
// that the span fill is checked and measured against.
#pragma once

#include <QImage>
#include <QPoint>
#include <deque>

inline qint64 referenceFill(QImage& img, int x, int y, QRgb newColor) {
    if (x < 0 || y < 0 || x >= img.width() || y >= img.height())
        return 0;
    const QRgb target = img.pixel(x, y) & 0xffffff;
    const QRgb paint = newColor | 0xff000000u;
    if (target == (paint & 0xffffff))
        return 0;
    qint64 n = 0; // counted as each pixel leaves the queue
    std::deque<QPoint> queue{QPoint(x, y)};
    img.setPixel(x, y, paint);
    while (!queue.empty()) {
        const QPoint p = queue.front();
        queue.pop_front();
        ++n;
        for (QPoint q : {p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1), p - QPoint(0, 1)}) {
            if (q.x() < 0 || q.y() < 0 || q.x() >= img.width() || q.y() >= img.height())
                continue;
            if ((img.pixel(q) & 0xffffff) == target) {
                img.setPixel(q, paint);
                queue.push_back(q);
            }
        }
    }
    return n;
}

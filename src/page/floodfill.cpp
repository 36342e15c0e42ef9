#include "page/floodfill.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace page {

namespace {

constexpr QRgb kMask = 0x00ffffff;

// First index in [from, w) whose colour differs from target, or w. Compares two
// pixels per step, which the fill spends most of its time on.
inline int runEnd(const QRgb* line, int from, int w, QRgb target) {
    const quint64 mask2 = (quint64(kMask) << 32) | kMask;
    const quint64 target2 = (quint64(target) << 32) | target;
    int i = from;
    while (i + 2 <= w) {
        quint64 two;
        std::memcpy(&two, line + i, sizeof two);
        if ((two & mask2) != target2)
            break;
        i += 2;
    }
    while (i < w && (line[i] & kMask) == target)
        ++i;
    return i;
}

} // namespace

qint64 floodFill(QImage& image, int x, int y, QRgb newColor) {
    const int w = image.width(), h = image.height();
    if (x < 0 || y < 0 || x >= w || y >= h || image.depth() != 32)
        return 0;
    uchar* bits = image.bits(); // detaches once, here
    const qsizetype stride = image.bytesPerLine();
    auto row = [&](int yy) { return reinterpret_cast<QRgb*>(bits + yy * stride); };
    const QRgb target = row(y)[x] & kMask;
    const QRgb paint = (newColor & kMask) | 0xff000000u;
    if (target == (paint & kMask))
        return 0;

    struct Span {
        int x1, x2, y, dy; // filled span [x1, x2] on row y - dy; look at row y
    };
    std::vector<Span> stack;
    stack.reserve(256);
    qint64 filled = 0;

    // Fill the seed's own run first, then look above and below it.
    QRgb* r = row(y);
    int l = x, rr = x;
    while (l > 0 && (r[l - 1] & kMask) == target)
        --l;
    rr = runEnd(r, x, w, target) - 1;
    std::fill(r + l, r + rr + 1, paint);
    filled += rr - l + 1;
    if (y > 0)
        stack.push_back({l, rr, y - 1, -1});
    if (y < h - 1)
        stack.push_back({l, rr, y + 1, 1});

    while (!stack.empty()) {
        Span s = stack.back();
        stack.pop_back();
        QRgb* line = row(s.y);
        int i = s.x1;
        while (i <= s.x2) {
            if ((line[i] & kMask) != target) {
                ++i;
                continue;
            }
            // Grow the run in both directions from the first matching pixel.
            int a = i;
            while (a > 0 && (line[a - 1] & kMask) == target)
                --a;
            int b = runEnd(line, i, w, target) - 1;
            std::fill(line + a, line + b + 1, paint);
            filled += b - a + 1;
            int ny = s.y + s.dy;
            if (ny >= 0 && ny < h)
                stack.push_back({a, b, ny, s.dy});
            // The parts of the run that stick out past the parent span may
            // also leak back the way we came.
            int by = s.y - s.dy;
            if (by >= 0 && by < h) {
                if (a < s.x1 - 1)
                    stack.push_back({a, s.x1 - 2, by, -s.dy});
                if (b > s.x2 + 1)
                    stack.push_back({s.x2 + 2, b, by, -s.dy});
            }
            i = b + 2;
        }
    }
    return filled;
}

} // namespace page

// Draws the program icon ("dd-icon.bmp", 128 x 128) and the title picture
// ("TarrowbyTitle.pict", 374 x 58) into the given resources folder, and, when a
// second path is given, the same icon as a PNG with an alpha channel for the
// desktop's icon theme.
//
// The title picture is a version 2 PICT: one DirectBitsRect of 32-bit pixels,
// each row packed plane by plane (red, green, blue) with PackBits, which is
// what a QuickDraw reader expects from a full-colour picture.
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cstdio>

namespace {

// ---- drawing ----

const QColor kInk(40, 40, 60);
const QColor kRainbow[] = {QColor(230, 50, 50), QColor(245, 140, 20), QColor(240, 200, 0),
                           QColor(40, 170, 70), QColor(30, 120, 220), QColor(140, 70, 200)};

// An open colouring book with a half-joined dot-to-dot star on its pages and a
// crayon resting across the corner, on a transparent ground, so that a dark
// panel or menu shows around the book's shape rather than a white square.
QImage drawIcon() {
    QImage img(128, 128, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    // Cover, peeking out under the pages.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 120, 220));
    p.drawRoundedRect(QRectF(6, 18, 116, 96), 10, 10);

    // Two pages meeting at the spine.
    p.setPen(QPen(kInk, 2));
    p.setBrush(QColor(255, 252, 235));
    QPainterPath left;
    left.moveTo(64, 26);
    left.cubicTo(48, 18, 26, 18, 12, 24);
    left.lineTo(12, 104);
    left.cubicTo(26, 98, 48, 98, 64, 106);
    left.closeSubpath();
    QPainterPath right;
    right.moveTo(64, 26);
    right.cubicTo(80, 18, 102, 18, 116, 24);
    right.lineTo(116, 104);
    right.cubicTo(102, 98, 80, 98, 64, 106);
    right.closeSubpath();
    p.drawPath(left);
    p.drawPath(right);

    // A five-pointed star across both pages, its outer and inner corners the dots.
    const QPointF c(64, 62);
    QPointF dots[10];
    for (int i = 0; i < 10; ++i) {
        double a = qDegreesToRadians(-90.0 + 36.0 * i);
        double r = (i % 2 == 0) ? 36.0 : 15.0;
        dots[i] = c + QPointF(r * std::cos(a), r * std::sin(a));
    }
    // The child has joined the first seven dots; the rest wait.
    p.setPen(QPen(kInk, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (int i = 0; i < 6; ++i)
        p.drawLine(dots[i], dots[i + 1]);
    p.setPen(QPen(QColor(150, 150, 170), 1.5, Qt::DotLine));
    for (int i = 6; i < 10; ++i)
        p.drawLine(dots[i], dots[(i + 1) % 10]);
    p.setPen(QPen(kInk, 1.5));
    for (int i = 0; i < 10; ++i) {
        p.setBrush(kRainbow[i % 6]);
        p.drawEllipse(dots[i], 4.5, 4.5);
    }

    // A crayon lying across the bottom right corner.
    p.save();
    p.translate(98, 104);
    p.rotate(-35);
    p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(230, 50, 50));
    p.drawRoundedRect(QRectF(-26, -7, 40, 14), 3, 3);
    QPolygonF tip;
    tip << QPointF(14, -7) << QPointF(27, 0) << QPointF(14, 7);
    p.setBrush(QColor(250, 170, 150));
    p.drawPolygon(tip);
    p.setPen(QPen(QColor(255, 255, 255, 180), 2));
    p.drawLine(QPointF(-18, -3), QPointF(6, -3));
    p.restore();
    return img;
}

// The icon as the bundle's BMP has it: on white, without transparency.
QImage onWhite(const QImage& icon) {
    QImage img(icon.size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.drawImage(0, 0, icon);
    return img;
}

// "Velk Dottaroo" in round bold letters of changing colours, over a line of
// joined dots.
QImage drawTitle() {
    QImage img(374, 58, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    const QString title = QStringLiteral("Velk Dottaroo");
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    int size = 44;
    for (; size > 10; --size) {
        f.setPixelSize(size);
        if (QFontMetricsF(f).horizontalAdvance(title) <= 356)
            break;
    }
    QFontMetricsF fm(f);
    double x = (374 - fm.horizontalAdvance(title)) / 2;
    const double baseline = 40;
    int colour = 0;
    for (QChar ch : title) {
        double advance = fm.horizontalAdvance(ch);
        if (!ch.isSpace()) {
            QPainterPath glyph;
            glyph.addText(QPointF(x, baseline), f, QString(ch));
            p.setPen(QPen(kInk, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(kRainbow[colour++ % 6]);
            p.drawPath(glyph);
        }
        x += advance;
    }

    // The dots under the title, joined up to the middle.
    const double y = 51;
    const int count = 17;
    const double step = 340.0 / (count - 1);
    p.setPen(QPen(kInk, 1.5));
    p.drawLine(QPointF(17, y), QPointF(17 + step * (count / 2), y));
    for (int i = 0; i < count; ++i) {
        p.setPen(QPen(kInk, 1));
        p.setBrush(kRainbow[i % 6]);
        p.drawEllipse(QPointF(17 + step * i, y), 3, 3);
    }
    return img;
}

// ---- the PICT writer ----

void put8(QByteArray& out, int v) { out.append(char(v & 0xFF)); }
void put16(QByteArray& out, int v) {
    put8(out, v >> 8);
    put8(out, v);
}
void put32(QByteArray& out, quint32 v) {
    put16(out, int(v >> 16));
    put16(out, int(v & 0xFFFF));
}
void putRect(QByteArray& out, int top, int left, int bottom, int right) {
    put16(out, top);
    put16(out, left);
    put16(out, bottom);
    put16(out, right);
}

// PackBits: runs of three or more equal bytes as repeats, the rest as literals.
QByteArray packBits(const uchar* d, int n) {
    QByteArray out;
    int i = 0;
    while (i < n) {
        int run = 1;
        while (i + run < n && run < 128 && d[i + run] == d[i])
            ++run;
        if (run >= 3) {
            put8(out, 257 - run);
            put8(out, d[i]);
            i += run;
            continue;
        }
        int start = i;
        while (i < n && i - start < 128 && !(i + 2 < n && d[i] == d[i + 1] && d[i] == d[i + 2]))
            ++i;
        put8(out, i - start - 1);
        out.append(reinterpret_cast<const char*>(d + start), i - start);
    }
    return out;
}

QByteArray writePict(const QImage& source) {
    const QImage img = source.convertToFormat(QImage::Format_RGB32);
    const int w = img.width(), h = img.height();
    const int rowBytes = w * 4;
    const quint32 res72 = 0x00480000; // 72 dpi, fixed point

    QByteArray out(512, '\0'); // the file header, free for the application's use
    put16(out, 0);             // picture size, filled in below
    putRect(out, 0, 0, h, w);  // picture frame
    put16(out, 0x0011);        // version 2
    put16(out, 0x02FF);
    put16(out, 0x0C00); // extended version 2 header
    put16(out, -2);
    put16(out, 0);
    put32(out, res72);
    put32(out, res72);
    putRect(out, 0, 0, h, w);
    put32(out, 0);
    put16(out, 0x001E); // default highlight
    put16(out, 0x0001); // clip to the frame
    put16(out, 10);
    putRect(out, 0, 0, h, w);

    put16(out, 0x009A); // DirectBitsRect
    put32(out, 0x000000FF);
    put16(out, 0x8000 | rowBytes);
    putRect(out, 0, 0, h, w);
    put16(out, 0);  // pmVersion
    put16(out, 4);  // packType: component planes, PackBits
    put32(out, 0);  // packSize
    put32(out, res72);
    put32(out, res72);
    put16(out, 16); // pixelType: RGB direct
    put16(out, 32); // pixelSize
    put16(out, 3);  // cmpCount
    put16(out, 8);  // cmpSize
    put32(out, 0);  // planeBytes
    put32(out, 0);  // pmTable
    put32(out, 0);  // pmReserved
    putRect(out, 0, 0, h, w); // source
    putRect(out, 0, 0, h, w); // destination
    put16(out, 0);            // srcCopy

    QByteArray planes(3 * w, '\0');
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            planes[x] = char(qRed(line[x]));
            planes[w + x] = char(qGreen(line[x]));
            planes[2 * w + x] = char(qBlue(line[x]));
        }
        QByteArray packed = packBits(reinterpret_cast<const uchar*>(planes.constData()), int(planes.size()));
        if (rowBytes > 250)
            put16(out, int(packed.size()));
        else
            put8(out, int(packed.size()));
        out.append(packed);
    }
    if (out.size() & 1)
        put8(out, 0);
    put16(out, 0x00FF); // end of picture

    const int size = int((out.size() - 512) & 0xFFFF);
    out[512] = char(size >> 8);
    out[513] = char(size & 0xFF);
    return out;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: make_icon <resources folder> [<desktop icon png>]\n");
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "make_icon: cannot make %s\n", argv[1]);
        return 1;
    }
    const QImage icon = drawIcon();
    if (!onWhite(icon).save(dir.filePath(QStringLiteral("dd-icon.bmp")), "BMP")) {
        std::fprintf(stderr, "make_icon: cannot write dd-icon.bmp\n");
        return 1;
    }
    if (argc == 3 && !icon.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[2]);
        return 1;
    }
    if (!writeFile(dir.filePath(QStringLiteral("TarrowbyTitle.pict")), writePict(drawTitle()))) {
        std::fprintf(stderr, "make_icon: cannot write TarrowbyTitle.pict\n");
        return 1;
    }
    return 0;
}

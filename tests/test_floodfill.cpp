// The span fill against a plain pixel-by-pixel fill on pictures made to trip it:
// noise full of tiny pockets, line art with thin diagonal walls, and colours that
// differ only in their alpha bits.
#include "page/floodfill.h"
#include "referencefill.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

#include <deque>

namespace {


// Black and white noise; with three colours the pockets of each touch one another.
QImage noise(int w, int h, quint32 seed, int colours, int blackPercent) {
    static const QRgb palette[] = {0xffffffff, 0xffff0000, 0xff00ff00};
    QRandomGenerator g(seed);
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, int(g.bounded(100)) < blackPercent ? 0xff000000u : palette[g.bounded(colours)]);
    return img;
}

// Random black strokes, circles and 1-pixel diagonals on white, drawn without
// anti-aliasing as the page pictures are.
QImage lineArt(int w, int h, quint32 seed) {
    QRandomGenerator g(seed);
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i < 40; ++i) {
        p.setPen(QPen(Qt::black, 1 + g.bounded(5)));
        const int x1 = g.bounded(w), y1 = g.bounded(h), x2 = g.bounded(w), y2 = g.bounded(h);
        if (i % 3 == 0)
            p.drawEllipse(QPoint(x1, y1), 5 + g.bounded(60), 5 + g.bounded(60));
        else
            p.drawLine(x1, y1, x2, y2);
    }
    p.setPen(QPen(Qt::black, 1));
    for (int i = 0; i < 10; ++i) {
        const int x = g.bounded(w), y = g.bounded(h), len = 20 + g.bounded(100);
        p.drawLine(x, y, x + len, y + (i % 2 ? len : -len));
    }
    return img;
}

} // namespace

class TestFloodFill : public QObject {
    Q_OBJECT

private slots:
    void sameAsPixelByPixel_data() {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<quint32>("seed");
        for (quint32 s = 1; s <= 4; ++s) {
            QTest::newRow(qPrintable(QStringLiteral("noise 45% black #%1").arg(s))) << noise(200, 150, s, 1, 45) << s;
            QTest::newRow(qPrintable(QStringLiteral("noise 30% black #%1").arg(s))) << noise(200, 150, s + 10, 1, 30)
                                                                                   << s;
            QTest::newRow(qPrintable(QStringLiteral("three colours #%1").arg(s))) << noise(160, 120, s + 20, 3, 15)
                                                                                 << s;
            QTest::newRow(qPrintable(QStringLiteral("line art #%1").arg(s))) << lineArt(400, 300, s) << s;
        }
        QTest::newRow("page-sized line art") << lineArt(800, 600, 99) << 99u;
        QTest::newRow("one column") << noise(1, 300, 5, 1, 20) << 5u;
        QTest::newRow("one row") << noise(300, 1, 6, 1, 20) << 6u;
    }
    void sameAsPixelByPixel() {
        QFETCH(QImage, image);
        QFETCH(quint32, seed);
        QRandomGenerator g(seed * 7919);
        QImage ours = image, ref = image;
        const QRgb colours[] = {0xffff8000, 0xff2040c0, 0xffffffff, 0xff000000, 0xff00ff00};
        qint64 total = 0;
        // Successive fills on the same picture, so later fills meet earlier ones.
        for (int k = 0; k < 25; ++k) {
            const int x = g.bounded(image.width()), y = g.bounded(image.height());
            const QRgb c = colours[g.bounded(5)];
            const qint64 a = page::floodFill(ours, x, y, c);
            const qint64 b = referenceFill(ref, x, y, c);
            QCOMPARE(a, b);
            total += a;
            if (ours != ref)
                QFAIL(qPrintable(QStringLiteral("pictures differ after fill %1 at (%2, %3)").arg(k).arg(x).arg(y)));
        }
        QVERIFY(total > 0);
    }

    void wholeCanvas() {
        QImage img(800, 600, QImage::Format_RGB32);
        img.fill(Qt::white);
        QCOMPARE(page::floodFill(img, 400, 300, 0xff123456), qint64(800 * 600));
        QCOMPARE(img.pixel(0, 0), 0xff123456u);
        QCOMPARE(img.pixel(799, 599), 0xff123456u);
        // From a corner, back to white.
        QCOMPARE(page::floodFill(img, 799, 0, 0xffffffff), qint64(800 * 600));
        QCOMPARE(img.pixel(0, 599), 0xffffffffu);
    }

    void fillsNothing_data() {
        QTest::addColumn<QPoint>("seed");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("left of the picture") << QPoint(-1, 10) << QRgb(0xffff0000);
        QTest::newRow("above the picture") << QPoint(10, -1) << QRgb(0xffff0000);
        QTest::newRow("right edge + 1") << QPoint(100, 10) << QRgb(0xffff0000);
        QTest::newRow("bottom edge + 1") << QPoint(10, 80) << QRgb(0xffff0000);
        QTest::newRow("far away") << QPoint(1 << 30, -(1 << 30)) << QRgb(0xffff0000);
        QTest::newRow("already the paint colour") << QPoint(10, 10) << QRgb(0xffffffff);
        QTest::newRow("same colour, other alpha") << QPoint(10, 10) << QRgb(0x00ffffff);
    }
    void fillsNothing() {
        QFETCH(QPoint, seed);
        QFETCH(QRgb, colour);
        QImage img = lineArt(100, 80, 3);
        const QImage before = img;
        QCOMPARE(page::floodFill(img, seed.x(), seed.y(), colour), qint64(0));
        QCOMPARE(img, before);
    }

    void diagonalWallStops() {
        // A one-pixel staircase from corner to corner: 4-connected, the halves
        // never meet, although they touch at every step's corner.
        QImage img(50, 50, QImage::Format_RGB32);
        img.fill(Qt::white);
        for (int i = 0; i < 50; ++i)
            img.setPixel(i, i, 0xff000000);
        const qint64 n = page::floodFill(img, 40, 5, 0xffff0000);
        QCOMPARE(n, qint64(50 * 49 / 2));
        QCOMPARE(img.pixel(5, 40), 0xffffffffu);
        QCOMPARE(img.pixel(10, 10), 0xff000000u);
        QCOMPARE(img.pixel(11, 10), 0xffff0000u);
    }

    void exactColourMatchOnly() {
        // Near-white is a different colour: the fill stops at it.
        QImage img(30, 1, QImage::Format_RGB32);
        img.fill(Qt::white);
        img.setPixel(15, 0, 0xfffffffe);
        QCOMPARE(page::floodFill(img, 0, 0, 0xff00ff00), qint64(15));
        QCOMPARE(img.pixel(15, 0), 0xfffffffeu);
        QCOMPARE(img.pixel(16, 0), 0xffffffffu);
    }

    void pixelFormats() {
        // The working picture is 32-bit; other formats are left alone, not misread.
        QImage img(20, 20, QImage::Format_RGB16);
        img.fill(Qt::white);
        QCOMPARE(page::floodFill(img, 5, 5, 0xffff0000), qint64(0));
        QCOMPARE(img.pixel(5, 5), 0xffffffffu);
        // Only the colour bits count: white of any opacity is one region.
        QImage argb(20, 20, QImage::Format_ARGB32);
        argb.fill(Qt::white);
        for (int x = 0; x < 20; ++x)
            argb.setPixel(x, x, 0x80ffffff);
        QCOMPARE(page::floodFill(argb, 5, 5, 0xffff0000), qint64(400));
        QCOMPARE(argb.pixel(7, 7), 0xffff0000u);
    }

    void sharedCopyStaysUntouched() {
        QImage a(40, 40, QImage::Format_RGB32);
        a.fill(Qt::white);
        const QImage b = a; // shares the pixels until one is written
        page::floodFill(a, 1, 1, 0xff0000ff);
        QCOMPARE(b.pixel(1, 1), 0xffffffffu);
        QCOMPARE(a.pixel(1, 1), 0xff0000ffu);
    }
};

QTEST_MAIN(TestFloodFill)
#include "test_floodfill.moc"

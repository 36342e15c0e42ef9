// Every picture the build put into the two picture volumes, read back the way
// the program reads it: right size, pure black and white, and for colouring
// pictures the figure through every dot and enough regions to colour; and what
// a page draws from them, the same as from the art itself.
#include "testsupport.h"

#include "page/pagepuzzle.h"
#include "platform/picturevolume.h"
#include "state/sharedstate.h"
#include "tools/artrender.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QLineF>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <set>
#include <vector>

using platform::PictureVolume;
using testsupport::builtResource;

namespace {

// Pages that have an art file, and so must have both pictures.
std::set<int> pagesWithArt() {
    std::set<int> pages;
    const QRegularExpression re(QStringLiteral("^p(\\d{3})\\.art$"));
    for (const QString& f : QDir(QStringLiteral(VELK_SOURCE_DIR "/art/pages")).entryList(QDir::Files))
        if (auto m = re.match(f); m.hasMatch())
            pages.insert(m.captured(1).toInt());
    return pages;
}

std::optional<page::PagePuzzle> puzzleOf(int n) {
    QFile f(QStringLiteral(VELK_SOURCE_DIR "/pages/page-%1.json").arg(n, 3, 10, QLatin1Char('0')));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return page::parsePuzzle(f.readAll());
}

// A picture as a page draws it: onto a new white 32-bit working picture, at its
// top left corner.
QImage drawnOnAPage(const QImage& picture) {
    QImage sheet(page::kCanvasWidth, page::kCanvasHeight, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.drawImage(0, 0, picture);
    painter.end();
    return sheet;
}

// The first pixel where two pictures differ, or an empty text when they are the same.
QString firstDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return QStringLiteral("%1 x %2 against %3 x %4").arg(a.width()).arg(a.height()).arg(b.width()).arg(b.height());
    // Compared as the same 32-bit pixels, a row at a time: pixel() on every
    // pixel of two hundred pictures takes seconds.
    const QImage ca = a.convertToFormat(QImage::Format_ARGB32);
    const QImage cb = b.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < ca.height(); ++y) {
        const auto* ra = reinterpret_cast<const QRgb*>(ca.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(cb.constScanLine(y));
        const auto [pa, pb] = std::mismatch(ra, ra + ca.width(), rb);
        if (pa != ra + ca.width())
            return QStringLiteral("at (%1, %2): %3 against %4")
                .arg(pa - ra)
                .arg(y)
                .arg(*pa, 8, 16, QLatin1Char('0'))
                .arg(*pb, 8, 16, QLatin1Char('0'));
    }
    return QString();
}

// The art's picture as a 24-bit BMP member, the form the volumes held before
// they held each picture at one bit, read back by the program's decoder.
std::optional<QImage> asA24BitMember(const QImage& art) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    if (!art.convertToFormat(QImage::Format_RGB32).save(&buf, "BMP"))
        return std::nullopt;
    return platform::decodeBmp(bytes);
}

// Sizes of the white 4-connected regions.
std::vector<int> whiteRegions(const QImage& img) {
    const int w = img.width(), h = img.height();
    std::vector<char> seen(size_t(w) * h, 0);
    std::vector<int> sizes, stack;
    for (int y0 = 0; y0 < h; ++y0)
        for (int x0 = 0; x0 < w; ++x0) {
            if (seen[size_t(y0) * w + x0] || (img.pixel(x0, y0) & 0xffffff) != 0xffffff)
                continue;
            int size = 0;
            stack.assign(1, y0 * w + x0);
            seen[size_t(y0) * w + x0] = 1;
            while (!stack.empty()) {
                const int i = stack.back();
                stack.pop_back();
                ++size;
                const int x = i % w, y = i / w;
                const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
                for (const auto& n : next) {
                    if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h)
                        continue;
                    const int j = n[1] * w + n[0];
                    if (!seen[size_t(j)] && (img.pixel(n[0], n[1]) & 0xffffff) == 0xffffff) {
                        seen[size_t(j)] = 1;
                        stack.push_back(j);
                    }
                }
            }
            sizes.push_back(size);
        }
    return sizes;
}

// Every label and caption shown on the page: its box (window coordinates) and the dot it stands beside.
struct ShownText {
    QString name;
    QRect box;
    int dot = -1;
};

std::vector<ShownText> shownTexts(const page::PagePuzzle& puzzle) {
    std::vector<ShownText> texts;
    for (int a = 0; a < page::kArrayCount; ++a)
        for (int i = 0; i < puzzle.arrays[a].items.size(); ++i) {
            const page::LabelData& l = puzzle.arrays[a].items[i];
            if (l.shown)
                texts.push_back({QStringLiteral("%1(%2) \"%3\"").arg(page::arrayName(a)).arg(i).arg(l.text),
                                 QRect(l.x, l.y, l.w, l.h), l.dot < puzzle.usedDots ? l.dot : -1});
        }
    for (const page::ExtraLabel& e : puzzle.extras)
        texts.push_back({e.name, QRect(e.x, e.y, e.w, e.h), -1});
    return texts;
}

// Whether picture pixel p lies on the disc a dot paints over it (the ellipse inside the dot's box).
bool underDot(const page::DotData& dot, QPoint canvas, QPoint p) {
    const double rx = dot.w / 2.0, ry = dot.h / 2.0;
    const double dx = (p.x() + canvas.x() + 0.5 - (dot.x + rx)) / rx;
    const double dy = (p.y() + canvas.y() + 0.5 - (dot.y + ry)) / ry;
    return dx * dx + dy * dy <= 1.0;
}

// A solid black spot in the outline picture that a child could take for one more dot: a place,
// more than a dot's radius from every dot, where a round probe 9 pixels across fits all black
// (no stroke of pen 8 or less holds it, a disc of 10 pixels does). Neighbouring probe places make
// one spot; it counts only when it is compact and the ring 5 pixels outside it is mostly white:
// a thick join of strokes, a stroke's end or a long thick stroke carries on through that ring.
// Short points break that ring too (a star drawn too small for its pen is a blob with four
// points), but they end just beyond it: when the ring 9 pixels outside is nearly all white, the
// ink through the nearer ring goes nowhere and the spot counts all the same.
std::vector<QRect> dotLikeSpots(const QImage& img, const page::PagePuzzle& puzzle) {
    const int w = img.width(), h = img.height();
    std::vector<char> black(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x)
            black[size_t(y) * w + x] = (row[x] & 0xffffff) == 0;
    }
    auto isBlack = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && black[size_t(y) * w + x]; };
    auto nearDot = [&](int x, int y) {
        for (int i = 0; i < puzzle.usedDots; ++i) {
            const QPoint c = puzzle.dots[i].centre() - puzzle.canvas;
            const double r = puzzle.dots[i].w / 2.0;
            if ((c.x() - x) * (c.x() - x) + (c.y() - y) * (c.y() - y) <= r * r)
                return true;
        }
        return false;
    };
    std::vector<char> probe(size_t(w) * h, 0);
    for (int y = 4; y < h - 4; ++y)
        for (int x = 4; x < w - 4; ++x) {
            bool fits = true;
            for (int dy = -4; dy <= 4 && fits; ++dy)
                for (int dx = -4; dx <= 4 && fits; ++dx)
                    fits = dx * dx + dy * dy > 18 || black[size_t(y + dy) * w + x + dx];
            probe[size_t(y) * w + x] = fits && !nearDot(x, y);
        }
    std::vector<QRect> spots;
    std::vector<int> stack;
    for (int y0 = 0; y0 < h; ++y0)
        for (int x0 = 0; x0 < w; ++x0) {
            if (!probe[size_t(y0) * w + x0])
                continue;
            QRect places(x0, y0, 1, 1);
            int count = 0;
            probe[size_t(y0) * w + x0] = 0;
            stack.assign(1, y0 * w + x0);
            while (!stack.empty()) {
                const int x = stack.back() % w, y = stack.back() / w;
                stack.pop_back();
                ++count;
                places |= QRect(x, y, 1, 1);
                for (int ny = std::max(0, y - 1); ny <= std::min(h - 1, y + 1); ++ny)
                    for (int nx = std::max(0, x - 1); nx <= std::min(w - 1, x + 1); ++nx)
                        if (probe[size_t(ny) * w + nx]) {
                            probe[size_t(ny) * w + nx] = 0;
                            stack.push_back(ny * w + nx);
                        }
            }
            const int longSide = std::max(places.width(), places.height());
            const int shortSide = std::min(places.width(), places.height());
            if (longSide > 24 || longSide > 2 * shortSide + 2 || 2 * count < places.width() * places.height())
                continue;
            // The share of white on the ring `margin` pixels outside the places, in hundredths.
            auto whiteOnRing = [&](int margin) {
                const QRect ring = places.adjusted(-margin, -margin, margin, margin);
                int white = 0, all = 0;
                for (int y = ring.top(); y <= ring.bottom(); ++y) {
                    const int step = (y == ring.top() || y == ring.bottom()) ? 1 : ring.width() - 1;
                    for (int x = ring.left(); x <= ring.right(); x += step) {
                        ++all;
                        white += !isBlack(x, y);
                    }
                }
                return 100 * white / all;
            };
            if (whiteOnRing(5) >= 75 || whiteOnRing(9) >= 90)
                spots.push_back(places.adjusted(-4, -4, 4, 4));
        }
    return spots;
}

// The white pixels a click at p would fill: its 4-connected white region.
std::vector<QPoint> whiteRegionAt(const QImage& img, QPoint p) {
    std::vector<QPoint> region;
    if (!img.rect().contains(p) || (img.pixel(p) & 0xffffff) != 0xffffff)
        return region;
    const int w = img.width();
    std::vector<char> seen(size_t(w) * img.height(), 0);
    std::vector<QPoint> stack{p};
    seen[size_t(p.y()) * w + p.x()] = 1;
    while (!stack.empty()) {
        const QPoint q = stack.back();
        stack.pop_back();
        region.push_back(q);
        for (const QPoint n : {q + QPoint(1, 0), q - QPoint(1, 0), q + QPoint(0, 1), q - QPoint(0, 1)})
            if (img.rect().contains(n) && !seen[size_t(n.y()) * w + n.x()] && (img.pixel(n) & 0xffffff) == 0xffffff) {
                seen[size_t(n.y()) * w + n.x()] = 1;
                stack.push_back(n);
            }
    }
    return region;
}

// How many white pixels a click at p would fill.
int fillSize(const QImage& img, QPoint p) {
    return int(whiteRegionAt(img, p).size());
}

// Whether the black pixels at a and b are one piece of ink (8-connected).
bool oneStroke(const QImage& img, QPoint a, QPoint b) {
    auto black = [&](QPoint q) { return img.rect().contains(q) && (img.pixel(q) & 0xffffff) == 0; };
    if (!black(a) || !black(b))
        return false;
    const int w = img.width();
    std::vector<char> seen(size_t(w) * img.height(), 0);
    std::vector<QPoint> stack{a};
    seen[size_t(a.y()) * w + a.x()] = 1;
    while (!stack.empty()) {
        const QPoint q = stack.back();
        stack.pop_back();
        if (q == b)
            return true;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const QPoint n = q + QPoint(dx, dy);
                if (black(n) && !seen[size_t(n.y()) * w + n.x()]) {
                    seen[size_t(n.y()) * w + n.x()] = 1;
                    stack.push_back(n);
                }
            }
    }
    return false;
}

// The width of the black run through p along its row.
int rowRun(const QImage& img, QPoint p) {
    auto black = [&](int x) { return x >= 0 && x < img.width() && (img.pixel(x, p.y()) & 0xffffff) == 0; };
    if (!black(p.x()))
        return 0;
    int left = p.x(), right = p.x();
    while (black(left - 1))
        --left;
    while (black(right + 1))
        ++right;
    return right - left + 1;
}

// Solid spots that are meant and that their picture makes plain, in picture pixels: mostly eyes,
// which a face around them makes eyes.
struct AllowedSpot {
    int page;
    QRect area;
    const char* what;
};
const AllowedSpot kAllowedSpots[] = {
    {3, QRect(405, 352, 30, 30), "the clasp's centre, inside its ring"},
    {5, QRect(351, 178, 30, 30), "the knob on the tip of a feeler"},
    {5, QRect(419, 178, 30, 30), "the knob on the tip of a feeler"},
    {6, QRect(216, 246, 30, 30), "the fish's eye, inside its ring"},
    {9, QRect(326, 233, 30, 30), "an eye in the sun's face"},
    {9, QRect(458, 233, 30, 30), "an eye in the sun's face"},
    {10, QRect(350, 109, 30, 30), "an eye in the snow man's face"},
    {10, QRect(400, 109, 30, 30), "an eye in the snow man's face"},
    {12, QRect(359, 273, 30, 30), "an eye in the flower's face"},
    {12, QRect(409, 273, 30, 30), "an eye in the flower's face"},
    {19, QRect(84, 303, 30, 30), "the turtle's eye, in its face"},
    {22, QRect(535, 71, 30, 30), "the duck's eye, inside its ring"},
    {24, QRect(356, 57, 30, 30), "an eye in the ginger bread man's face"},
    {24, QRect(432, 57, 30, 30), "an eye in the ginger bread man's face"},
    {36, QRect(296, 170, 30, 30), "an eye of the ghost"},
    {36, QRect(397, 170, 30, 30), "an eye of the ghost"},
    {40, QRect(259, 310, 30, 30), "an eye in the boy's face"},
    {40, QRect(369, 310, 30, 30), "an eye in the boy's face"},
    {48, QRect(302, 165, 30, 30), "an eye in the cat's face"},
    {48, QRect(385, 165, 30, 30), "an eye in the cat's face"},
    {71, QRect(678, 144, 30, 30), "the dinosaur's eye, in its head"},
    {77, QRect(340, 360, 30, 30), "an eye of the squid, inside its ring"},
    {77, QRect(221, 398, 30, 30), "an eye of the squid, inside its ring"},
    {80, QRect(326, 145, 30, 30), "an eye in the jack's face"},
    {84, QRect(109, 106, 30, 30), "the dog's eye, inside its ring"},
    {80, QRect(366, 145, 30, 30), "an eye in the jack's face"},
    {89, QRect(269, 207, 30, 30), "an eye in the rabbit's face"},
    {89, QRect(313, 207, 30, 30), "an eye in the rabbit's face"},
    {89, QRect(291, 229, 30, 20), "the rabbit's nose, between its eyes and above its mouth"},
    {97, QRect(652, 303, 30, 30), "the mouse's eye, in its head"},
    {98, QRect(292, 71, 30, 30), "the bird's eye, inside its ring"},
};

} // namespace

class TestPictures : public QObject {
    Q_OBJECT

    std::unique_ptr<PictureVolume> m_outlines, m_colouring;

    PictureVolume* volumeFor(const QString& member) {
        return member.endsWith(QLatin1String("c.bmp")) ? m_colouring.get() : m_outlines.get();
    }

    QImage pictureOf(int page, bool colouring) {
        PictureVolume* volume = colouring ? m_colouring.get() : m_outlines.get();
        auto bytes = volume->readMember(QStringLiteral("p%1%2.bmp").arg(page).arg(colouring ? 'c' : 'd'));
        auto pic = bytes ? platform::decodeBmp(*bytes) : std::nullopt;
        return pic ? pic->convertToFormat(QImage::Format_RGB32) : QImage();
    }

private slots:
    void initTestCase() {
        m_outlines = PictureVolume::open(builtResource("dResources"));
        m_colouring = PictureVolume::open(builtResource("cResources"));
        QVERIFY(m_outlines);
        QVERIFY(m_colouring);
    }

    void membersMatchTheArt() {
        // Every page of the book has its art, and so both its pictures.
        const std::set<int> art = pagesWithArt();
        std::set<int> book;
        for (int n = 1; n <= 100; ++n)
            book.insert(n);
        QCOMPARE(art, book);
        const QRegularExpression re(QStringLiteral("^p([1-9]\\d{0,2})([dc])\\.bmp$"));
        for (const auto& [volume, kind] : {std::pair{m_outlines.get(), QStringLiteral("d")},
                                           std::pair{m_colouring.get(), QStringLiteral("c")}}) {
            std::set<int> pages;
            for (const QString& name : volume->memberNames()) {
                auto m = re.match(name);
                QVERIFY2(m.hasMatch() && m.captured(2) == kind, qPrintable(name));
                const int n = m.captured(1).toInt();
                QVERIFY2(n >= 1 && n <= 100, qPrintable(name));
                QVERIFY2(pages.insert(n).second, qPrintable(name));
            }
            // Both pictures of every page, and nothing else.
            QCOMPARE(pages, art);
        }
    }

    // What a page shows of its two pictures is, pixel for pixel, what it showed
    // when they were 24-bit members: the art drawn again as the build draws it
    // and read back in that form, against both pictures as the program reads
    // them from the volumes. The picture comes as 32-bit RGB, so that the page's
    // draw is a plain copy and its fill meets the same black and white.
    void pagesDrawAsTheirArt_data() {
        QTest::addColumn<int>("page");
        for (int n = 1; n <= 100; ++n)
            QTest::newRow(qPrintable(QStringLiteral("page %1").arg(n))) << n;
    }
    void pagesDrawAsTheirArt() {
        QFETCH(int, page);
        QFile artFile(QStringLiteral(VELK_SOURCE_DIR "/art/pages/p%1.art").arg(page, 3, 10, QLatin1Char('0')));
        QVERIFY(artFile.open(QIODevice::ReadOnly));
        QString error;
        const QImage outline = tools::renderArt(QString::fromUtf8(artFile.readAll()), &error);
        QVERIFY2(!outline.isNull(), qPrintable(error));
        const auto puzzle = puzzleOf(page);
        QVERIFY(puzzle);
        const QImage colouring = tools::addFigure(outline, *puzzle);

        state::SharedState shared;
        shared.volumeFolder = QFileInfo(builtResource("dResources")).path();
        const QString key = QStringLiteral("Picture%1").arg(page);
        for (const bool colouringPage : {false, true}) {
            const char* which = colouringPage ? "colouring picture" : "outline picture";
            const std::optional<QImage> before = asA24BitMember(colouringPage ? colouring : outline);
            QVERIFY(before);
            const state::PagePicture read = colouringPage ? shared.colouringPicture(key) : shared.outlinePicture(key);
            QVERIFY2(read.fatalError.isEmpty(), qPrintable(read.fatalError));
            QVERIFY2(read.image, which);
            QCOMPARE(read.image->format(), QImage::Format_RGB32);
            QString diff = firstDifference(*read.image, *before);
            QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(which), diff)));
            diff = firstDifference(drawnOnAPage(*read.image), drawnOnAPage(*before));
            QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("%1 drawn %2").arg(QLatin1String(which), diff)));
        }
    }

    void picture_data() {
        QTest::addColumn<QString>("member");
        QTest::addColumn<int>("page");
        const QRegularExpression re(QStringLiteral("^p(\\d+)[dc]\\.bmp$"));
        for (PictureVolume* v : {m_outlines.get(), m_colouring.get()})
            for (const QString& name : v->memberNames())
                QTest::newRow(qPrintable(name)) << name << re.match(name).captured(1).toInt();
    }
    void picture() {
        QFETCH(QString, member);
        QFETCH(int, page);
        auto bytes = volumeFor(member)->readMember(member);
        QVERIFY(bytes);
        auto pic = platform::decodeBmp(*bytes);
        QVERIFY(pic);
        QCOMPARE(pic->size(), QSize(page::kCanvasWidth, page::kCanvasHeight));
        // Black and white take one bit a pixel: a deeper member only makes every page slower to read.
        QCOMPARE(pic->depth(), 1);
        const QImage img = pic->convertToFormat(QImage::Format_RGB32);

        int black = 0;
        for (int y = 0; y < img.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                const QRgb c = row[x] & 0xffffff;
                if (c != 0 && c != 0xffffff)
                    QFAIL(qPrintable(QStringLiteral("grey pixel %1 at (%2, %3)").arg(c, 6, 16).arg(x).arg(y)));
                black += c == 0;
            }
        }
        QVERIFY(black > 0);

        auto puzzle = puzzleOf(page);
        QVERIFY(puzzle);
        if (!member.endsWith(QLatin1String("c.bmp"))) {
            // The art alone must leave every label and caption the child reads on white, but for the
            // pixels of a label's own dot, which the dot covers anyway: a stroke may run straight into it.
            for (const auto& [name, box, dot] : shownTexts(*puzzle)) {
                const QRect onPicture = box.translated(-puzzle->canvas).intersected(img.rect());
                for (int y = onPicture.top(); y <= onPicture.bottom(); ++y)
                    for (int x = onPicture.left(); x <= onPicture.right(); ++x)
                        if ((img.pixel(x, y) & 0xffffff) == 0 &&
                            (dot < 0 || !underDot(puzzle->dots[dot], puzzle->canvas, QPoint(x, y))))
                            QFAIL(qPrintable(QStringLiteral("art under %1 at (%2, %3)").arg(name).arg(x).arg(y)));
            }
            return;
        }
        const QRect canvas(puzzle->canvas, QSize(page::kCanvasWidth, page::kCanvasHeight));
        int onCanvas = 0;
        for (int i = 0; i < puzzle->usedDots; ++i) {
            const QPoint c = puzzle->dots[i].centre();
            if (!canvas.contains(c))
                continue;
            ++onCanvas;
            const QPoint p = c - puzzle->canvas;
            QVERIFY2((img.pixel(p) & 0xffffff) == 0,
                     qPrintable(QStringLiteral("dot %1 at (%2, %3) is on white").arg(i).arg(p.x()).arg(p.y())));
        }
        QVERIFY(onCanvas > 0);

        const std::vector<int> regions = whiteRegions(img);
        const auto big = std::count_if(regions.begin(), regions.end(), [](int s) { return s >= 400; });
        QVERIFY2(big >= 5, qPrintable(QStringLiteral("%1 regions of 400 pixels or more").arg(big)));
    }

    // Dots are solid black discs, so in the outline picture no other solid spot of about their size
    // may stand where the child looks for dots.
    void noSpotPassesForADot_data() {
        QTest::addColumn<QString>("member");
        QTest::addColumn<int>("page");
        const QRegularExpression re(QStringLiteral("^p(\\d+)d\\.bmp$"));
        for (const QString& name : m_outlines->memberNames())
            QTest::newRow(qPrintable(name)) << name << re.match(name).captured(1).toInt();
    }
    void noSpotPassesForADot() {
        QFETCH(QString, member);
        QFETCH(int, page);
        auto bytes = m_outlines->readMember(member);
        QVERIFY(bytes);
        auto pic = platform::decodeBmp(*bytes);
        QVERIFY(pic);
        auto puzzle = puzzleOf(page);
        QVERIFY(puzzle);
        const std::vector<QRect> spots = dotLikeSpots(pic->convertToFormat(QImage::Format_RGB32), *puzzle);
        QStringList found;
        for (const QRect& spot : spots) {
            const bool allowed = std::any_of(std::begin(kAllowedSpots), std::end(kAllowedSpots), [&](const AllowedSpot& a) {
                return a.page == page && a.area.contains(spot.center());
            });
            if (!allowed)
                found << QStringLiteral("(%1, %2) %3x%4").arg(spot.center().x()).arg(spot.center().y())
                             .arg(spot.width()).arg(spot.height());
        }
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("solid spots like a dot at ") + found.join(QStringLiteral(", "))));
        // An allowed place whose spot has gone (redrawn as an outline, or moved) leaves the list.
        for (const AllowedSpot& a : kAllowedSpots)
            if (a.page == page)
                QVERIFY2(std::any_of(spots.begin(), spots.end(), [&](const QRect& spot) { return a.area.contains(spot.center()); }),
                         qPrintable(QStringLiteral("no solid spot any more where %1 was allowed").arg(QLatin1String(a.what))));
    }

    // Places where a picture once went wrong in a way a child meets; picture pixels throughout.

    // A small part the child colours on its own: a click inside it fills that part, not what lies
    // around it. One pixel of gap in its outline lets the fill leak.
    void aSmallPartStaysClosed_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QPoint>("inside");
        QTest::addColumn<int>("most");
        QTest::newRow("p10 the scarf's knot") << 10 << QPoint(450, 265) << 2000;
        QTest::newRow("p76 the glass's thick bottom") << 76 << QPoint(130, 484) << 4000;
        QTest::newRow("p11 the stalk's cut end") << 11 << QPoint(300, 545) << 2000;
    }
    void aSmallPartStaysClosed() {
        QFETCH(int, page);
        QFETCH(QPoint, inside);
        QFETCH(int, most);
        const QImage img = pictureOf(page, true);
        QVERIFY(!img.isNull());
        const int filled = fillSize(img, inside);
        QVERIFY2(filled > 0, "the point is not on white");
        QVERIFY2(filled <= most, qPrintable(QStringLiteral("a click there fills %1 pixels").arg(filled)));
    }

    // No white speck shut in by strokes where the child colours: too small to colour, but big
    // enough for a click to hit and fill, so that the click seems to do nothing. A pixel or two
    // left where two strokes meet at a sharp angle is no target.
    void noSpeckToClick_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QRect>("area");
        QTest::newRow("p15 the grains of salt all over the pretzel") << 15 << QRect(0, 0, 800, 600);
    }
    void noSpeckToClick() {
        QFETCH(int, page);
        QFETCH(QRect, area);
        const QImage img = pictureOf(page, true);
        QVERIFY(!img.isNull());
        QStringList specks;
        std::vector<char> seen(size_t(img.width()) * img.height(), 0);
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                if (seen[size_t(y) * img.width() + x] || (img.pixel(x, y) & 0xffffff) != 0xffffff)
                    continue;
                const std::vector<QPoint> region = whiteRegionAt(img, QPoint(x, y));
                QRect bounds;
                for (const QPoint& p : region) {
                    seen[size_t(p.y()) * img.width() + p.x()] = 1;
                    bounds |= QRect(p, QSize(1, 1));
                }
                if (region.size() >= 3 && region.size() < 100 && area.contains(bounds))
                    specks << QStringLiteral("%1 pixels at (%2, %3)").arg(region.size()).arg(bounds.x()).arg(bounds.y());
            }
        QVERIFY2(specks.isEmpty(), qPrintable(QStringLiteral("white specks: ") + specks.join(QStringLiteral(", "))));
    }

    // Art that is not meant to meet a dot stands clear of it in the outline picture, so that the
    // dot reads as a dot and not as part of a nose or a mouth.
    void artStandsClearOfADot_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("dot");
        QTest::addColumn<double>("gap");
        QTest::newRow("p84 the nose and dot 20") << 84 << 19 << 4.0;
        QTest::newRow("p84 the nose and dot 21") << 84 << 20 << 4.0;
        QTest::newRow("p84 the smile and dot 22") << 84 << 21 << 4.0;
        QTest::newRow("p84 the smile and dot 24") << 84 << 23 << 4.0;
    }
    void artStandsClearOfADot() {
        QFETCH(int, page);
        QFETCH(int, dot);
        QFETCH(double, gap);
        const QImage img = pictureOf(page, false);
        QVERIFY(!img.isNull());
        auto puzzle = puzzleOf(page);
        QVERIFY(puzzle);
        const page::DotData& d = puzzle->dots[dot];
        const QPointF centre(d.x + d.w / 2.0 - puzzle->canvas.x(), d.y + d.h / 2.0 - puzzle->canvas.y());
        const double reach = d.w / 2.0 + gap;
        for (int y = int(centre.y() - reach) - 1; y <= int(centre.y() + reach) + 1; ++y)
            for (int x = int(centre.x() - reach) - 1; x <= int(centre.x() + reach) + 1; ++x)
                if (img.rect().contains(x, y) && (img.pixel(x, y) & 0xffffff) == 0 &&
                    QLineF(centre, QPointF(x + 0.5, y + 0.5)).length() <= reach)
                    QFAIL(qPrintable(QStringLiteral("ink at (%1, %2)").arg(x).arg(y)));
    }

    // Places that stay white in the outline picture: where a stroke once ran over a dot, doubled a
    // line or ended in a point.
    void aPlaceStaysWhite_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QRect>("place");
        QTest::newRow("p32 between the left midrib, dot 17 and the stem's closing line") << 32 << QRect(284, 147, 33, 4);
        QTest::newRow("p32 between the right midrib and the stem's closing line") << 32 << QRect(382, 147, 33, 4);
        QTest::newRow("p60 the top end of the cap's rim is round") << 60 << QRect(285, 46, 6, 9);
        QTest::newRow("p60 the bottom end of the cap's rim is round") << 60 << QRect(113, 241, 9, 6);
    }
    void aPlaceStaysWhite() {
        QFETCH(int, page);
        QFETCH(QRect, place);
        const QImage img = pictureOf(page, false);
        QVERIFY(!img.isNull());
        for (int y = place.top(); y <= place.bottom(); ++y)
            for (int x = place.left(); x <= place.right(); ++x)
                if ((img.pixel(x, y) & 0xffffff) == 0)
                    QFAIL(qPrintable(QStringLiteral("ink at (%1, %2)").arg(x).arg(y)));
    }

    // A stroke that grows out of another (a leaf's midrib out of its stem) is joined to it in the
    // outline picture rather than floating beside it.
    void aStrokeGrowsOutOfAnother_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QPoint>("stroke");
        QTest::addColumn<QPoint>("root");
        QTest::newRow("p32 the upper left midrib and its stem") << 32 << QPoint(137, 65) << QPoint(286, 68);
        QTest::newRow("p32 the upper right midrib and its stem") << 32 << QPoint(561, 65) << QPoint(412, 68);
    }
    void aStrokeGrowsOutOfAnother() {
        QFETCH(int, page);
        QFETCH(QPoint, stroke);
        QFETCH(QPoint, root);
        const QImage img = pictureOf(page, false);
        QVERIFY(!img.isNull());
        QVERIFY2((img.pixel(stroke) & 0xffffff) == 0, "no ink on the stroke's place");
        QVERIFY2((img.pixel(root) & 0xffffff) == 0, "no ink on the root's place");
        QVERIFY2(oneStroke(img, stroke, root), "the stroke does not reach its root");
    }

    // Where the art carries on a line of the figure, it is as wide as the figure's line, so that the
    // two read as one line. Both places lie on strokes at about the same slant.
    void artCarriesOnAFigureLine_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QPoint>("figure");
        QTest::addColumn<QPoint>("art");
        QTest::newRow("p26 the body line from Q to R, on from R to A") << 26 << QPoint(558, 125) << QPoint(591, 169);
    }
    void artCarriesOnAFigureLine() {
        QFETCH(int, page);
        QFETCH(QPoint, figure);
        QFETCH(QPoint, art);
        const QImage img = pictureOf(page, true);
        QVERIFY(!img.isNull());
        const int figureWidth = rowRun(img, figure), artWidth = rowRun(img, art);
        QVERIFY(figureWidth > 0);
        QVERIFY2(std::abs(artWidth - figureWidth) <= 1,
                 qPrintable(QStringLiteral("the figure's line is %1 pixels across, the art's %2").arg(figureWidth).arg(artWidth)));
    }
};

QTEST_MAIN(TestPictures)
#include "test_pictures.moc"

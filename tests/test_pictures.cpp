// Every picture the build put into the two picture volumes, read back the way
// the program reads it: right size, pure black and white, and for colouring
// pictures the figure through every dot and enough regions to colour.
#include "page/pagepuzzle.h"
#include "platform/picturevolume.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <set>
#include <vector>

using platform::PictureVolume;

namespace {

const QString kResources = QStringLiteral(VELK_TEST_BUNDLE "/Contents/Resources/");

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

// The boxes (window coordinates) of every label and caption shown on the page.
std::vector<std::pair<QString, QRect>> shownTextBoxes(const page::PagePuzzle& puzzle) {
    std::vector<std::pair<QString, QRect>> boxes;
    for (int a = 0; a < page::kArrayCount; ++a)
        for (int i = 0; i < puzzle.arrays[a].items.size(); ++i) {
            const page::LabelData& l = puzzle.arrays[a].items[i];
            if (l.shown)
                boxes.emplace_back(QStringLiteral("%1(%2) \"%3\"").arg(page::arrayName(a)).arg(i).arg(l.text),
                                   QRect(l.x, l.y, l.w, l.h));
        }
    for (const page::ExtraLabel& e : puzzle.extras)
        boxes.emplace_back(e.name, QRect(e.x, e.y, e.w, e.h));
    return boxes;
}

} // namespace

class TestPictures : public QObject {
    Q_OBJECT

    std::unique_ptr<PictureVolume> m_outlines, m_colouring;

    PictureVolume* volumeFor(const QString& member) {
        return member.endsWith(QLatin1String("c.bmp")) ? m_colouring.get() : m_outlines.get();
    }

private slots:
    void initTestCase() {
        m_outlines = PictureVolume::open(kResources + "dResources");
        m_colouring = PictureVolume::open(kResources + "cResources");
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
        auto pic = platform::stringToPicture(*bytes, member, QStringLiteral("image/bmp"));
        QVERIFY(pic);
        QCOMPARE(pic->size(), QSize(page::kCanvasWidth, page::kCanvasHeight));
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
            // The art alone must leave every label and caption the child reads on white.
            for (const auto& [name, box] : shownTextBoxes(*puzzle)) {
                const QRect onPicture = box.translated(-puzzle->canvas).intersected(img.rect());
                for (int y = onPicture.top(); y <= onPicture.bottom(); ++y)
                    for (int x = onPicture.left(); x <= onPicture.right(); ++x)
                        if ((img.pixel(x, y) & 0xffffff) == 0)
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
};

QTEST_MAIN(TestPictures)
#include "test_pictures.moc"

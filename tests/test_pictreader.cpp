// The PICT reader: our own title picture, pictures written by an independent
// encoder (ImageMagick, when installed), the raster forms that encoder does not
// write (made here byte by byte), and damaged or truncated files, which must
// give no picture without crashing or hanging.
#include "platform/pictreader.h"
#include "testsupport.h"

#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using testsupport::readFile;

namespace {

const QString kTitlePath = testsupport::builtResource("TarrowbyTitle.pict");

QString convertTool() { return QStandardPaths::findExecutable(QStringLiteral("convert")); }

bool runConvert(const QStringList& args) {
    QProcess p;
    p.start(convertTool(), args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The largest difference of any colour component between two pictures of the
// same size; -1 when the sizes differ.
int maxDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return -1;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

// What a picture with transparency looks like on the white a PICT starts from.
QImage overWhite(const QImage& img) {
    QImage out(img.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, img);
    return out;
}

// A PICT put together field by field, for the forms and faults the encoders
// at hand do not produce.
struct Pict {
    QByteArray b;

    void u8(int v) { b.append(char(v & 0xFF)); }
    void u16(int v) {
        u8(v >> 8);
        u8(v);
    }
    void u32(quint32 v) {
        u16(int(v >> 16));
        u16(int(v & 0xFFFF));
    }
    void rect(int top, int left, int bottom, int right) {
        u16(top);
        u16(left);
        u16(bottom);
        u16(right);
    }
    void bytes(std::initializer_list<int> list) {
        for (int v : list)
            u8(v);
    }
    void align() {
        if (b.size() & 1)
            u8(0);
    }
    void op(int opcode) {
        align();
        u16(opcode);
    }
    void end() { op(0x00FF); }

    // File header (unless left out), frame, version 2 and its header opcode.
    static Pict begin(int top, int left, int bottom, int right, bool fileHeader = true) {
        Pict p;
        if (fileHeader)
            p.b = QByteArray(512, '\0');
        p.u16(0);
        p.rect(top, left, bottom, right);
        p.u16(0x0011);
        p.u16(0x02FF);
        p.u16(0x0C00);
        p.u16(0xFFFE);
        p.u16(0);
        p.u32(0x00480000);
        p.u32(0x00480000);
        p.rect(top, left, bottom, right);
        p.u32(0);
        return p;
    }

    void pixMap(int rowBytes, int top, int left, int bottom, int right, int packType, int pixelSize, int cmpCount) {
        u16(0x8000 | rowBytes);
        rect(top, left, bottom, right);
        u16(0);
        u16(packType);
        u32(0);
        u32(0x00480000);
        u32(0x00480000);
        u16(pixelSize >= 16 ? 16 : 0);
        u16(pixelSize);
        u16(cmpCount);
        u16(pixelSize >= 16 ? (pixelSize == 16 ? 5 : 8) : pixelSize);
        u32(0);
        u32(0);
        u32(0);
    }
};

// A small 8-bit picture of our own: a 4 x 2 PackBitsRect whose rows are
// short enough to be stored unpacked; used as the base of the damage cases.
Pict smallIndexed(bool finish = true) {
    Pict p = Pict::begin(0, 0, 2, 4);
    p.op(0x0098);
    p.pixMap(4, 0, 0, 2, 4, 0, 8, 1);
    p.u32(0);
    p.u16(0);
    p.u16(1); // two colours
    p.u16(0);
    p.bytes({0xFF, 0xFF, 0, 0, 0, 0}); // red
    p.u16(1);
    p.bytes({0, 0, 0, 0, 0xFF, 0xFF}); // blue
    p.rect(0, 0, 2, 4);
    p.rect(0, 0, 2, 4);
    p.u16(0);
    p.bytes({0, 1, 0, 1, 1, 1, 0, 0});
    if (finish)
        p.end();
    return p;
}

} // namespace

class TestPictReader : public QObject {
    Q_OBJECT

private slots:
    void readsOurTitlePicture() {
        const QByteArray bytes = readFile(kTitlePath);
        QVERIFY2(!bytes.isEmpty(), "the build makes TarrowbyTitle.pict");
        std::optional<QImage> img = platform::readPict(bytes);
        QVERIFY(img);
        QCOMPARE(img->size(), QSize(374, 58));
        QCOMPARE(img->pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu); // white margin
        QSet<QRgb> colours;
        for (int x = 0; x < 374; ++x)
            colours.insert(img->pixel(x, 25));
        QVERIFY(colours.size() > 5); // the coloured letters, not a blank

        if (convertTool().isEmpty())
            QSKIP("ImageMagick's convert is not installed: no independent decoding of our file");
        QTemporaryDir dir;
        const QString png = dir.filePath("title.png");
        QVERIFY(runConvert({kTitlePath, png}));
        QImage reference(png);
        QCOMPARE(maxDifference(*img, reference.convertToFormat(QImage::Format_RGB32)), 0);
    }

    void readsImageMagickPictures_data() {
        QTest::addColumn<QImage>("source");
        QTest::addColumn<bool>("alpha");
        auto noise = [](int w, int h, quint32 seed) {
            QImage img(w, h, QImage::Format_RGB32);
            QRandomGenerator rng(seed);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    img.setPixel(x, y, qRgb(int(rng.bounded(256)), (x * 7) & 255, y * 9 & 255));
            return img;
        };
        // Many colours: DirectBitsRect, 32 bits, rows packed plane by plane;
        // 40 wide has one-byte row counts, 300 wide two-byte counts.
        QTest::newRow("direct, narrow") << noise(40, 10, 1) << false;
        QTest::newRow("direct, wide") << noise(300, 7, 2) << false;
        QImage flat(64, 16, QImage::Format_RGB32);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 64; ++x)
                flat.setPixel(x, y, x < 30 ? qRgb(200, 30, 30) : (y < 8 ? qRgb(10, 200, 90) : qRgb(x * 3, 0, 255)));
        // 64 wide: rowBytes is over 250 but the three planes are not, and this
        // encoder counts row bytes by the planes.
        QTest::newRow("direct, long runs, 64 wide") << flat << false;
        // Few colours: PackBitsRect through a colour table.
        QImage few(20, 4, QImage::Format_RGB32);
        few.fill(qRgb(255, 0, 0));
        few.setPixel(3, 1, qRgb(0, 0, 255));
        few.setPixel(19, 3, qRgb(255, 255, 255));
        QTest::newRow("indexed") << few << false;
        QImage grey(70, 3, QImage::Format_RGB32);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 70; ++x)
                grey.setPixel(x, y, qRgb(x * 3, x * 3, x * 3));
        QTest::newRow("indexed, grey levels") << grey << false;
        // Rows of fewer than 8 bytes, which this encoder packs all the same.
        QImage tiny(2, 2, QImage::Format_RGB32);
        tiny.fill(qRgb(0, 128, 0));
        tiny.setPixel(1, 1, qRgb(255, 255, 255));
        QTest::newRow("tiny rows") << tiny << false;
        // A fourth plane of alpha.
        QImage half(100, 3, QImage::Format_ARGB32);
        for (int x = 0; x < 100; ++x)
            for (int y = 0; y < 3; ++y)
                half.setPixel(x, y, qRgba(x * 2, 40, 255 - x * 2, 128));
        QTest::newRow("with alpha") << half << true;
    }

    void readsImageMagickPictures() {
        QFETCH(QImage, source);
        QFETCH(bool, alpha);
        if (convertTool().isEmpty())
            QSKIP("ImageMagick's convert is not installed");
        QTemporaryDir dir;
        const QString png = dir.filePath("in.png"), pict = dir.filePath("out.pict");
        QVERIFY(source.save(png, "PNG"));
        QVERIFY(runConvert({png, QStringLiteral("PICT:") + pict}));
        std::optional<QImage> img = platform::readPict(readFile(pict));
        QVERIFY(img);
        QCOMPARE(img->size(), source.size());
        QVERIFY(maxDifference(*img, alpha ? overWhite(source) : source) <= (alpha ? 2 : 0));
    }

    // Forms a QuickDraw picture may hold that the encoder above never writes.
    void readsOtherRasterForms_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QImage>("expected");

        {   // 16-bit pixels, packed as words: a literal of two words, then a run of four.
            Pict p = Pict::begin(0, 0, 1, 6);
            p.op(0x009A);
            p.u32(0xFF);
            p.pixMap(12, 0, 0, 1, 6, 3, 16, 3);
            p.rect(0, 0, 1, 6);
            p.rect(0, 0, 1, 6);
            p.u16(0);
            p.u8(9);
            p.bytes({1, 0x7C, 0x00, 0x03, 0xE0, 0xFD, 0x00, 0x1F, 0x80});
            p.end();
            QImage e(6, 1, QImage::Format_RGB32);
            e.setPixel(0, 0, qRgb(255, 0, 0));
            e.setPixel(1, 0, qRgb(0, 255, 0));
            for (int x = 2; x < 6; ++x)
                e.setPixel(x, 0, qRgb(0, 0, 255));
            QTest::newRow("16-bit, packed words") << p.b << e;
        }
        {   // 32-bit pixels stored unpacked (pack type 1), x R G B each.
            Pict p = Pict::begin(0, 0, 2, 3);
            p.op(0x009A);
            p.u32(0xFF);
            p.pixMap(12, 0, 0, 2, 3, 1, 32, 3);
            p.rect(0, 0, 2, 3);
            p.rect(0, 0, 2, 3);
            p.u16(0);
            for (int i = 0; i < 6; ++i)
                p.bytes({0, 10 * i, 20 * i, 30 * i});
            p.end();
            QImage e(3, 2, QImage::Format_RGB32);
            for (int i = 0; i < 6; ++i)
                e.setPixel(i % 3, i / 3, qRgb(10 * i, 20 * i, 30 * i));
            QTest::newRow("32-bit, unpacked") << p.b << e;
        }
        {   // A plain one-bit bit map (BitsRect): set bits black on white. Rows
            // padded to 4 bytes, the padding set, have it skipped, not read as
            // the next row.
            const auto bitMap = [](int rowBytes, std::initializer_list<int> rows) {
                Pict p = Pict::begin(0, 0, 2, 10);
                p.op(0x0090);
                p.u16(rowBytes);
                p.rect(0, 0, 2, 10);
                p.rect(0, 0, 2, 10);
                p.rect(0, 0, 2, 10);
                p.u16(0);
                p.bytes(rows);
                p.end();
                return p.b;
            };
            QImage e(10, 2, QImage::Format_RGB32);
            e.fill(Qt::white);
            for (QPoint pt : {QPoint(0, 0), QPoint(2, 0), QPoint(9, 0), QPoint(7, 1), QPoint(8, 1), QPoint(9, 1)})
                e.setPixel(pt, qRgb(0, 0, 0));
            QTest::newRow("1-bit bit map") << bitMap(2, {0xA0, 0x40, 0x01, 0xC0}) << e;
            QTest::newRow("1-bit bit map, padded rows")
                << bitMap(4, {0xA0, 0x40, 0xFF, 0xFF, 0x01, 0xC0, 0xFF, 0xFF}) << e;
        }
        {   // Other opcodes first, then a PackBitsRgn with a device colour table,
            // drawn at an offset inside a larger frame that is not at the origin;
            // and no file header.
            Pict p = Pict::begin(100, 200, 104, 212, false);
            p.op(0x001E);                 // default highlight
            p.op(0x00A0);                 // short comment
            p.u16(100);
            p.op(0x00A1);                 // long comment
            p.u16(150);
            p.u16(3);
            p.bytes({1, 2, 3});
            p.op(0x0028);                 // long text at a point
            p.u16(10);
            p.u16(20);
            p.u8(2);
            p.bytes({'h', 'i'});
            p.op(0x0012);                 // background pixel pattern, dithered
            p.u16(2);
            p.bytes({0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6});
            p.op(0x8200);                 // a QuickTime picture, skipped by its length
            p.u32(5);
            p.bytes({9, 9, 9, 9, 9});
            p.op(0x0099);
            p.pixMap(8, 0, 0, 2, 8, 0, 8, 1);
            p.u32(0);
            p.u16(0x8000);                // device table: entries by position
            p.u16(1);
            p.u16(77);
            p.bytes({0, 0, 0xFF, 0xFF, 0, 0}); // green
            p.u16(78);
            p.bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0}); // yellow
            p.rect(0, 0, 2, 8);
            p.rect(101, 202, 103, 210);
            p.u16(0x40);
            p.u16(10);                    // the mask region: its bounds only
            p.rect(101, 202, 103, 210);
            for (int y = 0; y < 2; ++y) {
                p.u8(4);                        // row byte count
                p.bytes({0xFA, y, 0x00, 1 - y}); // seven of one colour, then one of the other
            }
            p.end();
            QImage e(12, 4, QImage::Format_RGB32);
            e.fill(Qt::white);
            const QRgb green = qRgb(0, 255, 0), yellow = qRgb(255, 255, 0);
            for (int y = 0; y < 2; ++y) {
                for (int x = 0; x < 7; ++x)
                    e.setPixel(2 + x, 1 + y, y ? yellow : green);
                e.setPixel(9, 1 + y, y ? green : yellow);
            }
            QTest::newRow("region, offset, other opcodes, no header") << p.b << e;
        }
    }

    void readsOtherRasterForms() {
        QFETCH(QByteArray, bytes);
        QFETCH(QImage, expected);
        std::optional<QImage> img = platform::readPict(bytes);
        QVERIFY(img);
        QCOMPARE(img->size(), expected.size());
        QCOMPARE(maxDifference(*img, expected), 0);
    }

    void damagedFilesGiveNone_data() {
        QTest::addColumn<QByteArray>("bytes");
        QVERIFY(platform::readPict(smallIndexed().b)); // the base of the cases below is sound

        QTest::newRow("empty") << QByteArray();
        QTest::newRow("only the file header") << QByteArray(512, '\0');
        QTest::newRow("a PNG") << QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
        QByteArray noise(4096, '\0');
        QRandomGenerator rng(7);
        for (char& c : noise)
            c = char(rng.bounded(256));
        QTest::newRow("noise") << noise;

        auto patched = [](qsizetype at, std::initializer_list<int> values) {
            QByteArray b = smallIndexed().b;
            for (int v : values)
                b[at++] = char(v);
            return b;
        };
        const qsizetype frame = 514, version = 522, raster = 552;
        QTest::newRow("version 1") << patched(version, {0x11, 0x01});
        QTest::newRow("empty frame") << patched(frame, {0, 0, 0, 0, 0, 0, 0, 0});
        QTest::newRow("upside-down frame") << patched(frame, {0, 5, 0, 0, 0, 0, 0, 4});
        QTest::newRow("frame too big to hold") << patched(frame, {0, 0, 0, 0, 0x7F, 0xFF, 0x7F, 0xFF});
        QTest::newRow("rows too short for the width") << patched(raster + 2, {0x80, 0x02});
        QTest::newRow("24-bit pixels") << patched(raster + 2 + 2 + 8 + 2 + 2 + 12 + 2, {0, 24});
        QTest::newRow("colour table too long") << patched(raster + 2 + 46 + 6, {0x7F, 0xFF});
        QTest::newRow("no end of picture") << smallIndexed(false).b;

        {   // A packed row whose run runs past the end of the row.
            Pict p = Pict::begin(0, 0, 1, 8);
            p.op(0x0098);
            p.pixMap(8, 0, 0, 1, 8, 0, 8, 1);
            p.u32(0);
            p.u16(0);
            p.u16(0);
            p.bytes({0, 0, 0, 0, 0, 0, 0, 0});
            p.rect(0, 0, 1, 8);
            p.rect(0, 0, 1, 8);
            p.u16(0);
            p.u8(2);
            p.bytes({0xF0, 0x00}); // 17 bytes into a row of 8
            p.end();
            QTest::newRow("run past the row") << p.b;
        }
        {   // A row count that claims more than the file holds.
            Pict p = Pict::begin(0, 0, 1, 8);
            p.op(0x0098);
            p.pixMap(8, 0, 0, 1, 8, 0, 8, 1);
            p.u32(0);
            p.u16(0);
            p.u16(0);
            p.bytes({0, 0, 0, 0, 0, 0, 0, 0});
            p.rect(0, 0, 1, 8);
            p.rect(0, 0, 1, 8);
            p.u16(0);
            p.u8(200);
            p.bytes({0x07, 1, 2, 3});
            p.end();
            QTest::newRow("row count past the end") << p.b;
        }
        {   // A huge raster promised by a few bytes.
            Pict p = Pict::begin(0, 0, 4000, 4000);
            p.op(0x009A);
            p.u32(0xFF);
            p.pixMap(16000, 0, 0, 4000, 4000, 4, 32, 3);
            p.rect(0, 0, 4000, 4000);
            p.rect(0, 0, 4000, 4000);
            p.u16(0);
            p.bytes({0, 1, 0xFF, 0});
            p.end();
            QTest::newRow("huge raster, no data") << p.b;
        }
        {
            Pict p = Pict::begin(0, 0, 2, 4);
            p.op(0x0001);
            p.u16(4); // a region shorter than its own header
            p.end();
            QTest::newRow("clip region too short") << p.b;
        }
        {
            Pict p = Pict::begin(0, 0, 2, 4);
            p.op(0x00A1);
            p.u16(0);
            p.u16(0xFFFF); // comment longer than the file
            p.end();
            QTest::newRow("comment past the end") << p.b;
        }
        {   // A well-formed picture with nothing to show.
            Pict p = Pict::begin(0, 0, 2, 4);
            p.op(0x0031);
            p.rect(0, 0, 2, 4);
            p.end();
            QTest::newRow("no raster") << p.b;
        }
    }

    void damagedFilesGiveNone() {
        QFETCH(QByteArray, bytes);
        QVERIFY(!platform::readPict(bytes));
    }

    // Every cut-off version of a good file gives no picture: the end-of-picture
    // opcode is missing from each of them.
    void truncatedFilesGiveNone_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("step");
        QTest::newRow("small, hand-made") << smallIndexed().b << 1;
        const QByteArray title = readFile(kTitlePath);
        if (!title.isEmpty())
            QTest::newRow("our title picture") << title << 7;
        if (!convertTool().isEmpty()) {
            QTemporaryDir dir;
            QImage img(90, 12, QImage::Format_RGB32);
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 90; ++x)
                    img.setPixel(x, y, qRgb(x * 2, y * 20, (x * y) & 255));
            img.save(dir.filePath("in.png"));
            if (runConvert({dir.filePath("in.png"), QStringLiteral("PICT:") + dir.filePath("out.pict")}))
                QTest::newRow("from ImageMagick") << readFile(dir.filePath("out.pict")) << 1;
        }
    }

    void truncatedFilesGiveNone() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, step);
        QVERIFY(platform::readPict(bytes));
        QCOMPARE(bytes.right(2), QByteArray::fromHex("00ff"));
        for (qsizetype n = 0; n < bytes.size(); n += step)
            QVERIFY2(!platform::readPict(bytes.left(n)), qPrintable(QStringLiteral("cut at %1").arg(n)));
    }

    // Bytes changed at random: a picture or none, never a crash, a hang or a
    // picture larger than the frame the file names.
    void randomDamageIsSurvived() {
        QList<QByteArray> sources = {smallIndexed().b};
        const QByteArray title = readFile(kTitlePath);
        if (!title.isEmpty())
            sources << title;
        QRandomGenerator rng(2024);
        for (const QByteArray& source : sources) {
            std::optional<QImage> whole = platform::readPict(source);
            QVERIFY(whole);
            const QSize frame = whole->size();
            for (int trial = 0; trial < 400; ++trial) {
                QByteArray b = source;
                const int flips = 1 + int(rng.bounded(4));
                for (int i = 0; i < flips; ++i) {
                    // Mostly in the headers, where a change matters most.
                    qsizetype limit = rng.bounded(2) ? std::min<qsizetype>(b.size(), 700) : b.size();
                    qsizetype at = 512 + qsizetype(rng.bounded(quint32(limit - 512)));
                    b[at] = char(rng.bounded(256));
                }
                std::optional<QImage> img = platform::readPict(b);
                if (img) {
                    QVERIFY(!img->isNull());
                    QVERIFY(img->width() <= 8192 && img->height() <= 8192);
                    if (b.mid(514, 8) == source.mid(514, 8))
                        QCOMPARE(img->size(), frame);
                }
            }
        }
    }
};

QTEST_MAIN(TestPictReader)
#include "test_pictreader.moc"

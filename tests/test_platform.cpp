// The platform layer against real inputs: WAV files made byte by byte, ZIP
// volumes made with libzip and then damaged on disk, and BMP files cut short or
// given impossible sizes.
#include "testsupport.h"

#include "audio/audiomix.h"
#include "audio/soundclip.h"
#include "platform/boundedread.h"
#include "platform/picturevolume.h"
#include "platform/screenplacement.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPrinter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

using platform::PictureVolume;
using audio::SoundClip;
using namespace testsupport;

namespace {

constexpr int kRate = 44100; // the mix's sample rate

// ---- WAV files made by hand ----

// The sample data of a 16-bit PCM WAV file, found by walking its chunks.
QByteArray wavData(const QByteArray& b) {
    qint64 pos = 12;
    while (pos + 8 <= b.size()) {
        QByteArray id = b.mid(pos, 4);
        quint32 len = qFromLittleEndian<quint32>(b.constData() + pos + 4);
        if (id == "data")
            return b.mid(pos + 8, len);
        pos += 8 + len + (len & 1);
    }
    return {};
}
int wavPeak(const QByteArray& data) {
    int p = 0;
    for (qsizetype i = 0; i + 1 < data.size(); i += 2)
        p = std::max(p, std::abs(int(qFromLittleEndian<qint16>(data.constData() + i))));
    return p;
}

// How a WAV file stores its samples: PCM of 8 to 32 bits or 32/64-bit floats,
// with a plain "fmt " chunk or a WAVE_FORMAT_EXTENSIBLE one.
struct WavForm {
    int rate = 44100;
    int channels = 2;
    int bits = 16;
    bool isFloat = false;
    bool extensible = false;
};

QByteArray fmtChunk(const WavForm& f) {
    const quint16 tag = f.isFloat ? 3 : 1;
    const int block = f.channels * f.bits / 8;
    QByteArray b;
    put16(b, f.extensible ? 0xfffe : tag);
    put16(b, quint16(f.channels));
    put32(b, quint32(f.rate));
    put32(b, quint32(f.rate * block));
    put16(b, quint16(block));
    put16(b, quint16(f.bits));
    if (f.extensible) {
        put16(b, 22);                            // size of the extension
        put16(b, quint16(f.bits));               // valid bits
        put32(b, f.channels == 1 ? 0x4 : 0x3);   // front centre, or front left and right
        put16(b, tag);                           // the sub-format GUID: the tag, then
        b += QByteArray("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 14);
    }
    return chunk("fmt ", b);
}

// The samples in the form's encoding, interleaved as given.
QByteArray encodeSamples(const WavForm& f, const std::vector<double>& samples) {
    QByteArray b;
    for (double v : samples) {
        if (f.isFloat && f.bits == 32) {
            char c[4];
            qToLittleEndian(float(v), c);
            b.append(c, 4);
        } else if (f.isFloat) {
            char c[8];
            qToLittleEndian(v, c);
            b.append(c, 8);
        } else if (f.bits == 8) {
            b.append(char(std::clamp<long>(128 + std::lround(v * 128), 0, 255)));
        } else {
            const qint64 full = qint64(1) << (f.bits - 1);
            const auto q = quint32(qint32(std::clamp<qint64>(std::llround(v * double(full)), -full, full - 1)));
            for (int k = 0; k < f.bits; k += 8)
                b.append(char((q >> k) & 0xff));
        }
    }
    return b;
}

// A whole WAV file of the form holding these samples.
QByteArray wavOf(const WavForm& f, const std::vector<double>& samples) {
    return riff(fmtChunk(f) + chunk("data", encodeSamples(f, samples)));
}

// ms of a constant level in every channel.
QByteArray levelWav(const WavForm& f, int ms, double level = 0.5) {
    return wavOf(f, std::vector<double>(size_t(qint64(f.rate) * ms / 1000 * f.channels), level));
}

// A minimal AIFF file: a sound file, but not a WAV.
QByteArray aiffFile() {
    auto be16 = [](QByteArray& b, quint16 v) { b.append(char(v >> 8)).append(char(v & 0xff)); };
    auto be32 = [&](QByteArray& b, quint32 v) { be16(b, quint16(v >> 16)); be16(b, quint16(v & 0xffff)); };
    QByteArray comm;
    be16(comm, 1);      // channels
    be32(comm, 4410);   // frames
    be16(comm, 16);     // bits
    comm += QByteArray("\x40\x0e\xac\x44\x00\x00\x00\x00\x00\x00", 10); // 44100 as an 80-bit float
    QByteArray ssnd(8, '\0');
    ssnd += QByteArray(8820, '\x01');
    QByteArray body("AIFF");
    body += "COMM";
    be32(body, quint32(comm.size()));
    body += comm + "SSND";
    be32(body, quint32(ssnd.size()));
    body += ssnd;
    QByteArray file("FORM");
    be32(file, quint32(body.size()));
    return file + body;
}

// ---- ZIP volumes ----

// The member's entry in the central directory.
qint64 findCentral(const QByteArray& zipBytes, const QString& name) {
    const QByteArray n = name.toUtf8();
    const auto* p = reinterpret_cast<const uchar*>(zipBytes.constData());
    for (qint64 pos = zipBytes.indexOf("PK\x01\x02"); pos >= 0; pos = zipBytes.indexOf("PK\x01\x02", pos + 1)) {
        quint16 nameLen = qFromLittleEndian<quint16>(p + pos + 28);
        if (zipBytes.mid(pos + 46, nameLen) == n)
            return pos;
    }
    return -1;
}

QByteArray randomBytes(int n, quint32 seed) {
    QRandomGenerator g(seed);
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char(g.bounded(256));
    return b;
}

QImage testPicture(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 37) & 255, (y * 59) & 255, ((x + y) * 11) & 255));
    return img;
}
QByteArray bmpOf(const QImage& img) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "BMP");
    return bytes;
}

} // namespace

class TestPlatform : public QObject {
    Q_OBJECT

private slots:
    // ---------------- modal dialogs ----------------

    // The machine's message box stands over the window that asked, centred on
    // it; the printing dialogs stand over no window. Each is gone once closed.
    void dialogsAndTheirWindow_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("overTheWindow");
        QTest::newRow("message box") << QStringLiteral("message box") << true;
        QTest::newRow("page setup") << QStringLiteral("page setup") << false;
        QTest::newRow("print dialog") << QStringLiteral("print dialog") << false;
    }
    void dialogsAndTheirWindow() {
        QFETCH(QString, dialog);
        QFETCH(bool, overTheWindow);
        QWidget window;
        window.setGeometry(40, 60, 835, 685);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const std::shared_ptr<platform::PrintService> printing = platform::systemPrinting();
        QPointer<QWidget> shown;
        bool up = false;
        QWidget* parent = &window;
        QPoint centre;
        QTimer::singleShot(0, &window, [&] {
            shown = QApplication::activeModalWidget();
            if (!shown)
                return;
            up = true;
            parent = shown->parentWidget();
            centre = shown->geometry().center();
            shown->close();
        });
        QPrinter printer;
        if (dialog == QLatin1String("message box"))
            platform::showMessageBox(&window, QStringLiteral("The page could not be printed."));
        else if (dialog == QLatin1String("page setup"))
            QVERIFY(!printing->pageSetup(printer, &window));
        else
            QVERIFY(!printing->printDialog(printer, &window));
        QVERIFY(up);
        QCOMPARE(parent, overTheWindow ? &window : nullptr);
        if (overTheWindow)
            QVERIFY2((centre - window.geometry().center()).manhattanLength() <= 2,
                     qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
        QVERIFY(!shown); // deleted once closed
        QVERIFY(window.findChildren<QDialog*>().isEmpty());
    }

    // A printing dialog belongs to no window, yet it does not stay behind: the
    // window that prints going while it is up cancels it, and so does the end
    // of the run. Either way it is deleted and the print goes no further.
    void printingDialogsGoWithTheirWindowAndTheRun_data() {
        QTest::addColumn<bool>("printDialog");
        QTest::addColumn<bool>("quit"); // else the window goes
        for (bool print : {false, true})
            for (bool quit : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(print ? "print dialog" : "page setup",
                                                                     quit ? "the run quits" : "its window goes")))
                    << print << quit;
    }
    void printingDialogsGoWithTheirWindowAndTheRun() {
        QFETCH(bool, printDialog);
        QFETCH(bool, quit);
        auto* window = new QWidget;
        QPointer<QWidget> windowGuard(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const std::shared_ptr<platform::PrintService> printing = platform::systemPrinting();
        QPointer<QWidget> shown;
        bool up = false, asked = false, answer = true;
        // The steps below are this test's: they go with it, whether or not
        // they ran.
        QObject steps;
        QTimer::singleShot(0, &steps, [&] {
            QTimer::singleShot(0, &steps, [&] {
                shown = QApplication::activeModalWidget();
                up = shown && shown != window;
                if (quit)
                    QCoreApplication::quit();
                else
                    delete window;
            });
            QPrinter printer;
            asked = true;
            answer = printDialog ? printing->printDialog(printer, window) : printing->pageSetup(printer, window);
            if (!quit) // the run goes on after the window went
                QCoreApplication::exit(0);
        });
        // A dialog that stayed up would hold the run: the test fails instead.
        QCOMPARE(execWithin(), 0);
        QVERIFY(asked);
        QVERIFY(!answer);
        QVERIFY(up);
        QVERIFY(!shown); // gone
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY2(!qobject_cast<QDialog*>(w), w->metaObject()->className());
        QCOMPARE(windowGuard.isNull(), !quit);
        delete windowGuard.data();
    }

    // ---------------- WAV sounds ----------------

    // The WAV forms a sound may come in, each built byte by byte: it loads with
    // the length of the samples it holds (and as many frames at the mix's
    // rate), or it is damaged, and so silent with nothing to wait for, when its
    // header disagrees with its samples, its samples are in an encoding the
    // program does not play, it is longer than any sound of ours, or it is no
    // WAV at all.
    void soundForms_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("ms"); // -1: damaged
        QTest::addColumn<int>("mixFrames");
        auto form = [](int rate, int channels, int bits, bool isFloat = false, bool extensible = false) {
            return WavForm{rate, channels, bits, isFloat, extensible};
        };
        const auto add = [](const char* name, const QByteArray& bytes, int ms, int mixFrames = 0) {
            QTest::newRow(name) << bytes << ms << mixFrames;
        };
        add("8-bit mono 22.05 kHz", levelWav(form(22050, 1, 8), 100), 100, 4410);
        add("16-bit stereo 44.1 kHz", levelWav(form(44100, 2, 16), 100), 100, 4410);
        add("16-bit mono 48 kHz", levelWav(form(48000, 1, 16), 250), 250, 11025);
        add("24-bit stereo 48 kHz", levelWav(form(48000, 2, 24), 100), 100, 4410);
        add("24-bit mono 22.05 kHz", levelWav(form(22050, 1, 24), 100), 100, 4410);
        add("32-bit stereo 44.1 kHz", levelWav(form(44100, 2, 32), 100), 100, 4410);
        add("float mono 48 kHz", levelWav(form(48000, 1, 32, true), 100), 100, 4410);
        add("float stereo 22.05 kHz", levelWav(form(22050, 2, 32, true), 100), 100, 4410);
        add("extensible 16-bit stereo", levelWav(form(44100, 2, 16, false, true), 100), 100, 4410);
        add("extensible 24-bit mono 48 kHz", levelWav(form(48000, 1, 24, false, true), 100), 100, 4410);
        add("extensible float stereo 22.05 kHz", levelWav(form(22050, 2, 32, true, true), 100), 100, 4410);
        add("mono 8-bit 8 kHz", riff(chunk("fmt ", fmtBody(8000, 1, 8)) + chunk("data", QByteArray(4000, 'x'))), 500,
            22050);

        const QByteArray fmt = chunk("fmt ", fmtBody(kRate, 2, 16));
        const QByteArray tenth(17640, '\x01'); // 100 ms of 16-bit stereo at 44.1 kHz
        add("fmt with extension", riff(chunk("fmt ", fmtBody(kRate, 2, 16, 2)) + chunk("data", tenth)), 100, 4410);
        add("odd chunk padded", riff(chunk("LIST", "abc") + fmt + chunk("junk", "12345") + chunk("data", tenth)), 100,
            4410);
        add("partial last frame", riff(fmt + chunk("data", tenth + "ab")), 100, 4410);
        add("empty data", riff(fmt + chunk("data", {})), 0, 0);
        add("trailing bytes after the data", riff(fmt + chunk("data", tenth)) + QByteArray(1000, 'x'), 100, 4410);
        // A LIST chunk that claims more than the file holds, with entries of
        // lengths near 4 GiB: enough to make libsndfile's own reader spin for
        // ever, after the samples as before them.
        const QByteArray endlessList = QByteArray::fromHex(
            "4c49535411004953461500fffffffffffffffffff7fffffffffffffffffffbffffffffffff15616263151500");
        add("endless LIST after the data", riff(fmt + chunk("data", tenth) + endlessList), 100, 4410);
        add("endless LIST before the data", riff(fmt + endlessList + chunk("data", tenth)), -1);
        // What a writer that cannot go back to its header leaves there: "up to
        // the end of the file".
        QByteArray streamed = riff(fmt + chunk("data", tenth, 0xffffffffu));
        qToLittleEndian<quint32>(0xffffffffu, streamed.data() + 4);
        add("streamed: RIFF and data sizes 0xFFFFFFFF", streamed, 100, 4410);
        add("streamed: data size 0xFFFFFFFF", riff(fmt + chunk("data", tenth, 0xffffffffu)), 100, 4410);
        // The size of the whole says nothing about the samples.
        QByteArray riffSize = riff(fmt + chunk("data", tenth));
        qToLittleEndian<quint32>(100, riffSize.data() + 4);
        add("RIFF size wrong", riffSize, 100, 4410);
        // 30 s is the longest sound there is; the length is counted in 64
        // bits, so a header cannot make it wrap.
        const QByteArray eightKHz = chunk("fmt ", fmtBody(8000, 1, 8));
        add("exactly 30 s", riff(eightKHz + chunk("data", QByteArray(240000, '\x80'))), 30000, 1323000);
        add("over 30 s", riff(eightKHz + chunk("data", QByteArray(240008, '\x80'))), -1);

        // A header that disagrees with its samples.
        auto lying = [&](int offset, quint32 value, int bytes) {
            QByteArray body = fmtBody(kRate, 2, 16);
            for (int i = 0; i < bytes; ++i)
                body[offset + i] = char((value >> (8 * i)) & 0xff);
            return riff(chunk("fmt ", body) + chunk("data", tenth));
        };
        add("byte rate of 1", lying(8, 1, 4), -1);
        add("byte rate near 2^32", lying(8, 0xfffffff0u, 4), -1);
        add("block size wrong", lying(12, 3, 2), -1);
        add("fmt longer than the file", riff(chunk("fmt ", fmtBody(kRate, 2, 16), 0x7ffffff0) + chunk("data", tenth)),
            -1);
        add("data cut short", riff(fmt + chunk("data", tenth, 10 * 17640)), -1);
        add("truncated in the middle of the data", riff(fmt + chunk("data", tenth)).left(9000), -1);
        add("chunk longer than file", riff(chunk("JUNK", "ab", 0xfffffff0u) + fmt + chunk("data", tenth)), -1);
        add("rate 0 Hz", riff(chunk("fmt ", fmtBody(0, 2, 16)) + chunk("data", tenth)), -1);
        add("missing fmt", riff(chunk("data", tenth)), -1);
        add("fmt too short", riff(chunk("fmt ", fmtBody(kRate, 2, 16).left(14)) + chunk("data", tenth)), -1);
        add("fmt cut off", riff(fmt).left(12 + 8 + 10), -1);
        add("no data chunk", riff(fmt), -1);
        add("header only", QByteArray("RIFF\0\0\0\0WAVE", 12), -1);
        // Encodings the program does not play.
        add("ADPCM encoding", lying(0, 2, 2), -1);
        QByteArray aLaw = fmtBody(8000, 1, 8);
        aLaw[0] = 6;
        add("A-law encoding", riff(chunk("fmt ", aLaw) + chunk("data", QByteArray(800, 'x'))), -1);
        add("64-bit float", levelWav(form(44100, 2, 64, true), 100), -1);
        // Not a WAV.
        add("big-endian RIFX", riff(fmt + chunk("data", tenth), "WAVE", "RIFX"), -1);
        add("RIFF but not WAVE", riff(fmt + chunk("data", tenth), "AVI "), -1);
        add("an AIFF file", aiffFile(), -1);
        add("random bytes", randomBytes(5000, 7), -1);
        add("eight bytes", QByteArray("RIFF\0\0\0\0", 8), -1);
        add("empty", QByteArray(), -1);
    }
    void soundForms() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, ms);
        QFETCH(int, mixFrames);
        // A damaged header can send a reader round for ever: the load runs on
        // a thread, and one that hangs fails this row.
        QTemporaryDir dir;
        const QString path = dir.filePath("sound.wav");
        QVERIFY(writeFile(path, bytes));
        const auto loaded = resultWithin(kHangDeadline, [path] { return SoundClip::load(path); });
        QVERIFY2(loaded, "loading did not return");
        const auto& clip = *loaded;
        QCOMPARE(bool(clip), ms >= 0);
        if (!clip)
            return;
        QCOMPARE(clip->durationMs(), ms);
        QCOMPARE(clip->frameCount(), qint64(mixFrames));
        for (float v : clip->frames())
            QVERIFY(v >= -1.0f && v <= 1.0f);
    }

    // A window is centred where it fits; on a smaller screen its top left
    // corner (menu bar, page buttons) stays on the available area.
    void placeInArea_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("topLeft");
        QTest::newRow("fits") << QSize(835, 709) << QRect(0, 0, 1280, 1024) << QPoint(222, 157);
        QTest::newRow("fits below a panel") << QSize(835, 709) << QRect(0, 27, 1280, 997) << QPoint(222, 171);
        QTest::newRow("exactly the area") << QSize(640, 480) << QRect(10, 20, 640, 480) << QPoint(10, 20);
        QTest::newRow("640 x 480 screen") << QSize(835, 709) << QRect(0, 0, 640, 480) << QPoint(0, 0);
        QTest::newRow("too narrow only") << QSize(835, 709) << QRect(0, 0, 800, 1000) << QPoint(0, 145);
        QTest::newRow("too low only") << QSize(835, 709) << QRect(0, 0, 1000, 600) << QPoint(82, 0);
        QTest::newRow("scale 2 on 1280 x 1024, panel at left") << QSize(835, 709) << QRect(40, 0, 600, 512)
                                                               << QPoint(40, 0);
    }
    void placeInArea() {
        QFETCH(QSize, window);
        QFETCH(QRect, area);
        QFETCH(QPoint, topLeft);
        QCOMPARE(platform::placeInArea(window, area), topLeft);
    }

    // A window the platform placed is moved only as far as it takes to be on
    // the screen.
    void fitIntoArea_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("topLeft");
        QTest::newRow("on the screen") << QRect(100, 50, 700, 500) << QRect(0, 0, 1280, 1024) << QPoint(100, 50);
        QTest::newRow("past the right edge") << QRect(900, 50, 700, 500) << QRect(0, 0, 1280, 1024) << QPoint(580, 50);
        QTest::newRow("above a top panel") << QRect(100, 0, 700, 500) << QRect(0, 27, 1280, 997) << QPoint(100, 27);
        QTest::newRow("larger than the screen") << QRect(30, 40, 700, 500) << QRect(0, 0, 640, 480) << QPoint(0, 0);
        QTest::newRow("too tall only") << QRect(700, 40, 700, 500) << QRect(0, 0, 1280, 480) << QPoint(580, 0);
    }
    void fitIntoArea() {
        QFETCH(QRect, frame);
        QFETCH(QRect, area);
        QFETCH(QPoint, topLeft);
        QCOMPARE(platform::fitIntoArea(frame, area), topLeft);
    }

    // Only a regular file of a sane size is read, and reading never blocks: a
    // FIFO in a file's place would hang the program, /dev/zero exhaust it.
    void boundedRead_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("read");
        for (auto [kind, read] : std::initializer_list<std::pair<const char*, bool>>{
                 {"regular", true}, {"empty", true}, {"at the limit", true}, {"missing", false}, {"folder", false},
                 {"fifo", false}, {"symlink loop", false}, {"too large", false}, {"device", false},
                 {"unreadable", false}, {"link to a regular file", true}})
            QTest::newRow(kind) << QString::fromLatin1(kind) << read;
    }
    void boundedRead() {
        QFETCH(QString, kind);
        QFETCH(bool, read);
        QTemporaryDir dir;
        const QString path = dir.filePath("file");
        const qint64 limit = 4096;
        QByteArray expected;
        if (kind == "regular" || kind == "link to a regular file")
            expected = randomBytes(1000, 3);
        else if (kind == "at the limit")
            expected = randomBytes(int(limit), 4);
        if (kind == "regular" || kind == "empty" || kind == "at the limit" || kind == "unreadable") {
            QVERIFY(writeFile(path, expected));
        } else if (kind == "link to a regular file") {
            QVERIFY(writeFile(dir.filePath("real"), expected));
            QVERIFY(QFile::link(dir.filePath("real"), path));
        } else if (kind == "folder") {
            QVERIFY(QDir(dir.path()).mkdir("file"));
        } else if (kind == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == "symlink loop") {
            QVERIFY(QFile::link(dir.filePath("other"), path));
            QVERIFY(QFile::link(path, dir.filePath("other")));
        } else if (kind == "too large") {
            QVERIFY(writeFile(path, QByteArray(int(limit) + 1, 'x')));
        }
        const QString target = kind == "device" ? QStringLiteral("/dev/zero") : path;
        if (kind == "unreadable") {
            QFile(path).setPermissions({});
            if (::access(QFile::encodeName(path).constData(), R_OK) == 0)
                QSKIP("running as root: every file is readable");
        }
        // Opening a FIFO can wait for a writer for ever: a read that hangs fails this row.
        const auto result =
            resultWithin(kHangDeadline, [target, limit] { return platform::readRegularFile(target, limit); });
        QVERIFY2(result, "reading did not return");
        const auto& bytes = *result;
        QCOMPARE(bytes.has_value(), read);
        if (read)
            QCOMPARE(*bytes, expected);
    }

    void soundLoadRefusesWhatIsNotAWav() {
        QTemporaryDir dir;
        QVERIFY(!SoundClip::load(dir.filePath("missing.wav")));
        QVERIFY(writeFile(dir.filePath("garbage.wav"), randomBytes(5000, 7)));
        QVERIFY(!SoundClip::load(dir.filePath("garbage.wav")));
        QVERIFY(writeFile(dir.filePath("empty.wav"), {}));
        QVERIFY(!SoundClip::load(dir.filePath("empty.wav")));
        QVERIFY(!SoundClip::load(dir.path())); // a folder
    }

    // A sound in the mix: it starts at its first sample and ends when its
    // samples run out, however the output's buffers divide them; cut short, it
    // is out of the mix at once, and reported as gone like any other.
    void mixVoiceEndsWithItsLastSample_data() {
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("chunk");
        QTest::newRow("one buffer") << 512 << 512;
        QTest::newRow("buffers of 100") << 1000 << 100;
        QTest::newRow("a buffer past the end") << 700 << 512;
        QTest::newRow("single frames") << 5 << 1;
    }
    void mixVoiceEndsWithItsLastSample() {
        QFETCH(int, frames);
        QFETCH(int, chunk);
        std::vector<float> ramp(size_t(frames) * 2);
        for (int i = 0; i < frames; ++i) {
            ramp[size_t(i) * 2] = float(i + 1) / float(frames);
            ramp[size_t(i) * 2 + 1] = -float(i + 1) / float(frames);
        }
        const auto sound = SoundClip::fromSamples("ramp", ramp.data(), frames, 2, SoundClip::kSampleRate);
        QVERIFY(sound);
        audio::AudioMix mix;
        const auto voice = mix.start(sound);
        std::vector<float> left, right;
        // Never past the sound's own length: a voice that does not end fails
        // here rather than filling the machine's memory.
        for (int rendered = 0; rendered < frames + chunk && mix.isPlaying(voice); rendered += chunk) {
            QVERIFY(mix.takeEnded().empty());
            std::vector<float> l(size_t(chunk), 0.25f), r(size_t(chunk), 0.0f);
            mix.mixInto(l.data(), r.data(), chunk);
            left.insert(left.end(), l.begin(), l.end());
            right.insert(right.end(), r.begin(), r.end());
        }
        QCOMPARE(mix.takeEnded(), std::vector<audio::AudioMix::Voice>{voice});
        QVERIFY(mix.isSilent());
        // Every frame was played once, added to what the buffer held.
        QCOMPARE(int(left.size()), (frames + chunk - 1) / chunk * chunk);
        for (int i = 0; i < int(left.size()); ++i) {
            const float expected = i < frames ? float(i + 1) / float(frames) : 0.0f;
            QCOMPARE(left[size_t(i)], 0.25f + expected);
            QCOMPARE(right[size_t(i)], -expected);
        }
    }

    void mixVoicesAddAndStopAlone() {
        const std::vector<float> ones(200, 0.5f);
        const auto a = SoundClip::fromSamples("a", ones.data(), 100, 2, SoundClip::kSampleRate);
        const auto b = SoundClip::fromSamples("b", ones.data(), 50, 2, SoundClip::kSampleRate);
        audio::AudioMix mix;
        const auto first = mix.start(a), second = mix.start(b), third = mix.start(a);
        QVERIFY(first != second && second != third && first != third);
        std::vector<float> l(10, 0.0f), r(10, 0.0f);
        mix.mixInto(l.data(), r.data(), 10);
        QCOMPARE(l[0], 1.5f);
        // What the next buffer holds, every frame the same.
        const auto heard = [&] {
            std::fill(l.begin(), l.end(), 0.0f);
            std::fill(r.begin(), r.end(), 0.0f);
            mix.mixInto(l.data(), r.data(), 10);
            return std::all_of(l.begin(), l.end(), [&](float v) { return v == l[0]; }) ? l[0] : -1.0f;
        };
        // Cut short: out of the mix, and gone, so that whoever waits for it
        // is not held; only the others are heard.
        mix.stop(second);
        QVERIFY(!mix.isPlaying(second));
        QVERIFY(mix.isPlaying(first) && mix.isPlaying(third));
        QCOMPARE(mix.takeEnded(), std::vector<audio::AudioMix::Voice>{second});
        QCOMPARE(heard(), 1.0f);
        // Every voice of a sound at once (a sound played again starts over).
        mix.stopSound(a.get());
        QVERIFY(mix.isSilent());
        QCOMPARE(mix.takeEnded(), (std::vector<audio::AudioMix::Voice>{first, third}));
        QCOMPARE(heard(), 0.0f);
        QVERIFY(mix.takeEnded().empty());
        // A sound without samples ends at once.
        const auto empty = SoundClip::fromSamples("empty", nullptr, 0, 2, SoundClip::kSampleRate);
        QVERIFY(empty);
        const auto none = mix.start(empty);
        QVERIFY(!mix.isPlaying(none));
        QCOMPARE(mix.takeEnded(), std::vector<audio::AudioMix::Voice>{none});
    }

    // With every place in the mix taken, one start more is refused and ends at
    // once: waiting for a place, it would hold back every request behind it,
    // and the voices stopped meanwhile would be heard to their end. However
    // many are refused before the renderer next runs, each is reported ended,
    // or the output would wait for it and never go idle.
    void fullMixHoldsNoStopBack_data() {
        QTest::addColumn<QString>("then");
        QTest::addColumn<float>("heard");
        QTest::addColumn<int>("silent"); // voices no longer playing at the end
        QTest::newRow("one more started, every voice stopped")
            << QStringLiteral("stop all") << 0.0f << audio::AudioMix::kMostVoices + 1;
        QTest::newRow("one more started, the playing ones stopped")
            << QStringLiteral("stop the first") << 0.0f << audio::AudioMix::kMostVoices + 1;
        QTest::newRow("one stopped, one more started") << QStringLiteral("stop one, start one") << 63.0f / 256 + 0.5f << 1;
        QTest::newRow("more started than the renderer can hand back")
            << QStringLiteral("start many") << 0.25f << 4 * audio::AudioMix::kMostOwnedVoices;
    }
    void fullMixHoldsNoStopBack() {
        QFETCH(QString, then);
        QFETCH(float, heard);
        QFETCH(int, silent);
        const int frames = 2 * SoundClip::kSampleRate;
        const std::vector<float> quiet(size_t(frames) * 2, 1.0f / 256), loud(size_t(frames) * 2, 0.5f);
        const auto quietSound = SoundClip::fromSamples("quiet", quiet.data(), frames, 2, SoundClip::kSampleRate);
        const auto loudSound = SoundClip::fromSamples("loud", loud.data(), frames, 2, SoundClip::kSampleRate);
        audio::AudioMix mix;
        std::vector<audio::AudioMix::Voice> voices;
        for (int i = 0; i < audio::AudioMix::kMostVoices; ++i)
            voices.push_back(mix.start(quietSound));
        std::vector<float> l(512), r(512);
        const auto next = [&] {
            std::fill(l.begin(), l.end(), 0.0f);
            std::fill(r.begin(), r.end(), 0.0f);
            mix.mixInto(l.data(), r.data(), int(l.size()));
        };
        next();
        QCOMPARE(l, std::vector<float>(l.size(), 0.25f));
        std::vector<audio::AudioMix::Voice> stopped;
        if (then == QLatin1String("stop one, start one")) {
            mix.stop(voices.front());
            stopped.push_back(voices.front());
            voices.push_back(mix.start(loudSound));
        } else if (then == QLatin1String("start many")) {
            for (int i = 0; i < silent; ++i)
                voices.push_back(mix.start(loudSound));
        } else {
            voices.push_back(mix.start(loudSound));
            stopped = voices;
            if (then == QLatin1String("stop the first"))
                stopped.pop_back();
            for (const auto voice : stopped)
                mix.stop(voice);
        }
        for (int buffer = 0; buffer < 3; ++buffer) {
            next();
            QCOMPARE(l, std::vector<float>(l.size(), heard));
        }
        // Every voice that is not heard has ended, the refused one among them,
        // so that nobody waits for it.
        std::vector<audio::AudioMix::Voice> ended = mix.takeEnded();
        std::sort(ended.begin(), ended.end());
        std::vector<audio::AudioMix::Voice> notPlaying;
        for (const auto voice : voices) {
            if (!mix.isPlaying(voice))
                notPlaying.push_back(voice);
        }
        QCOMPARE(ended, notPlaying);
        QCOMPARE(int(notPlaying.size()), silent);
    }

    // A sound still being made plays what has come of it; where it has caught
    // up it waits, neither ending nor losing a frame, and it ends once it is
    // finished and played. Cut short, it ends at once.
    void mixPlaysAStreamAsItComes() {
        const auto stream = SoundClip::stream(QStringLiteral("stream"));
        std::vector<float> piece(2 * 6000);
        for (size_t i = 0; i < piece.size() / 2; ++i)
            piece[i * 2] = piece[i * 2 + 1] = float(i % 100 + 1) / 1000.0f;
        audio::AudioMix mix;
        const auto voice = mix.start(stream);
        std::vector<float> heard;
        const auto render = [&](int frames) {
            std::vector<float> l(size_t(frames), 0.0f), r(size_t(frames), 0.0f);
            mix.mixInto(l.data(), r.data(), frames);
            heard.insert(heard.end(), l.begin(), l.end());
        };
        render(512); // nothing has come yet
        QVERIFY(mix.isPlaying(voice));
        stream->append(piece.data(), 3000);
        render(2048);
        render(2048); // caught up after 952 frames
        QVERIFY(mix.isPlaying(voice));
        stream->append(piece.data() + 2 * 3000, 3000); // across a block's end
        mix.skip(1000);
        render(4096);
        QVERIFY(mix.isPlaying(voice));
        stream->finish();
        render(16);
        QVERIFY(!mix.isPlaying(voice));
        QCOMPARE(mix.takeEnded(), std::vector<audio::AudioMix::Voice>{voice});
        std::vector<float> expected(512 + 2048 + 952, 0.0f);
        for (int i = 0; i < 3000; ++i)
            expected[size_t(512 + i)] = piece[size_t(i) * 2];
        expected.resize(512 + 4096, 0.0f);
        for (int i = 4000; i < 6000; ++i)
            expected.push_back(piece[size_t(i) * 2]);
        expected.resize(512 + 4096 + 4096 + 16, 0.0f);
        QCOMPARE(heard, expected);

        const auto cut = SoundClip::stream(QStringLiteral("cut"));
        cut->append(piece.data(), 100);
        const auto cutVoice = mix.start(cut);
        render(50);
        mix.stop(cutVoice);
        render(50);
        QCOMPARE(mix.takeEnded(), std::vector<audio::AudioMix::Voice>{cutVoice});
        QCOMPARE(std::vector<float>(heard.end() - 50, heard.end()), std::vector<float>(50, 0.0f));
        // A stream is made up to the longest a sound may be, never beyond.
        const auto longest = SoundClip::stream(QStringLiteral("longest"));
        const qint64 most = qint64(SoundClip::kMaxDurationMs) * SoundClip::kSampleRate / 1000;
        for (qint64 done = 0; done < most + 6000; done += 6000)
            longest->append(piece.data(), 6000);
        QVERIFY(longest->frameCount() >= most && longest->frameCount() < most + 4096);
    }

    // Whatever a file stores, the mix gets stereo at its own rate, the same
    // length, the same level, and the same samples where no conversion is
    // needed.
    void soundIsConvertedForTheMix_data() {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("bits");
        QTest::addColumn<bool>("isFloat");
        QTest::addColumn<bool>("extensible");
        QTest::newRow("stereo 16-bit at the mix's rate") << 2 << 44100 << 16 << false << false;
        QTest::newRow("mono 16-bit at 16 kHz") << 1 << 16000 << 16 << false << false;
        QTest::newRow("mono 8-bit at 22.05 kHz") << 1 << 22050 << 8 << false << false;
        QTest::newRow("stereo 24-bit at 48 kHz") << 2 << 48000 << 24 << false << false;
        QTest::newRow("stereo 32-bit at 48 kHz") << 2 << 48000 << 32 << false << false;
        QTest::newRow("mono float at the mix's rate") << 1 << 44100 << 32 << true << false;
        QTest::newRow("extensible stereo 24-bit at the mix's rate") << 2 << 44100 << 24 << false << true;
        QTest::newRow("extensible mono float at 22.05 kHz") << 1 << 22050 << 32 << true << true;
    }
    void soundIsConvertedForTheMix() {
        QFETCH(int, channels);
        QFETCH(int, rate);
        QFETCH(int, bits);
        QFETCH(bool, isFloat);
        QFETCH(bool, extensible);
        QTemporaryDir dir;
        const QString path = dir.filePath("level.wav");
        // 100 ms of a constant half-scale level.
        QVERIFY(writeFile(path, levelWav({rate, channels, bits, isFloat, extensible}, 100)));
        const auto clip = SoundClip::load(path);
        QVERIFY(clip);
        QCOMPARE(clip->durationMs(), 100);
        QCOMPARE(clip->frameCount(), qint64(SoundClip::kSampleRate / 10));
        const auto& frames = clip->frames();
        if (rate == SoundClip::kSampleRate) {
            for (float v : frames)
                QCOMPARE(v, 0.5f);
            return;
        }
        // Converted: the level holds but for the first and last 2 ms, where a
        // band-limited step rings.
        const size_t edge = 2 * 88 * 2;
        for (size_t i = edge; i + edge < frames.size(); ++i)
            QVERIFY2(std::fabs(frames[i] - 0.5f) < 1e-3f, qPrintable(QString::number(frames[i])));
    }

    // A tone converted to the mix's rate is still that tone: the conversion is
    // band-limited, where interpolating between the samples would be off by
    // some 1 % of the amplitude on a 2 kHz tone.
    void soundRateConversionKeepsTheTone_data() {
        QTest::addColumn<int>("rate");
        QTest::newRow("16 kHz") << 16000;
        QTest::newRow("22.05 kHz") << 22050;
        QTest::newRow("48 kHz") << 48000;
    }
    void soundRateConversionKeepsTheTone() {
        QFETCH(int, rate);
        const double f = 2000, amplitude = 0.5;
        std::vector<double> tone(size_t(rate / 5)); // 200 ms, mono
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = amplitude * std::sin(2 * M_PI * f * double(i) / rate);
        QTemporaryDir dir;
        const QString path = dir.filePath("tone.wav");
        QVERIFY(writeFile(path, wavOf({rate, 1, 32, true, false}, tone)));
        const auto clip = SoundClip::load(path);
        QVERIFY(clip);
        QCOMPARE(clip->frameCount(), qint64(SoundClip::kSampleRate / 5));
        double worst = 0;
        // Away from the first and last 5 ms, where the tone starts and stops.
        for (qint64 i = 220; i < clip->frameCount() - 220; ++i) {
            const double expected = amplitude * std::sin(2 * M_PI * f * double(i) / SoundClip::kSampleRate);
            for (int c = 0; c < 2; ++c)
                worst = std::max(worst, std::fabs(clip->frames()[size_t(i * 2 + c)] - expected));
        }
        QVERIFY2(worst < 1e-3, qPrintable(QString::number(worst)));
    }

    void soundIsHeldInMemoryFromItsLoad() {
        QTemporaryDir dir;
        const QString path = dir.filePath("beep.wav");
        const QByteArray wav = toneWav(120);
        QVERIFY(writeFile(path, wav));
        auto clip = SoundClip::load(path);
        QVERIFY(clip);
        QCOMPARE(clip->fileName(), QStringLiteral("beep.wav"));
        const QByteArray samples = wavData(wav);
        QCOMPARE(clip->frameCount(), qint64(samples.size() / 4));
        const std::vector<float> loaded = clip->frames();
        // Replaced by another sound, then deleted: the clip keeps what it loaded.
        QVERIFY(writeFile(path, toneWav(700)));
        QVERIFY(QFile::remove(path));
        QCOMPARE(clip->durationMs(), 120);
        QCOMPARE(clip->frames(), loaded);
        QCOMPARE(loaded[2], qFromLittleEndian<qint16>(samples.constData() + 4) / 32768.0f);
    }

    void shippedSoundsLoad_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("minMs");
        QTest::addColumn<int>("maxMs");
        QTest::newRow("chime") << "chimeWav.wav" << 200 << 2000;
        QTest::newRow("page back") << "pageBackWav.wav" << 100 << 800;
        QTest::newRow("page forward") << "pageForwardWav.wav" << 100 << 800;
        QTest::newRow("random") << "randomWav.wav" << 800 << 1300;
    }
    void shippedSoundsLoad() {
        QFETCH(QString, file);
        QFETCH(int, minMs);
        QFETCH(int, maxMs);
        const QString path = builtResource(file);
        auto clip = SoundClip::load(path);
        QVERIFY2(clip, qPrintable(path));
        QVERIFY2(clip->durationMs() >= minMs && clip->durationMs() <= maxMs,
                 qPrintable(QString::number(clip->durationMs())));
        // Heard, not silence (about 3 % of full scale at least).
        const int loudest = wavPeak(wavData(readFile(path)));
        QVERIFY2(loudest > 1000, qPrintable(QString::number(loudest)));
    }

    void pageSoundsDiffer() {
        const QByteArray back = wavData(readFile(builtResource("pageBackWav.wav")));
        const QByteArray forward = wavData(readFile(builtResource("pageForwardWav.wav")));
        QVERIFY(!back.isEmpty() && !forward.isEmpty());
        QVERIFY(back != forward);
        // Not merely a few samples apart.
        const qsizetype n = std::min(back.size(), forward.size()) / 2;
        qsizetype differing = 0;
        for (qsizetype i = 0; i < n; ++i)
            if (std::abs(qFromLittleEndian<qint16>(back.constData() + 2 * i) -
                         qFromLittleEndian<qint16>(forward.constData() + 2 * i)) > 500)
                ++differing;
        QVERIFY2(differing > n / 10, qPrintable(QStringLiteral("%1 of %2").arg(differing).arg(n)));
    }

    // ---------------- picture volumes ----------------

    void volumeReadsMembersWhole() {
        QTemporaryDir dir;
        const QString path = dir.filePath("vol");
        const QByteArray big = randomBytes(300000, 1); // larger than one read
        const QByteArray bmp = bmpOf(testPicture(64, 48));
        QVERIFY(makeZip(path, {{"p1c.bmp", bmp, false}, {"big.bin", big, true}, {"empty", {}, false}}));
        auto vol = PictureVolume::open(path);
        QVERIFY(vol);
        QCOMPARE(vol->memberNames(), (QStringList{"p1c.bmp", "big.bin", "empty"}));
        QCOMPARE(vol->readMember("p1c.bmp"), std::optional<QByteArray>(bmp));
        QCOMPARE(vol->readMember("big.bin"), std::optional<QByteArray>(big));
        auto empty = vol->readMember("empty");
        QVERIFY(empty && empty->isEmpty());
        QVERIFY(!vol->readMember("p2c.bmp"));
        QVERIFY(!vol->readMember("P1C.BMP")); // names match exactly
        QVERIFY(!vol->readMember(""));
        // Reading again gives the same bytes.
        QCOMPARE(vol->readMember("big.bin"), std::optional<QByteArray>(big));
    }

    void volumeDamagedMember_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("stored, byte flipped") << "flip-stored";
        QTest::newRow("deflated, byte flipped") << "flip-deflated";
        QTest::newRow("deflated, length raised") << "longer";
        QTest::newRow("deflated, length lowered") << "shorter";
    }
    void volumeDamagedMember() {
        QFETCH(QString, damage);
        QTemporaryDir dir;
        const QString path = dir.filePath("vol");
        const QByteArray stored = randomBytes(20000, 2);
        const QByteArray deflated = bmpOf(testPicture(120, 90));
        const QByteArray other = bmpOf(testPicture(30, 20));
        QVERIFY(makeZip(path, {{"a", stored, true}, {"b", deflated, false}, {"c", other, false}}));
        QByteArray z = readFile(path);
        const QString victim = damage == "flip-stored" ? "a" : "b";
        LocalEntry loc = findLocal(z, victim);
        QVERIFY(loc.data > 0 && loc.compressedSize > 8);
        if (damage.startsWith("flip")) {
            const qint64 at = loc.data + loc.compressedSize / 2;
            z[at] = char(z[at] ^ 0x5a);
            z[at + 1] = char(z[at + 1] ^ 0xa5);
        } else {
            // The uncompressed length, in the local header and the central
            // directory alike, so that the volume itself stays consistent.
            const qint64 central = findCentral(z, victim);
            QVERIFY(central > 0);
            const quint32 len = quint32(deflated.size()) + (damage == "longer" ? 100 : -100);
            qToLittleEndian(len, z.data() + loc.header + 22);
            qToLittleEndian(len, z.data() + central + 24);
        }
        QVERIFY(writeFile(path, z));
        auto vol = PictureVolume::open(path);
        QVERIFY(vol);
        QVERIFY(!vol->readMember(victim));
        // The damage stays with its member.
        QCOMPARE(vol->readMember("c"), std::optional<QByteArray>(other));
        if (victim != "a")
            QCOMPARE(vol->readMember("a"), std::optional<QByteArray>(stored));
    }

    void volumeThatIsNoZip_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("garbage") << "garbage";
        QTest::newRow("a BMP file") << "bmp";
        QTest::newRow("truncated halfway") << "half";
        QTest::newRow("central directory cut off") << "tail";
        QTest::newRow("empty file") << "empty";
        QTest::newRow("a folder") << "folder";
    }
    void volumeThatIsNoZip() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString good = dir.filePath("good");
        QVERIFY(makeZip(good, {{"p1d.bmp", bmpOf(testPicture(200, 100)), false},
                               {"p2d.bmp", bmpOf(testPicture(100, 200)), false}}));
        const QByteArray z = readFile(good);
        QString path = dir.filePath("vol");
        if (kind == "garbage")
            QVERIFY(writeFile(path, randomBytes(100000, 3)));
        else if (kind == "bmp")
            QVERIFY(writeFile(path, bmpOf(testPicture(40, 40))));
        else if (kind == "half")
            QVERIFY(writeFile(path, z.left(z.size() / 2)));
        else if (kind == "tail")
            QVERIFY(writeFile(path, z.left(z.size() - 10)));
        else if (kind == "empty") {
            QVERIFY(writeFile(path, {}));
        } else if (kind == "folder")
            path = dir.path();
        QVERIFY(!PictureVolume::open(path));
    }

    // ---------------- BMP decoding ----------------

    void bmpDecodes_data() {
        QTest::addColumn<QImage>("image");
        QTest::newRow("odd width") << testPicture(37, 23);
        QTest::newRow("one pixel") << testPicture(1, 1);
        QTest::newRow("page size") << testPicture(800, 600);
        QImage mono(50, 30, QImage::Format_Mono);
        mono.fill(1);
        for (int i = 0; i < 30; ++i)
            mono.setPixel(i, i, 0);
        QTest::newRow("one bit") << mono;
        QTest::newRow("indexed") << testPicture(33, 17).convertToFormat(QImage::Format_Indexed8);
    }
    void bmpDecodes() {
        QFETCH(QImage, image);
        const QByteArray bytes = bmpOf(image);
        auto pic = platform::decodeBmp(bytes);
        QVERIFY(pic);
        QCOMPARE(pic->size(), image.size());
        QCOMPARE(pic->convertToFormat(QImage::Format_RGB32), image.convertToFormat(QImage::Format_RGB32));
    }

    void bmpTopDownDecodes() {
        // Rows stored top first, marked by a negative height.
        const QImage img = testPicture(20, 10);
        QByteArray b = bmpOf(img);
        const auto* p = reinterpret_cast<const uchar*>(b.constData());
        const quint32 off = qFromLittleEndian<quint32>(p + 10);
        const qsizetype rowBytes = ((20 * qFromLittleEndian<quint16>(p + 28) + 31) / 32) * 4;
        QByteArray flipped = b.left(off);
        for (int r = 9; r >= 0; --r)
            flipped += b.mid(off + r * rowBytes, rowBytes);
        qToLittleEndian(qint32(-10), flipped.data() + 22);
        auto pic = platform::decodeBmp(flipped);
        QVERIFY(pic);
        QCOMPARE(pic->convertToFormat(QImage::Format_RGB32), img);
    }

    void bmpRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = bmpOf(testPicture(64, 40));
        const quint32 off = qFromLittleEndian<quint32>(good.constData() + 10);
        auto withInt = [&](std::initializer_list<std::pair<int, qint32>> fields) {
            QByteArray b = good;
            for (auto [at, v] : fields)
                qToLittleEndian(v, b.data() + at);
            return b;
        };
        QTest::newRow("last row cut") << good.left(good.size() - 64 * 3);
        QTest::newRow("one byte short") << good.left(good.size() - 1);
        QTest::newRow("pixel data halved") << good.left(off + (good.size() - off) / 2);
        // A page one pixel wider than the book's: its rows of 101 bytes are
        // padded to 104: a size check that leaves the padding out takes this as whole.
        QImage wideMono(801, 20, QImage::Format_Mono);
        wideMono.fill(1);
        const QByteArray padded = bmpOf(wideMono);
        QVERIFY(platform::decodeBmp(padded)); // whole, it is sound
        QTest::newRow("padded rows, one byte short") << padded.left(padded.size() - 1);
        QTest::newRow("headers only") << good.left(off);
        QTest::newRow("file header only") << good.left(14);
        QTest::newRow("garbage") << randomBytes(20000, 4);
        QTest::newRow("garbage after BM") << QByteArray("BM") + randomBytes(20000, 5);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("huge width and height") << withInt({{18, 100000}, {22, 100000}});
        QTest::newRow("huge height") << withInt({{22, 1 << 30}});
        QTest::newRow("huge negative height") << withInt({{22, -(1 << 30)}});
        QTest::newRow("large but plausible size") << withInt({{18, 8000}, {22, 8000}});
        QTest::newRow("negative width") << withInt({{18, -64}});
        QTest::newRow("zero width") << withInt({{18, 0}});
        QTest::newRow("pixel offset past end") << withInt({{10, qint32(good.size() + 10)}});
        QTest::newRow("header size too small") << withInt({{14, 12 + 1}});
    }
    void bmpRefused() {
        QFETCH(QByteArray, bytes);
        QVERIFY(!platform::decodeBmp(bytes));
    }

    void bmpRunLengthCutShortRefused() {
        // An 8-bit run-length picture whose runs stop halfway down: no picture,
        // rather than one whose missing rows come out black.
        const int w = 16, h = 16;
        QByteArray body;
        for (int i = 0; i < 256; ++i)
            put32(body, quint32(i * 0x010101));
        const quint32 offBits = 14 + 40 + quint32(body.size());
        QByteArray runs;
        for (int y = 0; y < h / 2; ++y)
            runs += QByteArray("\x10\x07\x00\x00", 4); // 16 pixels of colour 7, end of line
        QByteArray b("BM");
        put32(b, offBits + quint32(runs.size()));
        put32(b, 0);
        put32(b, offBits);
        put32(b, 40);
        put32(b, w);
        put32(b, h);
        put16(b, 1);
        put16(b, 8);
        put32(b, 1); // BI_RLE8
        put32(b, quint32(runs.size()));
        put32(b, 2835);
        put32(b, 2835);
        put32(b, 256);
        put32(b, 0);
        b += body + runs;
        QByteArray complete = b + QByteArray("\x10\x07\x00\x00", 4).repeated(h / 2) + QByteArray("\x00\x01", 2);
        qToLittleEndian(quint32(complete.size()), complete.data() + 2);
        qToLittleEndian(quint32(complete.size() - offBits), complete.data() + 34);
        auto whole = platform::decodeBmp(complete);
        QVERIFY(whole);
        QCOMPARE(whole->size(), QSize(w, h));
        QCOMPARE(whole->pixel(5, 5) & 0xffffff, 0x070707u);
        QVERIFY(!platform::decodeBmp(b));
    }
};

QTEST_MAIN(TestPlatform)
#include "test_platform.moc"

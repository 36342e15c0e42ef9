// Draws every page's outline and colouring picture from its art file and its
// puzzle data, and packs them into the two picture volumes.
//
//   make_volumes PAGES_DIR ART_DIR D_VOLUME C_VOLUME [--png DIR]

#include "page/pagepuzzle.h"
#include "tools/artrender.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <zip.h>

namespace {

bool writeVolume(const QString& path, const QVector<QPair<QString, QByteArray>>& members) {
    QFile::remove(path);
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return false;
    for (const auto& m : members) {
        zip_source_t* src = zip_source_buffer(z, m.second.constData(), zip_uint64_t(m.second.size()), 0);
        zip_int64_t idx = zip_file_add(z, m.first.toUtf8().constData(), src, ZIP_FL_OVERWRITE);
        if (idx < 0) {
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
        zip_set_file_compression(z, zip_uint64_t(idx), ZIP_CM_DEFLATE, 9);
        zip_file_set_mtime(z, zip_uint64_t(idx), 0, 0); // same bytes on every build
    }
    return zip_close(z) == 0;
}

// The pictures are pure black on pure white, so each is stored as a 1-bit BMP
// (white first in its palette, then black): a twenty-fourth of a 24-bit one, to
// inflate and to decode on every page. Empty when a pixel is any other colour,
// which one bit could not hold.
QByteArray bmpBytes(const QImage& img) {
    const QImage rgb = img.convertToFormat(QImage::Format_RGB32);
    QImage mono(rgb.size(), QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mono.fill(0);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* bits = mono.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb c = row[x] & 0xffffff;
            if (c == 0)
                bits[x >> 3] |= uchar(0x80 >> (x & 7));
            else if (c != 0xffffff)
                return {};
        }
    }
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    if (!mono.save(&buf, "BMP"))
        return {};
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: make_volumes PAGES_DIR ART_DIR D_VOLUME C_VOLUME [--png DIR]\n");
        return 2;
    }
    QString pngDir;
    if (int i = args.indexOf(QStringLiteral("--png")); i > 0 && i + 1 < args.size())
        pngDir = args[i + 1];

    QVector<QPair<QString, QByteArray>> outlineMembers, colouringMembers;
    for (int n = 1; n <= 100; ++n) {
        QFile artFile(QStringLiteral("%1/p%2.art").arg(args[2]).arg(n, 3, 10, QLatin1Char('0')));
        if (!artFile.open(QIODevice::ReadOnly))
            continue;
        QFile dataFile(QStringLiteral("%1/page-%2.json").arg(args[1]).arg(n, 3, 10, QLatin1Char('0')));
        if (!dataFile.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "page %d has art but no data\n", n);
            return 1;
        }
        QString error;
        auto puzzle = page::parsePuzzle(dataFile.readAll(), &error);
        if (!puzzle) {
            std::fprintf(stderr, "page %d: %s\n", n, qPrintable(error));
            return 1;
        }
        QString artError;
        QImage outline = tools::renderArt(QString::fromUtf8(artFile.readAll()), &artError);
        if (outline.isNull()) {
            std::fprintf(stderr, "page %d art: %s\n", n, qPrintable(artError));
            return 1;
        }
        QImage colouring = tools::addFigure(outline, *puzzle);
        const QByteArray outlineBmp = bmpBytes(outline), colouringBmp = bmpBytes(colouring);
        if (outlineBmp.isEmpty() || colouringBmp.isEmpty()) {
            std::fprintf(stderr, "page %d: a picture is not pure black and white\n", n);
            return 1;
        }
        outlineMembers.append({QStringLiteral("p%1d.bmp").arg(n), outlineBmp});
        colouringMembers.append({QStringLiteral("p%1c.bmp").arg(n), colouringBmp});
        if (!pngDir.isEmpty()) {
            QDir().mkpath(pngDir);
            outline.save(QStringLiteral("%1/p%2d.png").arg(pngDir).arg(n));
            colouring.save(QStringLiteral("%1/p%2c.png").arg(pngDir).arg(n));
        }
    }
    if (!writeVolume(args[3], outlineMembers) || !writeVolume(args[4], colouringMembers)) {
        std::fprintf(stderr, "cannot write the picture volumes\n");
        return 1;
    }
    return 0;
}

// Draws one sheet of every page's colouring picture, read from the real colouring
// volume the way the program reads it, for the README.
//
//   make_contact_sheet C_VOLUME OUT.png
#include "platform/picturevolume.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>

// Walks pages 1 to 100 in order, giving each a captioned cell in a ten by ten grid, then saves the
// sheet. A page that cannot be read or decoded keeps its cell, so later pages do not shift.
int main(int argc, char** argv) {
    // Must come before the application object, which picks its platform plugin when constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_contact_sheet C_VOLUME OUT.png\n");
        return 2;
    }
    auto volume = platform::PictureVolume::open(QString::fromLocal8Bit(argv[1]));
    if (!volume) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    constexpr int kColumns = 10, kRows = 10, kThumbW = 200, kThumbH = 150, kCaption = 18, kGap = 6;
    // The extra gap closes the right and bottom edges: 10 * 206 + 6 = 2066 wide, 10 * 174 + 6 =
    // 1746 high.
    QImage sheet(kColumns * (kThumbW + kGap) + kGap, kRows * (kThumbH + kCaption + kGap) + kGap,
                 QImage::Format_RGB32);
    sheet.fill(QColor(225, 225, 225));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QFont font = p.font();
    font.setPixelSize(13);
    p.setFont(font);
    int missing = 0;
    for (int n = 1; n <= 100; ++n) {
        // Pages count from 1, cells from 0: page 11 gives column 0, row 1, so x = 6 and y = 180.
        const int x = kGap + ((n - 1) % kColumns) * (kThumbW + kGap);
        const int y = kGap + ((n - 1) / kColumns) * (kThumbH + kCaption + kGap);
        const QRect thumb(x, y + kCaption, kThumbW, kThumbH);
        p.setPen(Qt::black);
        p.drawText(QRect(x, y, kThumbW, kCaption), Qt::AlignCenter, QStringLiteral("Page %1").arg(n));
        auto bytes = volume->readMember(QStringLiteral("p%1c.bmp").arg(n));
        // An absent member and an undecodable one both end as nullopt.
        auto picture = bytes ? platform::decodeBmp(*bytes) : std::nullopt;
        if (!picture) {
            ++missing;
            p.fillRect(thumb, Qt::white);
            p.drawText(thumb, Qt::AlignCenter, QStringLiteral("no picture"));
            continue;
        }
        // Scales to fill the 4:3 cell; other proportions would be stretched.
        p.drawImage(thumb, *picture);
    }
    p.end();
    if (!sheet.save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    // Gaps only warn; the exit status stays 0.
    if (missing)
        std::fprintf(stderr, "%d pages have no colouring picture\n", missing);
    return 0;
}

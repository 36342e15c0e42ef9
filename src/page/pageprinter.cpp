#include "page/pageprinter.h"
#include "page/devices.h"
#include "page/pagepuzzle.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <algorithm>
#include <utility>

namespace page {

namespace {

// The print dialog offers the job's name as the PDF's file name, and print
// queues pass it on, so the title must be one every file system takes as it
// is: FAT and NTFS refuse some characters, a name that ends in a full stop or
// a blank gains a second one before ".pdf", and some PDF printers write
// whatever is not ASCII as octal escapes.
QString fileNameTitle(const QString& title) {
    static const QString refused = QStringLiteral("\\/:*?\"<>|");
    QString clean;
    for (const QChar c : title.normalized(QString::NormalizationForm_C)) {
        // A letter with an accent loses the accent; a character with no plain
        // ASCII form stays as it is, as dropping it would garble the title.
        QString plain = QString(c).normalized(QString::NormalizationForm_KD);
        if (!plain.isEmpty() && plain.front().unicode() < 0x80)
            plain.removeIf([](QChar d) { return d.unicode() >= 0x80; });
        else
            plain = c;
        for (const QChar p : std::as_const(plain)) {
            const bool blank = p.isSpace() || p.category() == QChar::Other_Control || refused.contains(p);
            clean += blank ? QChar(u' ') : p;
        }
    }
    clean = clean.simplified();
    while (clean.endsWith(u'.') || clean.endsWith(u' '))
        clean.chop(1);
    return clean;
}

} // namespace

void PagePrinter::paint(QPainter& painter, const QImage* picture) {
    // A PDF or print engine would otherwise store the picture as JPEG, which
    // smears its black outlines and flat colours.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    if (picture)
        painter.drawImage(QRect(35, 35, 480, 360), *picture, QRect(0, 0, kCanvasWidth, kCanvasHeight));
    painter.drawText(QPoint(35, 750), QStringLiteral(VELK_HOME_PAGE));
}

QString PagePrinter::documentName(int page, const QString& title) {
    QString name = QStringLiteral("Velk Dottaroo - Page %1").arg(page);
    const QString cleanTitle = fileNameTitle(title);
    if (!cleanTitle.isEmpty())
        name += QStringLiteral(" - ") + cleanTitle;
    return name;
}

bool PagePrinter::isCompletePdf(const QString& fileName) {
    // Only a regular file can be read back: a device such as /dev/full takes
    // the bytes and keeps none of them.
    if (!QFileInfo(fileName).isFile())
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The trailer's last lines: "startxref", the table's offset, "%%EOF".
    const qint64 tailSize = std::min<qint64>(file.size(), 64);
    if (tailSize <= 0 || !file.seek(file.size() - tailSize))
        return false;
    static const QRegularExpression trailerEnd(QStringLiteral("startxref\\s+(\\d{1,15})\\s+%%EOF(\\r?\\n)?\\z"));
    const QRegularExpressionMatch end = trailerEnd.match(QString::fromLatin1(file.read(tailSize)));
    if (!end.hasMatch())
        return false;
    // The writer counts the offset from the bytes it handed on; a write the disk
    // refused midway leaves the table somewhere else.
    const qint64 xref = end.captured(1).toLongLong();
    return xref < file.size() && file.seek(xref) && file.read(4) == "xref";
}

bool PagePrinter::print(const QImage* picture, const QString& documentName, const Devices& devices,
                        QWidget* window) {
    const auto& printing = devices.printing;
    if (!printing)
        return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(documentName);
    if (!printing->pageSetup(printer, window))
        return false;
    if (!printing->printDialog(printer, window))
        return false;
    // Work in the printer page's own units, points from its corner.
    printer.setFullPage(true);
    printer.setResolution(72);
    QPainter painter;
    bool printed = painter.begin(&printer);
    if (printed) {
        paint(painter, picture);
        printed = painter.end() && printer.printerState() != QPrinter::Error;
        // Qt's PDF writer answers success even when the disk refused its bytes
        // (a full disk, say): only the file itself tells whether the page came
        // out whole. A cut-short file must not pass for the page.
        const QString file = printer.outputFileName();
        if (!file.isEmpty() && !isCompletePdf(file)) {
            printed = false;
            // Never a device or a folder of that name, only the file this print wrote.
            QFileInfo written(file);
            if (written.isFile())
                QFile::remove(written.canonicalFilePath());
        }
    }
    // Both dialogs were accepted: a page that did not come out must not pass
    // for a printed one.
    if (!printed && devices.messageBox)
        devices.messageBox(window, QStringLiteral("The page could not be printed."));
    return printed;
}

} // namespace page

#include "page/pageprinter.h"
#include "page/pagepuzzle.h"
#include "platform/services.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <algorithm>

namespace page {

void PagePrinter::paint(QPainter& painter, const QImage* picture) {
    // A PDF or print engine would otherwise store the picture as JPEG, which
    // smears its black outlines and flat colours.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    if (picture)
        painter.drawImage(QRect(35, 35, 480, 360), *picture, QRect(0, 0, kCanvasWidth, kCanvasHeight));
    painter.drawText(QPoint(35, 750), QStringLiteral(VELK_HOME_PAGE));
}

QString PagePrinter::documentName(int page, const QString& title) {
    QString name = QStringLiteral("Velk Dottaroo \u2013 Page %1").arg(page);
    if (!title.isEmpty())
        name += QStringLiteral(": ") + title;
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

bool PagePrinter::print(const QImage* picture, const QString& documentName, const platform::Services& services,
                        QWidget* window) {
    const auto& printing = services.printing;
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
    if (!printed && services.messageBox)
        services.messageBox(window, QStringLiteral("The page could not be printed."));
    return printed;
}

} // namespace page

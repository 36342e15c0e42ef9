#include "page/pageprinter.h"
#include "page/pagepuzzle.h"
#include "platform/services.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>

namespace page {

void PagePrinter::paint(QPainter& painter, const QImage* picture) {
    // A PDF or print engine would otherwise store the picture as JPEG, which
    // smears its black outlines and flat colours.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    if (picture)
        painter.drawImage(QRect(35, 35, 480, 360), *picture, QRect(0, 0, kCanvasWidth, kCanvasHeight));
    painter.drawText(QPoint(35, 750), QStringLiteral(VELK_HOME_PAGE));
}

bool PagePrinter::print(const QImage* picture, const platform::Services& services) {
    const auto& printing = services.printing;
    if (!printing)
        return false;
    QPrinter printer(QPrinter::HighResolution);
    if (!printing->pageSetup(printer))
        return false;
    if (!printing->printDialog(printer))
        return false;
    // Work in the printer page's own units, points from its corner.
    printer.setFullPage(true);
    printer.setResolution(72);
    QPainter painter;
    bool printed = painter.begin(&printer);
    if (printed) {
        paint(painter, picture);
        printed = painter.end() && printer.printerState() != QPrinter::Error;
    }
    // Both dialogs were accepted: a page that did not come out must not pass
    // for a printed one.
    if (!printed && services.messageBox)
        services.messageBox(QStringLiteral("The page could not be printed."));
    return printed;
}

} // namespace page

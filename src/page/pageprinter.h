// Printing a colouring page: the page setup and print dialogs, then the
// picture and the product's web address on one sheet.
#pragma once

class QImage;
class QPainter;
class QString;
class QWidget;

namespace page {

struct Devices;

class PagePrinter {
public:
    // Draws the printed page onto an open printer (or any paint device in points).
    static void paint(QPainter& painter, const QImage* picture);
    // The print job's name, as a print queue lists it and a PDF printer names
    // its file: the program, the page's number and its title, if it has one,
    // in a form every file system and print queue takes as it is.
    static QString documentName(int page, const QString& title);
    // Asks for the page setup and the printer, then prints as a job of this
    // name; says so when an accepted print did not come out. The dialogs stand
    // over no window; the message stands over window, the page that prints.
    // False when nothing was printed.
    static bool print(const QImage* picture, const QString& documentName, const Devices& devices,
                      QWidget* window);
    // The file is a PDF written to its end: it closes with the end marker, and
    // the cross-reference table stands where the trailer says, so no part of it
    // went missing on the way to the disk.
    static bool isCompletePdf(const QString& fileName);
};

} // namespace page

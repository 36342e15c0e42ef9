// Printing a colouring page: the page setup and print dialogs, then the
// picture and the product's web address on one sheet.
#pragma once

class QImage;
class QPainter;

namespace platform {
struct Services;
}

namespace page {

class PagePrinter {
public:
    // Draws the printed page onto an open printer (or any paint device in points).
    static void paint(QPainter& painter, const QImage* picture);
    // Asks for the page setup and the printer, then prints; says so when an
    // accepted print did not come out. False when nothing was printed.
    static bool print(const QImage* picture, const platform::Services& services);
};

} // namespace page

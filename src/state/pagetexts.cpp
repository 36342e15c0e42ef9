/*
 * Looks up a page's instruction or title and returns it as a plain string. The entry functions
 * mark a page outside 1 to 100 with nullopt, and entryOrMessage turns that into a message and an
 * empty text, so an empty title stays distinct from a bad page number.
 */
#include "state/pagetexts.h"

#include <optional>

namespace state {

namespace {

// Indexed by page minus one, so the order is the book's. Leaving an entry out would still compile,
// but would shift the later titles and leave a null pointer at the end.
const char* const kTitles[50] = {
    "A Slice of Pizza", "A Tooth Brush", "A Purse", "A House", "A Butterfly",
    "A Fish", "A Tree", "A Safety Pin", "The Sun", "A Snow Man",
    "A Leaf", "A Flower", "A Mitten.", "A Light Bulb", "A Pretzel",
    "An Apple", "An Umbrella in the Rain", "A Watch", "A Sad Turtle", "A Magic Carpet",
    "A Painter's Pallette", "A Duck", "A Mirror", "A Ginger Bread Man", "Someone is Sewing",
    "Someone is Writing", "A Plate of Bacon and Eggs", "A Postcard", "Sandals on a Beach", "A Stocking Hat",
    "A Guitar.", "A Coconut Tree.", "A Key", "A Calendar", "Scissors Cutting Paper",
    "A Scary Ghost", "An Eye", "A Top", "A Tennis Racket", "A Happy Boy",
    "A Music CD", "Snow Flakes", "Watermelon", "A Boot", "It's an ice cream bar in the sun.",
    "Letter Blocks", "A Cup of Tea", "A Cat", "Cherries", "Mirror on the Wall",
};

std::optional<QString> instructionEntry(int page) {
    if (page < 1 || page > 100)
        return std::nullopt;
    switch (page) {
    case 8:
    case 38:
        return QStringLiteral("Connect the dots. Count by twos.");
    case 9:
    case 40:
        return QStringLiteral("Connect the dots. Count by threes.");
    case 11:
    case 25:
    case 39:
        return QStringLiteral("Connect the dots. Count by fives.");
    // The remaining valid pages, 51 to 100 included, get the plain instruction.
    default:
        return QStringLiteral("Connect the dots.");
    }
}

std::optional<QString> titleEntry(int page) {
    if (page < 1 || page > 100)
        return std::nullopt;
    // Page 50 reads kTitles[49]; page 51 gives an empty string, which counts as an entry and
    // raises no message.
    return page <= 50 ? QString::fromLatin1(kTitles[page - 1]) : QString();
}

QString entryOrMessage(const std::optional<QString>& entry, int page, const MessageBox& messageBox) {
    if (entry)
        return *entry;
    // Page 101 gives "Error SetText101".
    messageBox(QStringLiteral("Error SetText") + QString::number(page));
    return QString();
}

} // namespace

QString instructionText(int page, const MessageBox& messageBox) {
    return entryOrMessage(instructionEntry(page), page, messageBox);
}

QString titleText(int page, const MessageBox& messageBox) {
    return entryOrMessage(titleEntry(page), page, messageBox);
}

} // namespace state

#include "shell/globals.h"
#include "page/pagepuzzle.h"
#include "page/pagewindow.h"
#include "platform/picturevolume.h"
#include "platform/services.h"
#include "shell/pageregistry.h"
#include "shell/resources.h"

#include <QFileInfo>

Globals mGlobals;

bool pageAvailable(int page) {
    return page::puzzleForPage(page) != nullptr;
}

bool refuseMissingPage(int page) {
    if (pageAvailable(page))
        return false;
    platform::services().messageBox(QStringLiteral("Page %1 is not in this book yet.").arg(page));
    return true;
}

// ---------------------------------------------------------------- pages by number

void Globals::mOpenNewPage(int n) {
    if (n < 1 || n > 100) {
        platform::services().messageBox(QStringLiteral("Error OnOpen") + QString::number(n));
        return;
    }
    if (refuseMissingPage(n))
        return;
    page::PageWindow* w = shell::wMain(n);
    w->show();
    w->raise();
    w->activateWindow();
}

void Globals::mClosePage(int n) {
    if (n < 1 || n > 100) {
        platform::services().messageBox(QStringLiteral("Error OnClose") + QString::number(n));
        return;
    }
    if (page::PageWindow* w = shell::wMain(n))
        w->closePage();
}

// ---------------------------------------------------------------- page texts

namespace {

QString errorText(int page) {
    platform::services().messageBox(QStringLiteral("Error SetText") + QString::number(page));
    return QString();
}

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

} // namespace

QString Globals::mSetCaption(int page) {
    if (page < 1 || page > 100)
        return errorText(page);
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
    default:
        return QStringLiteral("Connect the dots.");
    }
}

QString Globals::mSetCaption2(int page) {
    if (page < 1 || page > 100)
        return errorText(page);
    return page <= 50 ? QString::fromLatin1(kTitles[page - 1]) : QString();
}

// ---------------------------------------------------------------- page pictures

namespace {

struct VolumeKind {
    const char* file;
    char suffix;
    const char* notFound;
    const char* cannotOpen;
};

std::optional<QImage> readPagePicture(const VolumeKind& v, const QString& key) {
    // Compare with every one of the hundred keys; no number is parsed out of the key.
    QString member;
    for (int n = 1; n <= 100; ++n)
        if (key == QStringLiteral("Picture%1").arg(n))
            member = QStringLiteral("p%1%2.bmp").arg(n).arg(QLatin1Char(v.suffix));
    const QString path = platform::bundleParentFolder() + QStringLiteral("/Velk Dot to Dot.app/Contents/Resources/") +
                         QLatin1String(v.file);
    // A folder of that name exists but is no volume: it cannot be opened.
    if (!QFileInfo::exists(path)) {
        platform::services().messageBox(QString::fromLatin1(v.notFound));
        platform::services().endRun(1);
        return std::nullopt;
    }
    auto volume = platform::PictureVolume::open(path);
    if (!volume) {
        platform::services().messageBox(QString::fromLatin1(v.cannotOpen));
        platform::services().endRun(1);
        return std::nullopt;
    }
    if (member.isEmpty())
        return std::nullopt;
    std::optional<QByteArray> bytes = volume->readMember(member);
    if (!bytes)
        return std::nullopt;
    return platform::stringToPicture(*bytes, QStringLiteral("temp"), QStringLiteral("Image/bmp"));
}

const VolumeKind kOutline{"dResources", 'd', "dResources not found.  Please reinstall from original download.",
                          "Unable to open virtual volume D."};
const VolumeKind kColouring{"cResources", 'c', "cResources not found.  Please reinstall from original download.",
                            "Unable to open virtual volume C."};

} // namespace

std::optional<QImage> Globals::mDotToDotPicturePicker(const QString& key) { return mMacDotToDot(key); }
std::optional<QImage> Globals::mColoringPagePicturePicker(const QString& key) { return mMacColoring(key); }
std::optional<QImage> Globals::mMacDotToDot(const QString& key) { return readPagePicture(kOutline, key); }
std::optional<QImage> Globals::mMacColoring(const QString& key) { return readPagePicture(kColouring, key); }

// ---------------------------------------------------------------- sounds

void Globals::mLoadChimeSound() { chime = shell::resources::chimeWav(); }
void Globals::mLoadPageBackSound() { sndPageBack = shell::resources::pageBackWav(); }
void Globals::mLoadPageForwardSound() { sndPageForward = shell::resources::pageForwardWav(); }
void Globals::mLoadRandomSound() { sndRandom = shell::resources::randomWav(); }

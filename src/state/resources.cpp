#include "state/resources.h"
#include "platform/boundedread.h"
#include "platform/pictreader.h"
#include "platform/picturevolume.h"
#include "platform/services.h"
#include "platform/soundclip.h"

#include <QFileInfo>
#include <map>

namespace state::resources {

namespace {

struct PictureSlot {
    std::optional<QImage> held;
};
struct SoundSlot {
    bool tried = false;
    Sound held;
};
struct TextSlot {
    bool tried = false;
    QString held;
};

std::map<QString, PictureSlot>& pictures() {
    static std::map<QString, PictureSlot> m;
    return m;
}
std::map<QString, SoundSlot>& sounds() {
    static std::map<QString, SoundSlot> m;
    return m;
}
std::map<QString, TextSlot>& texts() {
    static std::map<QString, TextSlot> m;
    return m;
}

std::optional<QImage> picture(const QString& file, bool pict) {
    PictureSlot& slot = pictures()[file];
    if (slot.held)
        return slot.held;
    QString folder = platform::resourcesFolder();
    if (!QFileInfo(folder).isDir())
        return std::nullopt;
    const auto bytes = platform::readRegularFile(folder + QLatin1Char('/') + file, platform::kMaxPictureBytes);
    if (!bytes)
        return std::nullopt;
    std::optional<QImage> img = pict ? platform::readPict(*bytes) : platform::decodeBmp(*bytes);
    slot.held = img;
    return img;
}

Sound sound(const QString& file) {
    SoundSlot& slot = sounds()[file];
    if (slot.tried)
        return slot.held;
    slot.tried = true;
    QString folder = platform::resourcesFolder();
    if (QFileInfo(folder).isDir())
        slot.held = platform::SoundClip::load(folder + QLatin1Char('/') + file);
    return slot.held;
}

QString text(const QString& file) {
    TextSlot& slot = texts()[file];
    if (slot.tried)
        return slot.held;
    slot.tried = true;
    QString folder = platform::resourcesFolder();
    if (!QFileInfo(folder).isDir())
        return slot.held;
    // No encoding is named for the help texts: take them as UTF-8, which shows
    // plain ASCII as it stands and replaces bytes it cannot read.
    if (const auto bytes = platform::readRegularFile(folder + QLatin1Char('/') + file, platform::kMaxTextBytes))
        slot.held = QString::fromUtf8(*bytes);
    return slot.held;
}

} // namespace

std::optional<QImage> programIcon() { return picture(QStringLiteral("dd-icon.bmp"), false); }
std::optional<QImage> titlePicture() { return picture(QStringLiteral("TarrowbyTitle.pict"), true); }

Sound chimeSound() { return sound(QStringLiteral("chimeWav.wav")); }
Sound pageBackSound() { return sound(QStringLiteral("pageBackWav.wav")); }
Sound pageForwardSound() { return sound(QStringLiteral("pageForwardWav.wav")); }
Sound randomPageSound() { return sound(QStringLiteral("randomWav.wav")); }

QString welcomeText() { return text(QStringLiteral("ReadMeFirst0.txt")); }
QString generalInformationText() { return text(QStringLiteral("ReadMeFirstMac1.txt")); }
QString systemRequirementsText() { return text(QStringLiteral("ReadMeFirstMac2.txt")); }
QString whatsNewText() { return text(QStringLiteral("ReadMeFirstMac3.txt")); }
QString frequentlyAskedQuestionsText() { return text(QStringLiteral("ReadMeFirstMac4.txt")); }
QString supportText() { return text(QStringLiteral("ReadMeFirstMac6.txt")); }
QString useAndDistributionText() { return text(QStringLiteral("ReadMeFirst7.txt")); }
QString otherTitlesText() { return text(QStringLiteral("ReadMeFirstMac8.txt")); }

void resetForTests() {
    pictures().clear();
    sounds().clear();
    texts().clear();
}

} // namespace state::resources

/*
 * Reads pictures, sounds and texts from one folder on demand and keeps them by file name. The
 * public getters only pair a fixed file name with picture, sound or text, which do the reading and
 * hold the results. A failed picture is tried again at the next call, while a failed sound or text
 * is remembered as failed.
 */
#include "state/resources.h"
#include "audio/soundclip.h"
#include "platform/boundedread.h"
#include "platform/pictreader.h"
#include "platform/picturevolume.h"

#include <QFileInfo>

namespace state {

// The cache key is the file name alone, so a file must be asked for with the same pict value each
// time.
std::optional<QImage> Resources::picture(const QString& file, bool pict) {
    if (auto it = m_pictures.find(file); it != m_pictures.end())
        return it->second;
    // With no folder set, the path below would start at the file system's root, as in
    // "/dd-icon.bmp".
    if (!QFileInfo(m_folder).isDir())
        return std::nullopt;
    const auto bytes = platform::readRegularFile(m_folder + QLatin1Char('/') + file, platform::kMaxPictureBytes);
    if (!bytes)
        return std::nullopt;
    std::optional<QImage> img = pict ? platform::readPict(*bytes) : platform::decodeBmp(*bytes);
    // Only a decoded picture is stored; a failure leaves no entry, so the next call reads the file
    // again.
    if (img)
        m_pictures[file] = *img;
    return img;
}

Sound Resources::sound(const QString& file) {
    SoundSlot& slot = m_sounds[file];
    if (slot.tried)
        return slot.held;
    // Set before the attempt, so a missing folder counts as the one try and later calls return the
    // null sound. Callers of a loaded sound share the same clip.
    slot.tried = true;
    if (QFileInfo(m_folder).isDir())
        slot.held = audio::SoundClip::load(m_folder + QLatin1Char('/') + file);
    return slot.held;
}

// A file that cannot be read gives the same empty string as an empty file, so callers cannot tell
// them apart.
QString Resources::text(const QString& file) {
    TextSlot& slot = m_texts[file];
    if (slot.tried)
        return slot.held;
    slot.tried = true;
    if (!QFileInfo(m_folder).isDir())
        return slot.held;
    // No encoding is named for the help texts: take them as UTF-8, which shows
    // plain ASCII as it stands and replaces bytes it cannot read.
    if (const auto bytes = platform::readRegularFile(m_folder + QLatin1Char('/') + file, platform::kMaxTextBytes))
        slot.held = QString::fromUtf8(*bytes);
    return slot.held;
}

std::optional<QImage> Resources::programIcon() { return picture(QStringLiteral("dd-icon.bmp"), false); }
std::optional<QImage> Resources::titlePicture() { return picture(QStringLiteral("TarrowbyTitle.pict"), true); }

Sound Resources::chimeSound() { return sound(QStringLiteral("chimeWav.wav")); }
Sound Resources::pageBackSound() { return sound(QStringLiteral("pageBackWav.wav")); }
Sound Resources::pageForwardSound() { return sound(QStringLiteral("pageForwardWav.wav")); }
Sound Resources::randomPageSound() { return sound(QStringLiteral("randomWav.wav")); }

QString Resources::welcomeText() { return text(QStringLiteral("ReadMeFirst0.txt")); }
QString Resources::generalInformationText() { return text(QStringLiteral("ReadMeFirstMac1.txt")); }
QString Resources::systemRequirementsText() { return text(QStringLiteral("ReadMeFirstMac2.txt")); }
QString Resources::whatsNewText() { return text(QStringLiteral("ReadMeFirstMac3.txt")); }
QString Resources::frequentlyAskedQuestionsText() { return text(QStringLiteral("ReadMeFirstMac4.txt")); }
QString Resources::supportText() { return text(QStringLiteral("ReadMeFirstMac6.txt")); }
QString Resources::useAndDistributionText() { return text(QStringLiteral("ReadMeFirst7.txt")); }
QString Resources::otherTitlesText() { return text(QStringLiteral("ReadMeFirstMac8.txt")); }

} // namespace state

#include "state/sharedstate.h"
#include "platform/picturevolume.h"

#include <QFileInfo>

namespace state {

namespace {

struct VolumeKind {
    const char* file;
    char suffix;
    const char* notFound;
    const char* cannotOpen;
};

PagePicture readPagePicture(const QString& folder, const VolumeKind& v, const QString& key) {
    // Compare with every one of the hundred keys; no number is parsed out of the key.
    QString member;
    for (int n = 1; n <= 100; ++n)
        if (key == QStringLiteral("Picture%1").arg(n))
            member = QStringLiteral("p%1%2.bmp").arg(n).arg(QLatin1Char(v.suffix));
    const QString path = folder + QLatin1Char('/') + QLatin1String(v.file);
    // A folder of that name exists but is no volume: it cannot be opened.
    if (!QFileInfo::exists(path))
        return {std::nullopt, QString::fromLatin1(v.notFound)};
    auto volume = platform::PictureVolume::open(path);
    if (!volume)
        return {std::nullopt, QString::fromLatin1(v.cannotOpen)};
    if (member.isEmpty())
        return {};
    std::optional<QByteArray> bytes = volume->readMember(member);
    if (!bytes)
        return {};
    std::optional<QImage> picture = platform::decodeBmp(*bytes);
    // The members are 1-bit pictures, and the page draws its picture into a
    // 32-bit working picture: handed over in that form, the draw is a plain copy
    // instead of a lookup through the palette for every pixel. A picture with
    // transparency stays as it is, so that it still blends as it did.
    if (picture && !picture->hasAlphaChannel())
        picture->convertTo(QImage::Format_RGB32);
    return {std::move(picture), QString()};
}

const VolumeKind kOutline{"dResources", 'd', "dResources not found.  Please reinstall from original download.",
                          "Unable to open virtual volume D."};
const VolumeKind kColouring{"cResources", 'c', "cResources not found.  Please reinstall from original download.",
                            "Unable to open virtual volume C."};

} // namespace

PagePicture SharedState::outlinePicture(const QString& key) { return readPagePicture(volumeFolder, kOutline, key); }
PagePicture SharedState::colouringPicture(const QString& key) { return readPagePicture(volumeFolder, kColouring, key); }

} // namespace state

#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <memory>
#include <optional>

typedef struct zip zip_t;

namespace platform {

// Members are pictures of about 60 KB (800 x 600 at one bit a pixel); a
// volume's reader refuses any member declared larger than this.
inline constexpr qint64 kMaxMemberBytes = 64 * 1024 * 1024;

// A packed resource volume: one read-only ZIP file holding named member files.
class PictureVolume {
public:
    // None when the file is not a volume we can open.
    static std::unique_ptr<PictureVolume> open(const QString& path);
    ~PictureVolume();
    PictureVolume(const PictureVolume&) = delete;
    PictureVolume& operator=(const PictureVolume&) = delete;

    // The whole member, or none when it is missing, cannot be read, or fails its
    // length or checksum test.
    std::optional<QByteArray> readMember(const QString& name) const;
    QStringList memberNames() const;

private:
    explicit PictureVolume(zip_t* z) : m_zip(z) {}
    zip_t* m_zip;
};

// Decodes the bytes of a BMP file held in memory; none when they are not a
// complete BMP picture.
std::optional<QImage> decodeBmp(const QByteArray& data);

} // namespace platform

#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>

namespace platform {

// Bounds that keep a hostile file from asking for gigabytes: no side beyond
// 8192 pixels, no more pixels than a picture of 4096 x 4096.
inline constexpr int kMaxPictSide = 8192;
inline constexpr qint64 kMaxPictPixels = qint64(4096) * 4096;

// Decodes a PICT (version 2) picture file; none for a file it cannot read.
std::optional<QImage> readPict(const QByteArray& bytes);

} // namespace platform

// Reading a file of the bundle safely: only a regular file is read, never more
// than its kind can sensibly be, and opening never blocks (a FIFO or a device in
// a file's place would otherwise hang the program or exhaust its memory).
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {

// Largest files the program reads from its resources folder.
inline constexpr qint64 kMaxPictureBytes = 8 * 1024 * 1024;
inline constexpr qint64 kMaxSoundBytes = 8 * 1024 * 1024;
inline constexpr qint64 kMaxTextBytes = 1024 * 1024;

// The whole file, or none when it is missing, unreadable, not a regular file or
// larger than maxBytes.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes);

} // namespace platform

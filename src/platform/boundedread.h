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
// A help text is a topic of a few screens: ours are at most 3.7 KiB (some 600
// words), and 16 KiB is about nine screens of the Help window. The text area lays
// out a paragraph in a time that grows with the square of its length, so this cap
// is also what keeps the window quick whatever the file holds: at 16 KiB one
// unbroken line opens in about 0.05 s and the costliest mix of scripts found in
// about 0.3 s, where at 64 KiB that mix takes 4 s (bench_help).
inline constexpr qint64 kMaxTextBytes = 16 * 1024;

// A regular file of at most maxBytes that can be opened for reading: found out
// without reading it, and without waiting on whatever stands at path.
bool isReadableRegularFile(const QString& path, qint64 maxBytes);

// The whole file, or none when it is missing, unreadable, not a regular file or
// larger than maxBytes.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes);

} // namespace platform

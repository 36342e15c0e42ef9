#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>

namespace platform {

// Decodes a PICT (version 2) picture file; none for a file it cannot read.
std::optional<QImage> readPict(const QByteArray& bytes);

} // namespace platform

#include "platform/pictreader.h"

namespace platform {

std::optional<QImage> readPict(const QByteArray&) {
    return std::nullopt;
}

} // namespace platform

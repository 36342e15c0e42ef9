// Feeds arbitrary bytes to the title-picture (PICT) reader. A picture it hands
// back is whole and within the reader's size limits, whatever the file claims.
#include "platform/pictreader.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

namespace {

// The reader's limits: no side beyond 8192 pixels, no more pixels than a
// picture of 4096 x 4096.
constexpr int kMaxSide = 8192;
constexpr qint64 kMaxPixels = qint64(4096) * 4096;

void require(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (auto img = platform::readPict(bytes)) {
        require(img->width() <= kMaxSide && img->height() <= kMaxSide);
        require(qint64(img->width()) * img->height() <= kMaxPixels);
        // A picture handed back must be whole: read every row's last pixel.
        volatile quint32 sum = 0;
        for (int y = 0; y < img->height(); ++y)
            sum = sum + img->pixel(img->width() - 1, y);
    }
    return 0;
}

// Feeds arbitrary bytes to the title-picture (PICT) reader. A picture it hands
// back is whole and within the reader's size limits, whatever the file claims.
#include "platform/pictreader.h"

#include "fuzzsupport.h"

#include <QByteArray>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (auto img = platform::readPict(bytes)) {
        require(img->width() <= platform::kMaxPictSide && img->height() <= platform::kMaxPictSide);
        require(qint64(img->width()) * img->height() <= platform::kMaxPictPixels);
        // A picture handed back must be whole: read every row's last pixel.
        volatile quint32 sum = 0;
        for (int y = 0; y < img->height(); ++y)
            sum = sum + img->pixel(img->width() - 1, y);
    }
    return 0;
}

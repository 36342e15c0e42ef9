// Feeds arbitrary bytes to the title-picture (PICT) reader.
#include "platform/pictreader.h"

#include <QByteArray>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (auto img = platform::readPict(bytes)) {
        // A picture handed back must be whole: read every row's last pixel.
        volatile quint32 sum = 0;
        for (int y = 0; y < img->height(); ++y)
            sum = sum + img->pixel(img->width() - 1, y);
    }
    return 0;
}

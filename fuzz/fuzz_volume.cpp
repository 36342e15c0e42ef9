// Feeds arbitrary bytes to the picture volume reader as a whole volume file,
// then reads and decodes every member the way a page reads its pictures. The
// same bytes are also decoded as a BMP on their own: a changed byte inside a
// member fails its checksum, so the BMP decoder would otherwise only ever see
// intact pictures. No member handed back is larger than the reader's limit,
// whatever its header declares.
#include "platform/picturevolume.h"

#include "fuzzsupport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void writeFile(const QString& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!f)
        std::abort();
    if (size && std::fwrite(data, 1, size, f) != size)
        std::abort();
    std::fclose(f);
}

void decode(const QByteArray& bytes) {
    if (auto img = platform::decodeBmp(bytes)) {
        // Touch the pixels so a picture that claims more than it holds shows up.
        volatile quint32 sum = 0;
        for (int y = 0; y < img->height(); y += 7)
            sum = sum + img->pixel(img->width() / 2, y);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    decode(bytes);

    const QString path = scratchFile("volume");
    writeFile(path, data, size);
    if (auto volume = platform::PictureVolume::open(path)) {
        const QStringList names = volume->memberNames();
        for (const QString& name : names)
            if (auto member = volume->readMember(name)) {
                require(member->size() <= platform::kMaxMemberBytes);
                decode(*member);
            }
        // Names the program asks for whether or not the volume holds them.
        for (const char* name : {"p1d.bmp", "p100c.bmp", "", "../p1d.bmp"})
            if (auto member = volume->readMember(QString::fromLatin1(name))) {
                require(member->size() <= platform::kMaxMemberBytes);
                decode(*member);
            }
    }
    return 0;
}

/*
 * Reads named members out of a ZIP opened read-only and checks BMP bytes before Qt decodes them.
 * One libzip handle, taken over by the object when the open succeeds, serves every read and is
 * released in the destructor. Reading and decoding are separate steps joined only by a byte array,
 * and each reports failure as an empty optional.
 */
#include "platform/picturevolume.h"

#include <QFile>
#include <QStringList>
#include <QtEndian>
#include <zip.h>

namespace platform {

std::unique_ptr<PictureVolume> PictureVolume::open(const QString& path) {
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!z)
        return nullptr;
    return std::unique_ptr<PictureVolume>(new PictureVolume(z));
}

PictureVolume::~PictureVolume() {
    // Frees the handle without writing anything back to the archive.
    zip_discard(m_zip);
}

std::optional<QByteArray> PictureVolume::readMember(const QString& name) const {
    QByteArray n = name.toUtf8();
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(m_zip, n.constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return std::nullopt;
    // The declared size is tested before the buffer is allocated, so a huge claim costs no memory.
    if (st.size > zip_uint64_t(kMaxMemberBytes))
        return std::nullopt;
    zip_file_t* f = zip_fopen(m_zip, n.constData(), 0);
    if (!f)
        return std::nullopt;
    QByteArray data;
    data.resize(qsizetype(st.size));
    qint64 total = 0;
    bool ok = true;
    // Straight into the member's bytes, then on to the end: the checksum is only
    // tested once the end is reached, and a member that inflates past its
    // declared size is refused.
    for (;;) {
        char spill[1];
        // Once room is 0, a one-byte read into spill probes for the end: 0 means a clean end, more
        // than 0 means excess data, and a negative value an error. An empty member goes straight
        // to this probe and yields an empty array, not none.
        const qint64 room = qint64(st.size) - total;
        zip_int64_t got = room > 0 ? zip_fread(f, data.data() + total, zip_uint64_t(room)) : zip_fread(f, spill, 1);
        if (got < 0 || (room == 0 && got > 0)) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        total += got;
    }
    zip_fclose(f);
    if (!ok || total != qint64(st.size))
        return std::nullopt;
    return data;
}

QStringList PictureVolume::memberNames() const {
    QStringList names;
    zip_int64_t n = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t i = 0; i < n; ++i)
        if (const char* s = zip_get_name(m_zip, zip_uint64_t(i), 0))
            names << QString::fromUtf8(s);
    return names;
}

std::optional<QImage> decodeBmp(const QByteArray& data) {
    // Qt accepts a BMP whose pixel rows are cut short and paints the missing rows
    // black; a damaged picture must give no picture instead.
    if (data.size() < 54 || data[0] != 'B' || data[1] != 'M')
        return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    quint32 offBits = qFromLittleEndian<quint32>(p + 10);
    quint32 headerSize = qFromLittleEndian<quint32>(p + 14);
    if (headerSize < 40)
        return std::nullopt;
    qint32 width = qFromLittleEndian<qint32>(p + 18);
    qint32 height = qFromLittleEndian<qint32>(p + 22);
    quint16 bpp = qFromLittleEndian<quint16>(p + 28);
    quint32 compression = qFromLittleEndian<quint32>(p + 30);
    // A negative height marks rows stored top down, so it is allowed. The lower bound also keeps
    // qAbs below away from the one value it cannot negate.
    if (width <= 0 || height == 0 || width > 8192 || height > 8192 || height < -8192)
        return std::nullopt;
    if (compression == 0 || compression == 3) {
        // Rows are padded to 4 bytes: 800 pixels at 1 bit give (800 + 31) / 32 = 25 words, or 100
        // bytes, so 600 rows need 60000 bytes after offBits.
        qint64 rowBytes = ((qint64(width) * bpp + 31) / 32) * 4;
        qint64 need = qint64(offBits) + rowBytes * qAbs(height);
        if (need > data.size())
            return std::nullopt;
    } else if (compression == 1 || compression == 2) {
        // Run-length pictures must reach their end-of-picture code.
        qint64 pos = offBits;
        bool ended = false;
        while (!ended && pos + 2 <= data.size()) {
            const uchar count = p[pos], code = p[pos + 1];
            pos += 2;
            // A nonzero count is a run whose two bytes are already consumed; a zero count makes
            // code an escape.
            if (count != 0)
                continue;
            if (code == 1)
                ended = true;
            else if (code == 2)
                pos += 2;
            else if (code > 2) {
                // Literal pixels take one byte each in 8-bit data and half a byte in 4-bit data,
                // padded to an even length: code 5 in 4-bit form takes 3 bytes plus 1 of padding.
                qint64 bytes = compression == 1 ? code : (code + 1) / 2;
                pos += bytes + (bytes & 1);
            }
        }
        if (!ended || pos > data.size())
            return std::nullopt;
    }
    QImage img;
    if (!img.loadFromData(data, "BMP") || img.isNull())
        return std::nullopt;
    return img;
}

} // namespace platform

// A small reader for version 2 PICT files, enough for the raster pictures the
// program ships and for what common encoders write: BitsRect, PackBitsRect
// (1, 2, 4 and 8 bits through a colour table) and DirectBitsRect (16 and 32
// bits), each with or without a mask region. Every other opcode is skipped by
// its length. Anything that does not add up (a short file, a run that overflows
// its row, an absurd size) gives no picture at all rather than a partial one.
#include "platform/pictreader.h"

#include <QPainter>
#include <array>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// Big-endian reader that turns every out-of-range read into a sticky failure,
// so the callers check once per step instead of once per field.
class Stream {
public:
    Stream(const QByteArray& bytes, qsizetype pos)
        : m_data(reinterpret_cast<const uchar*>(bytes.constData())), m_size(bytes.size()), m_pos(pos) {
        if (m_pos > m_size)
            m_failed = true;
    }
    bool ok() const { return !m_failed; }
    void fail() { m_failed = true; }
    qsizetype remaining() const { return m_failed ? 0 : m_size - m_pos; }

    quint8 u8() {
        if (!need(1))
            return 0;
        return m_data[m_pos++];
    }
    quint16 u16() {
        if (!need(2))
            return 0;
        quint16 v = quint16(m_data[m_pos] << 8 | m_data[m_pos + 1]);
        m_pos += 2;
        return v;
    }
    qint16 s16() { return qint16(u16()); }
    quint32 u32() {
        quint32 hi = u16();
        return hi << 16 | u16();
    }
    const uchar* take(qsizetype n) {
        if (!need(n))
            return nullptr;
        const uchar* p = m_data + m_pos;
        m_pos += n;
        return p;
    }
    void skip(qsizetype n) { take(n); }
    // Opcodes start on even offsets; the file header and picture header are
    // both even in length, so the absolute offset will do.
    void align() {
        if (m_pos & 1)
            skip(1);
    }

private:
    bool need(qsizetype n) {
        if (m_failed || n < 0 || n > m_size - m_pos) {
            m_failed = true;
            return false;
        }
        return true;
    }
    const uchar* m_data;
    qsizetype m_size;
    qsizetype m_pos;
    bool m_failed = false;
};

struct Rect {
    int top = 0, left = 0, bottom = 0, right = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

Rect readRect(Stream& s) {
    Rect r;
    r.top = s.s16();
    r.left = s.s16();
    r.bottom = s.s16();
    r.right = s.s16();
    return r;
}

bool sensibleSize(int w, int h) {
    return w > 0 && h > 0 && w <= kMaxPictSide && h <= kMaxPictSide && qint64(w) * h <= kMaxPictPixels;
}

// Two points where encoders in the wild part from Apple's rules. The reader
// follows the rules first and, only where a file left the choice open, tries
// the other reading next.
struct Options {
    // Rows of fewer than 8 bytes are stored unpacked; some encoders pack them.
    bool tinyRowsPacked = false;
    bool sawTinyRows = false;
    // A packed row's byte count is a word when rowBytes exceeds 250; for rows
    // packed plane by plane some encoders go by the planes' length instead.
    bool planeLengthCounts = false;
    bool sawAmbiguousCounts = false;
};

struct PixMap {
    bool isPixMap = false;
    int rowBytes = 0;
    Rect bounds;
    int packType = 0;
    int pixelSize = 1;
    int cmpCount = 1;
};

bool readPixMap(Stream& s, PixMap& pm) {
    quint16 rb = s.u16();
    pm.isPixMap = rb & 0x8000;
    pm.rowBytes = rb & 0x3FFF;
    pm.bounds = readRect(s);
    if (pm.isPixMap) {
        s.u16(); // pmVersion
        pm.packType = s.u16();
        s.skip(12); // packSize, hRes, vRes
        s.u16();    // pixelType
        pm.pixelSize = s.u16();
        pm.cmpCount = s.u16();
        s.u16();    // cmpSize
        s.skip(12); // planeBytes, pmTable, pmReserved
    }
    if (!s.ok() || pm.rowBytes == 0 || !sensibleSize(pm.bounds.width(), pm.bounds.height()))
        return false;
    return qint64(pm.rowBytes) * 8 >= qint64(pm.bounds.width()) * pm.pixelSize;
}

using Clut = std::array<QRgb, 256>;

bool readColorTable(Stream& s, Clut& clut) {
    s.u32(); // ctSeed
    quint16 flags = s.u16();
    int last = s.s16();
    if (!s.ok() || last < -1 || last > 1023)
        return false;
    clut.fill(qRgb(0, 0, 0));
    for (int i = 0; i <= last; ++i) {
        int value = s.u16();
        int r = s.u16() >> 8, g = s.u16() >> 8, b = s.u16() >> 8;
        // A device table lists its entries in order and leaves value unused.
        int index = (flags & 0x8000) ? i : value;
        if (index < 256)
            clut[index] = qRgb(r, g, b);
    }
    return s.ok();
}

bool skipSized(Stream& s) {
    quint16 size = s.u16();
    if (size < 10)
        return false;
    s.skip(size - 2);
    return s.ok();
}

// PackBits, in units of 1 byte or (for 16-bit pixels) 2 bytes. Returns the bytes
// produced, or -1 when the data runs past its own end or past the row.
qsizetype unpackBits(const uchar* src, qsizetype n, uchar* dst, qsizetype cap, int unit) {
    qsizetype i = 0, o = 0;
    while (i < n) {
        int flag = src[i++];
        if (flag < 128) {
            qsizetype len = qsizetype(flag + 1) * unit;
            if (len > n - i || len > cap - o)
                return -1;
            std::memcpy(dst + o, src + i, size_t(len));
            i += len;
            o += len;
        } else if (flag > 128) {
            qsizetype reps = 257 - flag;
            if (unit > n - i || reps * unit > cap - o)
                return -1;
            for (qsizetype r = 0; r < reps; ++r, o += unit)
                std::memcpy(dst + o, src + i, size_t(unit));
            i += unit;
        }
        // 128 is a no-op by definition.
    }
    return o;
}

enum class RowForm { Raw, Packed };

// Reads one row into `row`: `raw` bytes as they stand, or a byte count and
// PackBits data that must unpack to at least `need` bytes and at most `cap`.
bool readRow(Stream& s, RowForm form, bool wordCount, int unit, qsizetype raw, qsizetype need, qsizetype cap,
             std::vector<uchar>& row) {
    if (form == RowForm::Raw) {
        const uchar* p = s.take(raw);
        if (!p)
            return false;
        std::memcpy(row.data(), p, size_t(raw));
        return true;
    }
    int count = wordCount ? s.u16() : s.u8();
    const uchar* p = s.take(count);
    if (!p)
        return false;
    qsizetype got = unpackBits(p, count, row.data(), cap, unit);
    return got >= need;
}

// Reads the pixel rows of a pixel map whose header (and colour table) has been
// read; yields the picture in the pixel map's own bounds.
bool readPixels(Stream& s, const PixMap& pm, const Clut* clut, bool packedOp, Options& opt, QImage& out) {
    const int w = pm.bounds.width(), h = pm.bounds.height();
    const bool tiny = pm.rowBytes < 8;
    if (tiny && packedOp)
        opt.sawTinyRows = true;
    const bool packed = packedOp && (!tiny || opt.tinyRowsPacked);

    RowForm form = packed ? RowForm::Packed : RowForm::Raw;
    int unit = 1;
    qsizetype raw = pm.rowBytes; // bytes per unpacked row
    qsizetype need = (qsizetype(w) * pm.pixelSize + 7) / 8;
    qsizetype cap = pm.rowBytes;
    enum class Layout { Indexed, Rgb555, Planes, Xrgb, Rgb } layout = Layout::Indexed;

    if (!clut) {
        if (pm.pixelSize == 16) {
            if (pm.packType != 0 && pm.packType != 1 && pm.packType != 3)
                return false;
            layout = Layout::Rgb555;
            if (pm.packType == 1)
                form = RowForm::Raw;
            unit = 2;
        } else if (pm.pixelSize == 32) {
            if (pm.cmpCount != 3 && pm.cmpCount != 4)
                return false;
            switch (pm.packType) {
            case 0:
            case 4:
                if (form == RowForm::Packed) {
                    layout = Layout::Planes;
                    need = cap = qsizetype(w) * pm.cmpCount;
                } else {
                    layout = Layout::Xrgb;
                }
                break;
            case 1:
                form = RowForm::Raw;
                layout = Layout::Xrgb;
                break;
            case 2:
                form = RowForm::Raw;
                layout = Layout::Rgb;
                raw = need = qsizetype(w) * 3;
                break;
            default:
                return false;
            }
        } else {
            return false;
        }
    } else if (pm.pixelSize != 1 && pm.pixelSize != 2 && pm.pixelSize != 4 && pm.pixelSize != 8) {
        return false;
    }

    // Every row takes at least one byte of the file: refuse early what cannot be
    // there rather than allocate for it.
    if (s.remaining() < (form == RowForm::Raw ? raw * h : qsizetype(h)))
        return false;

    bool wordCount = pm.rowBytes > 250;
    if (layout == Layout::Planes && (cap > 250) != wordCount) {
        opt.sawAmbiguousCounts = true;
        if (opt.planeLengthCounts)
            wordCount = cap > 250;
    }

    const bool alpha = layout == Layout::Planes && pm.cmpCount == 4;
    out = QImage(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (out.isNull())
        return false;
    std::vector<uchar> row(size_t(std::max(cap, raw)), 0);
    bool anyAlpha = false;
    const int bits = pm.pixelSize;
    for (int y = 0; y < h; ++y) {
        std::fill(row.begin(), row.end(), 0);
        if (!readRow(s, form, wordCount, unit, raw, need, cap, row))
            return false;
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        const uchar* r = row.data();
        for (int x = 0; x < w; ++x) {
            switch (layout) {
            case Layout::Indexed: {
                int bit = x * bits;
                int v = (r[bit >> 3] >> (8 - bits - (bit & 7))) & ((1 << bits) - 1);
                line[x] = (*clut)[v];
                break;
            }
            case Layout::Rgb555: {
                int v = r[2 * x] << 8 | r[2 * x + 1];
                int cr = (v >> 10) & 31, cg = (v >> 5) & 31, cb = v & 31;
                line[x] = qRgb(cr << 3 | cr >> 2, cg << 3 | cg >> 2, cb << 3 | cb >> 2);
                break;
            }
            case Layout::Planes:
                if (alpha) {
                    int a = r[x];
                    anyAlpha |= a != 0;
                    line[x] = qRgba(r[w + x], r[2 * w + x], r[3 * w + x], a);
                } else {
                    line[x] = qRgb(r[x], r[w + x], r[2 * w + x]);
                }
                break;
            case Layout::Xrgb:
                line[x] = qRgb(r[4 * x + 1], r[4 * x + 2], r[4 * x + 3]);
                break;
            case Layout::Rgb:
                line[x] = qRgb(r[3 * x], r[3 * x + 1], r[3 * x + 2]);
                break;
            }
        }
    }
    // A fourth plane of zeros is padding, not a picture that is all transparent.
    if (alpha && !anyAlpha) {
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < w; ++x)
                line[x] |= 0xFF000000u;
        }
    }
    return true;
}

// A colour pattern (BkPixPat, PnPixPat, FillPixPat): read and dropped, since the
// program draws no patterns; its length follows only from its contents.
bool skipPixPat(Stream& s, Options& opt) {
    int type = s.u16();
    s.skip(8); // the old-style pattern
    if (type == 2) {
        s.skip(6); // dither pattern colour
        return s.ok();
    }
    if (type != 1)
        return s.ok() && type == 0;
    PixMap pm;
    Clut clut;
    if (!readPixMap(s, pm) || !pm.isPixMap || !readColorTable(s, clut))
        return false;
    QImage unused;
    return readPixels(s, pm, &clut, true, opt, unused);
}

struct Picture {
    Rect frame;
    QImage canvas;
    bool drew = false;
};

bool readRaster(Stream& s, quint16 op, Options& opt, Picture& pic) {
    const bool direct = op == 0x009A || op == 0x009B;
    const bool withRegion = op & 1;
    const bool packedOp = op != 0x0090 && op != 0x0091;
    if (direct)
        s.u32(); // baseAddr
    PixMap pm;
    if (!readPixMap(s, pm))
        return false;
    Clut clut;
    bool indexed = !direct;
    if (direct) {
        if (!pm.isPixMap)
            return false;
    } else if (pm.isPixMap) {
        if (!readColorTable(s, clut))
            return false;
    } else {
        // A plain bit map: set bits are black on white.
        clut.fill(qRgb(0, 0, 0));
        clut[0] = qRgb(255, 255, 255);
        pm.pixelSize = 1;
    }
    Rect src = readRect(s);
    Rect dst = readRect(s);
    s.u16(); // transfer mode; every mode is drawn as a copy
    if (withRegion && !skipSized(s))
        return false;
    if (!s.ok())
        return false;

    QImage img;
    if (!readPixels(s, pm, indexed ? &clut : nullptr, packedOp, opt, img))
        return false;

    QRect from(src.left - pm.bounds.left, src.top - pm.bounds.top, src.width(), src.height());
    QRect to(dst.left - pic.frame.left, dst.top - pic.frame.top, dst.width(), dst.height());
    QRect clipped = from & img.rect();
    if (from.isEmpty() || to.isEmpty() || clipped.isEmpty())
        return true;
    if (pic.canvas.isNull()) {
        pic.canvas = QImage(pic.frame.width(), pic.frame.height(), QImage::Format_RGB32);
        if (pic.canvas.isNull())
            return false;
        pic.canvas.fill(Qt::white);
    }
    const double sx = double(to.width()) / from.width(), sy = double(to.height()) / from.height();
    QRectF target(to.x() + (clipped.x() - from.x()) * sx, to.y() + (clipped.y() - from.y()) * sy,
                  clipped.width() * sx, clipped.height() * sy);
    QPainter p(&pic.canvas);
    p.drawImage(target, img, QRectF(clipped));
    pic.drew = true;
    return true;
}

bool skipOpcode(Stream& s, quint16 op, Options& opt) {
    if (op >= 0x8100) {
        s.skip(s.u32());
    } else if (op >= 0x8000) {
        // no data
    } else if (op >= 0x0100) {
        s.skip((op >> 8) * 2);
    } else if (op >= 0x00D0) {
        s.skip(s.u32());
    } else if (op >= 0x00B0) {
        // no data
    } else if (op == 0x00A1) {
        s.u16(); // comment kind
        s.skip(s.u16());
    } else if (op == 0x00A0) {
        s.skip(2);
    } else if ((op >= 0x0092 && op <= 0x0097) || (op >= 0x009C && op <= 0x00AF)) {
        s.skip(s.u16());
    } else if (op >= 0x0080) {
        // 0x80-0x87 regions, 0x88-0x8F the same on the last region
        if (op <= 0x0087 && !skipSized(s))
            return false;
    } else if (op >= 0x0070) {
        if (op <= 0x0077 && !skipSized(s))
            return false;
    } else if (op >= 0x0060) {
        s.skip(op <= 0x0067 ? 12 : 4);
    } else if (op >= 0x0030) {
        // rectangles, rounded rectangles, ovals; 8 bytes each, none on repeats
        if ((op & 0x0F) < 8)
            s.skip(8);
    } else {
        switch (op) {
        case 0x0000: case 0x0017: case 0x0018: case 0x0019: case 0x001C: case 0x001E:
            break;
        case 0x0001:
            return skipSized(s);
        case 0x0004:
            s.skip(1);
            break;
        case 0x0003: case 0x0005: case 0x0008: case 0x000D: case 0x0011: case 0x0015: case 0x0016:
        case 0x0023:
            s.skip(2);
            break;
        case 0x0006: case 0x0007: case 0x000B: case 0x000C: case 0x000E: case 0x000F: case 0x0021:
            s.skip(4);
            break;
        case 0x001A: case 0x001B: case 0x001D: case 0x001F: case 0x0022:
            s.skip(6);
            break;
        case 0x0002: case 0x0009: case 0x000A: case 0x0010: case 0x0020:
            s.skip(8);
            break;
        case 0x0012: case 0x0013: case 0x0014:
            return skipPixPat(s, opt);
        case 0x0028:
            s.skip(4);
            s.skip(s.u8());
            break;
        case 0x0029: case 0x002A:
            s.skip(1);
            s.skip(s.u8());
            break;
        case 0x002B:
            s.skip(2);
            s.skip(s.u8());
            break;
        default: // 0x24-0x27 and 0x2C-0x2F carry their own length
            s.skip(s.u16());
            break;
        }
    }
    return s.ok();
}

std::optional<QImage> parse(const QByteArray& bytes, qsizetype start, Options& opt) {
    Stream s(bytes, start);
    s.u16(); // picture size: only the low 16 bits of the length, so of no use
    Picture pic;
    pic.frame = readRect(s);
    if (!s.ok() || !sensibleSize(pic.frame.width(), pic.frame.height()))
        return std::nullopt;
    if (s.u16() != 0x0011 || s.u16() != 0x02FF)
        return std::nullopt;
    for (;;) {
        s.align();
        quint16 op = s.u16();
        if (!s.ok())
            return std::nullopt; // no end-of-picture: truncated
        if (op == 0x00FF)
            break;
        bool ok = (op >= 0x0090 && op <= 0x0091) || (op >= 0x0098 && op <= 0x009B)
                      ? readRaster(s, op, opt, pic)
                      : skipOpcode(s, op, opt);
        if (!ok || !s.ok())
            return std::nullopt;
    }
    if (!pic.drew)
        return std::nullopt;
    return pic.canvas;
}

} // namespace

std::optional<QImage> readPict(const QByteArray& bytes) {
    // A PICT file starts with a 512-byte header for the application's own use;
    // a picture taken from a resource or the clipboard does not.
    for (qsizetype start : {qsizetype(512), qsizetype(0)}) {
        bool tiny = false, ambiguous = false;
        for (int variant = 0; variant < 4; ++variant) {
            Options opt;
            opt.tinyRowsPacked = variant & 1;
            opt.planeLengthCounts = variant & 2;
            if ((opt.tinyRowsPacked && !tiny) || (opt.planeLengthCounts && !ambiguous))
                continue;
            std::optional<QImage> img = parse(bytes, start, opt);
            if (img)
                return img;
            tiny |= opt.sawTinyRows;
            ambiguous |= opt.sawAmbiguousCounts;
        }
    }
    return std::nullopt;
}

} // namespace platform

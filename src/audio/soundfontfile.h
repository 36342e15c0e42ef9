#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>

namespace audio {

// The synthesiser's sound font, opened once for the run and read through that
// one descriptor at any offset, from any thread: a font file removed or replaced
// meanwhile is still read as it was, and one cut short in place fails to read
// where it now ends, never reads as garbage.
//
// What is read while the font is loading (its index: some 200 KB of a font of
// 23 MB) is kept, and read from memory from then on. FluidSynth reads the index
// again before it loads an instrument's samples; were that to fail, it would
// play the instrument from samples it never loaded, and crash.
class SoundFontFile {
public:
    // The regular file at path, or none when it is missing, unreadable, not a
    // regular file or empty; failure then says why. Never waits on whatever
    // stands at path (a FIFO).
    static std::unique_ptr<SoundFontFile> open(const char* path, QString* failure);
    ~SoundFontFile();
    SoundFontFile(const SoundFontFile&) = delete;
    SoundFontFile& operator=(const SoundFontFile&) = delete;

    // While loading, a read that finds nothing kept reads this far ahead.
    static constexpr qint64 kReadAheadBytes = 64 * 1024;

    // The size when it was opened.
    qint64 size() const { return m_size; }
    // count bytes at pos into to: false unless every one of them was read (to
    // then holds nothing of use). Any thread, once loaded.
    bool read(char* to, qint64 count, qint64 pos);
    // What was read so far is the index: from now on it is read from memory, and
    // nothing more is kept.
    void setLoaded() { m_loading = false; }

private:
    SoundFontFile(int fd, qint64 size) : m_fd(fd), m_size(size) {}
    void keep(QByteArray bytes, qint64 pos);

    int m_fd;
    qint64 m_size;
    bool m_loading = true;
    std::map<qint64, QByteArray> m_kept; // by offset; none meets another
};

} // namespace audio

// Feeds arbitrary bytes to the sound loader as a sound file, and the same file's
// bytes to the WAV decoder the loader reads them with, and checks what comes
// back against the promise the random wait relies on: a sound lasts exactly as
// long as the samples it holds, never as long as its header says. The decoder
// hands the bytes to libsndfile through its virtual I/O and the loader converts
// the samples with libsamplerate, so this exercises our use of the two
// libraries: the in-memory file the library reads and seeks in, the chunk sizes
// it reports, the samples it decodes and the buffers the conversion fills. (The
// libraries themselves are the system's, built without coverage, so the fuzzer
// is guided by our code.)
//
// Whenever a clip loads:
//   - the format the decoder found is valid;
//   - the clip's duration is the decoded frames * 1000 / sample rate, computed
//     in 64 bits;
//   - the frames the mix gets are no more than the file's samples make at the
//     mix's rate, and within full scale.
// When the file is no larger than the loader's size cap, the decoder accepts
// exactly the files the loader accepts; when it is larger, the load fails.
//
// Large files in a small input: an input that starts with the tag "VPAD"
// followed by a 32-bit little-endian length L stands for a file made of the
// rest of the input followed by zero bytes up to L bytes in all (L is limited
// to twice the size cap; a rest longer than L is kept whole). So a seed of a
// few dozen bytes can be a whole 8 MB sound, or one byte too many. The zeros
// are a hole in the file, so a file far beyond the cap costs nothing to write.
#include "audio/soundclip.h"
#include "audio/soundclip_p.h"
#include "platform/boundedread.h"

#include "fuzzsupport.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The file an input stands for: its head as given, and its whole length.
struct SoundFile {
    QByteArray head;
    qint64 length = 0;
};

SoundFile soundFile(const uint8_t* data, size_t size) {
    const char* p = reinterpret_cast<const char*>(data);
    if (size >= 8 && std::memcmp(p, "VPAD", 4) == 0) {
        SoundFile f{QByteArray(p + 8, qsizetype(size - 8)), 0};
        const qint64 length = qint64(quint32(data[4]) | quint32(data[5]) << 8 | quint32(data[6]) << 16 |
                                     quint32(data[7]) << 24);
        f.length = std::max<qint64>(f.head.size(), std::min<qint64>(length, 2 * platform::kMaxSoundBytes));
        return f;
    }
    return {QByteArray(p, qsizetype(size)), qint64(size)};
}

// Writes the head, then extends the file with a hole: the zeros cost no writing.
void writeFile(const QString& path, const SoundFile& file) {
    FILE* f = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!f)
        std::abort();
    const size_t n = size_t(file.head.size());
    if (n && std::fwrite(file.head.constData(), 1, n, f) != n)
        std::abort();
    if (std::fflush(f) != 0 || ftruncate(fileno(f), off_t(file.length)) != 0)
        std::abort();
    std::fclose(f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const SoundFile file = soundFile(data, size);
    const QString path = scratchFile("wav");
    writeFile(path, file);
    const auto clip = audio::SoundClip::load(path);
    if (file.length > platform::kMaxSoundBytes) {
        require(!clip);
        return 0;
    }

    // One buffer for every run: a fresh 8 MB each time would cost more than the
    // reading itself.
    static QByteArray bytes;
    bytes.resize(qsizetype(file.length));
    std::memcpy(bytes.data(), file.head.constData(), size_t(file.head.size()));
    std::memset(bytes.data() + file.head.size(), 0, size_t(file.length - file.head.size()));
    const auto wav = audio::decodeWav(bytes);
    require(bool(clip) == bool(wav));
    if (!clip)
        return 0;

    const audio::WavFormat& format = wav->format;
    const qint64 frameBytes = format.bytesPerFrame();
    require(frameBytes > 0 && format.sampleRate > 0);
    const qint64 lengthMs = wav->frames * 1000 / format.sampleRate;
    require(clip->durationMs() == lengthMs);
    require(lengthMs <= audio::SoundClip::kMaxDurationMs);
    // The frames the mix gets: as long as the file's samples, and never louder
    // than full scale, whatever the file holds.
    const qint64 sourceFrames = (bytes.size() / frameBytes);
    require(clip->frameCount() <= sourceFrames * audio::SoundClip::kSampleRate / format.sampleRate + 1);
    require(qint64(clip->frameCount()) * 1000 / audio::SoundClip::kSampleRate <= lengthMs + 1);
    for (float v : clip->frames())
        require(v >= -1.0f && v <= 1.0f);
    return 0;
}

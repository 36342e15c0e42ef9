#include "audio/soundclip.h"
#include "audio/soundclip_p.h"
#include "platform/boundedread.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include <QFileInfo>
#include <QtEndian>

#include <samplerate.h>
#include <sndfile.h>

namespace audio {

namespace {

// A file's bytes, already read, as libsndfile's virtual I/O sees them: a
// read-only file in memory.
struct MemoryFile {
    const QByteArray* bytes = nullptr;
    sf_count_t position = 0;
};

MemoryFile& memoryFile(void* user) {
    return *static_cast<MemoryFile*>(user);
}

sf_count_t memoryLength(void* user) {
    return memoryFile(user).bytes->size();
}

sf_count_t memorySeek(sf_count_t offset, int whence, void* user) {
    MemoryFile& file = memoryFile(user);
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file.position : file.bytes->size();
    // Offsets come from the file's header: one that would wrap is refused.
    if (offset > 0 ? base > std::numeric_limits<sf_count_t>::max() - offset : base + offset < 0)
        return -1;
    file.position = base + offset;
    return file.position;
}

sf_count_t memoryRead(void* to, sf_count_t count, void* user) {
    MemoryFile& file = memoryFile(user);
    const sf_count_t size = file.bytes->size();
    if (count <= 0 || file.position >= size)
        return 0;
    const sf_count_t n = std::min(count, size - file.position);
    std::memcpy(to, file.bytes->constData() + file.position, size_t(n));
    file.position += n;
    return n;
}

sf_count_t memoryWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t memoryTell(void* user) {
    return memoryFile(user).position;
}

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using Sndfile = std::unique_ptr<SNDFILE, SndfileCloser>;

std::optional<WavFormat::SampleType> sampleType(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_U8:
        return WavFormat::SampleType::UInt8;
    case SF_FORMAT_PCM_16:
        return WavFormat::SampleType::Int16;
    case SF_FORMAT_PCM_24:
        return WavFormat::SampleType::Int24;
    case SF_FORMAT_PCM_32:
        return WavFormat::SampleType::Int32;
    case SF_FORMAT_FLOAT:
        return WavFormat::SampleType::Float;
    default:
        return std::nullopt;
    }
}

// The size the header gives a chunk of the file, as libsndfile found it.
std::optional<unsigned> chunkLength(SNDFILE* file, const char* id) {
    SF_CHUNK_INFO wanted{};
    std::memcpy(wanted.id, id, 4);
    wanted.id_size = 4;
    SF_CHUNK_ITERATOR* chunk = sf_get_chunk_iterator(file, &wanted);
    SF_CHUNK_INFO found{};
    if (!chunk || sf_get_chunk_size(chunk, &found) != SF_ERR_NO_ERROR)
        return std::nullopt;
    return found.datalen;
}

// Whether the header tells the truth about the samples. libsndfile takes the
// data chunk to end where the file ends when its header claims more, and plays
// the samples whatever byte rate and block size the format gives; for us such a
// header disagrees with its samples (to a player that goes by it, a byte rate
// of 1 makes a second last for hours), so the sound is damaged. The one exception is the
// length a writer that cannot go back puts in the data chunk's header
// (0xFFFFFFFF, "up to the end of the file").
bool headerAgreesWithSamples(SNDFILE* file, const QByteArray& bytes, const SF_INFO& info, const WavFormat& format) {
    const auto dataLength = chunkLength(file, "data");
    if (!dataLength ||
        (*dataLength != 0xffffffffu && qint64(*dataLength / unsigned(format.bytesPerFrame())) != info.frames))
        return false;
    const auto fmtLength = chunkLength(file, "fmt ");
    if (!fmtLength || *fmtLength < 16 || *fmtLength > unsigned(bytes.size()))
        return false;
    std::vector<char> fmt(*fmtLength);
    SF_CHUNK_INFO wanted{};
    std::memcpy(wanted.id, "fmt ", 4);
    wanted.id_size = 4;
    SF_CHUNK_INFO chunk{};
    chunk.datalen = *fmtLength;
    chunk.data = fmt.data();
    if (sf_get_chunk_data(sf_get_chunk_iterator(file, &wanted), &chunk) != SF_ERR_NO_ERROR)
        return false;
    const quint32 byteRate = qFromLittleEndian<quint32>(fmt.data() + 8);
    const quint16 blockAlign = qFromLittleEndian<quint16>(fmt.data() + 12);
    return blockAlign == format.bytesPerFrame() && byteRate == quint64(format.sampleRate) * blockAlign;
}

// The RIFF WAVE file with only its format and its samples: the chunks before
// the data that are not its format (names, cue points, loops and the like) are
// left out, and so is everything after the data. The program uses none of it,
// and libsndfile's readers of those chunks are where a damaged file can hang
// it: in 1.2.0, a LIST chunk that claims more bytes than the file holds, with
// entries of lengths near 4 GiB, makes sf_open spin for ever, even after the
// samples (the same is reported of 1.2.2 as libsndfile issue 1118). The chunks
// are walked only to be kept or skipped; the sizes in those kept are left as
// they are, for the library to read and for us to check.
QByteArray formatAndSamples(const QByteArray& bytes) {
    QByteArray kept = bytes.left(12);
    qint64 pos = 12;
    while (pos + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(pos, 4);
        const qint64 length = qFromLittleEndian<quint32>(bytes.constData() + pos + 4);
        const qint64 next = pos + 8 + length + (length & 1);
        if (id == "data") {
            // Nothing after the samples either; a length of 0xFFFFFFFF runs
            // to the end of the file.
            kept += bytes.mid(pos, length == 0xffffffff ? -1 : 8 + length);
            break;
        }
        if (id == "fmt ")
            kept += bytes.mid(pos, next - pos);
        pos = next;
    }
    qToLittleEndian<quint32>(quint32(kept.size() - 8), kept.data() + 4);
    return kept;
}

// Interleaved samples of any channel count and rate as the mix plays them:
// stereo (a mono sound in both channels, the first two channels of more) at the
// mix's rate, within full scale.
std::optional<std::vector<float>> toMixFrames(const float* in, qint64 frames, int channels, int rate,
                                              SoundClip::Conversion conversion) {
    const int kept = std::min(channels, 2);
    std::vector<float> source(size_t(frames) * size_t(kept));
    for (qint64 i = 0; i < frames; ++i)
        for (int c = 0; c < kept; ++c) {
            const float v = in[size_t(i * channels + c)];
            // A damaged file's NaN or huge value must not reach the mix, nor
            // the rate conversion, which would spread it.
            source[size_t(i * kept + c)] = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
        }
    if (rate != SoundClip::kSampleRate && frames > 0) {
        std::vector<float> converted(size_t(frames * SoundClip::kSampleRate / rate) * size_t(kept));
        SRC_DATA data{};
        data.data_in = source.data();
        data.input_frames = long(frames);
        data.data_out = converted.data();
        data.output_frames = long(converted.size() / size_t(kept));
        data.src_ratio = double(SoundClip::kSampleRate) / rate;
        data.end_of_input = 1;
        const int converter = conversion == SoundClip::Conversion::Quick ? SRC_SINC_FASTEST : SRC_SINC_MEDIUM_QUALITY;
        if (!converted.empty() && src_simple(&data, converter, kept) != 0)
            return std::nullopt;
        // The converter may stop a frame short of the exact length through
        // rounding; the frames it did not make stay silent, so that a sound's
        // length at the mix's rate follows from its own alone.
        std::fill(converted.begin() + qsizetype(data.output_frames_gen) * kept, converted.end(), 0.0f);
        source = std::move(converted);
    }
    const size_t outFrames = source.size() / size_t(kept);
    std::vector<float> out(outFrames * 2);
    for (size_t i = 0; i < outFrames; ++i)
        for (size_t c = 0; c < 2; ++c)
            // Band-limiting rings a little past a full-scale edge.
            out[i * 2 + c] = std::clamp(source[i * size_t(kept) + std::min(c, size_t(kept) - 1)], -1.0f, 1.0f);
    return out;
}

} // namespace

int WavFormat::bytesPerFrame() const {
    const int bytes = sampleType == SampleType::UInt8   ? 1
                      : sampleType == SampleType::Int16 ? 2
                      : sampleType == SampleType::Int24 ? 3
                                                        : 4;
    return channels * bytes;
}

std::optional<DecodedWav> decodeWav(const QByteArray& bytes) {
    // Only a RIFF WAVE file reaches the library: the other formats it would
    // recognise from their first bytes are none of our sounds.
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    const QByteArray wavBytes = formatAndSamples(bytes);
    MemoryFile memory{&wavBytes, 0};
    SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    SF_INFO info{};
    const Sndfile file(sf_open_virtual(&io, SFM_READ, &info, &memory));
    if (!file)
        return std::nullopt;
    const int container = info.format & SF_FORMAT_TYPEMASK;
    const auto type = sampleType(info.format);
    if ((container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX) || !type)
        return std::nullopt;
    if (info.channels < 1 || info.channels > 8 || info.samplerate < 1000 || info.samplerate > 384000)
        return std::nullopt;
    DecodedWav wav;
    wav.format = {*type, info.channels, info.samplerate};
    // The length of what is really there, in 64 bits: no header value can make
    // it wrap or exceed the samples held.
    if (info.frames < 0 || info.frames * 1000 / info.samplerate > SoundClip::kMaxDurationMs ||
        !headerAgreesWithSamples(file.get(), wavBytes, info, wav.format))
        return std::nullopt;
    wav.frames = info.frames;
    wav.samples.resize(size_t(wav.frames) * size_t(info.channels));
    if (sf_readf_float(file.get(), wav.samples.data(), wav.frames) != wav.frames)
        return std::nullopt;
    return wav;
}

std::shared_ptr<SoundClip> SoundClip::load(const QString& path) {
    const auto bytes = platform::readRegularFile(path, platform::kMaxSoundBytes);
    if (!bytes)
        return nullptr;
    const auto wav = decodeWav(*bytes);
    if (!wav)
        return nullptr;
    return fromSamples(QFileInfo(path).fileName(), wav->samples.data(), wav->frames, wav->format.channels,
                       wav->format.sampleRate);
}

std::shared_ptr<SoundClip> SoundClip::fromSamples(const QString& name, const float* samples, qint64 frames,
                                                  int channels, int sampleRate, Conversion conversion) {
    if ((!samples && frames > 0) || frames < 0 || channels < 1 || sampleRate < 1000 || sampleRate > 384000)
        return nullptr;
    auto mixFrames = toMixFrames(samples, frames, channels, sampleRate, conversion);
    if (!mixFrames)
        return nullptr;
    std::shared_ptr<SoundClip> clip(new SoundClip);
    clip->m_fileName = name;
    clip->m_durationMs = int(std::min<qint64>(frames * 1000 / sampleRate, std::numeric_limits<int>::max()));
    clip->m_frames = std::move(*mixFrames);
    return clip;
}

std::shared_ptr<SoundClip> SoundClip::stream(const QString& name) {
    std::shared_ptr<SoundClip> clip(new SoundClip);
    clip->m_fileName = name;
    clip->m_blocks = std::make_unique<std::unique_ptr<float[]>[]>(size_t(kMostBlocks));
    clip->m_finished = false;
    return clip;
}

void SoundClip::append(const float* frames, qint64 count) {
    if (!m_blocks || isFinished())
        return;
    qint64 done = m_streamed.load(std::memory_order_relaxed);
    count = std::min(count, kMostBlocks * kBlockFrames - done);
    while (count > 0) {
        const qint64 block = done / kBlockFrames;
        const qint64 offset = done % kBlockFrames;
        if (offset == 0)
            m_blocks[size_t(block)] = std::make_unique<float[]>(size_t(kBlockFrames) * 2);
        const qint64 n = std::min(count, kBlockFrames - offset);
        std::memcpy(m_blocks[size_t(block)].get() + offset * 2, frames, size_t(n) * 2 * sizeof(float));
        frames += n * 2;
        count -= n;
        done += n;
        // Published only once they are there: the mix may read them at once.
        m_streamed.store(done, std::memory_order_release);
    }
}

void SoundClip::finish() {
    if (!m_blocks || isFinished())
        return;
    m_durationMs = int(m_streamed.load() * 1000 / kSampleRate);
    m_finished.store(true, std::memory_order_release);
}

const float* SoundClip::framesFrom(qint64 frame, qint64& count) const {
    const qint64 there = frameCount();
    count = std::max<qint64>(0, std::min(count, there - frame));
    if (count == 0)
        return nullptr;
    if (!m_blocks)
        return m_frames.data() + frame * 2;
    count = std::min(count, kBlockFrames - frame % kBlockFrames);
    return m_blocks[size_t(frame / kBlockFrames)].get() + (frame % kBlockFrames) * 2;
}

} // namespace audio

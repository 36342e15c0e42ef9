#include "platform/soundclip.h"
#include "platform/boundedread.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include <QFileInfo>
#include <QtEndian>

namespace platform {

namespace {

// Where a RIFF WAVE file's format and sample data lie: its last "fmt " chunk
// before the "data" chunk, and the part of the data chunk the file really holds.
struct WavLayout {
    qint64 fmt = -1;
    qint64 data = -1, dataLength = 0;
};

std::optional<WavLayout> wavLayout(const QByteArray& b) {
    if (b.size() < 12 || b.left(4) != "RIFF" || b.mid(8, 4) != "WAVE")
        return std::nullopt;
    WavLayout layout;
    qint64 pos = 12;
    while (pos + 8 <= b.size()) {
        const QByteArray id = b.mid(pos, 4);
        const quint32 len = qFromLittleEndian<quint32>(b.constData() + pos + 4);
        const qint64 body = pos + 8;
        if (id == "fmt ") {
            if (len < 16 || body + 16 > b.size())
                return std::nullopt;
            layout.fmt = body;
        } else if (id == "data") {
            if (layout.fmt < 0)
                return std::nullopt;
            // A data chunk that claims more than the file holds is a damaged sound.
            if (body + qint64(len) > b.size())
                return std::nullopt;
            layout.data = body;
            layout.dataLength = len;
            return layout;
        }
        pos = body + len + (len & 1);
    }
    return std::nullopt;
}

// The format of a PCM or float WAV file the program can play, checked against
// itself: the byte rate and block size must follow from the rate, the channels
// and the sample size. Anything else is a damaged sound.
std::optional<WavFormat> playableFormat(const QByteArray& b, const WavLayout& layout) {
    const char* fmt = b.constData() + layout.fmt;
    const quint16 tag = qFromLittleEndian<quint16>(fmt);
    const quint16 channels = qFromLittleEndian<quint16>(fmt + 2);
    const quint32 rate = qFromLittleEndian<quint32>(fmt + 4);
    const quint32 byteRate = qFromLittleEndian<quint32>(fmt + 8);
    const quint16 blockAlign = qFromLittleEndian<quint16>(fmt + 12);
    const quint16 bits = qFromLittleEndian<quint16>(fmt + 14);
    WavFormat f;
    if (tag == 1 && bits == 8)
        f.sampleType = WavFormat::SampleType::UInt8;
    else if (tag == 1 && bits == 16)
        f.sampleType = WavFormat::SampleType::Int16;
    else if (tag == 1 && bits == 32)
        f.sampleType = WavFormat::SampleType::Int32;
    else if (tag == 3 && bits == 32)
        f.sampleType = WavFormat::SampleType::Float;
    else
        return std::nullopt;
    if (channels < 1 || channels > 8 || rate < 1000 || rate > 384000)
        return std::nullopt;
    const quint32 frameBytes = quint32(channels) * (bits / 8);
    if (blockAlign != frameBytes || quint64(byteRate) != quint64(rate) * frameBytes)
        return std::nullopt;
    f.channels = channels;
    f.sampleRate = int(rate);
    return f;
}

float sampleAt(const char* p, WavFormat::SampleType type) {
    switch (type) {
    case WavFormat::SampleType::UInt8:
        return (int(quint8(*p)) - 128) / 128.0f;
    case WavFormat::SampleType::Int16:
        return qFromLittleEndian<qint16>(p) / 32768.0f;
    case WavFormat::SampleType::Int32:
        return float(qFromLittleEndian<qint32>(p) / 2147483648.0);
    case WavFormat::SampleType::Float: {
        const float v = qFromLittleEndian<float>(p);
        // A damaged file's NaN or huge value must not reach the mix.
        return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
    }
    }
    return 0.0f;
}

// Interleaved samples of any channel count and rate as the mix plays them:
// stereo (a mono sound in both channels, the first two channels of more) at the
// mix's rate, by linear interpolation.
std::vector<float> toMixFrames(const std::vector<float>& in, qint64 frames, int channels, int rate) {
    auto channel = [&](qint64 frame, int c) { return in[size_t(frame * channels + std::min(c, channels - 1))]; };
    const qint64 outFrames = rate == SoundClip::kSampleRate ? frames : frames * SoundClip::kSampleRate / rate;
    std::vector<float> out(size_t(outFrames) * 2);
    for (qint64 i = 0; i < outFrames; ++i) {
        const double pos = double(i) * rate / SoundClip::kSampleRate;
        const qint64 at = std::min(qint64(pos), frames - 1);
        const qint64 next = std::min(at + 1, frames - 1);
        const float frac = float(pos - double(at));
        for (int c = 0; c < 2; ++c) {
            const float a = channel(at, c), b = channel(next, c);
            out[size_t(i) * 2 + size_t(c)] = a + (b - a) * frac;
        }
    }
    return out;
}

// A sound as the program reads it: its format, its samples as floats, and its
// length, or none when the file is not a WAV file the program can play.
struct ParsedWav {
    WavFormat format;
    qint64 frames = 0;
    int durationMs = 0;
};

std::optional<ParsedWav> parseWav(const QByteArray& b, const WavLayout& layout) {
    const auto format = playableFormat(b, layout);
    if (!format)
        return std::nullopt;
    ParsedWav wav;
    wav.format = *format;
    wav.frames = layout.dataLength / format->bytesPerFrame();
    // The length of what is really there, in 64 bits: no header value can make
    // it wrap or exceed the samples held.
    const qint64 ms = wav.frames * 1000 / format->sampleRate;
    if (ms > SoundClip::kMaxDurationMs)
        return std::nullopt;
    wav.durationMs = int(ms);
    return wav;
}

std::optional<ParsedWav> parseWav(const QByteArray& b) {
    const auto layout = wavLayout(b);
    return layout ? parseWav(b, *layout) : std::nullopt;
}

} // namespace

int SoundClip::wavDurationMs(const QByteArray& b) {
    const auto wav = parseWav(b);
    return wav ? wav->durationMs : -1;
}

int WavFormat::bytesPerFrame() const {
    return channels * (sampleType == SampleType::UInt8 ? 1 : sampleType == SampleType::Int16 ? 2 : 4);
}

std::shared_ptr<SoundClip> SoundClip::load(const QString& path) {
    const auto bytes = readRegularFile(path, kMaxSoundBytes);
    if (!bytes)
        return nullptr;
    const auto layout = wavLayout(*bytes);
    if (!layout)
        return nullptr;
    const auto wav = parseWav(*bytes, *layout);
    if (!wav)
        return nullptr;
    const int channels = wav->format.channels;
    const int sampleBytes = wav->format.bytesPerFrame() / channels;
    std::vector<float> samples(size_t(wav->frames) * size_t(channels));
    const char* data = bytes->constData() + layout->data;
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = sampleAt(data + i * size_t(sampleBytes), wav->format.sampleType);
    auto clip = fromSamples(QFileInfo(path).fileName(), samples.data(), wav->frames, channels, wav->format.sampleRate);
    if (clip) {
        clip->m_sourceFormat = wav->format;
        clip->m_durationMs = wav->durationMs;
    }
    return clip;
}

std::shared_ptr<SoundClip> SoundClip::fromSamples(const QString& name, const float* samples, qint64 frames,
                                                  int channels, int sampleRate) {
    if ((!samples && frames > 0) || frames < 0 || channels < 1 || sampleRate < 1000 || sampleRate > 384000)
        return nullptr;
    std::shared_ptr<SoundClip> clip(new SoundClip);
    clip->m_fileName = name;
    clip->m_sourceFormat = {WavFormat::SampleType::Float, channels, sampleRate};
    clip->m_durationMs = int(std::min<qint64>(frames * 1000 / sampleRate, std::numeric_limits<int>::max()));
    const std::vector<float> in(samples, samples + size_t(frames) * size_t(channels));
    clip->m_frames = toMixFrames(in, frames, channels, sampleRate);
    return clip;
}

} // namespace platform

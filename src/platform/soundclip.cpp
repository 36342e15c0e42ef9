#include "platform/soundclip.h"
#include "platform/boundedread.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QFileInfo>
#include <QMediaDevices>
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

// The format of a PCM or float WAV file the audio output can play, checked
// against itself: the byte rate and block size must follow from the rate, the
// channels and the sample size. Anything else is a damaged sound.
std::optional<QAudioFormat> playableFormat(const QByteArray& b, const WavLayout& layout) {
    const char* fmt = b.constData() + layout.fmt;
    const quint16 tag = qFromLittleEndian<quint16>(fmt);
    const quint16 channels = qFromLittleEndian<quint16>(fmt + 2);
    const quint32 rate = qFromLittleEndian<quint32>(fmt + 4);
    const quint32 byteRate = qFromLittleEndian<quint32>(fmt + 8);
    const quint16 blockAlign = qFromLittleEndian<quint16>(fmt + 12);
    const quint16 bits = qFromLittleEndian<quint16>(fmt + 14);
    QAudioFormat::SampleFormat sf = QAudioFormat::Unknown;
    if (tag == 1 && bits == 8)
        sf = QAudioFormat::UInt8;
    else if (tag == 1 && bits == 16)
        sf = QAudioFormat::Int16;
    else if (tag == 1 && bits == 32)
        sf = QAudioFormat::Int32;
    else if (tag == 3 && bits == 32)
        sf = QAudioFormat::Float;
    if (sf == QAudioFormat::Unknown || channels < 1 || channels > 8 || rate < 1000 || rate > 384000)
        return std::nullopt;
    const quint32 frameBytes = quint32(channels) * (bits / 8);
    if (blockAlign != frameBytes || quint64(byteRate) != quint64(rate) * frameBytes)
        return std::nullopt;
    QAudioFormat f;
    f.setSampleFormat(sf);
    f.setChannelCount(channels);
    f.setSampleRate(int(rate));
    return f;
}

// A sound as the program plays it: its samples and their format, or none when
// the file is not a WAV file the output can play.
struct ParsedWav {
    QAudioFormat format;
    QByteArray samples;
    int durationMs = 0;
};

std::optional<ParsedWav> parseWav(const QByteArray& b) {
    const auto layout = wavLayout(b);
    if (!layout)
        return std::nullopt;
    const auto format = playableFormat(b, *layout);
    if (!format)
        return std::nullopt;
    ParsedWav wav;
    wav.format = *format;
    const qint64 frameBytes = format->bytesPerFrame();
    const qint64 frames = layout->dataLength / frameBytes;
    wav.samples = b.mid(layout->data, frames * frameBytes);
    // The length of what is really there, in 64 bits: no header value can make
    // it wrap or exceed the samples held.
    wav.durationMs = int(frames * 1000 / format->sampleRate());
    return wav;
}

} // namespace

int SoundClip::wavDurationMs(const QByteArray& b) {
    const auto wav = parseWav(b);
    return wav ? wav->durationMs : -1;
}

std::shared_ptr<SoundClip> SoundClip::load(const QString& path) {
    const auto bytes = readRegularFile(path, kMaxSoundBytes);
    if (!bytes)
        return nullptr;
    auto wav = parseWav(*bytes);
    if (!wav)
        return nullptr;
    std::shared_ptr<SoundClip> clip(new SoundClip);
    clip->m_fileName = QFileInfo(path).fileName();
    clip->m_durationMs = wav->durationMs;
    clip->m_format = wav->format;
    clip->m_samples = std::move(wav->samples);
    return clip;
}

namespace {
// Clips that hold an audio output, so that they can all let go of it as the
// run ends. Never destroyed: a clip destroyed as the process exits (held by a
// test, say) must still find it.
std::vector<SoundClip*>& withOutput() {
    static auto* clips = new std::vector<SoundClip*>;
    return *clips;
}
} // namespace

SoundClip::~SoundClip() {
    auto& clips = withOutput();
    clips.erase(std::remove(clips.begin(), clips.end(), this), clips.end());
    // The sink reads from the buffer: it goes first.
    m_sink.reset();
    m_buffer.reset();
}

void SoundClip::releaseAudioOutputs() {
    for (SoundClip* clip : withOutput()) {
        clip->m_sink.reset();
        clip->m_buffer.reset();
    }
    withOutput().clear();
}

void SoundClip::play() {
    m_started.start();
    if (!m_sink) {
        // Only a real output device gets the sound; with none, playing is silent.
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull() || !device.isFormatSupported(m_format))
            return;
        m_buffer = std::make_unique<QBuffer>(&m_samples);
        m_sink = std::make_unique<QAudioSink>(device, m_format);
        withOutput().push_back(this);
    }
    // Played again, the sound starts over from its beginning.
    m_sink->stop();
    m_buffer->close();
    m_buffer->open(QIODevice::ReadOnly);
    m_sink->start(m_buffer.get());
}

bool SoundClip::isPlaying() const {
    return m_started.isValid() && m_started.elapsed() < m_durationMs;
}

} // namespace platform

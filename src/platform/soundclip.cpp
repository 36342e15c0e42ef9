#include "platform/soundclip.h"
#include "platform/services.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QFile>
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
            layout.data = body;
            layout.dataLength = std::min<qint64>(len, b.size() - body);
            return layout;
        }
        pos = body + len + (len & 1);
    }
    return std::nullopt;
}

int layoutDurationMs(const QByteArray& b, const WavLayout& layout) {
    const quint32 byteRate = qFromLittleEndian<quint32>(b.constData() + layout.fmt + 8);
    return byteRate == 0 ? -1 : int(layout.dataLength * 1000 / byteRate);
}

// The format of a PCM or float WAV file the audio output can play; an invalid
// format when it is some other encoding.
QAudioFormat playableFormat(const QByteArray& b, const WavLayout& layout) {
    const char* fmt = b.constData() + layout.fmt;
    const quint16 tag = qFromLittleEndian<quint16>(fmt);
    const quint16 channels = qFromLittleEndian<quint16>(fmt + 2);
    const quint32 rate = qFromLittleEndian<quint32>(fmt + 4);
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
    QAudioFormat f;
    if (sf != QAudioFormat::Unknown && channels >= 1 && channels <= 8 && rate >= 1000 && rate <= 384000) {
        f.setSampleFormat(sf);
        f.setChannelCount(channels);
        f.setSampleRate(int(rate));
    }
    return f;
}

} // namespace

int SoundClip::wavDurationMs(const QByteArray& b) {
    const auto layout = wavLayout(b);
    return layout ? layoutDurationMs(b, *layout) : -1;
}

std::shared_ptr<SoundClip> SoundClip::load(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray bytes = f.readAll();
    const auto layout = wavLayout(bytes);
    const int ms = layout ? layoutDurationMs(bytes, *layout) : -1;
    if (ms < 0)
        return nullptr;
    std::shared_ptr<SoundClip> clip(new SoundClip);
    clip->fileName_ = QFileInfo(path).fileName();
    clip->durationMs_ = ms;
    clip->format_ = playableFormat(bytes, *layout);
    clip->samples_ = bytes.mid(layout->data, layout->dataLength);
    if (clip->format_.isValid() && clip->format_.bytesPerFrame() > 0)
        clip->samples_.truncate(clip->samples_.size() - clip->samples_.size() % clip->format_.bytesPerFrame());
    return clip;
}

namespace {
// Clips that hold an audio output.
std::vector<SoundClip*>& withOutput() {
    static std::vector<SoundClip*> clips;
    return clips;
}
} // namespace

SoundClip::~SoundClip() {
    auto& clips = withOutput();
    clips.erase(std::remove(clips.begin(), clips.end(), this), clips.end());
    // The sink reads from the buffer: it goes first.
    sink_.reset();
    buffer_.reset();
}

void SoundClip::releaseAudioOutputs() {
    for (SoundClip* clip : withOutput()) {
        clip->sink_.reset();
        clip->buffer_.reset();
    }
    withOutput().clear();
}

void SoundClip::play() {
    started_.start();
    if (services().soundStarted)
        services().soundStarted(fileName_);
    if (!format_.isValid())
        return;
    if (!sink_) {
        // Only a real output device gets the sound; with none, playing is silent.
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull() || !device.isFormatSupported(format_))
            return;
        buffer_ = std::make_unique<QBuffer>(&samples_);
        sink_ = std::make_unique<QAudioSink>(device, format_);
        withOutput().push_back(this);
    }
    // Played again, the sound starts over from its beginning.
    sink_->stop();
    buffer_->close();
    buffer_->open(QIODevice::ReadOnly);
    sink_->start(buffer_.get());
}

bool SoundClip::isPlaying() const {
    return started_.isValid() && started_.elapsed() < durationMs_;
}

} // namespace platform

#include "platform/soundclip.h"
#include "platform/services.h"

#include <algorithm>
#include <vector>

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QtEndian>

namespace platform {

int SoundClip::wavDurationMs(const QByteArray& b) {
    if (b.size() < 12 || b.left(4) != "RIFF" || b.mid(8, 4) != "WAVE")
        return -1;
    qint64 pos = 12;
    quint32 byteRate = 0;
    bool haveFormat = false;
    while (pos + 8 <= b.size()) {
        QByteArray id = b.mid(pos, 4);
        quint32 len = qFromLittleEndian<quint32>(b.constData() + pos + 4);
        qint64 body = pos + 8;
        if (id == "fmt ") {
            if (len < 16 || body + 16 > b.size())
                return -1;
            byteRate = qFromLittleEndian<quint32>(b.constData() + body + 8);
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat || byteRate == 0)
                return -1;
            qint64 available = std::min<qint64>(len, b.size() - body);
            return int(available * 1000 / byteRate);
        }
        pos = body + len + (len & 1);
    }
    return -1;
}

namespace {

// The format and sample data of a PCM or float WAV file the audio output can
// play; an invalid format when it is some other encoding.
void readSamples(const QByteArray& b, QAudioFormat* format, QByteArray* samples) {
    qint64 pos = 12;
    QAudioFormat f;
    while (pos + 8 <= b.size()) {
        const QByteArray id = b.mid(pos, 4);
        const quint32 len = qFromLittleEndian<quint32>(b.constData() + pos + 4);
        const qint64 body = pos + 8;
        if (id == "fmt " && len >= 16 && body + 16 <= b.size()) {
            const quint16 tag = qFromLittleEndian<quint16>(b.constData() + body);
            const quint16 channels = qFromLittleEndian<quint16>(b.constData() + body + 2);
            const quint32 rate = qFromLittleEndian<quint32>(b.constData() + body + 4);
            const quint16 bits = qFromLittleEndian<quint16>(b.constData() + body + 14);
            QAudioFormat::SampleFormat sf = QAudioFormat::Unknown;
            if (tag == 1 && bits == 8)
                sf = QAudioFormat::UInt8;
            else if (tag == 1 && bits == 16)
                sf = QAudioFormat::Int16;
            else if (tag == 1 && bits == 32)
                sf = QAudioFormat::Int32;
            else if (tag == 3 && bits == 32)
                sf = QAudioFormat::Float;
            if (sf != QAudioFormat::Unknown && channels >= 1 && channels <= 8 && rate >= 1000 && rate <= 384000) {
                f.setSampleFormat(sf);
                f.setChannelCount(channels);
                f.setSampleRate(int(rate));
            }
        } else if (id == "data") {
            *samples = b.mid(body, std::min<qint64>(len, b.size() - body));
            break;
        }
        pos = body + len + (len & 1);
    }
    if (f.isValid() && f.bytesPerFrame() > 0)
        samples->truncate(samples->size() - samples->size() % f.bytesPerFrame());
    *format = f;
}

} // namespace

std::shared_ptr<SoundClip> SoundClip::load(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray bytes = f.readAll();
    const int ms = wavDurationMs(bytes);
    if (ms < 0)
        return nullptr;
    std::shared_ptr<SoundClip> clip(new SoundClip);
    clip->fileName_ = QFileInfo(path).fileName();
    clip->durationMs_ = ms;
    readSamples(bytes, &clip->format_, &clip->samples_);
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

#include "platform/soundclip.h"
#include "platform/services.h"

#include <QFile>
#include <QFileInfo>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>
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

std::shared_ptr<SoundClip> SoundClip::load(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    int ms = wavDurationMs(f.readAll());
    if (ms < 0)
        return nullptr;
    std::shared_ptr<SoundClip> clip(new SoundClip);
    clip->path_ = path;
    clip->fileName_ = QFileInfo(path).fileName();
    clip->durationMs_ = ms;
    return clip;
}

SoundClip::~SoundClip() {
    delete effect_;
}

void SoundClip::play() {
    started_.start();
    if (services().soundStarted)
        services().soundStarted(fileName_);
    if (!effect_) {
        // Only a real output device gets the sound; with none, playing is silent.
        if (QMediaDevices::audioOutputs().isEmpty())
            return;
        effect_ = new QSoundEffect;
        effect_->setSource(QUrl::fromLocalFile(path_));
    }
    effect_->stop();
    effect_->play();
}

bool SoundClip::isPlaying() const {
    return started_.isValid() && started_.elapsed() < durationMs_;
}

} // namespace platform

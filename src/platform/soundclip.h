#pragma once

#include <QElapsedTimer>
#include <QString>
#include <memory>

class QSoundEffect;

namespace platform {

// A recorded sound (WAV). "Still playing" is judged by the sound's own length,
// because without a sound device the player would report playing forever.
class SoundClip {
public:
    // None when the file is missing or is not a WAV file we can read.
    static std::shared_ptr<SoundClip> load(const QString& path);
    ~SoundClip();

    void play();
    bool isPlaying() const;
    int durationMs() const { return durationMs_; }
    QString fileName() const { return fileName_; }

    // Length in milliseconds of a RIFF/WAVE file, or -1 when it is not one.
    static int wavDurationMs(const QByteArray& bytes);

private:
    SoundClip() = default;
    QString path_;
    QString fileName_;
    int durationMs_ = 0;
    QElapsedTimer started_;
    QSoundEffect* effect_ = nullptr;
};

} // namespace platform

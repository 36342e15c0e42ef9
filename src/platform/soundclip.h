#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <memory>

class QAudioSink;
class QBuffer;

namespace platform {

// A recorded sound (WAV), read whole into memory when it is loaded: a file
// deleted or replaced afterwards changes nothing. "Still playing" is judged by the
// sound's own length, because without a sound device the player would report
// playing forever.
class SoundClip {
public:
    // None when the file is missing, is not a regular file of a sound's size, or
    // is not a WAV file whose samples the audio output can play.
    static std::shared_ptr<SoundClip> load(const QString& path);
    ~SoundClip();

    void play();
    bool isPlaying() const;
    int durationMs() const { return m_durationMs; }
    QString fileName() const { return m_fileName; }
    // The sample data as played, and its format.
    const QByteArray& samples() const { return m_samples; }
    QAudioFormat format() const { return m_format; }

    // Length in milliseconds of the samples a RIFF/WAVE file holds, or -1 when it
    // is not a WAV file the program can play.
    static int wavDurationMs(const QByteArray& bytes);
    // Closes every clip's audio output. The outputs must go while Qt's
    // application object still exists, and whoever holds a sound (a test, say)
    // may keep it past that.
    static void releaseAudioOutputs();

private:
    SoundClip() = default;
    QString m_fileName;
    int m_durationMs = 0;
    QByteArray m_samples;
    QAudioFormat m_format;
    QElapsedTimer m_started;
    std::unique_ptr<QBuffer> m_buffer;
    std::unique_ptr<QAudioSink> m_sink;
};

} // namespace platform

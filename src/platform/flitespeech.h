// Speech spoken by the flite library and played through an audio output of our
// own. The text is synthesised into memory on a worker thread; cutting a speech
// short only stops our own output, which lives as long as this object. (Qt's
// flite speech plugin destroys its audio output on its own thread when a speech
// is stopped and another begins, which crashes with a real sound device.)
#pragma once

#include "platform/services.h"

#include <QAudioFormat>
#include <QBuffer>
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <atomic>
#include <memory>

class QAudioSink;

namespace platform {

// Mono 16-bit samples, already at the program's speech level.
struct SpeechSamples {
    QByteArray samples;
    int sampleRate = 0;

    QAudioFormat format() const;
    qint64 durationMs() const;
};

// Synthesises a text with the program's voice. Thread-safe only in the sense that
// one thread at a time may call it: the speech object keeps it on its worker.
SpeechSamples synthesiseSpeech(const QString& text);

class SpeechSynthesiser;

class FliteSpeech final : public QObject, public Speech {
    Q_OBJECT
public:
    FliteSpeech();
    ~FliteSpeech() override;

    void speak(const QString& text, bool interrupt) override;
    // A speech is being synthesised or is still playing.
    bool isSpeaking() const;
    // Stops the speech, lets go of the audio output and ends the worker thread.
    // The output must go while the application object still exists.
    void shutDown();

signals:
    void synthesisRequested(quint64 request, const QString& text);

private:
    void onSynthesised(quint64 request, const platform::SpeechSamples& speech);
    void stopPlaying();

    QThread m_thread;
    SpeechSynthesiser* m_synthesiser = nullptr; // lives on m_thread
    // The newest request; the worker skips any older one still queued.
    std::shared_ptr<std::atomic<quint64>> m_latestRequest = std::make_shared<std::atomic<quint64>>(0);
    bool m_waitingForSynthesis = false;
    bool m_shutDown = false;

    QByteArray m_samples;
    QBuffer m_buffer;
    std::unique_ptr<QAudioSink> m_sink;
    QElapsedTimer m_started;
    qint64 m_durationMs = 0;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::SpeechSamples)

// Speech spoken by the flite library and played as a voice in the program's
// mix. The text is synthesised on a worker thread into a stream that the mix
// plays as it fills, so that the speech is heard as soon as its first sound is
// made; cutting a speech short takes its voice out of the mix and stops flite.
#pragma once

#include "audio/soundclip.h"
#include "audio/sound.h"

#include <QObject>
#include <QThread>
#include <atomic>
#include <memory>

namespace audio {

// Synthesises a text with the program's voice, at the program's speech level,
// starting a few milliseconds before its first sound rather than with flite's
// silent lead-in; none for a text with nothing to say. The whole speech, in
// one piece, as the speech object plays it. Any thread may call it; it waits
// for a synthesis under way elsewhere, a speech object's among them.
std::shared_ptr<const SoundClip> synthesiseSpeech(const QString& text);

class SpeechSynthesiser;

class FliteSpeech final : public QObject, public audio::Speech {
    Q_OBJECT
public:
    explicit FliteSpeech(std::shared_ptr<audio::SoundOutput> output);
    ~FliteSpeech() override;

    void speak(const QString& text, bool interrupt) override;
    // A speech is being synthesised or is still playing.
    bool isSpeaking() const;
    // Stops the speech and ends the worker thread.
    void shutDown();

signals:
    void synthesisRequested(quint64 request, const QString& text);

private:
    void onSynthesised(quint64 request, const std::shared_ptr<const audio::SoundClip>& speech);
    void stopSpeaking();

    std::shared_ptr<audio::SoundOutput> m_output;
    QThread m_thread;
    SpeechSynthesiser* m_synthesiser = nullptr; // lives on m_thread
    // The newest request; the worker skips any older one still queued.
    std::shared_ptr<std::atomic<quint64>> m_latestRequest = std::make_shared<std::atomic<quint64>>(0);
    bool m_waitingForSynthesis = false;
    bool m_shutDown = false;
    audio::SoundOutput::Voice m_voice = 0;
};

} // namespace audio

Q_DECLARE_METATYPE(std::shared_ptr<const audio::SoundClip>)

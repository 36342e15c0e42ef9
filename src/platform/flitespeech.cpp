/*
 * Turns text into a sound clip on a worker thread and plays it through the shared output. A
 * request goes to the worker as a queued signal and its clip comes back the same way, so the
 * caller never waits for synthesis. An atomic request counter, shared by both threads, marks every
 * older request as stale, both before synthesis and when its clip arrives.
 */
#include "platform/flitespeech.h"
#include "platform/soundlevels.h"

#include <algorithm>
#include <mutex>
#include <vector>

extern "C" {
#include <flite/flite.h>
cst_voice* register_cmu_us_awb(const char* voxdir);
}

namespace platform {

std::shared_ptr<const SoundClip> synthesiseSpeech(const QString& text) {
    // flite's voices are the library's own, registered once for the process.
    static cst_voice* voice = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        flite_init();
        voice = register_cmu_us_awb(nullptr);
    });
    if (!voice || text.trimmed().isEmpty())
        return nullptr;
    cst_wave* wave = flite_text_to_wave(text.toUtf8().constData(), voice);
    if (!wave)
        return nullptr;
    std::shared_ptr<const SoundClip> speech;
    const int count = cst_wave_num_samples(wave);
    // Only mono waves are taken; an empty or multi-channel one leaves the result null.
    if (count > 0 && cst_wave_num_channels(wave) == 1) {
        std::vector<float> samples(static_cast<size_t>(count));
        // flite speaks louder than the other sounds: bring it to their level.
        for (int i = 0; i < count; ++i)
            samples[size_t(i)] = float(std::clamp(wave->samples[i] * levels::kSpeechVolume / 32768.0, -1.0, 1.0));
        speech = SoundClip::fromSamples(QStringLiteral("speech"), samples.data(), count, 1,
                                        cst_wave_sample_rate(wave));
    }
    delete_wave(wave);
    return speech;
}

class SpeechSynthesiser final : public QObject {
    Q_OBJECT
public:
    explicit SpeechSynthesiser(std::shared_ptr<std::atomic<quint64>> latestRequest)
        : m_latestRequest(std::move(latestRequest)) {}

    void synthesise(quint64 request, const QString& text) {
        // A newer speech has replaced this one while it waited in the queue.
        if (request != m_latestRequest->load())
            return;
        // Sent even when the clip is null, since the receiver must learn that the wait is over.
        emit synthesised(request, synthesiseSpeech(text));
    }

signals:
    void synthesised(quint64 request, const std::shared_ptr<const platform::SoundClip>& speech);

private:
    std::shared_ptr<std::atomic<quint64>> m_latestRequest;
};

FliteSpeech::FliteSpeech(std::shared_ptr<SoundOutput> output) : m_output(std::move(output)) {
    // A queued connection can carry only argument types known to Qt's meta-type system.
    qRegisterMetaType<std::shared_ptr<const platform::SoundClip>>();
    m_synthesiser = new SpeechSynthesiser(m_latestRequest);
    m_synthesiser->moveToThread(&m_thread);
    connect(this, &FliteSpeech::synthesisRequested, m_synthesiser, &SpeechSynthesiser::synthesise,
            Qt::QueuedConnection);
    connect(m_synthesiser, &SpeechSynthesiser::synthesised, this, &FliteSpeech::onSynthesised,
            Qt::QueuedConnection);
    m_thread.setObjectName(QStringLiteral("speech synthesis"));
    m_thread.start();
}

FliteSpeech::~FliteSpeech() {
    shutDown();
    delete m_synthesiser;
}

void FliteSpeech::shutDown() {
    if (m_shutDown)
        return;
    m_shutDown = true;
    // Raising the counter first lets the worker skip requests still queued; a synthesis already
    // running is waited for below.
    stopSpeaking();
    m_thread.quit();
    m_thread.wait();
}

bool FliteSpeech::isSpeaking() const {
    return m_waitingForSynthesis || (m_voice && m_output && m_output->isPlaying(m_voice));
}

void FliteSpeech::speak(const QString& text, bool interrupt) {
    if (m_shutDown || !m_output || text.trimmed().isEmpty())
        return;
    if (isSpeaking()) {
        if (!interrupt)
            return; // never cut the speech in progress short
        stopSpeaking();
    }
    const quint64 request = ++*m_latestRequest;
    m_waitingForSynthesis = true;
    emit synthesisRequested(request, text);
}

void FliteSpeech::stopSpeaking() {
    // With request 5 under way the counter becomes 6, so clip 5 is dropped on arrival; an
    // interrupting speech then takes 7.
    ++*m_latestRequest; // a synthesis still under way is no longer wanted
    m_waitingForSynthesis = false;
    if (m_voice && m_output)
        m_output->stop(m_voice);
    m_voice = 0;
}

void FliteSpeech::onSynthesised(quint64 request, const std::shared_ptr<const SoundClip>& speech) {
    if (m_shutDown || request != m_latestRequest->load())
        return;
    // Cleared for a null clip too, or isSpeaking() would stay true and refuse every speech that
    // does not interrupt.
    m_waitingForSynthesis = false;
    if (speech)
        m_voice = m_output->play(speech);
}

} // namespace platform

#include "flitespeech.moc"

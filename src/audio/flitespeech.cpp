#include "audio/flitespeech.h"
#include "audio/soundlevels.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

extern "C" {
#include <flite/flite.h>
cst_voice* register_cmu_us_awb(const char* voxdir);
}

namespace audio {

namespace {

// flite opens every sentence with a pause of about 300 ms: a faint noise floor
// (its loudest 10 ms near -58 dBFS RMS at the speech level, single samples up
// to -47 dBFS) before the first sound, and the silent closure of a first "k" or
// "t" after it. Played as it comes, the child would wait that long after the
// click. The speech starts a few milliseconds before the first 10 ms that stand
// clearly above that floor, faded in over those milliseconds, so that a soft
// first sound such as an "s" keeps its onset and nothing starts with a click.
constexpr double kSpeechOnsetDb = -50.0;
constexpr int kOnsetWindowMs = 10;
constexpr int kLeadInKeptMs = 5;

// Trims the lead-in off samples (mono, full scale 1.0) in place.
void trimLeadIn(std::vector<float>& samples, int rate) {
    const size_t window = size_t(std::max(1, rate * kOnsetWindowMs / 1000));
    const double threshold = std::pow(10.0, kSpeechOnsetDb / 10.0) * double(window);
    double energy = 0;
    size_t onset = samples.size();
    for (size_t i = 0; i < samples.size(); ++i) {
        energy += double(samples[i]) * samples[i];
        if (i >= window)
            energy -= double(samples[i - window]) * samples[i - window];
        if (i + 1 >= window && energy >= threshold) {
            onset = i + 1 - window;
            break;
        }
    }
    if (onset == samples.size())
        return; // nothing above the floor: leave the wave as flite made it
    const size_t kept = std::min(onset, size_t(rate) * kLeadInKeptMs / 1000);
    samples.erase(samples.begin(), samples.begin() + std::ptrdiff_t(onset - kept));
    for (size_t i = 0; i < kept; ++i)
        samples[i] *= float(i) / float(kept);
}

} // namespace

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
    const int rate = cst_wave_sample_rate(wave);
    if (count > 0 && rate > 0 && cst_wave_num_channels(wave) == 1) {
        std::vector<float> samples(static_cast<size_t>(count));
        // flite speaks louder than the other sounds: bring it to their level.
        for (int i = 0; i < count; ++i)
            samples[size_t(i)] = float(std::clamp(wave->samples[i] * levels::kSpeechVolume / 32768.0, -1.0, 1.0));
        trimLeadIn(samples, rate);
        speech = SoundClip::fromSamples(QStringLiteral("speech"), samples.data(), qint64(samples.size()), 1, rate,
                                        SoundClip::Conversion::Quick);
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
        emit synthesised(request, synthesiseSpeech(text));
    }

signals:
    void synthesised(quint64 request, const std::shared_ptr<const audio::SoundClip>& speech);

private:
    std::shared_ptr<std::atomic<quint64>> m_latestRequest;
};

FliteSpeech::FliteSpeech(std::shared_ptr<platform::SoundOutput> output) : m_output(std::move(output)) {
    qRegisterMetaType<std::shared_ptr<const audio::SoundClip>>();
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
    ++*m_latestRequest; // a synthesis still under way is no longer wanted
    m_waitingForSynthesis = false;
    if (m_voice && m_output)
        m_output->stop(m_voice);
    m_voice = 0;
}

void FliteSpeech::onSynthesised(quint64 request, const std::shared_ptr<const SoundClip>& speech) {
    if (m_shutDown || request != m_latestRequest->load())
        return;
    m_waitingForSynthesis = false;
    if (speech)
        m_voice = m_output->play(speech);
}

} // namespace audio

#include "flitespeech.moc"

#include "platform/flitespeech.h"
#include "platform/soundlevels.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>
#include <algorithm>
#include <cmath>
#include <mutex>

extern "C" {
#include <flite/flite.h>
cst_voice* register_cmu_us_awb(const char* voxdir);
}

namespace platform {

QAudioFormat SpeechSamples::format() const {
    QAudioFormat f;
    f.setSampleFormat(QAudioFormat::Int16);
    f.setChannelCount(1);
    f.setSampleRate(sampleRate);
    return f;
}

qint64 SpeechSamples::durationMs() const {
    if (sampleRate <= 0)
        return 0;
    return qint64(samples.size() / 2) * 1000 / sampleRate;
}

SpeechSamples synthesiseSpeech(const QString& text) {
    // flite's voices are the library's own, registered once for the process.
    static cst_voice* voice = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        flite_init();
        voice = register_cmu_us_awb(nullptr);
    });
    SpeechSamples result;
    if (!voice || text.trimmed().isEmpty())
        return result;
    cst_wave* wave = flite_text_to_wave(text.toUtf8().constData(), voice);
    if (!wave)
        return result;
    const int count = cst_wave_num_samples(wave);
    if (count > 0 && cst_wave_num_channels(wave) == 1 && cst_wave_sample_rate(wave) > 0) {
        result.sampleRate = cst_wave_sample_rate(wave);
        result.samples.resize(qsizetype(count) * 2);
        auto* out = reinterpret_cast<qint16*>(result.samples.data());
        const short* in = wave->samples;
        // flite speaks louder than the other sounds: bring it to their level.
        for (int i = 0; i < count; ++i)
            out[i] = qint16(std::clamp(std::lround(in[i] * levels::kSpeechVolume), -32768L, 32767L));
    }
    delete_wave(wave);
    return result;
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
    void synthesised(quint64 request, const platform::SpeechSamples& speech);

private:
    std::shared_ptr<std::atomic<quint64>> m_latestRequest;
};

FliteSpeech::FliteSpeech() {
    qRegisterMetaType<platform::SpeechSamples>();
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
    stopPlaying();
    m_sink.reset();
    m_thread.quit();
    m_thread.wait();
}

bool FliteSpeech::isSpeaking() const {
    return m_waitingForSynthesis || (m_started.isValid() && m_started.elapsed() < m_durationMs);
}

void FliteSpeech::speak(const QString& text, bool interrupt) {
    if (m_shutDown || text.trimmed().isEmpty())
        return;
    if (isSpeaking()) {
        if (!interrupt)
            return; // never cut the speech in progress short
        stopPlaying();
    }
    // Only a real output device gets speech; with none the program is silent.
    if (QMediaDevices::defaultAudioOutput().isNull())
        return;
    const quint64 request = ++*m_latestRequest;
    m_waitingForSynthesis = true;
    emit synthesisRequested(request, text);
}

void FliteSpeech::stopPlaying() {
    ++*m_latestRequest; // a synthesis still under way is no longer wanted
    m_waitingForSynthesis = false;
    if (m_sink)
        m_sink->stop();
    m_started.invalidate();
    m_durationMs = 0;
}

void FliteSpeech::onSynthesised(quint64 request, const SpeechSamples& speech) {
    if (m_shutDown || request != m_latestRequest->load())
        return;
    m_waitingForSynthesis = false;
    if (speech.samples.isEmpty())
        return;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull() || !device.isFormatSupported(speech.format()))
        return;
    if (m_sink && m_sink->format() != speech.format()) {
        m_sink->stop();
        m_sink.reset();
    }
    if (!m_sink)
        m_sink = std::make_unique<QAudioSink>(device, speech.format());
    // The one output is stopped and started again, never destroyed under a
    // running speech.
    m_sink->stop();
    m_buffer.close();
    m_samples = speech.samples;
    m_buffer.setBuffer(&m_samples);
    m_buffer.open(QIODevice::ReadOnly);
    m_sink->start(&m_buffer);
    m_started.start();
    m_durationMs = speech.durationMs();
}

} // namespace platform

#include "flitespeech.moc"

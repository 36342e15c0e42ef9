#include "audio/flitespeech.h"
#include "audio/soundlevels.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <vector>

#include <samplerate.h>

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

// Takes flite's lead-in off its samples (mono, full scale 1.0) as they come:
// nothing is passed on until the onset is found, then a few milliseconds
// before it, faded in, and everything after as it comes. A speech that never
// rises above the floor is passed on as flite made it, once it is all there.
class LeadInTrimmer {
public:
    explicit LeadInTrimmer(int rate)
        : m_window(size_t(std::max(1, rate * kOnsetWindowMs / 1000))),
          m_threshold(std::pow(10.0, kSpeechOnsetDb / 10.0) * double(m_window)),
          m_keptMax(size_t(rate) * kLeadInKeptMs / 1000) {}

    // Appends to out what of samples is to be heard, and what was held back
    // that now is.
    void take(const float* samples, size_t count, std::vector<float>& out) {
        if (m_found) {
            out.insert(out.end(), samples, samples + count);
            return;
        }
        for (size_t k = 0; k < count; ++k) {
            const size_t i = m_held.size();
            m_held.push_back(samples[k]);
            m_energy += double(samples[k]) * samples[k];
            if (i >= m_window)
                m_energy -= double(m_held[i - m_window]) * m_held[i - m_window];
            if (i + 1 >= m_window && m_energy >= m_threshold) {
                const size_t onset = i + 1 - m_window;
                const size_t kept = std::min(onset, m_keptMax);
                const size_t from = onset - kept;
                for (size_t j = 0; j < kept; ++j)
                    out.push_back(m_held[from + j] * float(j) / float(kept));
                out.insert(out.end(), m_held.begin() + std::ptrdiff_t(onset), m_held.end());
                out.insert(out.end(), samples + k + 1, samples + count);
                m_held = {};
                m_found = true;
                return;
            }
        }
    }
    // The speech is all there.
    void finish(std::vector<float>& out) {
        if (!m_found)
            out.insert(out.end(), m_held.begin(), m_held.end());
        m_held = {};
        m_found = true;
    }

private:
    const size_t m_window;
    const double m_threshold;
    const size_t m_keptMax;
    std::vector<float> m_held;
    double m_energy = 0;
    bool m_found = false;
};

// flite's samples at the speech level, as they come, through the lead-in's
// trim and to the mix's rate, into a stream the mix plays as it fills.
class SpeechStreamer {
public:
    SpeechStreamer(int rate, std::shared_ptr<SoundClip> stream)
        : m_trimmer(rate), m_ratio(double(SoundClip::kSampleRate) / rate), m_stream(std::move(stream)) {
        int error = 0;
        m_converter = src_new(SRC_SINC_FASTEST, 1, &error);
    }
    ~SpeechStreamer() {
        if (m_converter)
            src_delete(m_converter);
    }
    SpeechStreamer(const SpeechStreamer&) = delete;
    SpeechStreamer& operator=(const SpeechStreamer&) = delete;

    void take(const short* samples, int count) {
        m_level.resize(size_t(count));
        // flite speaks louder than the other sounds: bring it to their level.
        for (int i = 0; i < count; ++i)
            m_level[size_t(i)] = float(std::clamp(samples[i] * levels::kSpeechVolume / 32768.0, -1.0, 1.0));
        m_trimmed.clear();
        m_trimmer.take(m_level.data(), m_level.size(), m_trimmed);
        convert(false);
    }
    void finish() {
        m_trimmed.clear();
        m_trimmer.finish(m_trimmed);
        convert(true);
        m_stream->finish();
    }

private:
    void convert(bool last) {
        if (!m_converter || (m_trimmed.empty() && !last))
            return;
        m_converted.resize(size_t(double(m_trimmed.size()) * m_ratio) + 256);
        SRC_DATA data{};
        data.data_in = m_trimmed.data();
        data.input_frames = long(m_trimmed.size());
        data.src_ratio = m_ratio;
        data.end_of_input = last ? 1 : 0;
        // The converter holds back a few frames until it sees what follows;
        // at the end it is asked until it has given them all.
        do {
            data.data_out = m_converted.data();
            data.output_frames = long(m_converted.size());
            if (src_process(m_converter, &data) != 0)
                return;
            append(m_converted.data(), data.output_frames_gen);
            data.data_in += data.input_frames_used;
            data.input_frames -= data.input_frames_used;
            if (data.input_frames_used == 0 && data.output_frames_gen == 0 && !last)
                return;
        } while (data.input_frames > 0 || (last && data.output_frames_gen > 0));
    }
    void append(const float* mono, long frames) {
        m_stereo.resize(size_t(frames) * 2);
        for (long i = 0; i < frames; ++i) {
            // Band-limiting rings a little past a full-scale edge.
            const float v = std::clamp(mono[i], -1.0f, 1.0f);
            m_stereo[size_t(i) * 2] = m_stereo[size_t(i) * 2 + 1] = v;
        }
        m_stream->append(m_stereo.data(), frames);
    }

    LeadInTrimmer m_trimmer;
    const double m_ratio;
    std::shared_ptr<SoundClip> m_stream;
    SRC_STATE* m_converter = nullptr;
    std::vector<float> m_level, m_trimmed, m_converted, m_stereo;
};

// flite's voices are the library's own, registered once for the process, and
// a synthesis hands flite its callback through the voice's own features: every
// speech object, and every thread, speaks with the one voice, in turn.
struct ProgramVoice {
    cst_voice* voice = nullptr;
    std::mutex inUse; // held over a synthesis, which sets the features and reads them throughout
};

ProgramVoice& programVoice() {
    static ProgramVoice shared;
    static std::once_flag once;
    std::call_once(once, [] {
        flite_init();
        shared.voice = register_cmu_us_awb(nullptr);
    });
    return shared;
}

// A speech being made, as flite hands out its samples.
struct Streaming {
    std::function<bool()> wanted;
    std::function<void(std::shared_ptr<const SoundClip>)> started;
    std::shared_ptr<SoundClip> stream = SoundClip::stream(QStringLiteral("speech"));
    std::unique_ptr<SpeechStreamer> streamer;
    bool announced = false;

    // The stream is handed out with its first frames: the mix plays it as the
    // rest comes.
    void announce() {
        if (announced || stream->frameCount() == 0)
            return;
        announced = true;
        if (started)
            started(stream);
    }
};

// flite's callback: the samples start..start+size of the wave it is making.
int takeSamples(const cst_wave* wave, int start, int size, int, cst_audio_streaming_info* info) {
    auto* s = static_cast<Streaming*>(info->userdata);
    if (s->wanted && !s->wanted())
        return CST_AUDIO_STREAM_STOP;
    if (!s->streamer && cst_wave_num_channels(wave) == 1 && cst_wave_sample_rate(wave) > 0)
        s->streamer = std::make_unique<SpeechStreamer>(cst_wave_sample_rate(wave), s->stream);
    if (s->streamer && size > 0) {
        s->streamer->take(wave->samples + start, size);
        s->announce();
    }
    return CST_AUDIO_STREAM_CONT;
}

// Speaks text into a stream, handed to started as soon as its first frames are
// there; flite stops as soon as wanted says no. The whole stream, or none if
// there was nothing to hear. Any thread: syntheses wait for one another.
std::shared_ptr<const SoundClip> speakIntoStream(const QString& text, std::function<bool()> wanted,
                                                 std::function<void(std::shared_ptr<const SoundClip>)> started) {
    ProgramVoice& program = programVoice();
    if (!program.voice || text.trimmed().isEmpty())
        return nullptr;
    Streaming streaming;
    streaming.wanted = std::move(wanted);
    streaming.started = std::move(started);
    cst_audio_streaming_info* info = new_audio_streaming_info();
    info->asc = takeSamples;
    info->userdata = &streaming;
    const QByteArray utf8 = text.toUtf8();
    cst_wave* wave = nullptr;
    {
        const std::lock_guard<std::mutex> lock(program.inUse);
        // The voice's features own the streaming info, until it is removed.
        feat_set(program.voice->features, "streaming_info", audio_streaming_info_val(info));
        wave = flite_text_to_wave(utf8.constData(), program.voice);
        feat_remove(program.voice->features, "streaming_info");
    }
    if (wave)
        delete_wave(wave);
    if (streaming.streamer)
        streaming.streamer->finish();
    streaming.stream->finish();
    if (streaming.stream->frameCount() == 0)
        return nullptr;
    streaming.announce();
    return streaming.stream;
}

} // namespace

std::shared_ptr<const SoundClip> synthesiseSpeech(const QString& text) {
    const auto stream = speakIntoStream(text, {}, {});
    if (!stream)
        return nullptr;
    // In one piece, as a recorded sound is.
    std::vector<float> frames;
    frames.reserve(size_t(stream->frameCount()) * 2);
    for (qint64 at = 0; at < stream->frameCount();) {
        qint64 n = stream->frameCount() - at;
        const float* piece = stream->framesFrom(at, n);
        frames.insert(frames.end(), piece, piece + n * 2);
        at += n;
    }
    return SoundClip::fromSamples(QStringLiteral("speech"), frames.data(), stream->frameCount(), 2,
                                  SoundClip::kSampleRate);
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
        bool started = false;
        const auto stream = speakIntoStream(
            text,
            // Replaced while it is being made: flite stops there.
            [this, request] { return request == m_latestRequest->load(); },
            [this, request, &started](std::shared_ptr<const SoundClip> stream) {
                started = true;
                emit synthesised(request, stream);
            });
        if (!started)
            emit synthesised(request, stream);
    }

signals:
    void synthesised(quint64 request, const std::shared_ptr<const audio::SoundClip>& speech);

private:
    std::shared_ptr<std::atomic<quint64>> m_latestRequest;
};

FliteSpeech::FliteSpeech(std::shared_ptr<audio::SoundOutput> output) : m_output(std::move(output)) {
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

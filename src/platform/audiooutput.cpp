#include "platform/audiooutput.h"
#include "platform/fluidplayer.h"

#include <fluidsynth.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// How often the supervising thread looks at the device and hands on the voices
// that have ended.
constexpr auto kTick = std::chrono::milliseconds(10);
// A device that has asked for nothing for this long has gone (the sound server
// stopped, say): it is closed, and the mix runs on without it. A new stream on
// PulseAudio can take two seconds to start asking.
constexpr qint64 kSilentDeviceNs = 3'000'000'000;
// How often a missing device is tried again.
constexpr auto kRetry = std::chrono::seconds(1);

} // namespace

AudioOutput::AudioOutput() {
    silenceFluidSynthLog();
    FluidEngine::prepareShared();
    m_synthFrames.resize(size_t(kPeriodFrames) * 2);
    m_settings = new_fluid_settings();
    fluid_settings_setnum(m_settings, "synth.sample-rate", double(SoundClip::kSampleRate));
    // FluidSynth would otherwise publish the role through the environment,
    // from this thread while others may read it.
    fluid_settings_setstr(m_settings, "audio.pulseaudio.media-role", "");
    m_supervisor = std::thread([this] { supervise(); });
}

AudioOutput::~AudioOutput() {
    close();
    delete_fluid_settings(m_settings);
}

void AudioOutput::close() {
    {
        std::lock_guard lock(m_controlMutex);
        if (m_closing)
            return;
        m_closing = true;
    }
    m_wake.notify_all();
    if (m_supervisor.joinable())
        m_supervisor.join();
}

AudioOutput::Voice AudioOutput::play(std::shared_ptr<const SoundClip> sound) {
    if (!sound)
        return 0;
    m_mix.stopSound(sound.get());
    return m_mix.start(std::move(sound));
}

void AudioOutput::stop(Voice voice) {
    m_mix.stop(voice);
}

bool AudioOutput::isPlaying(Voice voice) const {
    return m_mix.isPlaying(voice);
}

int AudioOutput::renderDevice(void* data, int len, int, float*[], int nout, float* out[]) {
    if (nout < 2 || len <= 0)
        return FLUID_OK;
    for (int c = 0; c < nout; ++c)
        std::fill(out[c], out[c] + len, 0.0f);
    static_cast<AudioOutput*>(data)->render(len, out[0], out[1]);
    return FLUID_OK;
}

void AudioOutput::render(int frames, float* left, float* right) {
    m_lastRender.store(nowNs());
    if (FluidEngine* engine = m_engine.load()) {
        for (int done = 0; done < frames;) {
            const int n = std::min(frames - done, kPeriodFrames);
            engine->render(m_synthFrames.data(), n);
            for (int i = 0; i < n; ++i) {
                left[done + i] += m_synthFrames[size_t(i) * 2];
                right[done + i] += m_synthFrames[size_t(i) * 2 + 1];
            }
            done += n;
        }
    }
    m_mix.mixInto(left, right, frames);
    for (int i = 0; i < frames; ++i) {
        left[i] = std::clamp(left[i], -1.0f, 1.0f);
        right[i] = std::clamp(right[i], -1.0f, 1.0f);
    }
}

void AudioOutput::renderSilently(qint64 frames) {
    std::vector<float>& left = m_silentFrames[0];
    std::vector<float>& right = m_silentFrames[1];
    left.resize(kPeriodFrames);
    right.resize(kPeriodFrames);
    while (frames > 0) {
        const int n = int(std::min<qint64>(frames, kPeriodFrames));
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        render(n, left.data(), right.data());
        frames -= n;
    }
}

bool AudioOutput::openDevice() {
    for (const std::string name : {"pulseaudio", "alsa"}) {
        const bool alsa = name == "alsa";
        // Without a sound card, ALSA would only print its complaints.
        if (alsa && !std::filesystem::exists("/dev/snd"))
            continue;
        fluid_settings_setstr(m_settings, "audio.driver", name.c_str());
        // PulseAudio's stream holds one period, ALSA's device buffer all of
        // them: either way 1024 frames.
        fluid_settings_setint(m_settings, "audio.period-size", alsa ? kPeriodFrames / 2 : kPeriodFrames);
        fluid_settings_setint(m_settings, "audio.periods", 2);
        m_lastRender.store(nowNs());
        m_driver = new_fluid_audio_driver2(m_settings, &AudioOutput::renderDevice, this);
        if (m_driver) {
            m_deviceOpen.store(true);
            return true;
        }
    }
    return false;
}

void AudioOutput::closeDevice() {
    if (!m_driver)
        return;
    delete_fluid_audio_driver(m_driver);
    m_driver = nullptr;
    m_deviceOpen.store(false);
}

void AudioOutput::announceEnded() {
    std::vector<Voice> ended = m_mix.takeEnded();
    if (ended.empty())
        return;
    QMetaObject::invokeMethod(
        this,
        [this, ended = std::move(ended)] {
            for (Voice voice : ended)
                emit voiceEnded(voice);
        },
        Qt::QueuedConnection);
}

void AudioOutput::supervise() {
    auto lastTry = Clock::now() - kRetry;
    qint64 lastTick = nowNs();
    double pendingFrames = 0;
    std::unique_lock lock(m_controlMutex);
    while (!m_closing) {
        lock.unlock();
        if (!m_engineHeld) {
            m_engineHeld = FluidEngine::sharedIfReady();
            m_engine.store(m_engineHeld.get());
        }
        if (m_driver && nowNs() - m_lastRender.load() > kSilentDeviceNs)
            closeDevice();
        if (!m_driver && Clock::now() - lastTry >= kRetry) {
            lastTry = Clock::now();
            openDevice();
        }
        const qint64 now = nowNs();
        if (!m_driver) {
            // No device to set the pace: the synthesiser and the mix are
            // rendered into nowhere at the wall clock's, so that each goes on
            // exactly as it would with a device (a synthesiser left unrendered
            // stops taking its notes).
            pendingFrames += double(now - lastTick) * SoundClip::kSampleRate / 1e9;
            const auto frames = qint64(std::min(pendingFrames, double(SoundClip::kSampleRate)));
            renderSilently(frames);
            pendingFrames -= double(frames);
        }
        lastTick = now;
        announceEnded();
        lock.lock();
        m_wake.wait_for(lock, kTick, [this] { return m_closing; });
    }
    lock.unlock();
    closeDevice();
}

} // namespace platform

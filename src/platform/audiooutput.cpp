#include "platform/audiooutput.h"
#include "platform/audiomix.h"
#include "platform/fluidplayer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace platform {

namespace {

constexpr auto kTick = std::chrono::milliseconds(10);
// The synthesiser is rendered this many frames at a time.
constexpr int kSynthChunk = 1024;
// Where the mix moves on without a device, a gap longer than this (the machine
// slept, say) is not rendered: the notes would be heard by nobody.
constexpr qint64 kLongestPaceFrames = SoundClip::kSampleRate;

qint64 steadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

struct AudioOutput::Core {
    explicit Core(Options o) : options(std::move(o)) {
        if (!options.clock)
            options.clock = steadyNow;
        synthFrames.resize(size_t(kSynthChunk) * 2);
        const qint64 now = options.clock();
        lastRender = now;
        pacedUntil = now;
        lastActive = now;
        lastTry = now - kRetryAfterNs;
    }

    // The device's thread: the synthesiser and the mix, added into its buffers.
    void renderDevice(float* left, float* right, int frames) {
        lastRender.store(options.clock());
        std::lock_guard lock(renderMutex);
        if (FluidEngine* synth = engine.load()) {
            for (int done = 0; done < frames;) {
                const int n = std::min(frames - done, kSynthChunk);
                synth->render(synthFrames.data(), n);
                for (int i = 0; i < n; ++i) {
                    left[done + i] += synthFrames[size_t(i) * 2];
                    right[done + i] += synthFrames[size_t(i) * 2 + 1];
                }
                done += n;
            }
        }
        mix.mixInto(left, right, frames);
        for (int i = 0; i < frames; ++i) {
            left[i] = std::clamp(left[i], -1.0f, 1.0f);
            right[i] = std::clamp(right[i], -1.0f, 1.0f);
        }
    }

    // Moves the mix and the synthesiser on by frames that nobody hears.
    void moveOn(qint64 frames) {
        if (frames <= 0)
            return;
        std::lock_guard lock(renderMutex);
        mix.skip(frames);
        // A synthesiser left unrendered stops taking its notes; one that sounds
        // nothing needs no rendering.
        FluidEngine* synth = engine.load();
        for (qint64 left = std::min(frames, kLongestPaceFrames); synth && left > 0 && synth->activeVoices() > 0;) {
            const int n = int(std::min<qint64>(left, kSynthChunk));
            synth->render(synthFrames.data(), n);
            left -= n;
        }
    }

    void tick(AudioOutput* owner) {
        const qint64 now = options.clock();
        if (!engineHeld && options.synthesiser) {
            engineHeld = options.synthesiser();
            engine.store(engineHeld.get());
        }
        if (device && device->state() == AudioDevice::State::Failed)
            device.reset();
        if (!device && options.openDevice && now - lastTry >= kRetryAfterNs) {
            lastTry = now;
            device = options.openDevice([this](float* left, float* right, int frames) {
                renderDevice(left, right, frames);
            });
            if (device && resting)
                device->setResting(true);
            lastRender = std::max(lastRender.load(), now);
        }
        running = device && device->state() == AudioDevice::State::Running;

        FluidEngine* synth = engine.load();
        if (!mix.isSilent() || (synth && synth->activeVoices() > 0))
            lastActive = now;
        const bool rest = now - lastActive > kRestAfterNs;
        if (rest != resting) {
            resting = rest;
            if (device)
                device->setResting(rest);
            // Woken, the device is given its time to ask again before the mix
            // goes on without it.
            if (!rest)
                lastRender = std::max(lastRender.load(), now);
        }
        restingSeen = resting;

        const qint64 asked = lastRender.load();
        if (now - asked > kStalledAfterNs) {
            const qint64 from = std::max(asked, pacedUntil);
            moveOn((now - from) * SoundClip::kSampleRate / 1'000'000'000);
            pacedUntil = now;
        } else {
            pacedUntil = std::max(pacedUntil, asked);
        }
        announceEnded(owner);
    }

    void announceEnded(AudioOutput* owner) {
        std::vector<Voice> ended = mix.takeEnded();
        if (ended.empty())
            return;
        std::lock_guard lock(controlMutex);
        if (closing)
            return;
        QMetaObject::invokeMethod(
            owner,
            [owner, ended = std::move(ended)] {
                for (Voice voice : ended)
                    emit owner->voiceEnded(voice);
            },
            Qt::QueuedConnection);
    }

    // The supervising thread.
    void watch(AudioOutput* owner) {
        std::unique_lock lock(controlMutex);
        while (!closing) {
            lock.unlock();
            tick(owner);
            lock.lock();
            wake.wait_for(lock, kTick, [this] { return closing || woken; });
            woken = false;
        }
        lock.unlock();
        letGo();
    }

    void letGo() {
        device.reset();
        std::lock_guard lock(controlMutex);
        finished = true;
        finishedChanged.notify_all();
    }

    Options options;
    AudioMix mix;
    // One renderer at a time: the device, or the watch where the device does not ask.
    std::mutex renderMutex;
    std::vector<float> synthFrames;
    std::shared_ptr<FluidEngine> engineHeld;
    std::atomic<FluidEngine*> engine{nullptr};

    // The watch's own (the supervising thread, or whoever calls tick()).
    std::unique_ptr<AudioDevice> device;
    qint64 pacedUntil = 0;
    qint64 lastActive = 0;
    qint64 lastTry = 0;
    bool resting = false;

    std::atomic<qint64> lastRender{0};
    std::atomic<bool> running{false};
    std::atomic<bool> restingSeen{false};

    std::mutex controlMutex;
    std::condition_variable wake;
    std::condition_variable finishedChanged;
    bool woken = false;
    bool closing = false;
    bool finished = false;
};

AudioOutput::AudioOutput(Options options) : m_core(std::make_shared<Core>(std::move(options))) {
    silenceFluidSynthLog();
    if (m_core->options.ownThread)
        m_thread = std::thread([core = m_core, this] { core->watch(this); });
}

AudioOutput::~AudioOutput() {
    close();
}

void AudioOutput::close() {
    {
        std::lock_guard lock(m_core->controlMutex);
        if (m_core->closing)
            return;
        m_core->closing = true;
    }
    m_core->wake.notify_all();
    if (!m_thread.joinable()) {
        // Without a watch of its own the device is let go on a thread that
        // holds what it needs, so that a device that will not let go holds
        // only that thread.
        m_thread = std::thread([core = m_core] { core->letGo(); });
    }
    std::unique_lock lock(m_core->controlMutex);
    const bool done = m_core->finishedChanged.wait_for(lock, m_core->options.closeWait,
                                                       [this] { return m_core->finished; });
    lock.unlock();
    if (done)
        m_thread.join();
    else
        m_thread.detach(); // the process may end; the stuck device goes with it
}

AudioOutput::Voice AudioOutput::play(std::shared_ptr<const SoundClip> sound) {
    if (!sound)
        return 0;
    m_core->mix.stopSound(sound.get());
    const Voice voice = m_core->mix.start(std::move(sound));
    {
        std::lock_guard lock(m_core->controlMutex);
        m_core->woken = true;
    }
    m_core->wake.notify_all();
    return voice;
}

void AudioOutput::stop(Voice voice) {
    m_core->mix.stop(voice);
}

bool AudioOutput::isPlaying(Voice voice) const {
    return m_core->mix.isPlaying(voice);
}

bool AudioOutput::hasDevice() const {
    return m_core->running.load();
}

bool AudioOutput::isResting() const {
    return m_core->restingSeen.load();
}

void AudioOutput::tick() {
    m_core->tick(this);
}

} // namespace platform

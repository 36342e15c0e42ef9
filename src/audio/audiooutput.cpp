#include "audio/audiooutput.h"
#include "audio/audiolog.h"
#include "audio/audiomix.h"
#include "audio/fluidengine.h"
#include "audio/outputpace.h"
#include "platform/assertions.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

namespace audio {

namespace {

// The synthesiser is rendered this many frames at a time.
constexpr int kSynthChunk = 1024;
// Where the mix advances without a device, a gap longer than this (the machine
// slept, say) is not rendered: the notes would be heard by nobody.
constexpr qint64 kLongestPaceFrames = 4 * SoundClip::kSampleRate;

} // namespace

struct AudioOutput::Core {
    explicit Core(Options o) : options(std::move(o)) {
        if (!options.clock)
            options.clock = SteadyClock::machine();
        deviceFrames.resize(size_t(kSynthChunk) * 2);
        watchFrames.resize(size_t(kSynthChunk) * 2);
        const qint64 now = options.clock->now();
        pace = OutputPace(now);
        lastActive = now;
        lastTry = now - kRetryAfterNs;
    }

    // The device's thread: the synthesiser and the mix, added into its
    // buffers. It takes no lock: should the watch take the mix over (a stall),
    // it waits for this buffer to be done, never the other way round.
    void renderDevice(float* left, float* right, int frames) {
        framesTaken.fetch_add(frames);
        rendering.store(true);
        if (!muted.load()) {
            renderSynthesiser(deviceFrames, frames, left, right);
            mix.mixInto(left, right, frames);
            for (int i = 0; i < frames; ++i) {
                left[i] = std::clamp(left[i], -1.0f, 1.0f);
                right[i] = std::clamp(right[i], -1.0f, 1.0f);
            }
        }
        rendering.store(false);
    }

    // Adds frames of the synthesiser into left and right; with none, only
    // advances it.
    void renderSynthesiser(std::vector<float>& scratch, qint64 frames, float* left, float* right) {
        FluidEngine* synth = engine.load();
        if (!synth)
            return;
        for (qint64 done = 0; done < frames;) {
            const int n = int(std::min<qint64>(frames - done, kSynthChunk));
            synth->render(scratch.data(), n);
            if (left) {
                for (int i = 0; i < n; ++i) {
                    left[done + i] += scratch[size_t(i) * 2];
                    right[done + i] += scratch[size_t(i) * 2 + 1];
                }
            }
            done += n;
        }
    }

    // The device is given silence from now on: the watch takes the mix over
    // once the device's buffer in hand is done.
    void mute() {
        muted.store(true);
        while (rendering.load())
            std::this_thread::yield();
    }

    // Stalled: advances the mix and the synthesiser by frames that nobody hears.
    void advanceUnheard(qint64 frames) {
        if (frames <= 0)
            return;
        // The device's thread renders the mix unless it is muted: the mix has
        // one renderer at a time.
        VELK_ASSERT(muted.load(), "the mix advanced unheard while the device renders it");
        mix.skip(frames);
        // A synthesiser left unrendered stops taking its notes; one that sounds
        // nothing needs no rendering.
        const FluidEngine* synth = engine.load();
        if (synth && synth->activeVoices() > 0)
            renderSynthesiser(watchFrames, std::min(frames, kLongestPaceFrames), nullptr, nullptr);
    }

    bool sounding() const {
        const FluidEngine* synth = engine.load();
        return !mix.isSilent() || (synth && synth->activeVoices() > 0);
    }

    OutputPace::Device deviceSeen() const {
        OutputPace::Device seen;
        // A suspended sink is not slow: it plays nothing until someone resumes it.
        seen.usable = device && device->state() != AudioDevice::State::Failed && !device->isSuspended();
        seen.running = device && device->state() == AudioDevice::State::Running;
        return seen;
    }

    void tick(AudioOutput* owner) {
        const qint64 now = options.clock->now();
        if (!engineHeld && options.synthesiser) {
            engineHeld = options.synthesiser();
            engine.store(engineHeld.get());
        }
        const bool asked = wakeAsked.exchange(false);
        soundWanted = asked || sounding();
        if (soundWanted)
            lastActive = now;
        const bool idleNow = now - lastActive > kIdleAfterNs;
        if (idleNow != idling) {
            idling = idleNow;
            if (idleNow)
                becomeIdle();
            else
                wakeDevice(now);
        }
        idleSeen = idling;
        if (device && device->state() == AudioDevice::State::Failed) {
            device.reset();
            noteFailedOpen();
        }
        if (!device && options.openDevice && now - lastTry >= retryInterval())
            openDevice(now);
        if (!idling)
            followDevice(now);
        running = device && device->state() == AudioDevice::State::Running;
        if (running)
            deviceHasRun = true;
        announceEnded(owner);
        nextTick = sleepAfterTick(now);
    }

    qint64 retryInterval() const { return soundWanted && !idling ? kRetryWhileSoundingNs : kRetryAfterNs; }

    // How long the watch may sleep after a pass: -1 until something wakes it.
    qint64 sleepAfterTick(qint64 now) const {
        // A device may fail as it is opened (no server at all), telling nobody.
        const bool retrying = options.openDevice && (!device || device->state() == AudioDevice::State::Failed);
        if (idling && !retrying)
            return -1;
        // A stalled device is watched also in silence: only a watch that runs
        // sees it ask again, and only then does it resume before the next
        // sound, which the clock would otherwise advance over the whole sleep.
        if (!idling && (soundWanted || pace.state() == OutputPace::State::Stalled))
            return kTickNs;
        qint64 next = idling ? kRetryAfterNs : lastActive + kIdleAfterNs + 1 - now;
        if (retrying)
            next = std::min(next, lastTry + retryInterval() - now);
        return std::max(next, kTickNs);
    }

    // The pace stands still while idle: waking starts it afresh.
    void becomeIdle() {
        if (device)
            device->setIdle(true);
    }

    void wakeDevice(qint64 now) {
        // ALSA stands in only while there is no sound server: try the server again.
        if (device && (device->isFallback() || device->state() == AudioDevice::State::Failed))
            device.reset();
        // The wait, and with no device the clock's pace, start now: not where
        // they stood before the rest.
        pace.waitForDevice(now, framesTaken.load());
        muted.store(false);
        if (device)
            device->setIdle(false);
        else if (options.openDevice)
            openDevice(now); // at once, not when the next retry would be due
    }

    void openDevice(qint64 now) {
        lastTry = now;
        device = options.openDevice([this](float* left, float* right, int frames) {
            renderDevice(left, right, frames);
        });
        if (!device) {
            noteFailedOpen();
            return;
        }
        // A device that fails while the watch sleeps wakes it.
        device->setStateListener([this] { wakeWatch(false); });
        if (idling) {
            device->setIdle(true);
        } else if (pace.isMuted()) {
            pace.resumeOnFirstAsk(framesTaken.load()); // the new device has to show that it plays
        } else {
            pace.waitForDevice(now, framesTaken.load());
        }
    }

    // A silent program says why, once: a parent can then tell a machine
    // without sound from a quiet program. Said only if no device has played
    // yet; a server that goes away later is tried again without a word.
    void noteFailedOpen() {
        if (deviceHasRun || toldNoDevice)
            return;
        toldNoDevice = true;
        qCWarning(lcAudio) << "No sound will be heard: no sound device could be opened";
    }

    void followDevice(qint64 now) {
        const OutputPace::Decision decision = pace.update(now, framesTaken.load(), deviceSeen());
        if (decision.stalled) {
            mute();
            if (device)
                device->flush(); // so that nothing stale is heard when it resumes
        }
        advanceUnheard(decision.unheardFrames);
        if (decision.resumed)
            muted.store(false);
    }

    void announceEnded(AudioOutput* owner) {
        endedScratch.clear();
        mix.takeEnded(endedScratch);
        if (endedScratch.empty())
            return;
        std::lock_guard lock(controlMutex);
        if (closing)
            return;
        QMetaObject::invokeMethod(
            owner,
            [owner, ended = endedScratch] {
                for (Voice voice : ended)
                    emit owner->voiceEnded(voice);
            },
            Qt::QueuedConnection);
    }

    // The watch's own thread.
    void watch(AudioOutput* owner) {
        pthread_setname_np(pthread_self(), "audio output");
        std::unique_lock lock(controlMutex);
        while (!closing) {
            lock.unlock();
            tick(owner);
            const qint64 sleep = nextTick;
            lock.lock();
            const auto due = [this] { return closing || woken; };
            if (sleep < 0)
                wake.wait(lock, due);
            else
                wake.wait_for(lock, std::chrono::nanoseconds(sleep), due);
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

    // sounding: something is to be heard, and the device leaves idle.
    void wakeWatch(bool sounding = true) {
        if (sounding)
            wakeAsked = true;
        {
            std::lock_guard lock(controlMutex);
            woken = true;
        }
        wake.notify_all();
    }

    Options options;
    AudioMix mix;
    std::vector<float> deviceFrames; // the device's thread's
    std::vector<float> watchFrames;  // the watch's
    std::shared_ptr<FluidEngine> engineHeld;
    std::atomic<FluidEngine*> engine{nullptr};

    // The watch's own (its thread, or whoever calls tick()).
    std::unique_ptr<AudioDevice> device;
    OutputPace pace;
    qint64 lastActive = 0;
    qint64 lastTry = 0;
    bool idling = false;
    bool soundWanted = false;
    bool deviceHasRun = false;
    bool toldNoDevice = false;
    std::vector<Voice> endedScratch;
    std::atomic<qint64> nextTick{0};

    std::atomic<qint64> framesTaken{0}; // every frame the devices have asked for
    // Stalled: the device is given silence, and the watch renders the mix.
    std::atomic<bool> muted{false};
    // The device's thread is in a buffer.
    std::atomic<bool> rendering{false};
    std::atomic<bool> wakeAsked{false};
    std::atomic<bool> running{false};
    std::atomic<bool> idleSeen{false};

    std::mutex controlMutex;
    std::condition_variable wake;
    std::condition_variable finishedChanged;
    bool woken = false;
    bool closing = false;
    bool finished = false;
};

AudioOutput::AudioOutput(Options options) : m_core(std::make_shared<Core>(std::move(options))) {
    silenceFluidSynthLog();
    // A test's clock that jumps past the watch's next pass runs it at once.
    m_clockJumps = m_core->options.clock->listenForJumps([core = m_core.get()] { core->wakeWatch(false); });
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
    m_core->wakeWatch();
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

bool AudioOutput::isIdle() const {
    return m_core->idleSeen.load();
}

qint64 AudioOutput::nextTickIn() const {
    return m_core->nextTick.load();
}

void AudioOutput::wake() {
    m_core->wakeWatch();
}

void AudioOutput::tick() {
    m_core->tick(this);
}

} // namespace audio

#include "audio/audiooutput.h"
#include "audio/audiomix.h"
#include "audio/fluidengine.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <vector>

namespace audio {

namespace {

// How often the watch runs while something sounds.
constexpr qint64 kTickNs = 10'000'000;
// The synthesiser is rendered this many frames at a time.
constexpr int kSynthChunk = 1024;
// Where the mix advances without a device, a gap longer than this (the machine
// slept, say) is not rendered: the notes would be heard by nobody.
constexpr qint64 kLongestPaceFrames = 4 * SoundClip::kSampleRate;
// How far ahead of the clock a device may take samples and still be followed:
// a sink held at a long latency fills a buffer of up to 2 s at once.
constexpr qint64 kMostLeadFrames = 3 * SoundClip::kSampleRate;

qint64 steadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

qint64 framesIn(qint64 ns) {
    return ns * SoundClip::kSampleRate / 1'000'000'000;
}

qint64 nsIn(qint64 frames) {
    return frames * 1'000'000'000 / SoundClip::kSampleRate;
}

} // namespace

struct AudioOutput::Core {
    // Who sets the mix's pace.
    enum class Pace {
        Waiting,   // a device opened or woken that has not asked yet: the mix waits for it
        Following, // the device: the mix advances by what it takes
        Stalled,   // the clock: the device is missing or stalled, and renders silence
    };

    explicit Core(Options o) : options(std::move(o)) {
        if (!options.clock)
            options.clock = steadyNow;
        synthFrames.resize(size_t(kSynthChunk) * 2);
        const qint64 now = options.clock();
        lastActive = now;
        lastTry = now - kRetryAfterNs;
        since = now;
        pacedUntil = now;
    }

    // The device's thread: the synthesiser and the mix, added into its buffers.
    void renderDevice(float* left, float* right, int frames) {
        framesTaken.fetch_add(frames);
        if (muted.load())
            return;
        std::lock_guard lock(renderMutex);
        if (muted.load())
            return; // stalled meanwhile: these samples would be stale when heard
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
        // Held by the program at this moment: the voices wait a buffer rather
        // than the device waiting for the program and underrunning.
        mix.tryMixInto(left, right, frames);
        for (int i = 0; i < frames; ++i) {
            left[i] = std::clamp(left[i], -1.0f, 1.0f);
            right[i] = std::clamp(right[i], -1.0f, 1.0f);
        }
    }

    // Advances the mix and the synthesiser by frames that nobody hears.
    void advanceUnheard(qint64 frames) {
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

    bool sounding() const {
        const FluidEngine* synth = engine.load();
        return !mix.isSilent() || (synth && synth->activeVoices() > 0);
    }

    void tick(AudioOutput* owner) {
        const qint64 now = options.clock();
        if (!engineHeld && options.synthesiser) {
            engineHeld = options.synthesiser();
            engine.store(engineHeld.get());
        }
        if (wakeAsked.exchange(false) || sounding())
            lastActive = now;
        const bool rest = now - lastActive > kRestAfterNs;
        if (rest != resting) {
            resting = rest;
            if (rest)
                idle();
            else
                wakeDevice(now);
        }
        restingSeen = resting;
        if (device && device->state() == AudioDevice::State::Failed)
            device.reset();
        if (!device && options.openDevice && now - lastTry >= kRetryAfterNs)
            openDevice(now);
        if (!resting)
            followDevice(now);
        running = device && device->state() == AudioDevice::State::Running;
        announceEnded(owner);
    }

    // How long the watch may sleep after a pass: -1 until something wakes it.
    qint64 sleepAfterTick() const {
        const bool retrying = options.openDevice && (!device || device->state() == AudioDevice::State::Failed);
        if (resting && !retrying)
            return -1;
        // A stalled device is watched also in silence: only a watch that runs
        // sees it ask again, and only then does it resume before the next
        // sound, which the clock would otherwise advance over the whole sleep.
        if (!resting && (sounding() || pace == Pace::Stalled))
            return kTickNs;
        const qint64 now = options.clock();
        qint64 next = resting ? kRetryAfterNs : lastActive + kRestAfterNs + 1 - now;
        if (retrying)
            next = std::min(next, lastTry + kRetryAfterNs - now);
        return std::max(next, kTickNs);
    }

    void idle() {
        if (device)
            device->setResting(true);
        pace = Pace::Waiting;
        muted = false;
    }

    void wakeDevice(qint64 now) {
        // ALSA stands in only while there is no sound server: try the server again.
        if (device && (device->isFallback() || device->state() == AudioDevice::State::Failed))
            device.reset();
        // The wait, and with no device the clock's pace, start now: not where
        // they stood before the rest.
        startWaiting(now);
        if (device)
            device->setResting(false);
        else if (options.openDevice)
            openDevice(now); // at once, not when the next retry would be due
    }

    void openDevice(qint64 now) {
        lastTry = now;
        device = options.openDevice([this](float* left, float* right, int frames) {
            renderDevice(left, right, frames);
        });
        if (!device)
            return;
        // A device that fails while the watch sleeps wakes it.
        device->setStateListener([this] { wakeWatch(false); });
        if (resting)
            device->setResting(true);
        else if (pace == Pace::Stalled)
            watchForResume(true); // the new device has to show that it plays
        else
            startWaiting(now);
    }

    void startWaiting(qint64 now) {
        pace = Pace::Waiting;
        since = now;
        takenAtSince = framesTaken.load();
        muted = false;
    }

    // freshDevice: a device opened during the stall holds nothing stale, and
    // one on a suspended sink does not render: its first ask is heard. A new
    // stream on an idle sink may take seconds to ask, and a wait after that
    // would cut the head off the sound it asks for.
    void watchForResume(bool freshDevice = false) {
        resumeAtFirstAsk = freshDevice;
        firstAskAfterStall = -1;
        lastTakenSeen = framesTaken.load();
    }

    void followDevice(qint64 now) {
        const qint64 taken = framesTaken.load();
        // A suspended sink is not slow: it plays nothing until someone resumes it.
        const bool usable = device && device->state() != AudioDevice::State::Failed && !device->isSuspended();
        switch (pace) {
        case Pace::Waiting:
            if (taken == takenAtSince) {
                if (!usable || now - since > kStartWaitNs)
                    stall(now, since);
                break;
            }
            // It has started: what it took at once counts as lead.
            pace = Pace::Following;
            since = now;
            [[fallthrough]];
        case Pace::Following: {
            const qint64 allowed = framesIn(now - since);
            qint64 lag = allowed - (taken - takenAtSince);
            if (lag < -kMostLeadFrames) {
                takenAtSince = taken - allowed - kMostLeadFrames;
                lag = -kMostLeadFrames;
            }
            if (!usable || lag > framesIn(kStalledAfterNs))
                stall(now, now - nsIn(std::max<qint64>(lag, 0)));
            break;
        }
        case Pace::Stalled: {
            advanceByClock(now);
            if (usable && device->state() == AudioDevice::State::Running && taken != lastTakenSeen) {
                lastTakenSeen = taken;
                if (firstAskAfterStall < 0)
                    firstAskAfterStall = now;
                if (resumeAtFirstAsk || now - firstAskAfterStall >= kResumeAfterNs)
                    resume(now, taken);
            }
            break;
        }
        }
    }

    // The clock sets the pace from the moment the device reached, from, on.
    void stall(qint64 now, qint64 from) {
        pace = Pace::Stalled;
        muted = true;
        if (device)
            device->flush();
        watchForResume();
        pacedUntil = std::min(from, now);
        advanceByClock(now);
    }

    // Stalled: the mix advances unheard up to now, in whole frames.
    void advanceByClock(qint64 now) {
        const qint64 frames = framesIn(now - pacedUntil);
        advanceUnheard(frames);
        pacedUntil += nsIn(frames);
    }

    void resume(qint64 now, qint64 taken) {
        pace = Pace::Following;
        since = now;
        takenAtSince = taken;
        muted = false;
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
            const qint64 sleep = sleepAfterTick();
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

    // sounding: something is to be heard, and the device leaves its rest.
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
    // One renderer at a time: the device, or the watch where the device is stalled.
    std::mutex renderMutex;
    std::vector<float> synthFrames;
    std::shared_ptr<FluidEngine> engineHeld;
    std::atomic<FluidEngine*> engine{nullptr};

    // The watch's own (its thread, or whoever calls tick()).
    std::unique_ptr<AudioDevice> device;
    Pace pace = Pace::Waiting;
    qint64 since = 0;        // Waiting: since when; Following: the start of the count
    qint64 takenAtSince = 0; // frames the device had taken at since
    qint64 pacedUntil = 0;   // Stalled: how far the clock has advanced the mix
    qint64 firstAskAfterStall = -1;
    bool resumeAtFirstAsk = false;
    qint64 lastTakenSeen = 0;
    qint64 lastActive = 0;
    qint64 lastTry = 0;
    bool resting = false;
    std::vector<Voice> endedScratch;

    std::atomic<qint64> framesTaken{0}; // every frame the devices have asked for
    std::atomic<bool> muted{false};     // stalled: the device is given silence
    std::atomic<bool> wakeAsked{false};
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

bool AudioOutput::isResting() const {
    return m_core->restingSeen.load();
}

void AudioOutput::wake() {
    m_core->wakeWatch();
}

void AudioOutput::tick() {
    m_core->tick(this);
}

} // namespace audio

// The program's one audio output, open for the whole run: the note players'
// synthesiser and the program's mix of sounds and speech are rendered into the
// sound device's buffers as the device asks for them.
//
// A thread of its own (the watch) opens the device and watches it, so that
// neither the first window nor any sound waits for it, and nothing the program
// does ever waits for the sound server. The mix follows what the device really
// takes: a device that starts late or asks in long strides plays every sound
// whole, only late. Only a device that has taken clearly less than the clock
// allows for a good while counts as stalled (its server stopped answering, its
// sink is suspended), as does a missing one; the mix then advances in silence
// at the clock's pace, so that every sound still ends in its own time, and what
// the device held is flushed, so that nothing stale is heard when it resumes. A
// device that fails is tried again every second while the output is awake, and
// sound comes back by itself when the server returns. When nothing has sounded
// for a few seconds the device idles, asking for nothing, and the watch sleeps
// until the next sound.
#pragma once

#include "audio/audiodevice.h"
#include "audio/steadyclock.h"
#include "audio/sound.h"

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace audio {

class FluidEngine;

class AudioOutput final : public audio::SoundOutput {
    Q_OBJECT
public:
    struct Options {
        // The devices to open; none: there is no device, and the mix goes on at
        // the clock's pace.
        AudioDeviceFactory openDevice;
        // None: the machine's steady clock. The watch sleeps on it: a jump
        // of the clock wakes it, and every other watch on the same clock.
        std::shared_ptr<SteadyClock> clock;
        // The synthesiser the note players play into, once it is ready (none
        // before, or when there is none): the output renders it into the mix.
        std::function<std::shared_ptr<FluidEngine>()> synthesiser;
        // A thread of its own calls tick() as often as it is needed (every
        // 10 ms while something sounds, never while idle); without it, whoever
        // made the output calls tick().
        bool ownThread = true;
        // The longest closing waits for the device to let go.
        std::chrono::milliseconds closeWait{500};
    };

    // After this long with nothing sounding, the output is idle: its device
    // asks for nothing.
    static constexpr qint64 kIdleAfterNs = 3'000'000'000;
    // How often a device that failed, or could not be opened, is tried again
    // while the output is awake with nothing to play, or idle.
    static constexpr qint64 kRetryAfterNs = 1'000'000'000;
    // How often it is tried while something is to sound: a server that comes
    // back mid-sound is heard within this.
    static constexpr qint64 kRetryWhileSoundingNs = 100'000'000;
    // How often the watch runs while something sounds.
    static constexpr qint64 kTickNs = 10'000'000;

    explicit AudioOutput(Options options);
    ~AudioOutput() override;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    Voice play(std::shared_ptr<const SoundClip> sound) override;
    void stop(Voice voice) override;
    bool isPlaying(Voice voice) const override;

    // A device is open and asking for samples.
    bool hasDevice() const;
    // Nothing has sounded for a while, and the device asks for nothing.
    bool isIdle() const;
    // Something is about to sound outside the mix (a note on the synthesiser):
    // the device leaves idle at once.
    void wake();
    // One pass of the watch: opens, idles or wakes the device, advances the mix
    // where the device does not, and reports the voices that have ended.
    void tick();
    // How long after the last pass the watch runs again, on the clock, unless
    // something wakes it first; -1: only when something wakes it.
    qint64 nextTickIn() const;
    // Closes the device for good; sounds still playing are cut short. Never waits
    // longer than Options::closeWait, whatever the device does. Also done by the
    // destructor.
    void close();

private:
    struct Core;
    std::shared_ptr<Core> m_core;
    std::thread m_thread;
    // Last, so that it ends before anything its listener reaches goes.
    SteadyClock::Subscription m_clockJumps;
};

} // namespace audio

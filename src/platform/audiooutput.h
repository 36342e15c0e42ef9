// The program's one audio output, open for the whole run: the note players'
// synthesiser and the program's mix of sounds and speech are rendered into the
// sound device's buffers as the device asks for them.
//
// A thread of its own opens the device and watches it, so that neither the
// first window nor any sound waits for it, and nothing the program does ever
// waits for the sound server. Whenever the device does not ask for samples (there
// is none, its server has stopped answering or its sink is suspended) the mix
// goes on in silence at the clock's pace, so every sound still ends in its own
// time. A device that fails is tried again every second, and sound comes back by
// itself when the server returns. When nothing has sounded for a few seconds the
// device rests, asking for nothing, until the next sound.
#pragma once

#include "platform/audiodevice.h"
#include "platform/services.h"

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace platform {

class FluidEngine;

class AudioOutput final : public SoundOutput {
    Q_OBJECT
public:
    // A steady clock, in nanoseconds.
    using Clock = std::function<qint64()>;

    struct Options {
        // The devices to open; none: there is no device, and the mix goes on at
        // the clock's pace.
        AudioDeviceFactory openDevice;
        // None: the steady clock.
        Clock clock;
        // The synthesiser the note players play into, once it is ready (none
        // before, or when there is none): the output renders it into the mix.
        std::function<std::shared_ptr<FluidEngine>()> synthesiser;
        // A thread of its own calls tick() every 10 ms; without it, whoever
        // made the output calls tick().
        bool ownThread = true;
        // The longest closing waits for the device to let go.
        std::chrono::milliseconds closeWait{500};
    };

    // A device that has not asked for samples for this long no longer sets
    // the mix's pace: a little longer than its buffer of 23 ms.
    static constexpr qint64 kStalledAfterNs = 100'000'000;
    // After this long without a sound the device rests.
    static constexpr qint64 kRestAfterNs = 3'000'000'000;
    // How often a device that failed, or could not be opened, is tried again.
    static constexpr qint64 kRetryAfterNs = 1'000'000'000;

    explicit AudioOutput(Options options);
    ~AudioOutput() override;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    Voice play(std::shared_ptr<const SoundClip> sound) override;
    void stop(Voice voice) override;
    bool isPlaying(Voice voice) const override;

    // A device is open and asking for samples.
    bool hasDevice() const;
    // The device rests: nothing has sounded for a while.
    bool isResting() const;
    // One pass of the watch: opens, rests or wakes the device, moves the mix on
    // where the device does not, and reports the voices that have ended.
    void tick();
    // Closes the device for good; sounds still playing are cut short. Never waits
    // longer than Options::closeWait, whatever the device does. Also done by the
    // destructor.
    void close();

private:
    struct Core;
    std::shared_ptr<Core> m_core;
    std::thread m_thread;
};

} // namespace platform

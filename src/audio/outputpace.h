// Who sets the pace of the audio output's mix: the device, by the frames it
// takes, or the clock, where the device is missing or stalled. A pure account
// of times and counts: the output tells it the time and how many frames the
// device has taken, and it says what to do.
//
// A device that starts late or takes in long strides is followed, so that
// every sound is heard whole, only late. A device that falls well behind the
// clock, never starts, fails or whose sink is suspended is stalled: the mix
// then advances unheard at the clock's pace, so that every sound still ends in
// its own time, and the device is given silence until it shows that it plays.
#pragma once

#include "audio/soundclip.h"

#include <QtGlobal>

namespace audio {

class OutputPace {
public:
    enum class State {
        Waiting,   // a device opened or woken that has not asked yet: the mix waits for it
        Following, // the device: the mix advances by what it takes
        Stalled,   // the clock: the device is missing or stalled, and is given silence
    };

    // What the device is, as the output last saw it.
    struct Device {
        // Open, not failed, and its sink not suspended: it may play what it takes.
        bool usable = false;
        // Open and asking for samples.
        bool running = false;
    };

    // What the output is to do after a pass.
    struct Decision {
        // The device has just stalled: give it silence and drop what it holds.
        bool stalled = false;
        // The device plays again: give it the mix.
        bool resumed = false;
        // Frames by which the clock advances the mix, unheard.
        qint64 unheardFrames = 0;
    };

    // A device that falls this far behind the clock is stalled.
    static constexpr qint64 kStalledAfterNs = 1'500'000'000;
    // A device opened or woken that has not asked for samples after this long
    // is stalled: a sink that resumes for a new stream takes up to 2 s.
    static constexpr qint64 kStartWaitNs = 2'500'000'000;
    // A stalled device that keeps asking for this long has resumed: a flushed
    // stream asks to be filled again at once, even on a suspended sink.
    static constexpr qint64 kResumeAfterNs = 150'000'000;
    // How far ahead of the clock a device may take samples and still be
    // followed: a sink held at a long latency fills a buffer of up to 2 s at
    // once. What it takes beyond is not counted as lead.
    static constexpr qint64 kMostLeadFrames = 3 * SoundClip::kSampleRate;

    explicit OutputPace(qint64 now = 0);

    State state() const { return m_state; }
    // The device is given silence.
    bool isMuted() const { return m_state == State::Stalled; }

    // A device was opened, or woken from idle, at now, having taken taken
    // frames so far: the mix waits for its first ask. Where the device was
    // stalled and a new one is opened, call resumeOnFirstAsk instead.
    void waitForDevice(qint64 now, qint64 taken);
    // Stalled, a new device was opened: it holds nothing stale, and one on a
    // suspended sink does not render, so its first ask is heard. A new stream
    // on an idle sink may take seconds to ask, and a wait after that would
    // cut the head off the sound it asks for.
    void resumeOnFirstAsk(qint64 taken);
    // One pass: taken is every frame the device has taken so far.
    Decision update(qint64 now, qint64 taken, Device device);

private:
    void stall(Decision& decision, qint64 now, qint64 from, qint64 taken);
    qint64 advanceByClock(qint64 now);

    State m_state = State::Waiting;
    qint64 m_since = 0;        // Waiting: since when; Following: the start of the count
    qint64 m_takenAtSince = 0; // frames the device had taken at m_since
    qint64 m_pacedUntil = 0;   // Stalled: how far the clock has advanced the mix
    qint64 m_firstAskAfterStall = -1;
    bool m_resumeAtFirstAsk = false;
    qint64 m_lastTakenSeen = 0;
};

} // namespace audio

#include "audio/outputpace.h"
#include "audio/soundclip.h"

#include <algorithm>

namespace audio {

namespace {

constexpr qint64 kNsPerSecond = 1'000'000'000;

// Whole seconds and the rest apart, so that a run of years stays far from
// overflow; both parts truncate toward zero, as the whole product would.
qint64 framesIn(qint64 ns) {
    return ns / kNsPerSecond * SoundClip::kSampleRate + ns % kNsPerSecond * SoundClip::kSampleRate / kNsPerSecond;
}

qint64 nsIn(qint64 frames) {
    return frames / SoundClip::kSampleRate * kNsPerSecond
        + frames % SoundClip::kSampleRate * kNsPerSecond / SoundClip::kSampleRate;
}

} // namespace

OutputPace::OutputPace(qint64 now) : m_since(now), m_pacedUntil(now) {}

void OutputPace::waitForDevice(qint64 now, qint64 taken) {
    m_state = State::Waiting;
    m_since = now;
    m_takenAtSince = taken;
}

void OutputPace::resumeOnFirstAsk(qint64 taken) {
    m_resumeAtFirstAsk = true;
    m_firstAskAfterStall = -1;
    m_lastTakenSeen = taken;
}

OutputPace::Decision OutputPace::update(qint64 now, qint64 taken, Device device) {
    Decision decision;
    switch (m_state) {
    case State::Waiting:
        if (taken == m_takenAtSince) {
            if (!device.usable || now - m_since > kStartWaitNs)
                stall(decision, now, m_since, taken);
            break;
        }
        // It has started: what it took at once counts as lead.
        m_state = State::Following;
        m_since = now;
        [[fallthrough]];
    case State::Following: {
        const qint64 allowed = framesIn(now - m_since);
        qint64 lag = allowed - (taken - m_takenAtSince);
        if (lag < -kMostLeadFrames) {
            m_takenAtSince = taken - allowed - kMostLeadFrames;
            lag = -kMostLeadFrames;
        }
        if (!device.usable || lag > framesIn(kStalledAfterNs))
            stall(decision, now, now - nsIn(std::max<qint64>(lag, 0)), taken);
        break;
    }
    case State::Stalled:
        decision.unheardFrames = advanceByClock(now);
        if (device.usable && device.running && taken != m_lastTakenSeen) {
            m_lastTakenSeen = taken;
            if (m_firstAskAfterStall < 0)
                m_firstAskAfterStall = now;
            if (m_resumeAtFirstAsk || now - m_firstAskAfterStall >= kResumeAfterNs) {
                m_state = State::Following;
                m_since = now;
                m_takenAtSince = taken;
                decision.resumed = true;
            }
        }
        break;
    }
    return decision;
}

// The clock sets the pace from the moment the device reached, from, on.
void OutputPace::stall(Decision& decision, qint64 now, qint64 from, qint64 taken) {
    m_state = State::Stalled;
    m_resumeAtFirstAsk = false;
    m_firstAskAfterStall = -1;
    m_lastTakenSeen = taken;
    m_pacedUntil = std::min(from, now);
    decision.stalled = true;
    decision.unheardFrames = advanceByClock(now);
}

// Stalled: the mix advances unheard up to now, in whole frames.
qint64 OutputPace::advanceByClock(qint64 now) {
    const qint64 frames = framesIn(now - m_pacedUntil);
    m_pacedUntil += nsIn(frames);
    return frames;
}

} // namespace audio

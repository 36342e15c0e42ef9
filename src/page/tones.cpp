/*
 * Turns clicks into a note number in the shared state and sounds it through a repeating timer. The
 * click handlers settle the tone and leave the sounding to playTone, which only marks it pending
 * and makes sure the timer runs. The next tick plays it, and a tick that finds nothing pending
 * ends the notes and stops the timer. As there is a single tone in the state, several requests
 * within one period sound as one note, the latest.
 */
#include "page/tones.h"

#include <algorithm>
#include <cmath>

namespace page {

namespace {
constexpr int kLowest = 50;
constexpr int kHighest = 90;
constexpr int kSignalInstrument = 113;
} // namespace

Tones::Tones(state::SharedState& state, const Devices& devices, QObject* parent)
    : QObject(parent), m_state(state), m_devices(devices) {
    m_tonePlayer = m_devices.newNotePlayer(1);
    m_timer.setInterval(int(std::lround(150 * m_state.intervalScale)));
    connect(&m_timer, &QTimer::timeout, this, &Tones::advance);
    m_signalPlayer = m_devices.newNotePlayer(kSignalInstrument);
}

// A random choice ignores both flags and redraws until the number differs from the current
// instrument. Otherwise, with neither flag set the instrument stays as it was, and with both set 9
// wins.
void Tones::chooseInstrument(bool dotToDot, bool colouring) {
    if (m_state.useRandomInstrument) {
        int n;
        do {
            n = m_devices.randomInt(1, 64);
        } while (n < 1 || n > 64 || n == m_state.instrument);
        m_state.instrument = n;
        return;
    }
    if (dotToDot)
        m_state.instrument = 122;
    if (colouring)
        m_state.instrument = 9;
}

void Tones::start() {
    if (!m_state.tonePerColour)
        playNextTone();
    else
        m_state.tone = kLowest;
}

// Heights are y coordinates, so the smaller is higher up: from tone 60, height 100 against
// reference 140 gives 61. Equal heights keep the tone, and the ends hold at 50 and 90.
void Tones::step(int height, int reference) {
    if (height < reference)
        m_state.tone = std::min(kHighest, m_state.tone + 1);
    else if (height > reference)
        m_state.tone = std::max(kLowest, m_state.tone - 1);
}

// The first dot of a pair is measured against the second dot of the pair before. The top is stored
// before the sound check, so the comparison is still right once sound comes back on.
void Tones::dotClicked(bool startsPair, int top) {
    (startsPair ? m_firstDotTop : m_secondDotTop) = top;
    if (!m_state.soundOn)
        return;
    if (!m_state.tonePerColour) {
        playNextTone();
        return;
    }
    step(top, startsPair ? m_secondDotTop : m_firstDotTop);
    playTone();
}

void Tones::canvasClicked(int y) {
    if (!m_state.soundOn)
        return;
    if (!m_state.tonePerColour) {
        playNextTone();
        return;
    }
    step(y, m_lastCanvasY);
    m_lastCanvasY = y;
    playTone();
}

void Tones::swatchChosen(int tone) {
    if (!m_state.tonePerColour) {
        playNextTone();
        return;
    }
    m_state.tone = tone;
    playTone();
}

void Tones::playTone() {
    if (!m_state.soundOn)
        return;
    m_state.tonePending = true;
    m_tonePlayer->setInstrument(m_state.instrument);
    // A running timer keeps its period: restarting it would push the next tick
    // back on every request, and a child clicking faster than the period would
    // hear nothing until the clicking stopped.
    if (!m_timer.isActive())
        m_timer.start();
}

void Tones::advance() {
    if (m_state.tonePending) {
        // If sound went off after the request, the note is dropped but the mark still clears, so a
        // later tick can stop the timer.
        if (m_state.soundOn)
            m_tonePlayer->playNote(m_state.tone, 127);
        m_state.tonePending = false;
        return;
    }
    // Ticks in a row may have started several notes and none is recorded, so the whole range is
    // ended, with velocity 0.
    for (int note = kLowest; note <= kHighest; ++note)
        m_tonePlayer->playNote(note, 0);
    m_timer.stop();
}

void Tones::playNextTone() {
    if (m_state.useRandomTone) {
        int note;
        // Draws above 70 are thrown away, which keeps random notes within 50 to 70.
        do {
            note = m_devices.randomInt(kLowest, kHighest);
        } while (note < kLowest || note > 70);
        m_state.tone = note;
    } else {
        // Counts up and wraps: 90 becomes 91, which the second check turns into 50. A tone from
        // outside the range also restarts at 50.
        int t = m_state.tone;
        if (t >= kLowest && t <= kHighest)
            ++t;
        if (t < kLowest || t > kHighest)
            t = kLowest;
        m_state.tone = t;
    }
    playTone();
}

void Tones::playSignalNote() {
    m_signalPlayer->setInstrument(kSignalInstrument);
    m_signalPlayer->playNote(120, 90);
}

void Tones::stop() {
    m_timer.stop();
    // A tone or signal note still sounding would otherwise never end.
    m_tonePlayer->silence();
    m_signalPlayer->silence();
}

} // namespace page
